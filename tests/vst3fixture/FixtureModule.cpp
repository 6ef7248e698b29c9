// Module entry and factory of the test fixture.
#include "FixtureEffect.h"
#include "ModuleEntry.h"
#include "PluginFactory.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

// There is no module-wide state to prepare; the factory is built on first request.
bool InitModule()
{
    return true;
}

bool DeinitModule()
{
    return true;
}

// Hands out one shared factory. The first call creates it and passes on its initial reference;
// later calls add one, so each caller has a reference of its own to release.
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using namespace Steinberg;
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo(qfixture::kVendor, "https://example.invalid/fixture",
                                          "mailto:tests@example.invalid", PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory(factoryInfo);
    TUID cid;
    // The class record wants the id as raw bytes, so it is converted from the effect's FUID.
    qfixture::FixtureEffect::cid.toTUID(cid);
    PClassInfo2 classInfo(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, qfixture::kName, 0,
                          qfixture::kSubCategories, nullptr, qfixture::kVersion, qfixture::kSdkVersion);
    factory->registerClass(&classInfo, qfixture::FixtureEffect::create);
    gPluginFactory = factory;
    return factory;
}
