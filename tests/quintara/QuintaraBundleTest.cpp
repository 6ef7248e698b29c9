// The built Quintara bundle, loaded as a host loads it: what it tells a host about its
// parameters and MIDI mapping, that it plays in the tuning it is sent, and that it holds up under
// a host that enumerates everything, automates at random and saves and restores many times.
// (What every instrument bundle must do is checked in tests/vst3host.)
#include "BundleTesting.h"
#include "MtsTuning.h"
#include "StandIn.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

using namespace vst3test;
using namespace Steinberg;

namespace {

// The first four ids double as positions 0 to 3 in the parameter list, which the state checks in
// the stress test lean on when they index the list. The other ids are four-character codes with
// the first character in the highest byte. The controllers take 128 ids in a row from kController,
// so the sustain pedal, controller 64, is 0x6374726C + 64 = 0x637472AC.
constexpr Vst::ParamID kBypass = 0, kSynthMode = 1, kSynthLevel = 2, kSysexReceive = 3;
constexpr Vst::ParamID kProgram = 0x70726F67;    // 'prog'
constexpr Vst::ParamID kPitchBend = 0x70697463;  // 'pitc'
constexpr Vst::ParamID kAftertouch = 0x61667474; // 'aftt'
constexpr Vst::ParamID kController = 0x6374726C; // 'ctrl'
constexpr double kRelease = 1.0;                 // seconds a note sounds on after its note-off

// Each test gets a freshly loaded module and the class found in it. A fatal failure in SetUp keeps
// the test body from running, so the bodies use both pointers unchecked. Instances are locals of
// the bodies and so are gone before these members: the module has to outlive whatever was created
// from it.
class QuintaraBundle : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = loadBundle(QUINTARA_BUNDLE);
        ASSERT_TRUE(module);
        cls = findClass(*module, "Quintara");
        ASSERT_TRUE(cls);
    }

    std::string text(Vst::IEditController& controller, Vst::ParamID id, double value)
    {
        Vst::String128 s{};
        // A refused conversion is reported with its id but does not stop the test. The buffer
        // starts zeroed, so a call that writes nothing gives an empty text.
        EXPECT_EQ(controller.getParamStringByValue(id, value, s), kResultOk) << id;
        return toUtf8(s);
    }

    // Notes one after another, each sounding alone, sine at the default level, SysEx on.
    static Score phrase(std::vector<int> pitches)
    {
        Score score;
        // Both values are set at time 0, before the first note at 0.05 s. "Sysex Receive" has to
        // stay last: SysExIsIgnoredWhileReceiveIsOff takes it out with pop_back().
        score.parameters = {{kSynthMode, 0.0, 0.5}, {kSysexReceive, 0.0, 1.0}};
        double start = 0.05;
        for (int pitch : pitches) {
            score.notes.push_back({pitch, start, 0.4, 0.8f, 0});
            // The step is 0.4 + 1.0 + 0.2 = 1.6 s, so notes start at 0.05, 1.65, 3.25 and so on.
            // The first one ends at 0.45 and has faded by 1.45, which leaves 0.2 s of silence
            // before the next. Without that gap two pitches would overlap and disturb the
            // measurement.
            start += 0.4 + kRelease + 0.2;
        }
        score.tail = 0.1;
        return score;
    }

    std::unique_ptr<Module> module;
    std::unique_ptr<ClassInfo> cls;
};

TEST_F(QuintaraBundle, ParametersAsTheHostSeesThem)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    std::vector<ParameterDescription> parameters = plugin->parameters();
    // Seven parameters of the plug-in's own plus 128 MIDI controllers. This is fatal because the
    // table below indexes the list up to 134.
    ASSERT_EQ(parameters.size(), 135u);
    struct Expected {
        size_t index;
        Vst::ParamID id;
        const char* title;
        int32 steps;
        double defaultValue;
        int32 flags;
    };
    const int32 automate = Vst::ParameterInfo::kCanAutomate;
    // A step count of 0 means continuous, 1 a switch and 2 three choices. The level's default
    // follows from the square law: 10^(-18/40) is about 0.355, its square about 0.126, and that
    // gain is -18 dB. Pitch bend, aftertouch and the controllers carry no flags, so a host does
    // not offer them for automation.
    const Expected expected[] = {
        {0, kBypass, "Bypass", 1, 0.0, automate | Vst::ParameterInfo::kIsBypass},
        {1, kSynthMode, "Synth Mode", 2, 0.5, automate},
        {2, kSynthLevel, "Synth Level", 0, std::pow(10.0, -18.0 / 40.0), automate}, // -18 dB, square law
        {3, kSysexReceive, "Sysex Receive", 1, 0.0, automate},
        {4, kProgram, "Program", 1, 0.0, automate | Vst::ParameterInfo::kIsProgramChange},
        {5, kPitchBend, "Pitch Bend", 0, 0.5, 0},
        {6, kAftertouch, "Aftertouch", 0, 0.0, 0},
        {7, kController, "CC0", 0, 0.0, 0},
        {134, kController + 127, "CC127", 0, 0.0, 0},
    };
    for (const Expected& e : expected) {
        const ParameterDescription& p = parameters[e.index];
        EXPECT_EQ(p.id, e.id) << e.index;
        EXPECT_EQ(p.title, e.title) << e.index;
        EXPECT_EQ(p.shortTitle, e.title) << e.index;
        EXPECT_EQ(p.stepCount, e.steps) << e.index;
        EXPECT_NEAR(p.defaultValue, e.defaultValue, 1e-4) << e.index;
        EXPECT_EQ(p.flags, e.flags) << e.index;
        // Compared exactly, and with the default the plug-in itself reports: a fresh instance must
        // stand at its declared default, while the table's figure is only good to 1e-4.
        EXPECT_EQ(plugin->controller()->getParamNormalized(p.id), p.defaultValue) << e.index;
    }

    // The pointer asks the controller for the interface and is null if it has none. It holds its
    // own reference and, being declared after the instance, gives it up first.
    FUnknownPtr<Vst::IUnitInfo> units(plugin->controller());
    ASSERT_TRUE(units);
    ASSERT_EQ(units->getUnitCount(), 2); // the root and "MIDI"
    Vst::UnitInfo midi{};
    ASSERT_EQ(units->getUnitInfo(1, midi), kResultOk);
    EXPECT_EQ(toUtf8(midi.name), "MIDI");
    // Index 5 is pitch bend, so this ties a MIDI parameter to the unit named just above.
    EXPECT_EQ(parameters[5].unitId, midi.id);
    Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(toUtf8(list.name), "Presets");
    EXPECT_EQ(list.programCount, 1);
}

// Hosts get the program window: one view at a time, and only the editor type.
TEST_F(QuintaraBundle, OffersTheEditorView)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    ASSERT_NE(plugin->controller(), nullptr);
    EXPECT_EQ(plugin->controller()->createView("other"), nullptr);
    // The caller owns the returned view's reference, hence the release() at the end, while the
    // instance and its module are still there.
    IPlugView* view = plugin->controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    ViewRect size{};
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 480);
    EXPECT_GE(size.getHeight(), 370);
    view->release();
}

TEST_F(QuintaraBundle, ValueTextsAndConversions)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    Vst::IEditController& controller = *plugin->controller();
    EXPECT_EQ(text(controller, kBypass, 0.0), "Off");
    EXPECT_EQ(text(controller, kBypass, 1.0), "On");
    EXPECT_EQ(text(controller, kSynthMode, 0.0), "OFF");
    EXPECT_EQ(text(controller, kSynthMode, 0.5), "SINE");
    EXPECT_EQ(text(controller, kSynthMode, 1.0), "SAW");
    EXPECT_EQ(text(controller, kSynthLevel, std::pow(10.0, -18.0 / 40.0)), "-18.0 dB");
    EXPECT_EQ(text(controller, kProgram, 0.0), "1");
    EXPECT_EQ(text(controller, kPitchBend, 0.5), "0.000000");
    EXPECT_EQ(text(controller, kController + 7, 1.0), "127");

    // Pitch bend is a 14-bit value with its centre at 8192. Plain scaling by 16383 would put 0.5
    // at 8191.5, so the test pins the centre to the whole number and, two lines on, the way back
    // to exactly 0.5.
    EXPECT_DOUBLE_EQ(controller.normalizedParamToPlain(kPitchBend, 0.5), 8192);
    EXPECT_DOUBLE_EQ(controller.normalizedParamToPlain(kPitchBend, 1.0), 16383);
    EXPECT_DOUBLE_EQ(controller.plainParamToNormalized(kPitchBend, 8192), 0.5);
    // The same rule for seven bits: the middle is 64, not 63.5, and the top is 127.
    EXPECT_DOUBLE_EQ(controller.normalizedParamToPlain(kController, 0.5), 64);
    EXPECT_DOUBLE_EQ(controller.normalizedParamToPlain(kController, 1.0), 127);
    // Three modes make two steps, so plain 1 sits at 0.5 and plain 2 at 2 / 2 = 1.0.
    EXPECT_DOUBLE_EQ(controller.normalizedParamToPlain(kSynthMode, 0.5), 1);
    EXPECT_DOUBLE_EQ(controller.plainParamToNormalized(kSynthMode, 2), 1.0);

    // Zeroed first, so the copied characters end in a terminator. Plain ASCII widens to the host's
    // 16-bit characters one for one.
    Vst::String128 typed{};
    const char* input = "0.25";
    for (size_t i = 0; input[i]; ++i)
        typed[i] = static_cast<Vst::TChar>(input[i]);
    // Starts outside the normalized range, so a call that reports success without writing a value
    // is noticed.
    Vst::ParamValue value = -1;
    ASSERT_EQ(controller.getParamValueByString(kSynthLevel, typed, value), kResultOk);
    EXPECT_NEAR(value, 0.5, 1e-6); // square law: plain 0.25 is half way
}

TEST_F(QuintaraBundle, ControllersAndPitchBendMapToParameters)
{
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    FUnknownPtr<Vst::IMidiMapping> mapping(plugin->controller());
    ASSERT_TRUE(mapping);
    struct Case {
        int16 channel;
        Vst::CtrlNumber controller;
        tresult answer;
        Vst::ParamID id;
    };
    // Channels 0 and 3 must give the same id for controller 7: the parameters are shared by the
    // channels. Program change is the refused case, where the answer is kResultFalse and the id is
    // set to all ones, the SDK's "no parameter".
    const Case cases[] = {{0, 7, kResultOk, kController + 7},         {3, 7, kResultOk, kController + 7},
                          {0, 127, kResultOk, kController + 127},    {5, Vst::kPitchBend, kResultOk, kPitchBend},
                          {0, Vst::kAfterTouch, kResultOk, kAftertouch}, {0, Vst::kCtrlProgramChange, kResultFalse, ~0u}};
    for (const Case& c : cases) {
        // Zero is the id of "Bypass", which none of the cases expects, so an id left unwritten
        // fails the comparison.
        Vst::ParamID id = 0;
        EXPECT_EQ(mapping->getMidiControllerAssignment(0, c.channel, c.controller, id), c.answer) << c.controller;
        EXPECT_EQ(id, c.id) << c.controller;
    }
}

TEST_F(QuintaraBundle, PlaysInTheTuningItIsSent)
{
    // A just-intonation major scale on C4 by bulk dump, then a single-note change of E4.
    std::array<double, 128> tuning = equalTemperament();
    // The scale differs audibly from equal temperament: E4 becomes 261.626 * 5/4 = 327.03 Hz
    // instead of 329.63 Hz, nearly 14 cents lower. A tolerance of one cent therefore tells the two
    // tunings apart.
    const double ratios[] = {1.0, 9.0 / 8, 5.0 / 4, 4.0 / 3, 3.0 / 2, 5.0 / 3, 15.0 / 8};
    const int keys[] = {60, 62, 64, 65, 67, 69, 71};
    for (size_t i = 0; i < 7; ++i)
        tuning[static_cast<size_t>(keys[i])] = 261.6255653005986 * ratios[i];
    // E4 is played twice, as the second and the fifth note, to be heard before and after the
    // single-note change.
    Score score = phrase({60, 64, 67, 71, 64});
    score.sysex.push_back({0.0, mtsBulkDump(tuning, 0, "just major")});
    // The fifth note starts at 0.05 + 4 * 1.6 = 6.45 s, so the change arrives at 6.35 s. The
    // fourth note has faded by 6.25 s, so no sounding note is retuned.
    score.sysex.push_back({score.notes[4].start - 0.1, mtsSingleNoteChange({{64, 333.0}})});

    auto plugin = activeInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    Audio audio = render(*plugin, score);
    ASSERT_TRUE(allFinite(audio));
    std::vector<NoteMeasurement> measured = measureNotes(audio, score);
    ASSERT_EQ(measured.size(), 5u);
    for (const NoteMeasurement& m : measured) {
        EXPECT_GT(m.measuredHz, 0.0) << "note " << m.note.pitch << " at " << m.note.start;
        EXPECT_NEAR(m.cents, 0.0, 1.0) << "note " << m.note.pitch << " at " << m.note.start << ": " << m.measuredHz
                                       << " Hz for " << m.expectedHz;
    }
    // These two check the expectation itself: the helper must have worked out its target from the
    // SysEx in the score. Otherwise the loop above could agree on the wrong tuning.
    EXPECT_NEAR(measured[1].expectedHz, 261.6255653005986 * 5 / 4, 0.05);
    EXPECT_NEAR(measured[4].expectedHz, 333.0, 0.05);
}

TEST_F(QuintaraBundle, SysExIsIgnoredWhileReceiveIsOff)
{
    std::array<double, 128> tuning{};
    // Every key is sent as 1000 Hz, so one accepted dump would move A4 far from the 440 Hz
    // expected below.
    tuning.fill(1000.0);
    Score score = phrase({69});
    score.parameters.pop_back(); // "Sysex Receive" stays off
    score.sysex.push_back({0.0, mtsBulkDump(tuning)});
    auto plugin = activeInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    std::vector<NoteMeasurement> measured = measureNotes(render(*plugin, score), score);
    ASSERT_EQ(measured.size(), 1u);
    EXPECT_NEAR(measured[0].measuredHz, 440.0, 0.3);
}

TEST_F(QuintaraBundle, SustainPedalArrivesThroughItsMappedParameter)
{
    // Hosts send controllers only as the parameters IMidiMapping names: the pedal (controller
    // 64) down holds the note past its release.
    auto sounding = [&](bool pedal) {
        // The note runs from 0.05 to 0.25 s and its release is over by 1.25 s. The peak is taken
        // from 1.6 to 1.7 s, where only a held note can still sound; the pedal goes down at 0 and
        // is not lifted. Each call uses a new instance, so no pedal state carries over.
        Score score = phrase({60});
        score.notes[0].length = 0.2;
        if (pedal)
            score.parameters.push_back({kController + 64, 0.0, 1.0});
        score.tail = 1.6;
        auto plugin = activeInstance(*module, *cls);
        EXPECT_TRUE(plugin);
        // A fatal assertion needs a function returning void, so this lambda reports the failure
        // and leaves by hand.
        if (!plugin)
            return 0.0f;
        Audio audio = render(*plugin, score);
        const auto at = [&](double seconds) { return static_cast<size_t>(seconds * audio.sampleRate); };
        return peak(audio, 0, at(1.6), at(1.7));
    };
    EXPECT_LT(sounding(false), 1e-4f);
    EXPECT_GT(sounding(true), 0.01f);
}

// --- Host values after a preset load ------------------------------------------------------------

// As a conformance host does it: "Bypass" on through processing and setParamNormalized, the
// preset saved (component and controller), "Bypass" off the same way, the preset loaded: the host
// reads "Bypass" on again, whether or not it takes the plug-in's own edits during the load.
TEST_F(QuintaraBundle, APresetLoadBringsTheHostValuesAlong)
{
    for (tresult editAnswer : {kResultOk, kNotImplemented}) {
        SCOPED_TRACE(editAnswer);
        auto plugin = activeInstance(*module, *cls);
        ASSERT_TRUE(plugin);
        plugin->componentHandler().setEditAnswer(editAnswer);
        // Processor and controller keep their values apart, so the host sets both: the processor
        // through the parameter changes of a block, the controller directly.
        const auto setBypass = [&](double value) {
            ParameterChanges changes;
            changes.add(kBypass, 0, value);
            ASSERT_EQ(plugin->process(64, nullptr, &changes, 0), kResultOk);
            plugin->controller()->setParamNormalized(kBypass, value);
        };
        setBypass(1.0);
        const auto preset = plugin->savePreset();
        ASSERT_TRUE(preset);
        // Turned off again so that a 1.0 read after the load can only come from the preset.
        setBypass(0.0);
        // Forgets earlier notifications, so the restarts examined below stem from the load alone.
        plugin->componentHandler().clear();
        ASSERT_TRUE(plugin->loadPreset(*preset));
        EXPECT_EQ(plugin->controller()->getParamNormalized(kBypass), 1.0);
        const std::vector<int32> restarts = plugin->componentHandler().restarts();
        // Looks for a restart call whose flags are exactly kParamValuesChanged; one combined with
        // other flags would not match.
        EXPECT_NE(std::find(restarts.begin(), restarts.end(), Vst::kParamValuesChanged), restarts.end());
    }
}

// --- The shared library the module opens ----------------------------------------------------------

// The tests' module opens the library a test names and nothing else, whatever the machine has
// at the install paths.
TEST(QuintaraTestModule, OpensOnlyTheLibraryTheTestChose)
{
    StandIn standIn(ORV_STANDIN_PATH); // the same library object the module opens
    // The cast gives both list entries the same type, without which the list would not compile.
    for (const char* chosen : {static_cast<const char*>(nullptr), ORV_STANDIN_PATH}) {
        SCOPED_TRACE(chosen ? "stand-in" : "none");
        // Clears what the previous round left in the shared library object, so the model and the
        // log speak for this round only.
        standIn.reset();
        auto module = loadBundle(QUINTARA_BUNDLE, chosen);
        ASSERT_TRUE(module);
        auto cls = findClass(*module, "Quintara");
        ASSERT_TRUE(cls);
        auto plugin = createInstance(*module, *cls);
        ASSERT_TRUE(plugin);
        EXPECT_EQ(standIn.model().hasMaster, chosen != nullptr);
        EXPECT_EQ(standIn.log().empty(), chosen == nullptr);
    }
}

// Only the tests' module reads the choice; the shipped one opens the install paths.
TEST(QuintaraTestModule, TheShippedModuleHasNoChoice)
{
    // Opening at the end makes tellg() the file's size. A file that cannot be opened gives an
    // empty string, which the assertions below reject.
    const auto bytesOf = [](const char* path) {
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        std::string bytes(file ? static_cast<size_t>(file.tellg()) : 0, '\0');
        file.seekg(0);
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    const std::string shipped = bytesOf(QUINTARA_SHIPPED_MODULE_FILE);
    const std::string tests = bytesOf(QUINTARA_TEST_MODULE_FILE);
    ASSERT_FALSE(shipped.empty());
    ASSERT_FALSE(tests.empty());
    EXPECT_EQ(shipped.find("QUINTARA_TEST_ORV_LIBRARY"), std::string::npos);
    EXPECT_NE(shipped.find("/usr/local/lib/libOrv.so"), std::string::npos);
    // The counterpart of the search in the shipped module: finding the name here shows that it
    // does appear as plain bytes in a built module, so its absence there means something. The
    // install path is checked the same way round, with the roles swapped.
    EXPECT_NE(tests.find("QUINTARA_TEST_ORV_LIBRARY"), std::string::npos);
    EXPECT_EQ(tests.find("/usr/local/lib/libOrv.so"), std::string::npos);
}

// --- A conformance-style stress -------------------------------------------------------------------

TEST_F(QuintaraBundle, HoldsUpUnderEnumerationRandomAutomationAndStateChurn)
{
    // A fixed seed repeats the same sequence from run to run, so a failing block number can be
    // reproduced.
    std::mt19937 random(20261219);
    auto plugin = createInstance(*module, *cls);
    ASSERT_TRUE(plugin);
    Vst::IEditController& controller = *plugin->controller();

    // Every info, text and conversion answers, and answers the same twice.
    const std::vector<ParameterDescription> parameters = plugin->parameters();
    ASSERT_EQ(parameters.size(), 135u);
    for (const ParameterDescription& p : parameters) {
        for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const std::string once = text(controller, p.id, v);
            EXPECT_EQ(text(controller, p.id, v), once) << p.id;
            const double plain = controller.normalizedParamToPlain(p.id, v);
            ASSERT_TRUE(std::isfinite(plain)) << p.id;
            // Only the range is checked, not a return to v: a stepped parameter may land on its
            // nearest step instead.
            const double back = controller.plainParamToNormalized(p.id, plain);
            EXPECT_GE(back, 0.0) << p.id;
            EXPECT_LE(back, 1.0 + 1e-9) << p.id;
        }
    }
    EXPECT_EQ(plugin->parameters().size(), parameters.size());
    FUnknownPtr<Vst::IUnitInfo> units(&controller);
    ASSERT_TRUE(units);
    for (int32 u = 0; u < units->getUnitCount(); ++u) {
        Vst::UnitInfo info{};
        EXPECT_EQ(units->getUnitInfo(u, info), kResultOk);
        Vst::String128 name{};
        // Asks for the first program of the list each unit names, so the "MIDI" unit has to answer
        // as well as the root.
        EXPECT_EQ(units->getProgramName(info.programListId, 0, name), kResultOk);
    }

    std::string error;
    ASSERT_TRUE(plugin->activate(44100, 256, error)) << error;
    std::uniform_int_distribution<size_t> anyParameter(0, parameters.size() - 1);
    std::uniform_real_distribution<double> anyValue(0.0, 1.0);
    // Both ends are included. The upper one equals the 256 frames given to activate(), the largest
    // block the host may send.
    std::uniform_int_distribution<int32> anyBlock(0, 256);
    ParameterChanges changes;
    int64 position = 0;
    for (int block = 0; block < 400; ++block) {
        changes.clear();
        for (int n = 0; n < 4; ++n)
            changes.add(parameters[anyParameter(random)].id, 0, anyValue(random));
        // Blocks 0, 100, 200 and 300 have no frames and only deliver parameter changes; 50, 150,
        // 250 and 350 have a single frame; the rest are random.
        const int32 frames = block % 50 == 0 ? block % 100 == 0 ? 0 : 1 : anyBlock(random);
        ASSERT_EQ(plugin->process(frames, nullptr, &changes, position), kResultOk);
        position += frames;
        for (int32 c = 0; c < plugin->outputChannelCount(0); ++c)
            for (int32 i = 0; i < frames; ++i)
                ASSERT_TRUE(std::isfinite(plugin->output(0, c)[i])) << "block " << block;

        if (block % 20 == 0) {
            // The host saves and restores while processing. A restore applies each stepped value
            // as a whole step; from then on the state is a fixed point and every plain value stays.
            auto saved = plugin->saveState();
            ASSERT_TRUE(saved);
            std::vector<double> plain;
            for (size_t i = 0; i < 4; ++i) // the plug-in's own parameters
                plain.push_back(controller.normalizedParamToPlain(
                    parameters[i].id, controller.getParamNormalized(parameters[i].id)));
            ASSERT_TRUE(plugin->loadState(*saved));
            // The first save is not compared with this one, because random automation leaves
            // stepped parameters between steps and the load settles them. Saving, loading and
            // saving once more must then change nothing.
            auto restored = plugin->saveState();
            ASSERT_TRUE(restored);
            ASSERT_TRUE(plugin->loadState(*restored));
            EXPECT_EQ(plugin->saveState(), restored) << "block " << block;
            for (size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(controller.normalizedParamToPlain(parameters[i].id,
                                                              controller.getParamNormalized(parameters[i].id)),
                            plain[i], 1e-6)
                    << "block " << block << " parameter " << i;
        }
    }
    plugin->deactivate();

    // Fresh instances take the state and save it unchanged.
    ASSERT_TRUE(plugin->loadState(*plugin->saveState()));
    // Taken after the state has been through a load, so it is already in its settled form and a
    // fresh instance can be expected to return it unchanged.
    auto state = plugin->saveState();
    ASSERT_TRUE(state);
    for (int round = 0; round < 10; ++round) {
        auto fresh = createInstance(*module, *cls);
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(fresh->loadState(*state));
        EXPECT_EQ(fresh->saveState(), state) << round;
    }
}

} // namespace
