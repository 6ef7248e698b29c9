// The plug's keys of the state document: round trip, channel members, the MTS flag, clamping,
// keys outside the keyboard.
#include "PlugTestSupport.h"

#include <cstring>

namespace {

using ::testing::ElementsAre;

// Gives the member names in document order. A state without "multiChannelScales" gives an empty
// list, because the cJSON loop runs zero times on null. The names are copied into strings before
// cJSON_Delete frees the tree they point into.
std::vector<std::string> channelMembers(const std::string& state)
{
    std::vector<std::string> names;
    cJSON* root = cJSON_Parse(state.c_str());
    const cJSON* member = nullptr;
    cJSON_ArrayForEach(member, cJSON_GetObjectItem(root, "multiChannelScales")) names.push_back(member->string);
    cJSON_Delete(root);
    return names;
}

// The state's numbers carry ten decimals, so ratios come back within that.
void expectSameTable(const double* actual, const double* expected)
{
    // The tolerance is relative, so it means the same for low and high keys: at 440 Hz it allows
    // 4.4e-7 Hz.
    for (int key = 0; key < 128; ++key)
        EXPECT_NEAR(actual[key], expected[key], expected[key] * 1e-9) << key;
}

class PlugStateTest : public PlugTest {};

TEST_F(PlugStateTest, RoundTripReproducesThePushedTables)
{
    loadState(*plug, R"({"scale": {"tonickey": 60, "mapsize": 12, "reffreq": 250,
                                   "mapping": [0, 1, 2, 3, 4, -1, 6, 7, 8, 9, 10, 11]}})");
    // Mask 0x0024 has bits 2 and 5 set, which are channels 3 and 6 counted from 1 and the members
    // "2" and "5" of the state. The second message replaces only channel 6, so the two channels
    // hold different tables (34 cents down and 26 cents up) and a mix-up between them would show.
    parse(*plug, scaleOctave1Byte(0x0024, filled(30))); // channels 3 and 6
    parse(*plug, scaleOctave1Byte(0x0020, filled(90))); // channel 6 again
    editor().displayChannel = 6;
    ASSERT_EQ(plug->getMultiChannelMask(), 0x0024);
    const OrvStandInModel before = standIn.model();
    EXPECT_THAT(channelMembers(stateText(*plug)), ElementsAre("2", "5"));

    void* data = nullptr;
    const VstInt32 size = plug->getChunk(&data, false);
    ASSERT_GT(size, 4);
    ASSERT_EQ(std::memcmp(data, "ZIP ", 4), 0);
    // The bytes are copied because the plug that handed out the pointer is destroyed before they
    // are loaded again.
    const std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);

    plug.reset();
    standIn.reset();
    plug = makePlug();
    // The new plug must start from the default scale; otherwise the comparisons below could pass
    // on tables left from the first plug.
    ASSERT_STREQ(standIn.model().scaleName, "12-TET");
    plug->setChunk(const_cast<unsigned char*>(chunk.data()), size, false);

    const OrvStandInModel after = standIn.model();
    EXPECT_STREQ(after.scaleName, before.scaleName);
    expectSameTable(after.noteTunings, before.noteTunings);
    // Filters and channel flags are compared byte for byte, since unlike the frequencies they lose
    // nothing by being written as text.
    EXPECT_EQ(0, std::memcmp(after.noteFilter, before.noteFilter, sizeof before.noteFilter));
    EXPECT_EQ(0, std::memcmp(after.multiChannel, before.multiChannel, sizeof before.multiChannel));
    for (int ch : {2, 5}) {
        expectSameTable(after.channelNoteTunings[ch], before.channelNoteTunings[ch]);
        EXPECT_EQ(0, std::memcmp(after.channelNoteFilters[ch], before.channelNoteFilters[ch],
                                 sizeof before.channelNoteFilters[ch]))
            << ch;
    }
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0024);
    EXPECT_EQ(editor().displayChannel.load(), 6);
}

TEST_F(PlugStateTest, DocumentKeys)
{
    parse(*plug, bulkDump("Dumped", equalWords()));
    cJSON* root = cJSON_Parse(stateText(*plug).c_str());
    EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItem(root, "MTSBulkOrSingle")));
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(cJSON_GetObjectItem(root, "scale"), "name")), "Dumped");
    // With no channel tuned on its own the member is absent altogether, not an empty object.
    EXPECT_EQ(cJSON_GetObjectItem(root, "multiChannelScales"), nullptr);
    EXPECT_EQ(cJSON_GetNumberValue(cJSON_GetObjectItem(root, "versionNumber")), 110.0);
    EXPECT_NE(cJSON_GetObjectItem(root, "settings"), nullptr);
    cJSON_Delete(root);

    // The caller owns the returned tree. The scale has to be present with this argument set to
    // true as well, not only in the form that stateText reads.
    cJSON* preset = plug->createStateJson(true);
    EXPECT_NE(cJSON_GetObjectItem(preset, "scale"), nullptr);
    cJSON_Delete(preset);
}

TEST_F(PlugStateTest, ChannelMembersNameChannelsFrom0To15)
{
    loadState(*plug, R"({"multiChannelScales": {"3": {"name": "Three"}, "16": {"name": "No"},
                                                "-1": {"name": "No"}, "x": {"name": "First"}}})");
    // Bits 0 and 3 are set. "3" is taken as it stands, "x" is read as 0, and "16" and "-1" are
    // dropped.
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0009);
    EXPECT_EQ(plug->getScale(3).name, "Three");
    EXPECT_EQ(plug->getScale(0).name, "First");
    // Still the default name, so "16" was not clamped to the last channel, 15.
    EXPECT_EQ(plug->getScale(15).name, "12-TET");

    // A state without channel scales: every channel plays the main scale again.
    loadState(*plug, R"({"scale": {"name": "Main"}})");
    EXPECT_EQ(plug->getMultiChannelMask(), 0);
    EXPECT_EQ(plug->getScale(3).name, "Three"); // kept, but no longer playing
    // The library has to be told as well: clearing only the plug's mask would leave channel 3 on
    // its old table.
    EXPECT_FALSE(standIn.model().multiChannel[3]);
}

TEST_F(PlugStateTest, MtsFlagIsAnythingButFalse)
{
    // Only a JSON false or a missing key turns the flag off; the number 0 and the text "no" both
    // turn it on. The false case comes after three that set the flag, so it also shows that
    // loading clears it.
    const std::pair<const char*, bool> cases[] = {
        {R"({"MTSBulkOrSingle": 0})", true},
        {R"({"MTSBulkOrSingle": true})", true},
        {R"({"MTSBulkOrSingle": "no"})", true},
        {R"({"MTSBulkOrSingle": false})", false},
        {R"({})", false},
    };
    for (const auto& [json, expected] : cases) {
        loadState(*plug, json);
        EXPECT_EQ(plug->isMtsBulkOrSingle(), expected) << json;
    }
}

TEST_F(PlugStateTest, SizesAndMappingEntriesAreClampedBeforeUse)
{
    loadState(*plug, R"({"scale": {"mapsize": 5000, "octsize": -3,
                                   "mapping": [99999, -7, 3, 2048, 2047]},
                         "multiChannelScales": {"1": {"mapsize": -4}}})");
    const ScaleDefinition main = plug->getScale(-1);
    EXPECT_EQ(main.mapSize, 128);
    EXPECT_EQ(main.octSize, 1);
    // Entries outside the accepted range become unmapped (-1) instead of moving to the nearest
    // limit: 2047 is kept, while 2048, 99999 and -7 turn into -1.
    EXPECT_THAT(std::vector(main.mapping.begin(), main.mapping.begin() + 5), ElementsAre(-1, -1, 3, -1, 2047));
    EXPECT_EQ(plug->getScale(1).mapSize, 1);
    // The size reaches the library as a signed byte, where 128 wraps to -128.
    EXPECT_EQ(standIn.model().mapSize, -128);
}

// A just chromatic scale whose map leaves position 5 unmapped, with the keys given.
std::string keyedState(const std::string& tonic, const std::string& ref, const std::string& refFreq)
{
    // The keys arrive as text so that they enter the JSON exactly as written; 200.9 or 1e12 could
    // not pass through an int parameter.
    return R"({"scale": {"tonickey": )" + tonic + R"(, "refkey": )" + ref + R"(, "reffreq": )" + refFreq +
           R"(, "octsize": 12, "mapsize": 12, "octscale": 2, "octscalediv": 1,
               "mapping": [0, 1, 2, 3, 4, -1, 6, 7, 8, 9, 10, 11],
               "steps": [{"num": 16, "den": 15}, {"num": 9, "den": 8}, {"num": 6, "den": 5},
                         {"num": 5, "den": 4}, {"num": 4, "den": 3}, {"num": 45, "den": 32},
                         {"num": 3, "den": 2}, {"num": 8, "den": 5}, {"num": 5, "den": 3},
                         {"num": 9, "den": 5}, {"num": 15, "den": 8}]}})";
}

// Keys are not limited to the keyboard: a tonic outside 0..127 plays as the tonic a whole number
// of maps away, and the library gets the low 8 bits of each key as a signed byte.
TEST_F(PlugStateTest, KeysOutsideTheKeyboardAreKeptAndPlayModuloTheMap)
{
    struct Case {
        const char* tonic;   // as written in the state
        const char* ref;
        const char* refFreq;
        int tonicKey;        // as read: truncated, saturated at the int range
        int refKey;
        int sameAsTonic;     // tonicKey moved by a multiple of the map size 12
        int8_t tonicByte;
        int8_t refByte;
    };
    // The first row: 200 - 56 = 144, twelve maps of 12, and the low byte of 200 is 0xC8, or -56
    // signed. In the fourth, -12.7 is cut to -12, six maps below 60, and -300 + 256 gives -44. In
    // the last, 1e12 saturates at 2147483647, which leaves 7 when divided by 12 and has the low
    // byte 0xFF, or -1.
    const Case cases[] = {
        {"200", "69", "440", 200, 69, 56, -56, 69},
        {"-12", "61", "270", -12, 61, 0, -12, 61},
        {"200.9", "64", "330", 200, 64, 8, -56, 64},
        {"-12.7", "-300", "0.00001", -12, -300, 60, -12, -44},
        {"1e12", "60", "261", 2147483647, 60, 7, -1, 60},
    };
    for (const Case& c : cases) {
        // The equivalent tonic inside the keyboard is loaded first and its results kept as the
        // reference for the outside one.
        loadState(*plug, keyedState(std::to_string(c.sameAsTonic), c.ref, c.refFreq));
        const ScaleDefinition moved = plug->getScale(-1);
        const OrvStandInModel movedModel = standIn.model();

        loadState(*plug, keyedState(c.tonic, c.ref, c.refFreq));
        const ScaleDefinition scale = plug->getScale(-1);
        EXPECT_EQ(scale.tonicKey, c.tonicKey) << c.tonic;
        EXPECT_EQ(scale.refKey, c.refKey) << c.tonic;
        // Compared without tolerance: moving the tonic by whole maps must give the very same
        // numbers, not merely close ones.
        EXPECT_EQ(scale.freqs, moved.freqs) << c.tonic;
        const OrvStandInModel model = standIn.model();
        EXPECT_EQ(model.mapStartKey, c.tonicByte) << c.tonic;
        EXPECT_EQ(model.refKey, c.refByte) << c.tonic;
        EXPECT_EQ(0, std::memcmp(model.noteTunings, movedModel.noteTunings, sizeof model.noteTunings)) << c.tonic;
        EXPECT_EQ(0, std::memcmp(model.noteFilter, movedModel.noteFilter, sizeof model.noteFilter)) << c.tonic;

        // Saved and loaded again, the keys come back as they were.
        const std::string saved = stateText(*plug);
        // A different state goes in between, so the keys found afterwards must come from the saved
        // text and not from what the plug still held.
        loadState(*plug, keyedState("60", "60", "261"));
        loadState(*plug, saved);
        EXPECT_EQ(plug->getScale(-1).tonicKey, c.tonicKey) << c.tonic;
        EXPECT_EQ(plug->getScale(-1).refKey, c.refKey) << c.tonic;
        EXPECT_EQ(plug->getScale(-1).freqs, scale.freqs) << c.tonic;
    }
}

TEST_F(PlugStateTest, WhileBypassedLoadingOnlyRefreshesTheDisplay)
{
    plug->setBypass(true);
    // Updates and recorded calls from entering bypass are cleared here, so the checks below see
    // only what the load causes.
    editor().takeUpdates();
    standIn.reset();
    loadState(*plug, R"({"parameters": {"kBypass": 1}, "scale": {"name": "Stored"}})");
    EXPECT_EQ(plug->getScale(-1).name, "Stored");
    // ORV_SetMasterBypassed is the one call allowed; the loop also passes if the library is not
    // called at all.
    for (const std::string& name : standIn.calledNames())
        EXPECT_EQ(name, "ORV_SetMasterBypassed");
    EXPECT_THAT(editor().takeUpdates(), ElementsAre(displayUpdate(0.0f)));
    EXPECT_EQ(editor().uiStateLoads, 1);

    plug->setBypass(false);
    // The scale stored during bypass reaches the library only now, when bypass ends.
    EXPECT_STREQ(standIn.model().scaleName, "Stored");
}

TEST_F(PlugStateTest, TextThatIsNoStateChangesNothing)
{
    // The whole state text is compared, so a change to any scale, parameter or flag it contains
    // would show. The editor must not be told of a load either.
    const std::string before = stateText(*plug);
    loadState(*plug, "not json");
    EXPECT_EQ(stateText(*plug), before);
    EXPECT_EQ(editor().uiStateLoads, 0);
}

} // namespace
