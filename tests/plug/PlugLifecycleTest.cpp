// Construction, the master role, host answers, parameters and bypass.
#include "PlugTestSupport.h"

#include <algorithm>
#include <cstring>

namespace {

using ::testing::ElementsAre;

bool called(const StandIn& standIn, const std::string& name)
{
    const auto names = standIn.calledNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string valueText(Plug& plug, VstInt32 tag, float normalized)
{
    // The text put in beforehand shows whether formatValueText wrote at all: an unknown tag leaves
    // "unchanged" in place.
    char text[256] = "unchanged";
    plug.formatValueText(tag, text, false, -1, normalized);
    return text;
}

class PlugLifecycleTest : public PlugTest {};

TEST_F(PlugLifecycleTest, FirstInstanceTakesTheMasterRoleAndSendsEqualTemperament)
{
    EXPECT_TRUE(plug->isMasterInstance());
    const OrvStandInModel model = standIn.model();
    EXPECT_TRUE(model.hasMaster);
    EXPECT_STREQ(model.scaleName, "12-TET");
    EXPECT_EQ(model.mapSize, 12);
    EXPECT_EQ(model.mapStartKey, 60);
    EXPECT_EQ(model.refKey, 60);
    EXPECT_DOUBLE_EQ(model.periodRatio, 2.0);
    // Key 69 is nine semitones above key 60: 261.63 * 2^(9/12) = 440 Hz.
    EXPECT_NEAR(model.noteTunings[69], 440.0, 1e-9);
    const auto names = standIn.calledNames();
    const auto registered = std::find(names.begin(), names.end(), "ORV_RegisterMaster");
    ASSERT_NE(registered, names.end());
    // The search starts at the registration instead of at the beginning, so tunings sent before
    // the plug was master would not satisfy it.
    EXPECT_NE(std::find(registered, names.end(), "ORV_SetNoteTunings"), names.end());
    EXPECT_EQ(editor().preferenceApplies, 2); // construction and resume
}

TEST_F(PlugLifecycleTest, SecondInstanceStaysNonMasterAndCallsNothing)
{
    // The first plug has already filled the log, so the test looks only at what is added beyond
    // this length.
    const size_t before = standIn.log().size();
    auto second = makePlug();
    EXPECT_FALSE(second->isMasterInstance());
    const auto names = standIn.calledNames();
    // The parentheses matter: they build a vector from the range, while braces would make one
    // holding the two iterators.
    EXPECT_THAT(std::vector(names.begin() + before, names.end()), ElementsAre("ORV_HasMaster"));

    // Direct pushes, a bypass change and a received dump would each reach the library from a
    // master. Here the log grows by one entry in total, the question asked during construction.
    second->sendTuningToLibrary(true);
    second->sendDefaultTuningToLibrary();
    second->setParameter(Plug::kBypass, 1.0f);
    parse(*second, bulkDump("", equalWords(1)));
    EXPECT_EQ(standIn.log().size(), before + 1);
    EXPECT_NEAR(standIn.model().noteTunings[69], 440.0, 1e-9);
}

TEST_F(PlugLifecycleTest, DestroyingTheMasterResetsAndDeregisters)
{
    // A scale other than the default is sent first; otherwise finding 12-TET after the destruction
    // would prove nothing.
    loadState(*plug, R"({"scale": {"name": "Seven", "octsize": 7, "mapsize": 7}})");
    ASSERT_STREQ(standIn.model().scaleName, "Seven");
    plug.reset();
    const OrvStandInModel model = standIn.model();
    EXPECT_FALSE(model.hasMaster);
    EXPECT_STREQ(model.scaleName, "12-TET");
    // Deregistering comes last, so the default tuning goes out while the plug still holds the
    // role.
    EXPECT_EQ(standIn.calledNames().back(), "ORV_DeregisterMaster");
}

TEST_F(PlugLifecycleTest, WithoutTheLibraryEveryInstanceIsMasterAndItsSynthIsTuned)
{
    // The plug goes before the library is closed, and the log is emptied after both, so the calls
    // of that plug's destruction aren't counted against the new ones.
    plug.reset();
    OrvLibrary::close();
    standIn.reset();
    plug = makePlug();
    auto second = makePlug();
    EXPECT_TRUE(plug->isMasterInstance());
    EXPECT_TRUE(second->isMasterInstance());
    // The StandIn object keeps its own handle, so the log can still be read and shows that neither
    // plug reached the library.
    EXPECT_TRUE(standIn.log().empty());

    loadState(*plug, R"({"scale": {"refkey": 69, "reffreq": 432}})");
    // Key 69 is the reference key, so voice 0 must run at exactly the reference frequency. The
    // voice is read after rendering, when the event has been processed.
    sendMidi(0x90, 69, 100);
    render(16);
    EXPECT_NEAR(plug->getSynth().getVoice(0).getFrequency(), 432.0, 1e-9);
}

TEST_F(PlugLifecycleTest, ReinitialisingLeavesOneMasterInTheProcess)
{
    auto second = makePlug();
    ASSERT_FALSE(second->isMasterInstance());
    // Taking the role over also withdraws it from the plug that held it: no moment is left in
    // which both would push.
    second->reinitialiseMaster();
    EXPECT_TRUE(second->isMasterInstance());
    EXPECT_FALSE(plug->isMasterInstance());
    EXPECT_TRUE(standIn.model().hasMaster);

    // Emptied after the takeover, so that what follows can come only from the former master.
    standIn.reset();
    plug->sendTuningToLibrary(true);
    // The mask 0xffff addresses all 16 channels, a change that a master would send on.
    parse(*plug, scaleOctave1Byte(0xffff, filled(0)));
    EXPECT_TRUE(standIn.log().empty());

    plug.reset(); // the former master no longer deregisters
    EXPECT_FALSE(called(standIn, "ORV_DeregisterMaster"));
    second.reset();
    EXPECT_TRUE(called(standIn, "ORV_DeregisterMaster"));
}

TEST_F(PlugLifecycleTest, ReinitialisingWhileBypassedSendsEqualTemperament)
{
    loadState(*plug, R"({"scale": {"name": "Seven", "octsize": 7, "mapsize": 7}})");
    plug->setParameter(Plug::kBypass, 1.0f);
    standIn.reset();
    // The stored scale is still "Seven", but under bypass the default goes out in its place.
    plug->reinitialiseMaster();
    const OrvStandInModel model = standIn.model();
    EXPECT_TRUE(model.masterBypassed);
    EXPECT_STREQ(model.scaleName, "12-TET");
    const auto names = standIn.calledNames();
    // The bypass flag follows the registration at once, ahead of any tuning call. Taking three
    // names assumes that the log holds at least that many.
    EXPECT_THAT(std::vector(names.begin(), names.begin() + 3),
                ElementsAre("ORV_Reinitialize", "ORV_RegisterMaster", "ORV_SetMasterBypassed"));
}

TEST_F(PlugLifecycleTest, HostAnswers)
{
    char text[256] = {};
    EXPECT_TRUE(plug->getVendorString(text));
    EXPECT_STREQ(text, "Zebrune");
    EXPECT_TRUE(plug->getProductString(text));
    EXPECT_STREQ(text, "Quintara");
    EXPECT_EQ(plug->getVendorVersion(), 110);
    EXPECT_EQ(plug->getAeffect()->uniqueID, fourCharCode("ZQNT"));
    EXPECT_EQ(plug->getAeffect()->numInputs, 0);
    EXPECT_EQ(plug->getAeffect()->numOutputs, 2);
    EXPECT_TRUE(plug->getAeffect()->flags & effFlagsIsSynth);
    EXPECT_STREQ(plug->getDefaultPresetPath(), "");

    for (const char* can : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "receiveVstTimeInfo",
                            "bypass"})
        EXPECT_EQ(plug->canDo(can), 1) << can;
    // The comparison is case-sensitive: "bypass" is supported, "Bypass" is not.
    EXPECT_EQ(plug->canDo("Bypass"), 0);
    EXPECT_EQ(plug->canDo("sendVstEvents"), 0);

    // Both codes have to match: the first selects the group of queries, the second the feature.
    // The two checks after the loop change one of them at a time and get 0.
    for (VstIntPtr query : {fourCharCode("pitc"), fourCharCode("aftt"), fourCharCode("ctrl")})
        EXPECT_EQ(plug->vendorSpecific(fourCharCode("KEST"), query, nullptr, 0.0f), 1) << query;
    EXPECT_EQ(plug->vendorSpecific(fourCharCode("KEST"), fourCharCode("mchn"), nullptr, 0.0f), 0);
    EXPECT_EQ(plug->vendorSpecific(0, fourCharCode("pitc"), nullptr, 0.0f), 0);
}

TEST_F(PlugLifecycleTest, ParameterTexts)
{
    // Level 0 has no finite value in decibels, so it gets a text of its own.
    EXPECT_EQ(valueText(*plug, Plug::kSynthVolume, 0.0f), "-inf dB");
    const float level = plug->getParameterDefault(Plug::kSynthVolume);
    EXPECT_EQ(valueText(*plug, Plug::kSynthVolume, level), "-18.0 dB");
    // The three modes are spread evenly over 0 to 1, which puts the middle one at 0.5.
    EXPECT_EQ(valueText(*plug, Plug::kSynthMode, 0.0f), "OFF");
    EXPECT_EQ(valueText(*plug, Plug::kSynthMode, 0.5f), "SINE");
    EXPECT_EQ(valueText(*plug, Plug::kSynthMode, 1.0f), "SAW");
    EXPECT_EQ(valueText(*plug, 4, 0.5f), "unchanged");

    char name[64] = {};
    plug->getParameterName(Plug::kSysexRcv, name);
    EXPECT_STREQ(name, "Sysex Receive");
    EXPECT_FLOAT_EQ(plug->getParameterPlain(Plug::kSynthMode), 1.0f);
}

TEST_F(PlugLifecycleTest, ScaleTextsFollowTheDisplayChannel)
{
    // The display channel is read on each call, so the test changes it in the editor and asks
    // again without telling the plug.
    auto text = [&](VstInt32 tag) {
        char buffer[256] = {};
        plug->getValueText(tag, buffer, false, -1);
        return std::string(buffer);
    };
    EXPECT_EQ(text(Plug::kDisplayChannelMenu), "Default");
    EXPECT_EQ(text(Plug::kScaleName), "12-TET");
    // Octaves are numbered so that key 60 is C3: 60 / 12 - 2 = 3. Key 69 lies in the same octave
    // and reads A3.
    EXPECT_EQ(text(Plug::kMapStart), "C3 (60)");
    EXPECT_EQ(text(Plug::kRefNote), "C3 (60) = 261.63Hz");

    parse(*plug, scaleOctave1Byte(0x0004, filled(64))); // channel 3
    // The editor counts channels from 1 and uses 0 for the main scale, so 3 here is the channel
    // behind mask bit 2.
    editor().displayChannel = 3;
    EXPECT_EQ(text(Plug::kDisplayChannelMenu), "3");
    EXPECT_EQ(text(Plug::kScaleName), "MTS Scale/Octave Tuning 1-Byte Form");
    EXPECT_EQ(text(Plug::kScaleSteps), "12");
    EXPECT_EQ(text(Plug::kRefNote), "C3 (60) = 261.63Hz");

    loadState(*plug, R"({"scale": {"refkey": 69, "reffreq": 440}})");
    editor().displayChannel = 0;
    // Frequencies show at most two decimals and drop trailing zeros: 261.6256 becomes 261.63, 440
    // stays 440.
    EXPECT_EQ(text(Plug::kRefNote), "A3 (69) = 440Hz");

    // A bulk dump gives each key its own frequency, so map size and reference key have no meaning
    // and read "-". With an empty name in the dump, the kind of message serves as the name.
    parse(*plug, bulkDump("", equalWords()));
    EXPECT_EQ(text(Plug::kScaleName), "MTS Bulk Tuning Dump");
    EXPECT_EQ(text(Plug::kMapSize), "-");
    EXPECT_EQ(text(Plug::kRefNote), "-");
}

TEST_F(PlugLifecycleTest, SampleRateZeroChangesNothing)
{
    // Zero is ignored and the earlier rate stays; the second call shows that a usable rate is
    // still taken.
    plug->setSampleRate(0.0f);
    EXPECT_FLOAT_EQ(plug->getSampleRate(), kSampleRate);
    plug->setSampleRate(22050.0f);
    EXPECT_FLOAT_EQ(plug->getSampleRate(), 22050.0f);
}

TEST_F(PlugLifecycleTest, BypassAlternatesTheDefaultAndTheStoredTuning)
{
    loadState(*plug, R"({"scale": {"name": "Seven", "octsize": 7, "mapsize": 7}})");
    // A copy made before bypass, used at the end as the measure for an exact return.
    const OrvStandInModel stored = standIn.model();

    EXPECT_TRUE(plug->setBypass(true));
    OrvStandInModel model = standIn.model();
    EXPECT_TRUE(model.masterBypassed);
    EXPECT_STREQ(model.scaleName, "12-TET");
    EXPECT_EQ(model.mapSize, 12);

    // The log is emptied after bypass began, so the loop sees just the calls caused by the level
    // change. It would also pass if there were none.
    standIn.reset();
    plug->setParameter(Plug::kSynthVolume, 0.3f);
    for (const std::string& name : standIn.calledNames())
        EXPECT_EQ(name, "ORV_SetMasterBypassed"); // no tuning call for a level change

    plug->setBypass(false);
    model = standIn.model();
    EXPECT_FALSE(model.masterBypassed);
    EXPECT_STREQ(model.scaleName, "Seven");
    EXPECT_EQ(model.mapSize, 7);
    // Compared byte by byte without tolerance: the tables are to be sent again from the stored
    // scale, not worked back from the default.
    EXPECT_EQ(0, std::memcmp(model.noteTunings, stored.noteTunings, sizeof model.noteTunings));
}

TEST_F(PlugLifecycleTest, BypassFadesTheSynthesizerOut)
{
    sendMidi(0x90, 60, 100);
    // Lets the note get going first; otherwise there would be nothing to fade.
    render(2048);
    plug->setBypass(true);
    const std::vector<float> fading = render(1000);
    // A sample shortly after the switch still sounds, so the output isn't cut off at once. The
    // fade has to end within these 1000 samples, since the next block must be exactly 0.
    EXPECT_NE(fading[10], 0.0f);
    const std::vector<float> silent = render(64);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float s) { return s == 0.0f; }));
}

TEST_F(PlugLifecycleTest, RenderHandsTheHostTimeToTheLibraryWhileMaster)
{
    host.timeInfo.samplePos = 4096.0;
    host.timeInfo.tempo = 97.0;
    render(32);
    const OrvStandInModel model = standIn.model();
    // The size of VstTimeInfo: eight doubles and six 32-bit integers, 64 + 24 = 88 bytes.
    EXPECT_EQ(model.timeInfoSize, 88);
    VstTimeInfo info;
    // The model holds the time info as raw bytes, so it is copied into a real structure instead of
    // being read through a cast pointer.
    std::memcpy(&info, model.timeInfo, sizeof info);
    EXPECT_EQ(info.samplePos, 4096.0);
    EXPECT_EQ(info.tempo, 97.0);
    const auto timeQueries = host.callsOf(audioMasterGetTime);
    ASSERT_FALSE(timeQueries.empty());
    // The value of audioMasterGetTime is the mask of the fields that the plug asks the host to
    // fill in.
    EXPECT_EQ(timeQueries.back().value, 0x1300);
}

TEST_F(PlugLifecycleTest, IdleClearsALatency)
{
    // Without a latency the idle call must not bother the host, so the first check comes before
    // the delay is set.
    plug->timerIdle();
    EXPECT_TRUE(host.callsOf(audioMasterIOChanged).empty());
    plug->setInitialDelay(64);
    plug->timerIdle();
    EXPECT_EQ(plug->getAeffect()->initialDelay, 0);
    // Exactly one notice: the host has to hear that the delay changed, but not more than once.
    EXPECT_EQ(host.callsOf(audioMasterIOChanged).size(), 1u);
}

TEST_F(PlugLifecycleTest, FactoryMakesAWorkingPlug)
{
    std::unique_ptr<AudioEffect> effect(createEffectInstance(&RecordingHost::callback));
    // The factory returns the base class, so the cast checks that the object really is a Plug.
    // Ownership stays with effect, and made must not be deleted.
    auto* made = dynamic_cast<Plug*>(effect.get());
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isMasterInstance()); // the fixture's plug is master
    EXPECT_NE(made->getEditorLink(), nullptr);
}

} // namespace
