// Our SDK classes (single-component effect, factory, module entry, bundle layout) and the host's
// event, SysEx and parameter paths, seen through the test fixture's bundle.
#include "BundleTesting.h"
#include "MtsTuning.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>

using namespace vst3test;

namespace {

// Drives a built fixture bundle from outside, through its interfaces, its C entry points and the
// audio it renders. Tests on Fixture start with the module loaded and the class found, then make
// their own instance or call the factory directly. The FixtureModule tests open the shared library
// by hand instead, because they have to control each entry, exit and factory reference themselves.
// The sound tests go from a Score through an active instance and render to peak or measureNotes.
class Fixture : public ::testing::Test
{
protected:
    // loadBundle and findClass return null on failure. A fatal assertion here makes GoogleTest
    // skip the test body, so the tests can dereference both members unchecked.
    void SetUp() override
    {
        module = loadBundle(QUINTARA_FIXTURE_BUNDLE);
        ASSERT_TRUE(module);
        cls = findClass(*module, "QuintaraFixture");
        ASSERT_TRUE(cls);
    }

    // Members are destroyed in reverse order, so cls goes before the module it was found in. A
    // plug-in held in a test body is gone before either.
    std::unique_ptr<Module> module;
    std::unique_ptr<ClassInfo> cls;
};

template <class I>
bool answers(FUnknown* object)
{
    void* obj = nullptr;
    if (object->queryInterface(I::iid, &obj) != kResultOk || !obj)
        return false;
    static_cast<I*>(obj)->release();
    return true;
}

TEST_F(Fixture, ParameterTitleComesFromTheBundleResources)
{
    // The module found its own bundle (dladdr) and read the resource inside it.
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    std::vector<ParameterDescription> parameters = plugin->parameters();
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].title, "Level");
}

TEST_F(Fixture, SingleComponentAnswersEveryRole)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->isSingleComponent());
    // All queries start from the component pointer; the processor and controller roles must be
    // reachable from this one object.
    FUnknown* object = plugin->component();
    EXPECT_TRUE(answers<FUnknown>(object));
    EXPECT_TRUE(answers<IPluginBase>(object));
    EXPECT_TRUE(answers<Vst::IComponent>(object));
    EXPECT_TRUE(answers<Vst::IAudioProcessor>(object));
    EXPECT_TRUE(answers<Vst::IEditController>(object));
    EXPECT_TRUE(answers<Vst::IEditController2>(object));
    EXPECT_TRUE(answers<Vst::IUnitInfo>(object));
    // The counter-example: it shows that queryInterface refuses an interface the fixture lacks and
    // does not simply say yes.
    EXPECT_FALSE(answers<Vst::IMidiMapping>(object));
    TUID controllerId;
    // With the controller in the same object there is no separate class to name. The ID is never
    // read, since a refused call may leave it unset.
    EXPECT_NE(plugin->component()->getControllerClassId(controllerId), kResultTrue);
}

TEST_F(Fixture, BusArrangementsBeyondTheBusesAreRefused)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    // Two entries, so that the call below claiming two output buses still points at readable
    // memory.
    Vst::SpeakerArrangement stereo[2] = {Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo};
    EXPECT_EQ(plugin->processor()->setBusArrangements(nullptr, 0, stereo, 1), kResultTrue);
    EXPECT_EQ(plugin->processor()->setBusArrangements(stereo, 1, stereo, 1), kResultFalse);
    EXPECT_EQ(plugin->processor()->setBusArrangements(nullptr, 0, stereo, 2), kResultFalse);
    // Starts at 0 so that the stereo value has to come from the call. Reading it after the two
    // refusals also shows that they left the output bus as it was.
    Vst::SpeakerArrangement arrangement = 0;
    EXPECT_EQ(plugin->processor()->getBusArrangement(Vst::kOutput, 0, arrangement), kResultTrue);
    EXPECT_EQ(arrangement, Vst::SpeakerArr::kStereo);
    EXPECT_NE(plugin->processor()->getBusArrangement(Vst::kInput, 0, arrangement), kResultTrue);
    EXPECT_EQ(plugin->processor()->canProcessSampleSize(Vst::kSample64), kResultFalse);
}

TEST_F(Fixture, CreateInstanceAnswersOnlyWhatItHas)
{
    // A non-null start value: the null seen afterwards proves that the failing call cleared the
    // pointer.
    void* obj = reinterpret_cast<void*>(1);
    TUID unknown = {};
    EXPECT_EQ(module->factory()->createInstance(unknown, Vst::IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    TUID cid;
    std::memcpy(cid, cls->cid.data(), sizeof cid);
    obj = reinterpret_cast<void*>(1);
    // The instance made for an interface it lacks is not left behind (the leak check sees it).
    EXPECT_EQ(module->factory()->createInstance(cid, IPluginFactory::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

// Two entries are answered by two exits, and the third exit is one too many and returns false. The
// two pairs of entry points are interleaved, and bundleEntry has to accept a null argument.
TEST(FixtureModule, EntriesNestAndAnExitWithoutEntryFails)
{
    void* handle = dlopen(bundleLibraryPath(QUINTARA_FIXTURE_BUNDLE).c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    auto bundleEntry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "bundleEntry"));
    auto bundleExit = reinterpret_cast<bool (*)()>(dlsym(handle, "bundleExit"));
    ASSERT_TRUE(entry && exit && bundleEntry && bundleExit);
    EXPECT_TRUE(entry(handle));
    EXPECT_TRUE(bundleEntry(nullptr));
    EXPECT_TRUE(exit());
    EXPECT_TRUE(bundleExit());
    EXPECT_FALSE(exit());
    // Nothing but the entry points leaves the module.
    EXPECT_EQ(dlsym(handle, "_Z10InitModulev"), nullptr);
    // dlsym finds exported names, so null for this mangled constructor name shows that the SDK's
    // factory class stays hidden inside the library.
    EXPECT_EQ(dlsym(handle, "_ZN9Steinberg14CPluginFactoryC1ERKNS_12PFactoryInfoE"), nullptr);
    dlclose(handle);
}

TEST(FixtureModule, ReleasedFactoryIsMadeAnew)
{
    void* handle = dlopen(bundleLibraryPath(QUINTARA_FIXTURE_BUNDLE).c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_TRUE(handle) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    ASSERT_TRUE(entry && exit && getFactory);
    ASSERT_TRUE(entry(handle));
    IPluginFactory* factory = getFactory();
    ASSERT_TRUE(factory);
    // getFactory hands its caller one reference, so a single release brings the count to 0 and
    // destroys the factory.
    EXPECT_EQ(factory->release(), 0u);
    // The process-wide pointer went with it: the next call builds a working factory.
    IPluginFactory* fresh = getFactory();
    ASSERT_TRUE(fresh);
    // A count of 2 after one addRef means that the new factory began with one reference of its
    // own.
    EXPECT_EQ(fresh->addRef(), 2u);
    EXPECT_EQ(fresh->countClasses(), 1);
    fresh->release();
    // Both references are returned before the exit and dlclose, because the factory's code lives
    // in the library being unloaded.
    EXPECT_EQ(fresh->release(), 0u);
    EXPECT_TRUE(exit());
    dlclose(handle);
}

TEST_F(Fixture, TuningSysexRetunesNotes)
{
    std::array<double, 128> nineteen{};
    // Key 60 stays at middle C and 19 keys make an octave. Key 64 becomes 261.63 * 2^(4/19), about
    // 302.7 Hz, well away from its usual 329.6 Hz.
    for (size_t n = 0; n < 128; ++n)
        nineteen[n] = 261.6255653005986 * std::pow(2.0, (static_cast<double>(n) - 60.0) / 19.0);
    Score score;
    score.sysex.push_back({0.0, mtsBulkDump(nineteen, 0, "19-EDO")});
    // A single-note change later moves one key only.
    score.sysex.push_back({0.9, mtsSingleNoteChange({{64, 333.0}})});
    score.notes = {{60, 0.0, 0.25}, {61, 0.3, 0.25}, {64, 0.6, 0.25}, {64, 1.0, 0.25}, {65, 1.3, 0.25}};
    auto plugin = activeInstance(*module, *cls, 44100, 256);
    ASSERT_TRUE(plugin);
    std::vector<NoteMeasurement> m = measureNotes(render(*plugin, score), score);
    ASSERT_EQ(m.size(), 5u);
    const double expected[] = {nineteen[60], nineteen[61], nineteen[64], 333.0, nineteen[65]};
    for (size_t i = 0; i < m.size(); ++i) {
        // A relative error of 1e-4 is about 0.17 cents. This checks the expected pitch against the
        // table above; the next line checks the sound.
        EXPECT_NEAR(m[i].expectedHz, expected[i], expected[i] * 1e-4) << i;
        EXPECT_NEAR(m[i].cents, 0.0, 0.1) << i << ": " << m[i].measuredHz << " Hz";
    }
}

TEST_F(Fixture, NoteStartsAtItsSample)
{
    // 504 = block 3 of 128 at offset 120.
    Score score;
    // The start lies inside a block, so a note begun at the block's first frame, 384, would break
    // the silence check below.
    score.notes = {{69, 504.0 / 48000.0, 0.1}};
    auto plugin = activeInstance(*module, *cls, 48000, 128);
    ASSERT_TRUE(plugin);
    Audio audio = render(*plugin, score);
    EXPECT_EQ(peak(audio, 0, 0, 505), 0.0f);
    EXPECT_GT(peak(audio, 0, 505, 520), 0.0f);
    // Ends with its note-off.
    size_t off = 504 + 4800;
    // The end is checked on channel 1 and the start on channel 0, so both outputs are covered. The
    // note-off at frame 5304 falls inside block 41, at offset 56, and the output must be exactly
    // zero from there on.
    EXPECT_GT(peak(audio, 1, off - 50, off), 0.0f);
    EXPECT_EQ(peak(audio, 1, off, off + 1000), 0.0f);
}

TEST_F(Fixture, ParameterChangesReachProcessorAndController)
{
    Score loud;
    loud.notes = {{69, 0.0, 0.3}};
    Score quiet = loud;
    quiet.parameters = {{0, 0.0, 0.25}};
    auto plugin = activeInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    // The loud score has to be rendered first: both use the same instance, and the quiet one moves
    // parameter 0 away from its starting value.
    float loudPeak = peak(render(*plugin, loud), 0);
    float quietPeak = peak(render(*plugin, quiet), 0);
    EXPECT_NEAR(quietPeak, loudPeak * 0.5f, loudPeak * 0.01f);
    EXPECT_EQ(plugin->controller()->getParamNormalized(0), 0.25);
}

TEST_F(Fixture, StateFromElsewhereIsRefused)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    auto state = plugin->saveState();
    ASSERT_TRUE(state);
    // Needs a saved state of at least 8 bytes, or the end of the range would lie before its
    // beginning.
    std::vector<uint8_t> truncated(state->begin(), state->end() - 8);
    // Has the length of a real state, so a check of the size alone would not refuse it.
    std::vector<uint8_t> foreign(state->size(), 0x5A);
    EXPECT_FALSE(plugin->loadState(truncated));
    EXPECT_FALSE(plugin->loadState(foreign));
    EXPECT_FALSE(plugin->loadState({}));
    // Equality with the first save shows that the three refused loads changed nothing on their way
    // to failing.
    EXPECT_EQ(plugin->saveState(), state);
}

} // namespace
