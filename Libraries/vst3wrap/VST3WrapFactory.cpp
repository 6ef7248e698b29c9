/*
 * Builds the module's plug-in factory with its single class and defines the module hooks.
 * createPluginFactory gets the class ID from makeClassId and the four-part version from
 * paddedVersion, registers VST3Wrap::createInstance under that record and leaves the factory in
 * gPluginFactory, where later calls find it. InitModule selects the step-count convention that
 * VST3Wrap follows when it describes parameters.
 */
#include "VST3WrapFactory.h"

#include "ModuleEntry.h"
#include "PluginFactory.h"
#include "VST3Wrap.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace Steinberg;

namespace vst3wrap {

void makeClassId(VstInt32 uniqueId, const char* name, TUID cid)
{
    std::memset(cid, 0, sizeof(TUID));
    cid[0] = 'V';
    cid[1] = 'S';
    cid[2] = 'E';
    // Unsigned, so the shifts bring in no sign bits: 0x5A656231 puts 5A, 65, 62 and 31 into cid[3]
    // to cid[6].
    const auto id = static_cast<uint32_t>(uniqueId);
    for (int i = 0; i < 4; ++i)
        cid[3 + i] = static_cast<char>((id >> (24 - 8 * i)) & 0xFF);
    // Bytes, not signed characters: a name byte above 127 stays one byte of the ID.
    const size_t length = name ? std::min<size_t>(std::strlen(name), 9) : 0;
    // Nine bytes from offset 7 exactly fill the 16-byte ID. Names that differ only after their
    // ninth byte therefore need different identifiers.
    std::memcpy(cid + 7, name, length);
}

std::string paddedVersion(const char* version)
{
    std::string padded = version ? version : "";
    if (std::count(padded.begin(), padded.end(), '.') <= 2)
        while (std::count(padded.begin(), padded.end(), '.') < 3)
            padded += ".0";
    return padded;
}

IPluginFactory* createPluginFactory(const char* name, const char* subCategory, const char* version,
                                    VstInt32 uniqueId)
{
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo makerRecord("Zebrune", "https://www.zebrune.com", "mailto:support@zebrune.com",
                                          PFactoryInfo::kUnicode);
    static const PFactoryInfo frameworkRecord("Kestrune", "https://www.kestrune.com", "mailto:support@kestrune.com",
                                              PFactoryInfo::kUnicode);
    const bool byMaker = ((static_cast<uint32_t>(uniqueId) >> 24) & 0xFF) == 'Z';
    auto* factory = new (std::nothrow) CPluginFactory(byMaker ? makerRecord : frameworkRecord);
    if (!factory)
        return nullptr;

    static const PClassInfo2 classRecord = [&] {
        TUID cid;
        makeClassId(uniqueId, name, cid);
        const std::string fullVersion = paddedVersion(version);
        return PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, name, 0, subCategory, "",
                           fullVersion.c_str(), kSdkVersion);
    }();
    factory->registerClass(&classRecord, VST3Wrap::createInstance);
    // Set only after the class is registered, so a later call finds a factory that already has it.
    gPluginFactory = factory;
    return factory;
}

} // namespace vst3wrap

bool InitModule()
{
    VST3Wrap::setStepCountConvention(true);
    return true;
}

bool DeinitModule() { return true; }
