// The module's factory: the tuning master, wrapped for VST3 hosts, with its program window.
#include "ModuleEntry.h"
#include "Plug.h"
#include "PlugEd.h"
#include "VST3WrapFactory.h"

namespace {
// Every Plug the factory makes gets the window; set at load, before any instance exists.
const bool editorInstalled = (Plug::setEditorFactory(makePlugEd), true);
} // namespace

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    (void)editorInstalled;
    return vst3wrap::createPluginFactory("Quintara", "Instrument", "1.10", Plug::kUniqueId);
}
