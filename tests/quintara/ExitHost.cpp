// A host that releases its plug-in instances only while the process exits, from its own static
// object or atexit handler, after the module's static objects are gone (some hosts do this when
// they quit). Run by QuintaraExitTest.cpp:
//   quintara_exit_host BUNDLE static|atexit INSTANCES
// static: an object made before the module loads holds the module and the instances; its
//         destructor releases the instances, then unloads the module.
// atexit: a handler registered before the module loads releases the instances; the module stays
//         loaded until the process ends.
// Prints "released N" once the instances are gone; any crash or sanitizer report fails the test.
#include "Module.h"
#include "Plugin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Held {
    std::unique_ptr<vst3host::Module> module;
    std::vector<std::unique_ptr<vst3host::Plugin>> plugins;

    void releasePlugins()
    {
        const size_t count = plugins.size();
        plugins.clear();
        std::printf("released %zu\n", count);
        std::fflush(stdout);
    }
};

struct HeldByStatic {
    Held held;
    ~HeldByStatic()
    {
        held.releasePlugins();
        held.module.reset();
    }
};

Held* heldForAtExit = nullptr; // reachable until the process ends, so nothing counts as leaked

int fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "static") != 0 && std::strcmp(argv[2], "atexit") != 0))
        return fail("usage: quintara_exit_host BUNDLE static|atexit INSTANCES");
    const int instances = std::atoi(argv[3]);

    // Made before the module loads: destroyed, or called, after the module's static objects.
    Held* held = nullptr;
    if (std::strcmp(argv[2], "static") == 0) {
        static HeldByStatic byStatic;
        held = &byStatic.held;
    } else {
        heldForAtExit = new Held;
        held = heldForAtExit;
        std::atexit([] { heldForAtExit->releasePlugins(); });
    }

    std::string error;
    held->module = vst3host::Module::load(argv[1], error);
    if (!held->module)
        return fail(error);
    const auto cls = held->module->firstAudioClass();
    if (!cls)
        return fail("no audio class");
    for (int i = 0; i < instances; ++i) {
        auto plugin = vst3host::Plugin::create(*held->module, *cls, error);
        if (!plugin || !plugin->activate(48000, 256, error))
            return fail(error);
        if (plugin->process(256, nullptr, nullptr, 0) != Steinberg::kResultOk)
            return fail("process failed");
        held->plugins.push_back(std::move(plugin));
    }
    return 0;
}
