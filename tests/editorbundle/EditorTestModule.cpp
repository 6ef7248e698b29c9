// The test bundle's factory: the test plug-in, wrapped for VST3 hosts.
#include "EditorTestPlug.h"
#include "ModuleEntry.h"
#include "VST3WrapFactory.h"

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return vst3wrap::createPluginFactory(EditorTestPlug::kName, "Instrument", "1.0", EditorTestPlug::kUniqueId);
}
