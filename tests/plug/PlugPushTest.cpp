// The push to the library and the synthesizer, and the note filters that processEvents applies.
#include "PlugTestSupport.h"

#include "MidiLearnMap.h"

#include <algorithm>
#include <cstring>

namespace {

using ::testing::ElementsAreArray;

// Tonic 60, a 12-entry map whose position 5 (key 65 and every 12 apart) is unmapped.
const char* const kGapAtFive =
    R"({"scale": {"tonickey": 60, "mapsize": 12, "mapping": [0, 1, 2, 3, 4, -1, 6, 7, 8, 9, 10, 11]}})";

// A row packs 128 keys into 32-bit words, lowest key in the lowest bit. Key 65 is word 65 / 32 =
// 2, bit 65 % 32 = 1. A set bit means that the key is filtered out.
bool hasKey(const Plug::FilterRow& row, int key) { return row[key / 32] & (1u << (key % 32)); }

class PlugPushTest : public PlugTest {
protected:
    // Counts across the whole synthesizer, not per channel or key, so a test has to know which
    // notes may still be sounding.
    int activeVoices()
    {
        int count = 0;
        for (int v = 0; v < Synth::kNumVoices; ++v)
            count += plug->getSynth().getVoice(v).isActive();
        return count;
    }
    // Plays a note-on and reports whether a voice started.
    bool sounds(int channel, int key)
    {
        // A new voice is seen as a rise of the count after a short render that processes the
        // event. The result holds only while a voice is free and none ends within those 8 samples.
        // The channel counts from 0 and goes into the low four bits: channel 9 sends 0x99.
        const int before = activeVoices();
        sendMidi(static_cast<unsigned char>(0x90 | channel), static_cast<unsigned char>(key), 100);
        render(8);
        return activeVoices() > before;
    }
};

TEST_F(PlugPushTest, StoredTuningGoesOutInOrder)
{
    loadState(*plug, R"({"scale": {"name": "Seven", "octsize": 7, "mapsize": 7, "tonickey": 62, "refkey": 64},
                         "multiChannelScales": {"2": {"name": "Own"}}})");
    auto log = standIn.log();
    // Loading may push more than once. A push begins with ORV_SetScaleName, so the search from the
    // end finds where the last one starts.
    const auto lastPush = std::find_if(log.rbegin(), log.rend(), [](const auto& c) { return c.first == "ORV_SetScaleName"; });
    ASSERT_NE(lastPush, log.rend());
    // The base of a reverse iterator points one past its element, so base() - 1 is the
    // ORV_SetScaleName entry itself, which has to stay.
    log.erase(log.begin(), lastPush.base() - 1);
    std::vector<std::pair<std::string, int>> expected = {
        {"ORV_SetScaleName", -1}, {"ORV_SetPeriodRatio", -1}, {"ORV_SetMapSize", -1},
        {"ORV_SetMapStartKey", -1}, {"ORV_SetRefKey", -1},     {"ORV_SetNoteTunings", -1},
    };
    for (int ch = 0; ch < 16; ++ch) {
        // The channel with its own scale gets its table before its flag, so the library never
        // marks the channel while it still holds an old table. The others get the flag alone,
        // which turns them off.
        if (ch == 2) {
            expected.emplace_back("ORV_SetMultiChannelNoteTunings", 2);
            expected.emplace_back("ORV_SetMultiChannel", 2);
        } else {
            expected.emplace_back("ORV_SetMultiChannel", ch);
        }
    }
    expected.emplace_back("ORV_SetNoteFilter", -1);
    // Channel filters follow the common one and go out only for channels with their own scale,
    // here index 2.
    expected.emplace_back("ORV_SetNoteFilterMultiChannel", 2);
    expected.emplace_back("ORV_SetMasterBypassed", -1); // the chunk's parameter hook follows
    EXPECT_THAT(log, ElementsAreArray(expected));

    const OrvStandInModel model = standIn.model();
    EXPECT_STREQ(model.scaleName, "Seven");
    EXPECT_EQ(model.mapSize, 7);
    EXPECT_EQ(model.mapStartKey, 62);
    EXPECT_EQ(model.refKey, 64);
    EXPECT_TRUE(model.multiChannel[2]);
    EXPECT_EQ(editor().takeUpdates().back(), displayUpdate(0.0f));
}

TEST_F(PlugPushTest, DefaultTuningGoesOutInOrder)
{
    // Emptied first, since construction has already sent the default tuning once.
    standIn.reset();
    plug->sendDefaultTuningToLibrary();
    std::vector<std::pair<std::string, int>> expected = {
        {"ORV_SetScaleName", -1},   {"ORV_SetPeriodRatio", -1},  {"ORV_SetMapSize", -1},
        {"ORV_SetMapStartKey", -1}, {"ORV_SetRefKey", -1},       {"ORV_ClearNoteFilter", -1},
        {"ORV_SetNoteTunings", -1},
    };
    // Unlike a stored push, the default resets table, flag and filter on all 16 channels, so
    // nothing of an earlier tuning remains: 7 + 16 * 3 = 55 calls.
    for (int ch = 0; ch < 16; ++ch) {
        expected.emplace_back("ORV_SetMultiChannel", ch);
        expected.emplace_back("ORV_SetMultiChannelNoteTunings", ch);
        expected.emplace_back("ORV_ClearNoteFilterMultiChannel", ch);
    }
    EXPECT_THAT(standIn.log(), ElementsAreArray(expected));
    // The display shows the stored scale, which this push leaves alone, so the editor gets no
    // update.
    EXPECT_TRUE(editor().takeUpdates().empty());
}

TEST_F(PlugPushTest, FrequenciesAreClampedOnTheWayOut)
{
    // The upper limit is half the sample rate, here 11025 Hz. It must be set before loading, since
    // the limit is applied when the tunings go out.
    plug->setSampleRate(22050.0f);
    loadState(*plug, R"({"scale": {"refkey": 60, "reffreq": 0.5}})");
    // Key 0 is five octaves below key 60: 0.5 / 32 = 0.0156 Hz, which is raised to the lower limit
    // of 1 Hz.
    EXPECT_EQ(standIn.model().noteTunings[0], 1.0);
    EXPECT_LT(plug->getScale(-1).freqs[0], 1.0); // what is stored stays

    loadState(*plug, R"({"scale": {"refkey": 60, "reffreq": 9000}, "multiChannelScales": {"0": {"reffreq": 0.01}}})");
    const OrvStandInModel model = standIn.model();
    EXPECT_EQ(model.noteTunings[60], 9000.0);
    // Key 127 is 67 semitones above key 60: 9000 * 2^(67/12) is about 431,500 Hz, cut to 11025.
    // Key 60 itself lies below the limit and passes unchanged.
    EXPECT_EQ(model.noteTunings[127], 11025.0);
    // The tables of single channels are limited in the same way as the main one.
    EXPECT_EQ(model.channelNoteTunings[0][60], 1.0);
    EXPECT_GT(plug->getScale(-1).freqs[127], 11025.0);
}

TEST_F(PlugPushTest, MapSizeAndKeysGoOutAsSignedBytes)
{
    loadState(*plug, R"({"scale": {"mapsize": 128, "tonickey": 127}})");
    // 128 doesn't fit into a signed byte and wraps to -128; 127 is the highest value that passes
    // as it is.
    EXPECT_EQ(standIn.model().mapSize, -128);
    EXPECT_EQ(standIn.model().mapStartKey, 127);
}

TEST_F(PlugPushTest, WithoutOwnChannelsNoChannelTableGoesOut)
{
    standIn.reset();
    loadState(*plug, R"({"scale": {"name": "Main only"}})");
    const auto names = standIn.calledNames();
    // Each push sets the flag once per channel, so 16 also shows that this load pushed a single
    // time.
    EXPECT_EQ(std::count(names.begin(), names.end(), "ORV_SetMultiChannel"), 16);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ORV_SetMultiChannelNoteTunings"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "ORV_SetNoteFilterMultiChannel"), 0);
}

TEST_F(PlugPushTest, DefaultThenStoredRestoresTheStoredTuningExactly)
{
    // Inserting at index 1 puts the text right behind the opening brace, so the channel scale
    // becomes the first member and its trailing comma joins it to the rest.
    loadState(*plug, std::string(kGapAtFive).insert(1, R"("multiChannelScales": {"4": {"reffreq": 300}}, )"));
    const OrvStandInModel stored = standIn.model();
    plug->sendDefaultTuningToLibrary();
    // Makes sure that the default really replaced everything; otherwise the comparisons below
    // would hold without any restoring.
    ASSERT_STREQ(standIn.model().scaleName, "12-TET");
    plug->sendTuningToLibrary(false);
    const OrvStandInModel restored = standIn.model();
    EXPECT_STREQ(restored.scaleName, stored.scaleName);
    EXPECT_EQ(restored.mapSize, stored.mapSize);
    EXPECT_EQ(restored.mapStartKey, stored.mapStartKey);
    EXPECT_EQ(restored.refKey, stored.refKey);
    EXPECT_EQ(restored.periodRatio, stored.periodRatio);
    EXPECT_EQ(0, std::memcmp(restored.noteTunings, stored.noteTunings, sizeof stored.noteTunings));
    EXPECT_EQ(0, std::memcmp(restored.noteFilter, stored.noteFilter, sizeof stored.noteFilter));
    EXPECT_EQ(0, std::memcmp(restored.multiChannel, stored.multiChannel, sizeof stored.multiChannel));
    EXPECT_EQ(0, std::memcmp(restored.channelNoteTunings, stored.channelNoteTunings, sizeof stored.channelNoteTunings));
    EXPECT_EQ(0, std::memcmp(restored.channelNoteFilters, stored.channelNoteFilters, sizeof stored.channelNoteFilters));
}

TEST_F(PlugPushTest, UnmappedKeysAreFilteredOnEveryChannel)
{
    loadState(*plug, kGapAtFive);
    const OrvStandInModel model = standIn.model();
    for (int ch = 0; ch < 16; ++ch) {
        const Plug::FilterRow row = plug->getNoteFilterRow(ch);
        for (int key = 0; key < 128; ++key) {
            // The remainder of a negative number is negative in C++, so 12 is added and the
            // remainder taken again to get 0 to 11. Key 53 gives -12 and then 0, unmapped; key 60
            // gives -5 and then 7, mapped.
            const bool unmapped = ((key - 65) % 12 + 12) % 12 == 0;
            EXPECT_EQ(hasKey(row, key), unmapped) << ch << " " << key;
            // The library's table has the same layout as the plug's rows, one row for each
            // channel.
            EXPECT_EQ((model.noteFilter[ch][key / 32] >> (key % 32)) & 1, unmapped ? 1u : 0u) << ch << " " << key;
        }
    }
    // The filter is checked by its effect too: another channel and another octave (53 = 65 - 12)
    // are silent, while the neighbouring key 64 sounds.
    EXPECT_FALSE(sounds(0, 65));
    EXPECT_FALSE(sounds(9, 53));
    EXPECT_TRUE(sounds(0, 64));
}

TEST_F(PlugPushTest, AChannelWithItsOwnScaleIsJudgedByItsOwnFilter)
{
    // Channel 3 leaves position 0 (key 60) unmapped but maps key 65.
    loadState(*plug, std::string(kGapAtFive)
                         .insert(1, R"("multiChannelScales": {"2": {"tonickey": 60, "mapsize": 12,
                                     "mapping": [-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]}}, )"));
    EXPECT_TRUE(hasKey(plug->getNoteFilterRow(2), 60));
    EXPECT_FALSE(hasKey(plug->getNoteFilterRow(2), 65));
    const OrvStandInModel model = standIn.model();
    EXPECT_TRUE(model.channelNoteFilters[2][60 / 32] & (1u << (60 % 32)));
    EXPECT_FALSE(model.channelNoteFilters[2][65 / 32] & (1u << (65 % 32)));
    // The two filters disagree on both keys, so each answer tells which one was used: channel
    // index 2 follows its own, index 3 falls back to the main one.
    EXPECT_TRUE(sounds(2, 65));
    EXPECT_FALSE(sounds(2, 60));
    EXPECT_TRUE(sounds(3, 60));
    EXPECT_FALSE(sounds(3, 65));
}

TEST_F(PlugPushTest, ANoteThatBecameUnmappedStillEnds)
{
    // The note must start before the gap is loaded, since afterwards the filter would stop it.
    ASSERT_TRUE(sounds(0, 65));
    loadState(*plug, kGapAtFive);
    // The filter may hold back only notes that start. If it also swallowed this message, the voice
    // would sound forever.
    sendMidi(0x90, 65, 0); // note-on with velocity 0: a note-off
    // Long enough for the release to run out, so the count can reach 0.
    render(48000);
    EXPECT_EQ(activeVoices(), 0);

    ASSERT_TRUE(sounds(0, 64));
    sendMidi(0x80, 64, 0);
    render(48000);
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(PlugPushTest, BypassLetsEveryNoteThrough)
{
    loadState(*plug, kGapAtFive);
    plug->setBypass(true);
    EXPECT_TRUE(sounds(0, 65));
    const Plug::FilterRow row = plug->getNoteFilterRow(0);
    // With no bit set, no key is held back, although the stored scale still has its gap.
    EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](uint32_t w) { return w == 0; }));
}

TEST_F(PlugPushTest, ControllersReachMidiLearnAndTheSynthesizer)
{
    // The map is shared by the process and outlives the plug, so the assignment made here has to
    // be removed again before the test ends.
    MidiLearnMap& map = MidiLearnMap::instance();
    map.startLearning(Plug::kSynthVolume);
    sendMidi(0xb0, 7, 127);
    EXPECT_EQ(map.parameterForController(7), Plug::kSynthVolume);
    // The message that teaches the controller also sets the parameter: 127 / 127 = 1.0.
    EXPECT_FLOAT_EQ(plug->getParameter(Plug::kSynthVolume), 1.0f);
    map.forgetParameter(Plug::kSynthVolume);

    ASSERT_TRUE(sounds(0, 64));
    sendMidi(0xb0, 120, 0); // all sound off
    // Eight samples are too few for a normal release, so the voices must have been stopped at
    // once.
    render(8);
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(PlugPushTest, NonMasterKeepsItsFiltersButCallsNothing)
{
    auto second = makePlug();
    // Emptied after the second plug was made, because its construction asks the library whether a
    // master exists.
    standIn.reset();
    loadState(*second, kGapAtFive);
    EXPECT_TRUE(standIn.log().empty());
    // Key 77 is 65 + 12, so the gap repeats in the next octave, and channel index 7 takes it from
    // the main scale. The filters are kept even without the master role, since the plug applies
    // them to its own notes.
    EXPECT_TRUE(hasKey(second->getNoteFilterRow(7), 77));
    EXPECT_EQ(editorOf(*second).takeUpdates().back(), displayUpdate(0.0f));
}

} // namespace
