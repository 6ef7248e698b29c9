// What every instrument bundle must do for a host, checked through the host library. The table
// at the end lists the bundles; a bundle joins with one entry there.
#include "BundleTesting.h"
#include "MtsTuning.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vst3test;

namespace {

// Every TEST_P below runs once per entry of kBundles, each time with a newly loaded module.
// Instances are locals of the test bodies, so they are destroyed before the fixture's module
// member, whose library holds their code. Keep that order if an instance ever becomes a member:
// declare it after module.
class BundleContract : public ::testing::TestWithParam<BundleExpectation>
{
protected:
    // A fatal failure here makes gtest skip the test body, so the tests dereference module and cls
    // without checking them.
    void SetUp() override
    {
        module = loadBundle(GetParam().path);
        ASSERT_TRUE(module);
        cls = findClass(*module, GetParam().className);
        ASSERT_TRUE(cls);
    }

    std::unique_ptr<Module> module;
    std::unique_ptr<ClassInfo> cls;
};

TEST_P(BundleContract, FactoryAndClassRecords)
{
    const BundleExpectation& expected = GetParam();
    FactoryInfo factory = module->factoryInfo();
    EXPECT_FALSE(factory.vendor.empty());
    // Masking first lets a factory set further flags beside kUnicode.
    EXPECT_EQ(factory.flags & Steinberg::PFactoryInfo::kUnicode, Steinberg::PFactoryInfo::kUnicode);

    // Exactly one class is required, which the index-based queries further down rely on: index 0
    // has to be cls, and index 1 is the first one past the end.
    ASSERT_EQ(module->classes().size(), 1u);
    EXPECT_TRUE(cls->hasInfo2);
    EXPECT_EQ(cls->category, kVstAudioEffectClass);
    EXPECT_EQ(cls->cardinality, Steinberg::PClassInfo::kManyInstances);
    EXPECT_EQ(cls->subCategories, expected.subCategories);
    EXPECT_EQ(cls->version, expected.version);
    EXPECT_EQ(cls->sdkVersion, expected.sdkVersion);
    // Checked first so that std::equal cannot read past cid. A four-byte prefix pins only the
    // start of the class id, a sixteen-byte one the whole of it.
    ASSERT_LE(expected.classIdPrefix.size(), cls->cid.size());
    EXPECT_TRUE(std::equal(expected.classIdPrefix.begin(), expected.classIdPrefix.end(), cls->cid.begin()))
        << cls->cidText();

    // The unicode record says the same as the 8-bit one.
    Steinberg::FUnknownPtr<Steinberg::IPluginFactory3> factory3(module->factory());
    ASSERT_TRUE(factory3);
    Steinberg::PClassInfoW wide{};
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), Steinberg::kResultOk);
    EXPECT_EQ(toUtf8(wide.name, Steinberg::PClassInfo::kNameSize), cls->name);
    EXPECT_EQ(toUtf8(wide.sdkVersion, Steinberg::PClassInfoW::kVersionSize), cls->sdkVersion);
    EXPECT_EQ(0, std::memcmp(wide.cid, cls->cid.data(), 16));
    // One past the last class, so the factory has to refuse the index instead of returning success
    // with an empty record.
    Steinberg::PClassInfo2 none{};
    EXPECT_NE(factory3->getClassInfo2(1, &none), Steinberg::kResultOk);
}

TEST_P(BundleContract, GetPluginFactoryHandsOutTheSameFactory)
{
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory>(module->symbol("GetPluginFactory"));
    ASSERT_TRUE(getFactory);
    // The call adds a reference that this test owns. The count goes from 2 to 1 on release, so an
    // extra reference kept anywhere else would fail the check below.
    Steinberg::IPluginFactory* again = getFactory();
    EXPECT_EQ(again, module->factory());
    EXPECT_EQ(again->release(), 1u); // the module's own reference is left
}

TEST_P(BundleContract, BusesAndParameters)
{
    const BundleExpectation& expected = GetParam();
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    std::vector<ExpectedBus> reported;
    // The loops fix the order of the result as audio inputs, audio outputs, event inputs, event
    // outputs. An entry in kBundles must list its buses in that order, since they are compared by
    // position.
    for (Vst::MediaType type : {Vst::kAudio, Vst::kEvent})
        for (Vst::BusDirection direction : {Vst::kInput, Vst::kOutput})
            for (const BusDescription& bus : plugin->buses(type, direction))
                reported.push_back({type, direction, bus.name, bus.channelCount});
    // Fatal, because the loop indexes expected.buses with the reported count.
    ASSERT_EQ(reported.size(), expected.buses.size());
    for (size_t i = 0; i < reported.size(); ++i) {
        EXPECT_EQ(reported[i].type, expected.buses[i].type) << i;
        EXPECT_EQ(reported[i].direction, expected.buses[i].direction) << i;
        EXPECT_EQ(reported[i].name, expected.buses[i].name) << i;
        EXPECT_EQ(reported[i].channels, expected.buses[i].channels) << i;
    }
    EXPECT_EQ(static_cast<int32>(plugin->parameters().size()), expected.parameterCount);
    Vst::BusInfo info{};
    // Indices beyond both ends, one too large and one negative, must be refused.
    EXPECT_NE(plugin->component()->getBusInfo(Vst::kAudio, Vst::kOutput, 99, info), kResultOk);
    EXPECT_NE(plugin->component()->getBusInfo(Vst::kAudio, Vst::kOutput, -1, info), kResultOk);
}

TEST_P(BundleContract, NoteSoundsAtItsPitch)
{
    // The first note ends at 0.55 s, and the second starts 0.1 s after that plus the release: at
    // 0.65 s for a release of 0, at 1.65 s for a release of 1.
    auto plugin = activeInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    // The second note starts once the first has died away.
    Score score = scoreWith(GetParam(), {{69, 0.05, 0.5}, {57, 0.65 + GetParam().release, 0.5}});
    Audio audio = render(*plugin, score);
    ASSERT_TRUE(allFinite(audio));
    // One cent is about 0.25 Hz at 440 Hz and 0.13 Hz at 220 Hz. The frequency is checked
    // separately so that a silent note is reported as not measurable and not just as out of tune.
    for (const NoteMeasurement& m : measureNotes(audio, score)) {
        EXPECT_GT(m.measuredHz, 0.0) << "note " << m.note.pitch << " not measurable";
        EXPECT_NEAR(m.cents, 0.0, 1.0) << "note " << m.note.pitch << " at " << m.measuredHz << " Hz";
    }
}

TEST_P(BundleContract, StateRestoredIntoAFreshInstance)
{
    // A non-12-tone tuning, a note and whatever the sound set-up changed go into the state.
    std::array<double, 128> tuning{};
    // Nineteen equal steps to the octave around note 69 at 440 Hz: note 88 is 880 Hz and note 64
    // about 366.6 Hz, against 329.6 Hz in the usual tuning. A bundle that follows the dump but
    // loses it from its state is therefore caught by the pitch comparison at the end.
    for (size_t n = 0; n < 128; ++n)
        tuning[n] = 440.0 * std::pow(2.0, (static_cast<double>(n) - 69.0) / 19.0);
    Score score = scoreWith(GetParam(), {{62, 0.02, 0.1}});
    score.sysex.push_back({0.0, mtsBulkDump(tuning)});

    auto first = activeInstance(*module, *cls);
    ASSERT_TRUE(first);
    // Rendered for its effect on the instance, the audio is dropped. Saving before this would
    // capture a state without the tuning and the sound set-up.
    render(*first, score);
    auto saved = first->saveState();
    ASSERT_TRUE(saved);
    // Two empty states would compare equal below and prove nothing.
    ASSERT_FALSE(saved->empty());

    auto second = activeInstance(*module, *cls);
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->loadState(*saved));
    auto restored = second->saveState();
    ASSERT_TRUE(restored);
    EXPECT_EQ(*restored, *saved);
    for (const ParameterDescription& p : first->parameters())
        EXPECT_EQ(first->controller()->getParamNormalized(p.id), second->controller()->getParamNormalized(p.id))
            << "parameter " << p.id << " \"" << p.title << "\"";

    // Both play the same note at the same pitch.
    Score note = scoreWith(GetParam(), {{64, 0.02, 0.4}});
    // scoreWith put the sound set-up in. Sending it again would hide a parameter that the restored
    // state failed to carry, so both instances play with what they already hold.
    note.parameters.clear();
    double hz[2];
    Plugin* players[2] = {first.get(), second.get()};
    for (int i = 0; i < 2; ++i) {
        std::vector<NoteMeasurement> m = measureNotes(render(*players[i], note), note);
        ASSERT_EQ(m.size(), 1u);
        hz[i] = m[0].measuredHz;
    }
    // Without this, two unmeasurable notes at 0 Hz would pass as equal. The tolerance below is
    // relative, about 0.004 Hz at 366 Hz or a fiftieth of a cent.
    EXPECT_GT(hz[0], 0.0);
    EXPECT_NEAR(hz[0], hz[1], hz[0] * 1e-5);
}

TEST_P(BundleContract, RepeatedCreateInitialiseTerminate)
{
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto plugin = activeInstance(*module, *cls);
        ASSERT_TRUE(plugin);
        ASSERT_EQ(plugin->process(64, nullptr, nullptr, 0), kResultOk);
        // Called explicitly, not left to the destructor, so that the reference counts can still be
        // read from the plugin object.
        plugin->terminate();
        // Everything the host lent the instance came back.
        EXPECT_EQ(plugin->hostApplication().references(), 0) << cycle;
        EXPECT_EQ(plugin->componentHandler().references(), 0) << cycle;
    }
}

TEST_P(BundleContract, TerminateTwice)
{
    // Hosts terminate a single-component object once as component and once as controller.
    auto plugin = activeInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    // terminate is called on the interfaces directly below, so the instance has to be made
    // inactive by hand first. The second call must also return kResultOk.
    plugin->deactivate();
    EXPECT_EQ(plugin->component()->terminate(), kResultOk);
    EXPECT_EQ(plugin->controller()->terminate(), kResultOk);
    EXPECT_EQ(plugin->hostApplication().references(), 0);
    EXPECT_EQ(plugin->componentHandler().references(), 0);
}

TEST_P(BundleContract, ZeroAndOneFrameBlocks)
{
    auto plugin = activeInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    EventList events;
    Vst::Event on{};
    on.type = Vst::Event::kNoteOnEvent;
    on.noteOn.pitch = 60;
    on.noteOn.velocity = 1.0f;
    on.noteOn.noteId = 1;
    events.add(on);
    ParameterChanges changes;
    for (const TimedParameter& change : GetParam().soundSetup)
        changes.add(change.id, 0, change.value);
    // A block of no frames still delivers its events and parameter changes. The same note-on is
    // sent again with the first one-frame block, so the instance also meets a repeated note id.
    EXPECT_EQ(plugin->process(0, &events, &changes, 0), kResultOk);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(plugin->process(1, i == 0 ? &events : nullptr, nullptr, i), kResultOk);
        ASSERT_TRUE(std::isfinite(plugin->output(0, 0)[0]));
    }
    EXPECT_EQ(plugin->process(0, nullptr, nullptr, 64), kResultOk);
    // The block length jumps from one frame to 512 with the note still held.
    EXPECT_EQ(plugin->process(512, nullptr, nullptr, 64), kResultOk);
}

TEST_P(BundleContract, ActivationCycles)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    // Taken before the first activation, so it holds the instance's initial settings. Each cycle
    // returns to them, and the score then sends the sound set-up anew.
    auto state = plugin->saveState();
    ASSERT_TRUE(state);
    for (int cycle = 0; cycle < 10; ++cycle) {
        std::string error;
        // Even cycles run at 96000 Hz and odd ones at 44100, with blocks of 128, 256 and 512 in
        // turn. The first six cycles cover all six pairs; cycle 4, for example, is 96000 Hz with
        // 256 frames.
        ASSERT_TRUE(plugin->activate(cycle % 2 ? 44100 : 96000, 128 << (cycle % 3), error)) << error;
        // Hosts restore state while the instance is active.
        EXPECT_TRUE(plugin->loadState(*state));
        Score score = scoreWith(GetParam(), {{60 + cycle, 0.0, 0.05}});
        score.tail = 0.02;
        EXPECT_TRUE(allFinite(render(*plugin, score)));
        plugin->deactivate();
    }
}

// The bundles under test. The plug-in's own bundle joins here once it is built.
const BundleExpectation kBundles[] = {
    {"Fixture",
     QUINTARA_FIXTURE_BUNDLE,
     "QuintaraFixture",
     "Instrument|Synth",
     "1.0.0.0",
     "VST 3.6.9",
     {0x51, 0x46, 0x58, 0x31},
     {{Vst::kAudio, Vst::kOutput, "Stereo Out", 2}, {Vst::kEvent, Vst::kInput, "MIDI In", 1}},
     1,
     {},
     0.0},
#ifdef QUINTARA_BUNDLE
    {"Quintara",
     QUINTARA_BUNDLE,
     "Quintara",
     "Instrument",
     "1.10.0.0",
     "VST 3.6.9",
     {0x56, 0x53, 0x45, 0x5A, 0x51, 0x4E, 0x54, 'Q', 'u', 'i', 'n', 't', 'a', 'r', 'a', 0},
     {{Vst::kAudio, Vst::kInput, "Stereo In", 2},
      {Vst::kAudio, Vst::kOutput, "Stereo Out", 2},
      {Vst::kEvent, Vst::kInput, "MIDI In", 1}},
     135,
     {{1, 0.0, 0.5}}, // "Synth Mode" SINE
     1.0},
#endif
};

// The label becomes the last part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Bundles, BundleContract, ::testing::ValuesIn(kBundles),
                         [](const ::testing::TestParamInfo<BundleExpectation>& info) { return info.param.label; });

} // namespace
