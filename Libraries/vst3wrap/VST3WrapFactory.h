#pragma once
// The module's plug-in factory: one class, a framework plug-in wrapped by VST3Wrap. A module's
// GetPluginFactory answers createPluginFactory with its name, sub-category, version and
// four-character identifier. The module hooks InitModule and DeinitModule are defined here too.
#include "VstEvents.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <string>

namespace vst3wrap {

inline constexpr const char* kSdkVersion = "VST 3.6.9";

// The first call makes the factory (main thread); later calls, while the host holds it, add a
// reference to it. The records are made once per process, from the first call's arguments. The
// vendor is the program's maker for an identifier whose first character is 'Z', else the
// framework's maker.
Steinberg::IPluginFactory* createPluginFactory(const char* name, const char* subCategory, const char* version,
                                               VstInt32 uniqueId);

// 'V' 'S' 'E', the identifier's four characters, then the first nine bytes of name, zero-padded.
void makeClassId(VstInt32 uniqueId, const char* name, Steinberg::TUID cid);

// The version with ".0" appended until it has four parts ("1.10" gives "1.10.0.0"); a version
// with three or more dots stays as it is.
std::string paddedVersion(const char* version);

} // namespace vst3wrap
