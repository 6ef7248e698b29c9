// The module's factory: records, the class ID, the version and the instances it makes.
#include "PluginFactory.h"
#include "VST3Wrap.h"
#include "VST3WrapFactory.h"
#include "WrapTestPlug.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Steinberg;

namespace {

// Checks what createPluginFactory hands back: vendor and class records, then instances queried for
// their component, controller and processor sides. makeClassId and paddedVersion are also tested
// directly. The factory is shared through gPluginFactory, so a test that makes one has to release
// every reference before it ends, or the next call gets the old factory with its old records.
constexpr VstInt32 kQuintaraId = fourCharCode("ZQNT");

TEST(Factory, RecordsOfTheOneClass)
{
    IPluginFactory* factory = vst3wrap::createPluginFactory("Quintara", "Instrument", "1.10", kQuintaraId);
    ASSERT_NE(factory, nullptr);
    PFactoryInfo vendor{};
    ASSERT_EQ(factory->getFactoryInfo(&vendor), kResultOk);
    EXPECT_STREQ(vendor.vendor, "Zebrune");
    EXPECT_EQ(vendor.flags, PFactoryInfo::kUnicode);
    EXPECT_EQ(std::strncmp(vendor.email, "mailto:", 7), 0);

    ASSERT_EQ(factory->countClasses(), 1);
    {
        // The smart pointer holds a reference of its own. The enclosing block drops it before the
        // release counts below are checked; otherwise they would be one too high.
        FUnknownPtr<IPluginFactory2> factory2(factory);
        ASSERT_TRUE(factory2);
        PClassInfo2 cls{};
        ASSERT_EQ(factory2->getClassInfo2(0, &cls), kResultOk);
        // Three fixed bytes, four from the identifier, then the name: 3 + 4 + 8 letters leaves one
        // byte, which is zero.
        const unsigned char expectedId[16] = {'V', 'S', 'E', 'Z', 'Q', 'N', 'T', 'Q', 'u', 'i', 'n', 't', 'a', 'r', 'a', 0};
        EXPECT_EQ(std::memcmp(cls.cid, expectedId, 16), 0);
        EXPECT_EQ(cls.cardinality, PClassInfo::kManyInstances);
        EXPECT_STREQ(cls.category, "Audio Module Class");
        EXPECT_STREQ(cls.name, "Quintara");
        EXPECT_EQ(cls.classFlags, 0u);
        EXPECT_STREQ(cls.subCategories, "Instrument");
        EXPECT_STREQ(cls.vendor, "");
        EXPECT_STREQ(cls.version, "1.10.0.0");
        EXPECT_STREQ(cls.sdkVersion, "VST 3.6.9");
    }

    // Later calls hand out the same factory with one more reference; the last release clears it.
    IPluginFactory* again = vst3wrap::createPluginFactory("Quintara", "Instrument", "1.10", kQuintaraId);
    EXPECT_EQ(again, factory);
    EXPECT_EQ(again->release(), 1u);
    EXPECT_EQ(gPluginFactory, factory);
    EXPECT_EQ(factory->release(), 0u);
    EXPECT_EQ(gPluginFactory, nullptr);

    // An identifier that is not the maker's gets the framework's vendor record.
    IPluginFactory* framework = vst3wrap::createPluginFactory("Quintara", "Instrument", "1.10", fourCharCode("KQNT"));
    // The count reached zero above, so this is a new factory; a surviving one would still report
    // the first vendor.
    ASSERT_EQ(framework->getFactoryInfo(&vendor), kResultOk);
    EXPECT_STREQ(vendor.vendor, "Kestrune");
    framework->release();
    EXPECT_EQ(gPluginFactory, nullptr);
}

TEST(Factory, ClassIdBytes)
{
    TUID cid;
    vst3wrap::makeClassId(kQuintaraId, "Quintara", cid);
    const unsigned char quintara[16] = {0x56, 0x53, 0x45, 0x5A, 0x51, 0x4E, 0x54, 'Q', 'u', 'i', 'n', 't', 'a', 'r', 'a', 0};
    EXPECT_EQ(std::memcmp(cid, quintara, 16), 0);
    // Nine name bytes at most; a byte above 127 stays one byte.
    vst3wrap::makeClassId(static_cast<VstInt32>(0xFF000001u), "Ab\xC3\xA9" "cdefghij", cid);
    // The identifier goes in high byte first, even when it is negative as a signed number. 3 + 4 +
    // 9 fills all 16 bytes, so "hij" is cut and no zero ends the name. The source literal is split
    // after \xA9 because the hex escape would otherwise swallow the following c, d, e and f.
    const unsigned char longName[16] = {'V', 'S', 'E', 0xFF, 0, 0, 1, 'A', 'b', 0xC3, 0xA9, 'c', 'd', 'e', 'f', 'g'};
    EXPECT_EQ(std::memcmp(cid, longName, 16), 0);
}

TEST(Factory, VersionsArePaddedToFourParts)
{
    // An empty version counts as one empty part, hence the leading dot; more than four parts pass
    // through uncut.
    const std::pair<const char*, const char*> cases[] = {
        {"1.10", "1.10.0.0"}, {"3", "3.0.0.0"}, {"", ".0.0.0"}, {"1.2.3", "1.2.3.0"}, {"1.2.3.4", "1.2.3.4"},
        {"1.2.3.4.5", "1.2.3.4.5"}};
    for (const auto& [version, padded] : cases)
        EXPECT_EQ(vst3wrap::paddedVersion(version), padded) << version;
}

TEST(Factory, InstancesAreWrappersAroundThePlugIn)
{
    IPluginFactory* factory = vst3wrap::createPluginFactory("Quintara", "Instrument", "1.10", kQuintaraId);
    PClassInfo cls{};
    ASSERT_EQ(factory->getClassInfo(0, &cls), kResultOk);
    void* component = nullptr;
    ASSERT_EQ(factory->createInstance(cls.cid, Vst::IComponent::iid, &component), kResultOk);
    ASSERT_NE(component, nullptr);
    FUnknownPtr<Vst::IEditController> controller(static_cast<Vst::IComponent*>(component));
    EXPECT_TRUE(controller);
    FUnknownPtr<Vst::IAudioProcessor> processor(static_cast<Vst::IComponent*>(component));
    EXPECT_TRUE(processor);
    // Gives up only the reference from createInstance; controller and processor keep the instance
    // alive until the test's scope ends, after the factory's release.
    static_cast<Vst::IComponent*>(component)->release();

    // A plug-in that cannot be made leaves no instance.
    failNextPlugCreation(true);
    EXPECT_EQ(VST3Wrap::createInstance(nullptr), nullptr);
    void* none = nullptr;
    EXPECT_NE(factory->createInstance(cls.cid, Vst::IComponent::iid, &none), kResultOk);
    EXPECT_EQ(none, nullptr);
    // The switch stayed on for both failed attempts, so it is turned off here for whatever runs
    // next in this process.
    failNextPlugCreation(false);
    factory->release();
}

} // namespace
