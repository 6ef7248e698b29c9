// Opens the shared tuning library when the module loads. The shipped module tries the install
// paths. The tests' module (QUINTARA_TEST_MODULE) never does: it opens the library that the test
// names in QUINTARA_TEST_ORV_LIBRARY, or none when that is unset or empty, so that the tests do not
// depend on what the machine has installed. Only the tests' module reads the environment.
#include "OrvLibrary.h"

#ifdef QUINTARA_TEST_MODULE
#include <cstdlib>
#endif

namespace {

struct LoadAtStart {
    LoadAtStart()
    {
#ifdef QUINTARA_TEST_MODULE
        const char* chosen = std::getenv("QUINTARA_TEST_ORV_LIBRARY");
        if (chosen && *chosen) {
            const char* const paths[] = {chosen};
            OrvLibrary::load(paths);
        }
#else
        OrvLibrary::load(OrvLibrary::kLibraryPaths);
#endif
    }
} loadAtStart;

} // namespace
