// The MIDI Tuning Standard parser from hand-built messages: every form, malformed and cut-off
// messages, the error stamp and the SysEx gate.
#include "PlugTestSupport.h"

#include <cstring>

namespace {

using ::testing::ElementsAre;

class PlugSysexTest : public PlugTest {
protected:
    // The library's main table, as another tuning left it.
    Table setLibraryTable(double a4)
    {
        // The table goes to the library directly, past the plug, so library and plug disagree. A
        // test can then tell which of them the parser took as its starting point.
        const Table table = equalTemperament(a4);
        ORV_SetNoteTunings(table.data());
        return table;
    }

    // Every scale and the mask, to show that nothing changed.
    std::string tuningSnapshot() { return stateText(*plug); }
    // Zero stands for no error, so a stamp is visible only if the editor's tick count is not zero
    // at the time.
    bool stamped() { return editor().sysexErrorTime.load() != 0; }
};

constexpr double kTolerance = 1e-9;

TEST_F(PlugSysexTest, SingleNoteChangeOfTheExampleSetsKey69)
{
    // With A at 432 Hz in the library and 440 Hz in the plug's own scale, the untouched neighbours
    // 68 and 70 show that the change is laid over the library's table.
    const Table before = setLibraryTable(432.0);
    // Device 00, sub-IDs 08 02, program 00 and a count of 1, then key 0x45 (69) and the word 45 00
    // 00: semitone 69 with fraction 0, which is 440 Hz.
    parse(*plug, {0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x01, 0x45, 0x45, 0x00, 0x00, 0xf7});

    const OrvStandInModel model = standIn.model();
    EXPECT_NEAR(model.noteTunings[69], 440.0, kTolerance);
    EXPECT_NEAR(model.noteTunings[68], before[68], before[68] * kTolerance);
    EXPECT_NEAR(model.noteTunings[70], before[70], before[70] * kTolerance);
    EXPECT_STREQ(model.scaleName, "MTS Single Note Tuning Change");
    // 127 steps above key 0 reach up to key 127, so each of the 128 keys can have its own
    // frequency.
    EXPECT_EQ(model.mapSize, 127);
    EXPECT_EQ(model.mapStartKey, 0);

    const ScaleDefinition scale = plug->getScale(-1);
    EXPECT_EQ(scale.octSize, 127);
    EXPECT_EQ(scale.mapSize, 127);
    EXPECT_EQ(scale.description, "");
    EXPECT_NEAR(scale.freqs[69], 440.0, kTolerance);
    EXPECT_TRUE(plug->isMtsBulkOrSingle());
    EXPECT_EQ(plug->getMultiChannelMask(), 0);
    EXPECT_FALSE(stamped());
}

TEST_F(PlugSysexTest, SingleNoteChangeWithoutLibraryTableStartsFromTheMainScale)
{
    // With the library closed there is no table to read, so the parser has to fall back on the
    // plug's main scale. That scale is set to 432 Hz to tell it from the default.
    OrvLibrary::close();
    loadState(*plug, R"({"scale": {"refkey": 69, "reffreq": 432}})");
    parse(*plug, singleNote({{60, frequencyWord(61)}}));
    const ScaleDefinition scale = plug->getScale(-1);
    EXPECT_NEAR(scale.freqs[69], 432.0, kTolerance);
    EXPECT_NEAR(scale.freqs[60], wordFrequency(61), kTolerance);
}

TEST_F(PlugSysexTest, SingleNoteChangeForms)
{
    // Several changes; a 7F 7F 7F word leaves its key alone.
    setLibraryTable(440.0);
    parse(*plug, singleNote({{10, frequencyWord(12, 8192)}, {11, {0x7f, 0x7f, 0x7f}}, {126, frequencyWord(125, 0x3fff)}}));
    ScaleDefinition scale = plug->getScale(-1);
    // The fraction 8192 of 16383 is about half a semitone, so key 10 sounds near semitone 12.5.
    EXPECT_NEAR(scale.freqs[10], wordFrequency(12, 8192), kTolerance);
    EXPECT_NEAR(scale.freqs[11], equalTemperament()[11], kTolerance);
    // 0x3fff is 16383/16383, so semitone 125 plus a full fraction equals 126. The tolerance is
    // relative here because the frequency is near 11840 Hz.
    EXPECT_NEAR(scale.freqs[126], wordFrequency(126), 1e-9 * scale.freqs[126]); // 7F 7F: a whole semitone up

    // A count of 0 completes after the first change; later changes are not read.
    setLibraryTable(440.0);
    parse(*plug, singleNote({{20, frequencyWord(30)}, {21, frequencyWord(40)}}, 0));
    scale = plug->getScale(-1);
    EXPECT_NEAR(scale.freqs[20], wordFrequency(30), kTolerance);
    EXPECT_NEAR(scale.freqs[21], equalTemperament()[21], kTolerance);

    // With bank select (sub-ID#2 07): the bank byte comes first.
    parse(*plug, {0xf0, 0x7f, 0x00, 0x08, 0x07, 0x01, 0x02, 0x01, 0x30, 0x31, 0x00, 0x00, 0xf7});
    // After bank 01, program 02 and count 01, key 0x30 (48) takes semitone 0x31 (49). If the bank
    // byte were not skipped, each later field would be read one byte early.
    EXPECT_NEAR(plug->getScale(-1).freqs[0x30], wordFrequency(0x31), kTolerance);
    EXPECT_FALSE(stamped());
}

TEST_F(PlugSysexTest, BulkDumpReproducesItsTable)
{
    std::vector<Bytes> words = equalWords(2); // a whole tone up
    // One key gets its own fraction, about 0.24 of a semitone, so the dump is not a plain shift
    // and a word read for the wrong key would show.
    words[5] = frequencyWord(5, 4000);
    parse(*plug, bulkDump("Whole Tone Up", words));

    const ScaleDefinition scale = plug->getScale(-1);
    EXPECT_EQ(scale.name, "Whole Tone Up");
    EXPECT_EQ(scale.refKey, 0);
    EXPECT_EQ(scale.tonicKey, 0);
    // Stops at 125 because equalWords clamps at semitone 127: keys 126 and 127 share the word of
    // 125 and are no longer a whole tone up.
    for (int key : {0, 5, 60, 69, 125})
        EXPECT_NEAR(scale.freqs[key], key == 5 ? wordFrequency(5, 4000) : wordFrequency(key + 2),
                    scale.freqs[key] * kTolerance)
            << key;
    const OrvStandInModel model = standIn.model();
    EXPECT_STREQ(model.scaleName, "Whole Tone Up");
    EXPECT_NEAR(model.noteTunings[69], wordFrequency(71), kTolerance);
    EXPECT_TRUE(plug->isMtsBulkOrSingle());
}

TEST_F(PlugSysexTest, BulkDumpNamesAndNoChangeWords)
{
    parse(*plug, bulkDump("", equalWords()));
    // A name field of sixteen zero bytes counts as no name, and the title of the message form
    // takes its place.
    EXPECT_EQ(plug->getScale(-1).name, "MTS Bulk Tuning Dump");

    // Sixteen characters fill the field with no zero behind them, so the name must end at the
    // field's length and not run on into the first tuning word.
    parse(*plug, bulkDump("Sixteen chars!!!", equalWords()));
    EXPECT_EQ(plug->getScale(-1).name, "Sixteen chars!!!");

    // A 7F 7F 7F word keeps the key's current frequency.
    const Table current = setLibraryTable(450.0);
    std::vector<Bytes> words = equalWords();
    words[40] = {0x7f, 0x7f, 0x7f};
    parse(*plug, bulkDump("", words));
    const ScaleDefinition scale = plug->getScale(-1);
    // Key 40 stays on the 450 Hz table in the library, while its neighbour 41 follows the dump at
    // 440 Hz.
    EXPECT_NEAR(scale.freqs[40], current[40], current[40] * kTolerance);
    EXPECT_NEAR(scale.freqs[41], wordFrequency(41), kTolerance);
}

TEST_F(PlugSysexTest, KeyBasedDumpCarriesABankByte)
{
    Bytes dump = bulkDump("Banked", equalWords(1));
    // Turns the plain dump into the key-based form: sub-ID#2 becomes 04 and the bank goes in front
    // of the program byte at index 5. A parser that missed the bank would start the name at the
    // program byte.
    dump[4] = 0x04;
    dump.insert(dump.begin() + 5, 0x03); // bank
    parse(*plug, dump);
    EXPECT_EQ(plug->getScale(-1).name, "Banked");
    EXPECT_NEAR(plug->getScale(-1).freqs[69], wordFrequency(70), kTolerance);
}

// Messages that fail change nothing and stamp the editor's error time.
TEST_F(PlugSysexTest, FailedMessagesChangeNothingAndStamp)
{
    const Bytes dump = bulkDump("Cut", equalWords(3));
    // Six header bytes, sixteen for the name and three for each of 100 keys. This one stops at the
    // end of the buffer; the next is the same but closed by F7, so both ways of ending early are
    // covered.
    const Bytes cutAfter100Keys(dump.begin(), dump.begin() + 6 + 16 + 100 * 3);
    Bytes endsAfter100Keys = cutAfter100Keys;
    endsAfter100Keys.push_back(0xf7);
    Bytes scaleOctaveShort = scaleOctave1Byte(0xffff, filled(70));
    // Removes the last two of the twelve values but keeps the closing F7, which leaves ten.
    scaleOctaveShort.erase(scaleOctaveShort.end() - 3, scaleOctaveShort.end() - 1);
    const std::vector<Bytes> failing = {
        cutAfter100Keys,
        endsAfter100Keys,
        {0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x01, 0xf0, 0x45, 0x00, 0x00, 0xf7}, // status byte as the key
        {0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00, 0x01, 0x45, 0xf0, 0x00, 0x00, 0xf7}, // status byte in the word
        {0xf0, 0x7e, 0x00, 0x08, 0x00, 0x05, 0xf7},                               // dump request
        {0xf0, 0x7e, 0x00, 0x08, 0x03, 0x01, 0x05, 0xf7},                         // dump request with bank
        scaleOctaveShort,
    };

    const std::string before = tuningSnapshot();
    int64_t tick = 2000;
    for (const Bytes& message : failing) {
        editor().sysexErrorTime = 0;
        // Each message gets its own tick, from 2001 on, so a stamp left by an earlier message
        // cannot pass for this one.
        editor().ticks = ++tick;
        standIn.reset();
        parse(*plug, message);
        EXPECT_EQ(editor().sysexErrorTime.load(), tick) << tick;
        EXPECT_EQ(tuningSnapshot(), before) << tick;
        for (const std::string& name : standIn.calledNames())
            EXPECT_EQ(name, "ORV_GetTuningTable") << tick; // read at the start, nothing pushed
    }
}

TEST_F(PlugSysexTest, OtherSysexIsIgnoredWithoutError)
{
    const std::string before = tuningSnapshot();
    // These messages are outside what the parser handles, unlike the broken or unanswered tuning
    // messages above, so they must not raise the error display. The loop does not clear the stamp,
    // so one check after it covers them all.
    for (const Bytes& message : std::vector<Bytes>{
             {0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7},             // general MIDI on
             {0xf0, 0x43, 0x10, 0x08, 0x01, 0x02, 0xf7},       // not universal
             {0xf0, 0x7f, 0x00, 0x08, 0x0a, 0x01, 0x02, 0xf7}, // sub-ID#2 above 09
             {0x90, 0x40, 0x40},                               // no SysEx at all
         }) {
        parse(*plug, message);
    }
    EXPECT_FALSE(stamped());
    EXPECT_EQ(tuningSnapshot(), before);
}

TEST_F(PlugSysexTest, RealTimeBytesInsideAMessageAreSkipped)
{
    // Without the F8 and FE bytes this is an ordinary single note change that sets key 69 to
    // semitone 70. One of them stands inside the three-byte word, where it must not count as data.
    parse(*plug, {0xf0, 0x7f, 0xf8, 0x00, 0x08, 0x02, 0xfe, 0x00, 0x01, 0x45, 0x46, 0xf8, 0x00, 0x00, 0xf7});
    EXPECT_NEAR(plug->getScale(-1).freqs[69], wordFrequency(70), kTolerance);
    EXPECT_FALSE(stamped());
}

TEST_F(PlugSysexTest, SeveralMessagesInOneBuffer)
{
    Bytes both = bulkDump("First", equalWords(1));
    const Bytes second = singleNote({{69, frequencyWord(69)}});
    // Parsing has to go on after the first F7, and the dump must reach the library before the
    // second message reads its table from there. Key 69 then returns from semitone 70 to 69, while
    // key 60 keeps 61.
    both.insert(both.end(), second.begin(), second.end());
    parse(*plug, both);
    const ScaleDefinition scale = plug->getScale(-1);
    EXPECT_EQ(scale.name, "MTS Single Note Tuning Change");
    EXPECT_NEAR(scale.freqs[69], 440.0, kTolerance);
    EXPECT_NEAR(scale.freqs[60], wordFrequency(61), kTolerance); // from the dump, through the library
}

// One value sent for all twelve notes and the offset it must give. The value has 7 bits in the
// 1-byte form and 14 bits in the 2-byte form.
struct OffsetCase {
    bool twoByte;
    int value;
    double cents;
};

class PlugScaleOctaveValueTest : public PlugSysexTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(PlugScaleOctaveValueTest, ValueGivesItsOffset)
{
    const auto [twoByte, value, cents] = GetParam();
    // Mask 0xffff addresses all sixteen channels, which tunes the main scale, the one read back
    // below.
    parse(*plug, twoByte ? scaleOctave2Byte(0xffff, filled(value)) : scaleOctave1Byte(0xffff, filled(value)));
    const ScaleDefinition scale = plug->getScale(-1);
    for (int key : {0, 60, 61, 69, 127})
        EXPECT_NEAR(scale.freqs[key], centsFrequency(key, cents), scale.freqs[key] * 1e-9) << key;
}

// The 1-byte form is the value minus 64 in cents. In the 2-byte form the centre is 0x2000 and both
// ends are exactly 100 cents away, though there are 8192 steps below the centre and only 8191
// above, so the two halves need slightly different step sizes.
INSTANTIATE_TEST_SUITE_P(Values, PlugScaleOctaveValueTest,
                         ::testing::Values(OffsetCase{false, 64, 0.0}, OffsetCase{false, 0, -64.0},
                                           OffsetCase{false, 127, 63.0}, OffsetCase{true, 0x0000, -100.0},
                                           OffsetCase{true, 0x2000, 0.0}, OffsetCase{true, 0x3fff, 100.0}));

TEST_F(PlugSysexTest, ScaleOctaveToChannels1And3)
{
    std::array<int, 12> values = filled(64);
    // The twelve values start at C, so A is index 9 (69 modulo 12), and 74 - 64 gives the 10
    // cents.
    values[9] = 74; // A 10 cents up
    parse(*plug, scaleOctave1Byte(0x0005, values));

    EXPECT_EQ(plug->getMultiChannelMask(), 0x0005);
    EXPECT_EQ(plug->getScale(-1).name, "12-TET");
    const ScaleDefinition first = plug->getScale(0);
    EXPECT_EQ(first.name, "MTS Scale/Octave Tuning 1-Byte Form");
    EXPECT_EQ(first.description, "");
    EXPECT_EQ(first.octSize, 12);
    EXPECT_NEAR(first.freqs[69], centsFrequency(69, 10.0), kTolerance);
    // Zero tolerance: both channels are set by the same message and must hold identical numbers.
    EXPECT_NEAR(plug->getScale(2).freqs[69], first.freqs[69], 0.0);
    // Scale/octave messages do not set this flag; bulk dumps and single note changes do.
    EXPECT_FALSE(plug->isMtsBulkOrSingle());

    const OrvStandInModel model = standIn.model();
    EXPECT_TRUE(model.multiChannel[0]);
    EXPECT_FALSE(model.multiChannel[1]);
    EXPECT_TRUE(model.multiChannel[2]);
    EXPECT_NEAR(model.channelNoteTunings[2][69], centsFrequency(69, 10.0), kTolerance);
    EXPECT_NEAR(model.noteTunings[69], 440.0, kTolerance);
    EXPECT_THAT(editor().takeUpdates().back(), displayUpdate(0.0f));
}

TEST_F(PlugSysexTest, ScaleOctaveToAllChannelsCopiesIntoOwnScalesOrClearsThem)
{
    parse(*plug, scaleOctave1Byte(0x0010, filled(40))); // channel 5
    ASSERT_EQ(plug->getMultiChannelMask(), 0x0010);
    // The display channel counts from 1 with 0 for the main scale, so 5 shows the scale at index
    // 4, the one just tuned.
    editor().displayChannel = 5;
    editor().takeUpdates();

    // 1-byte form to all: the main scale, and a copy for each channel, which keep their bits.
    parse(*plug, scaleOctave1Byte(0xffff, filled(80)));
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0010);
    EXPECT_NEAR(plug->getScale(-1).freqs[60], centsFrequency(60, 16.0), kTolerance);
    EXPECT_NEAR(plug->getScale(4).freqs[60], centsFrequency(60, 16.0), kTolerance);
    EXPECT_NEAR(standIn.model().channelNoteTunings[4][60], centsFrequency(60, 16.0), kTolerance);
    // Channel 5 still has its own scale, so the display stays on it.
    EXPECT_THAT(editor().takeUpdates().back(), displayUpdate(5.0f));

    // The 2-byte form to all clears the mask: every channel follows the main scale.
    parse(*plug, scaleOctave2Byte(0xffff, filled(0x2000)));
    EXPECT_EQ(plug->getMultiChannelMask(), 0);
    EXPECT_FALSE(standIn.model().multiChannel[4]);
    EXPECT_EQ(plug->getScale(-1).name, "MTS Scale/Octave Tuning 2-Byte Form");
    // Channel 5 has lost its own scale, so the display falls back to the main one although
    // displayChannel was set to 5.
    EXPECT_THAT(editor().takeUpdates().back(), displayUpdate(0.0f));
}

TEST_F(PlugSysexTest, ScaleOctaveDumpNames)
{
    parse(*plug, scaleOctaveDump1Byte("Meantone", filled(64)));
    ScaleDefinition scale = plug->getScale(-1);
    EXPECT_EQ(scale.name, "Meantone");
    // With a name in the dump, the title of the form moves to the description. Without one it
    // serves as the name and the description stays empty.
    EXPECT_EQ(scale.description, "MTS Scale/Octave Tuning 1-Byte Form");

    parse(*plug, scaleOctaveDump1Byte("", filled(64)));
    scale = plug->getScale(-1);
    EXPECT_EQ(scale.name, "MTS Scale/Octave Tuning 1-Byte Form");
    EXPECT_EQ(scale.description, "");
}

TEST_F(PlugSysexTest, ReceiveParameterGatesSysexEvents)
{
    const Bytes message = bulkDump("Gated", equalWords(1));
    // sendSysex goes through the plug's event handling, where the parameter is checked; parse,
    // used by the other tests, is not held back by it. The same message is ignored first and
    // accepted once the parameter is on.
    sendSysex(message);
    EXPECT_EQ(plug->getScale(-1).name, "12-TET");

    plug->setParameter(Plug::kSysexRcv, 1.0f);
    sendSysex(message);
    EXPECT_EQ(plug->getScale(-1).name, "Gated");
    EXPECT_STREQ(standIn.model().scaleName, "Gated");
}

TEST_F(PlugSysexTest, WhileBypassedTheTuningIsStoredAndPushedWhenBypassEnds)
{
    plug->setBypass(true);
    editor().takeUpdates();
    parse(*plug, bulkDump("Later", equalWords(1)));
    EXPECT_EQ(plug->getScale(-1).name, "Later");
    EXPECT_STREQ(standIn.model().scaleName, "12-TET");
    // The display is refreshed even though nothing reached the library, since the editor shows the
    // stored scale.
    EXPECT_THAT(editor().takeUpdates(), ElementsAre(displayUpdate(0.0f)));

    plug->setBypass(false);
    EXPECT_STREQ(standIn.model().scaleName, "Later");
    EXPECT_NEAR(standIn.model().noteTunings[69], wordFrequency(70), kTolerance);
}

} // namespace
