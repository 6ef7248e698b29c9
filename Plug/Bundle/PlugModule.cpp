// The module's factory: the tuning master, wrapped for VST3 hosts.
#include "ModuleEntry.h"
#include "Plug.h"
#include "VST3WrapFactory.h"

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return vst3wrap::createPluginFactory("Quintara", "Instrument", "1.10", Plug::kUniqueId);
}
