// Entry points of a VST3 module on Linux and where the module finds itself.
// A module links the object library vst3entry and supplies InitModule, DeinitModule and
// GetPluginFactory.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <string>

// Supplied by the module. InitModule runs on every entry; DeinitModule when the last entry
// has been left. A false answer makes the entry (exit) fail.
bool InitModule();
bool DeinitModule();

extern "C" {
// The host calls ModuleEntry with its dlopen handle after loading the module and ModuleExit
// before unloading it. Entries nest: each needs its own exit; an exit without an entry fails.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit();
// The same pair under the SDK's bundle names; the argument is the host's bundle reference.
SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundleRef);
SMTG_EXPORT_SYMBOL bool bundleExit();
// Supplied by the module: the factory, with one reference for the caller.
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
}

namespace vst3module {

// The handle given to the outermost entry; null outside an entry.
void* moduleHandle();
// Absolute path of the shared object (or program) that holds this code.
const std::string& modulePath();
// The NAME.vst3 folder when the module sits in NAME.vst3/Contents/<arch>/, else empty.
const std::string& bundlePath();
// NAME.vst3/Contents/Resources/name; empty when the module is not inside a bundle.
std::string resourcePath(const std::string& name);

} // namespace vst3module
