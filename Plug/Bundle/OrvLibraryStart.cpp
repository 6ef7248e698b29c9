// Opens the shared tuning library when the module loads. The shipped module tries the install
// paths. The tests' module (QUINTARA_TEST_MODULE) never does: it opens the library that the test
// names in QUINTARA_TEST_ORV_LIBRARY, or none when that is unset or empty, so that the tests do not
// depend on what the machine has installed. Only the tests' module reads the environment.
#include "OrvLibrary.h"

#ifdef QUINTARA_TEST_MODULE
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#endif

namespace {

#ifdef QUINTARA_TEST_MODULE
// QUINTARA_TEST_ORV_SETUP prepares our stand-in library (its control functions) before any
// instance exists, for tests that run the module in a host process of its own: words separated
// by spaces, "clients=A,B" (library and MIDI clients), "ipc" (IPC available), "master" (another
// master is registered already). Ignored when the library is not the stand-in.
void prepareStandIn(const char* path)
{
    const char* setup = std::getenv("QUINTARA_TEST_ORV_SETUP");
    if (!setup || !*setup)
        return;
    void* library = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return;
    using SetClients = void (*)(int, int);
    using SetIPC = void (*)(bool);
    using RegisterMaster = void (*)(void*);
    auto setClients = reinterpret_cast<SetClients>(dlsym(library, "OrvStandIn_SetClients"));
    auto setIPC = reinterpret_cast<SetIPC>(dlsym(library, "OrvStandIn_SetIPC"));
    auto registerMaster = reinterpret_cast<RegisterMaster>(dlsym(library, "ORV_RegisterMaster"));
    int orvane = 0;
    int midi = 0;
    const char* clients = std::strstr(setup, "clients=");
    if (setClients && clients && std::sscanf(clients, "clients=%d,%d", &orvane, &midi) == 2)
        setClients(orvane, midi);
    if (setIPC && std::strstr(setup, "ipc"))
        setIPC(true);
    if (registerMaster && std::strstr(setup, "master"))
        registerMaster(nullptr);
    dlclose(library);
}
#endif

struct LoadAtStart {
    LoadAtStart()
    {
#ifdef QUINTARA_TEST_MODULE
        const char* chosen = std::getenv("QUINTARA_TEST_ORV_LIBRARY");
        if (chosen && *chosen) {
            const char* const paths[] = {chosen};
            OrvLibrary::load(paths);
            prepareStandIn(chosen);
        }
#else
        OrvLibrary::load(OrvLibrary::kLibraryPaths);
#endif
    }
} loadAtStart;

} // namespace
