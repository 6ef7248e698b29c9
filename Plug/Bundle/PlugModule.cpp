// The module's factory: the tuning master, wrapped for VST3 hosts, with its program window.
#include "ModuleEntry.h"
#include "Plug.h"
#include "PlugEd.h"
#include "VST3WrapFactory.h"

#ifdef QUINTARA_TEST_MODULE
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#endif

namespace {
// Every Plug the factory makes gets the window; set at load, before any instance exists.
const bool editorInstalled = (Plug::setEditorFactory(makePlugEd), true);

#ifdef QUINTARA_TEST_MODULE
// With QUINTARA_TEST_TEXT_TRACE set, the tests' module prints the window's scale texts as
// "text TAG VALUE", its status line as "status VALUE" and its tooltip bar as "tooltip VALUE" on the
// standard output whenever one changes, so that tests driving the window through a host can read
// what it shows.
void printShownText(int32_t tag, const char* text)
{
    static std::mutex mutex;
    static std::map<int32_t, std::string> shown;
    std::lock_guard lock(mutex);
    auto [entry, added] = shown.try_emplace(tag, text);
    if (!added && entry->second == text)
        return;
    entry->second = text;
    if (tag == -1)
        std::printf("status %s\n", text);
    else if (tag < 0)
        std::printf("tooltip %s\n", text);
    else
        std::printf("text %d %s\n", int(tag), text);
    std::fflush(stdout);
}

const bool traceInstalled = [] {
    const char* trace = std::getenv("QUINTARA_TEST_TEXT_TRACE");
    if (trace && *trace)
        PlugEd::shownTextTrace.store(printShownText);
    return true;
}();
#endif
} // namespace

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    (void)editorInstalled;
#ifdef QUINTARA_TEST_MODULE
    (void)traceInstalled;
#endif
    return vst3wrap::createPluginFactory("Quintara", "Instrument", "1.10", Plug::kUniqueId);
}
