/*
 * Saves the state of a plug-in as a chunk, loads chunks back and compares the programs, the A/B
 * slots and the hook records on both sides. A chunk is JSON text with a closing zero byte, either
 * plain or packed as a zlib stream behind a four-byte tag. The helpers copy chunks out of getChunk
 * and feed bytes or text to setChunk, and the fixture supplies a recording host and a plug with
 * two programs and two slots. Round trips load into a second plug, so that leftovers in the first
 * can't hide a lost value. The later tests cover the order of the hooks, keys added by a derived
 * class, the dirty flag and the cached bank chunk.
 */
#include "JsonTestPlug.h"
#include "StateChunk.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the bytes behind the pointer that getChunk hands back, so the result stays usable through
// later calls on the plug. With a size of zero or less the pointer isn't read and the result is
// empty.
Bytes chunkOf(PlugBaseJSON& plug, bool isPreset)
{
    void* data = nullptr;
    const VstInt32 size = plug.getChunk(&data, isPreset);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 ? Bytes(bytes, bytes + size) : Bytes{};
}

// The chunk's text without its terminating zero.
std::string documentOf(PlugBaseJSON& plug, bool isPreset)
{
    const Bytes chunk = chunkOf(plug, isPreset);
    // Holds the inflated text if the chunk was packed. It must live as long as text, which is only
    // a view, and so the function returns a string with its own copy.
    std::unique_ptr<char[]> inflated;
    std::string_view text;
    EXPECT_TRUE(plugcore::unpackStateChunk(chunk.data(), chunk.size(), inflated, text));
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\0');
    return std::string(text.substr(0, text.size() - 1));
}

// Hands the bytes over in an exact-size buffer, so that a read past the end shows under the
// address sanitizer.
VstInt32 load(PlugBaseJSON& plug, const Bytes& chunk, bool isPreset = false)
{
    Bytes exact(chunk);
    return plug.setChunk(exact.data(), static_cast<VstInt32>(exact.size()), isPreset);
}

// Adds no zero byte, so the plug has to find the end of the text from the size alone. The result
// is that of setChunk: the number of bytes offered if the load worked, 0 if it failed.
VstInt32 loadText(PlugBaseJSON& plug, const std::string& json, bool isPreset = false)
{
    return load(plug, Bytes(json.begin(), json.end()), isPreset);
}

// Takes a snapshot that later changes to the program don't reach. Two snapshots compare element by
// element with exact float equality, so a value that lost a bit on its way through the text makes
// a test fail.
std::vector<float> valuesOf(const PlugProgram& program) { return {program.values.begin(), program.values.end()}; }

// Gives each test a fresh host and plug. The accessors return references into the plug's own
// records, so a test can prepare or inspect a program or slot without making it current. They
// don't check the pointer, so the index has to be 0 or 1 here.
class JsonState : public testing::Test {
protected:
    // Declared ahead of plug because members are built in this order and destroyed in reverse: the
    // host exists before the plug is constructed and until after it is gone.
    RecordingHost host;
    JsonTestPlug plug{RecordingHost::callback, 2, 2};

    PlugProgram& program(VstInt32 i) { return *plug.getProgramRecord(i); }
    PlugProgram& slot(VstInt32 i) { return *plug.getAbSlotRecord(i); }
    // Parameters are stored as normalized values, so a mode given as a plain number has to be
    // converted before it is set or compared with a record.
    float mode(float plain) { return plug.plainToNormalized(kTestMode, plain); }

    // A state that differs from the defaults everywhere it can.
    void fillState(JsonTestPlug& target)
    {
        target.setParameter(kTestVolume, 0.25f);
        target.setParameter(kTestMode, mode(2.0f));
        target.setProgramName("Lead");
        // Program 1 isn't the current one. setParameter would write to program 0, so the record is
        // changed directly.
        PlugProgram& second = *target.getProgramRecord(1);
        second.values[kTestVolume] = 0.75f;
        second.values[kTestSysex] = 0.0f;
        second.setName("Pad");
        target.getAbSlotRecord(0)->values[kTestBypass] = 1.0f;
    }
};

} // namespace

// A program with all values at their defaults is written as the string "default" instead of an
// object of numbers. A plug without slots still writes "ab", as an empty array.
TEST(JsonStateDocument, DefaultBankOfOneProgram)
{
    JsonTestPlug plug;
    EXPECT_EQ(documentOf(plug, false), "{\n"
                                       "\t\"presets\":\t[{\n"
                                       "\t\t\t\"parameters\":\t\"default\",\n"
                                       "\t\t\t\"name\":\t\"None\"\n"
                                       "\t\t}],\n"
                                       "\t\"ab\":\t[]\n"
                                       "}");
}

TEST(JsonStateDocument, ConstructionDeclaresChunksAndPacksAtLevelNine)
{
    JsonTestPlug plug;
    EXPECT_TRUE(plug.getAeffect()->flags & effFlagsProgramChunks);
    EXPECT_EQ(plug.getCompressionLevel(), 9);
    // Packed chunks begin with the letter of the tag, plain ones with the opening brace, so the
    // first byte shows which form was written.
    EXPECT_EQ(chunkOf(plug, false)[0], 'Z');
    // Level 0 switches packing off. The chunk is then the JSON text itself, and its size still
    // counts the zero byte at the end.
    plug.setCompressionLevel(0);
    const Bytes plain = chunkOf(plug, false);
    EXPECT_EQ(plain.front(), '{');
    EXPECT_EQ(plain.back(), '\0');
}

TEST_F(JsonState, BankChunkRoundTrip)
{
    fillState(plug);
    const Bytes chunk = chunkOf(plug, false);

    // "ZIP " and a zlib stream of the zero-terminated JSON text.
    ASSERT_GT(chunk.size(), 4u);
    EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "ZIP ");
    std::vector<Bytef> text(1 << 16);
    // Goes in as the room in the buffer, 65536 bytes, and comes out as the length of the text. A
    // longer text would make uncompress fail instead of being cut short.
    uLongf size = static_cast<uLongf>(text.size());
    ASSERT_EQ(uncompress(text.data(), &size, chunk.data() + 4, static_cast<uLong>(chunk.size() - 4)), Z_OK);
    ASSERT_GT(size, 0u);
    // cJSON_Parse gets no length and reads up to the zero byte, so the terminator has to be part
    // of the packed data.
    EXPECT_EQ(text[size - 1], '\0');
    cJSON* parsed = cJSON_Parse(reinterpret_cast<const char*>(text.data()));
    EXPECT_TRUE(cJSON_IsObject(parsed));
    cJSON_Delete(parsed);

    JsonTestPlug restored{RecordingHost::callback, 2, 2};
    // Drops the reports from construction, so that the entry checked at the end can only come from
    // the load.
    restored.changes.clear();
    EXPECT_EQ(load(restored, chunk), static_cast<VstInt32>(chunk.size()));
    for (VstInt32 i = 0; i < 2; ++i) {
        EXPECT_EQ(valuesOf(*restored.getProgramRecord(i)), valuesOf(program(i))) << i;
        EXPECT_STREQ(restored.getProgramRecord(i)->name, program(i).name) << i;
        EXPECT_EQ(valuesOf(*restored.getAbSlotRecord(i)), valuesOf(slot(i))) << i;
    }
    EXPECT_EQ(restored.getParameter(kTestVolume), 0.25f); // the current program is applied
    EXPECT_EQ(restored.getParameterPlain(kTestMode), 2.0f);
    ASSERT_FALSE(restored.changes.empty());
    EXPECT_TRUE(restored.changes.back());
}

TEST_F(JsonState, PresetChunkRoundTripTouchesOnlyTheCurrentProgram)
{
    // Saves from program 1 but loads into a plug whose current program is 0. A preset goes into
    // whichever program is current at the time of loading, not into the number it came from.
    plug.setProgram(1);
    plug.setProgramName("Pad");
    plug.setParameter(kTestVolume, 0.125f);
    const Bytes chunk = chunkOf(plug, true);

    JsonTestPlug restored{RecordingHost::callback, 2, 2};
    // Marks the program that must stay as it is. Its name and its default values are both checked
    // after the load.
    restored.getProgramRecord(1)->setName("Untouched");
    EXPECT_EQ(load(restored, chunk, true), static_cast<VstInt32>(chunk.size()));
    EXPECT_STREQ(restored.getProgramRecord(0)->name, "Pad");
    EXPECT_EQ(valuesOf(*restored.getProgramRecord(0)), valuesOf(program(1)));
    EXPECT_EQ(restored.getParameter(kTestVolume), 0.125f);
    EXPECT_STREQ(restored.getProgramRecord(1)->name, "Untouched");
    EXPECT_EQ(valuesOf(*restored.getProgramRecord(1)), valuesOf(plug.getDefaultValues()));
}

TEST_F(JsonState, NumbersUseTheFrameworkFormat)
{
    plug.setCompressionLevel(0);
    struct Case {
        float value;
        const char* text;
    };
    // None of these values is 0.5, the default volume, because a value at its default isn't
    // written and the search would find nothing. Zero and one are written as whole numbers, other
    // values with ten decimals: 0.1f is about 0.10000000149, which rounds to 0.1000000015. The
    // tiny 5e-7 takes the exponent form.
    const Case cases[] = {
        {0.0f, "0"},           {1.0f, "1"},
        {0.25f, "0.2500000000"}, {0.1f, "0.1000000015"},
        {5e-7f, "5.000000e-07"},
    };
    for (const Case& c : cases) {
        plug.setParameter(kTestVolume, c.value);
        // The newline makes the match cover the whole number, not just its first digits. No comma
        // stands before it because the other parameters are at their defaults and left out, so the
        // volume is the last member.
        const std::string member = std::string("\"kSynthVolume\":\t") + c.text + "\n";
        EXPECT_NE(documentOf(plug, true).find(member), std::string::npos) << c.text;
    }
}

TEST_F(JsonState, DefaultsAreLeftOutAndRestoredExactly)
{
    plug.setParameter(kTestBypass, 1e-10f); // within 1e-9 of its default 0
    plug.setParameter(kTestMode, mode(0.0f));
    const std::string document = documentOf(plug, true);
    EXPECT_NE(document.find("\"kSynthMode\""), std::string::npos);
    for (const char* name : {"kBypass", "kSynthVolume", "kSysexRcv"})
        EXPECT_EQ(document.find(name), std::string::npos) << name;

    JsonTestPlug restored{RecordingHost::callback, 2, 2};
    // Moves the target's parameters away from their defaults first. A missing key then has to
    // reset its value: a load that merely skipped missing keys would leave 0.3 behind and fail.
    for (VstInt32 i = 0; i < kTestNumParams; ++i)
        restored.setParameter(i, 0.3f);
    ASSERT_GT(loadText(restored, document, true), 0);
    std::vector<float> expected = valuesOf(plug.getDefaultValues());
    expected[kTestMode] = mode(0.0f);
    EXPECT_EQ(valuesOf(*restored.getProgramRecord(0)), expected);
    // The 1e-10 counted as the default when it was saved, so it comes back as exactly 0 and the
    // tiny difference is gone.
    EXPECT_EQ(restored.getParameter(kTestBypass), 0.0f);
}

TEST_F(JsonState, PlainJsonIsAccepted)
{
    // The text starts with a blank, so plain JSON can't be recognised by a brace in the first byte
    // alone.
    const std::string json = R"( {"presets": [{"parameters": {"kSynthVolume": 0.75}, "name": "Plain"}]})";
    for (const std::string& text : {json, json + '\0'}) { // with and without the zero byte
        // Resets the name, so that the second round can't pass on what the first one loaded.
        program(0).setName("None");
        EXPECT_EQ(loadText(plug, text), static_cast<VstInt32>(text.size()));
        EXPECT_STREQ(program(0).name, "Plain");
        EXPECT_EQ(plug.getParameter(kTestVolume), 0.75f);
    }
}

TEST_F(JsonState, UnreadableChunksFailAndChangeNothing)
{
    fillState(plug);
    const Bytes good = chunkOf(plug, false);
    const std::vector<float> values[] = {valuesOf(program(0)), valuesOf(program(1)), valuesOf(slot(0))};

    // Copies the terminating zero too, hence the + 1. These cases then fail because of their
    // content and not because of a missing terminator.
    auto text = [](const char* json) { return Bytes(json, json + std::strlen(json) + 1); };
    Bytes damaged = good;
    // An exclusive or with a mask other than zero always changes the byte. The middle of the chunk
    // lies in the zlib stream, so the tag stays intact and the failure comes from inflating.
    damaged[good.size() / 2] ^= 0x55;
    struct Case {
        const char* what;
        Bytes chunk;
    };
    // Covers both stages of a load: streams that can't be inflated, and text that can't be parsed
    // or whose root is no object. Cutting three bytes removes only a part of the four-byte
    // checksum that ends a zlib stream, so even a stream with complete data is refused.
    const Case cases[] = {
        {"damaged stream", damaged},
        {"truncated stream", Bytes(good.begin(), good.end() - 3)},
        {"tag only", Bytes{'Z', 'I', 'P', ' '}},
        {"not JSON", text("presets")},
        {"truncated JSON", text(R"({"presets": [{"parameters": "default")")},
        {"array root", text(R"([{"parameters": "default"}])")},
        {"number root", text("5")},
        {"string root", text(R"("default")")},
        {"zero byte only", Bytes{0}},
    };
    for (bool isPreset : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (isPreset ? " (preset)" : " (bank)"));
            // Forgets the calls of the round before, so the empty lists below speak for this one
            // load. A failed load must not reach the host, the change report or the extra-key
            // hooks.
            host.clear();
            plug.changes.clear();
            plug.hooks.clear();
            EXPECT_EQ(load(plug, c.chunk, isPreset), 0);
            EXPECT_EQ(valuesOf(program(0)), values[0]);
            EXPECT_EQ(valuesOf(program(1)), values[1]);
            EXPECT_EQ(valuesOf(slot(0)), values[2]);
            EXPECT_STREQ(program(0).name, "Lead");
            EXPECT_TRUE(host.calls.empty());
            EXPECT_TRUE(plug.changes.empty());
            EXPECT_TRUE(plug.hooks.empty());
        }
    }
    char byte = '{';
    // A null pointer, a size of zero and a negative size are refused with the same result, 0. The
    // list of changes was emptied in the last round of the loop, so the check below covers these
    // three calls as well.
    EXPECT_EQ(plug.setChunk(nullptr, 10, false), 0);
    EXPECT_EQ(plug.setChunk(&byte, 0, false), 0);
    EXPECT_EQ(plug.setChunk(&byte, -1, false), 0);
    EXPECT_TRUE(plug.changes.empty());
}

TEST_F(JsonState, StreamThatInflatesPastTheCapIsRefused)
{
    std::string json = R"({"presets": [{"parameters": {"kSynthVolume": 0.75}, "name": "Huge"}]})";
    // Pads a valid document with blanks, which JSON ignores, up to exactly the cap. The zero byte
    // then makes it one byte too long, so size is the only reason left to refuse it.
    json.resize(plugcore::kMaxStateTextSize, ' ');
    json.push_back('\0');
    // An upper bound for the packed size, used to allocate the buffer. compress2 replaces it with
    // the real size, and the chunk is cut to that afterwards.
    uLongf size = compressBound(static_cast<uLong>(json.size()));
    Bytes chunk(4 + size);
    std::memcpy(chunk.data(), "ZIP ", 4);
    ASSERT_EQ(compress2(chunk.data() + 4, &size, reinterpret_cast<const Bytef*>(json.data()),
                        static_cast<uLong>(json.size()), 1),
              Z_OK);
    chunk.resize(4 + size);

    EXPECT_EQ(load(plug, chunk), 0);
    EXPECT_STREQ(program(0).name, "None");
    // 0.5 is the default, while the refused document asked for 0.75.
    EXPECT_EQ(plug.getParameter(kTestVolume), 0.5f);
}

TEST_F(JsonState, WholeBankOfferedAsPreset)
{
    fillState(plug);
    const Bytes bank = chunkOf(plug, false);

    JsonTestPlug restored{RecordingHost::callback, 2, 2};
    // Makes program 1 current, so the bank's first program has to land there and program 0 has to
    // keep its defaults.
    restored.setProgram(1);
    EXPECT_GT(load(restored, bank, true), 0);
    EXPECT_EQ(valuesOf(*restored.getProgramRecord(1)), valuesOf(program(0))); // the bank's first program
    EXPECT_STREQ(restored.getProgramRecord(1)->name, "None"); // a bank has no name of its own
    EXPECT_EQ(valuesOf(*restored.getProgramRecord(0)), valuesOf(restored.getDefaultValues()));

    // Name and values come from different places: the name is read from the root, so "Root" wins
    // over "First", while the values are taken from the first entry of the array, which gives
    // 0.125.
    const std::string named =
        R"({"name": "Root", "presets": [{"name": "First", "parameters": {"kSynthVolume": 0.125}}, {}]})";
    EXPECT_GT(loadText(restored, named, true), 0);
    EXPECT_STREQ(restored.getProgramRecord(1)->name, "Root");
    EXPECT_EQ(restored.getParameter(kTestVolume), 0.125f);
}

TEST_F(JsonState, AbKeyIsFoundInAnyCase)
{
    for (const char* key : {"AB", "ab", "Ab"}) {
        const std::string json = std::string(R"({"presets": [{"parameters": "default"}], ")") + key +
                                 R"(": [{"parameters": {"kSynthVolume": 0.125}}]})";
        // Set again for each key, so each round has to load the slot itself. If the key weren't
        // found, the slot would take the current program's volume, 0.5, so 0.125 can only come
        // from the slot's own data.
        slot(0).values[kTestVolume] = 0.9f;
        ASSERT_GT(loadText(plug, json), 0) << key;
        EXPECT_EQ(slot(0).values[kTestVolume], 0.125f) << key;
    }
}

TEST_F(JsonState, SlotsWithoutAbTakeTheCurrentValuesOnlyWhenPresetsAreGiven)
{
    slot(1).values[kTestVolume] = 0.9f;
    // Without "presets" the root itself is read as the current program. The slots are left alone,
    // so the 0.9 survives although the current volume changes to 0.25.
    ASSERT_GT(loadText(plug, R"({"parameters": {"kSynthVolume": 0.25}})"), 0); // one program as a bank
    EXPECT_EQ(slot(1).values[kTestVolume], 0.9f);
    EXPECT_EQ(plug.getParameter(kTestVolume), 0.25f);

    // With "presets" but no "ab", both slots become copies of the current program as just loaded.
    ASSERT_GT(loadText(plug, R"({"presets": [{"parameters": {"kSynthVolume": 0.75}}]})"), 0);
    for (VstInt32 j = 0; j < 2; ++j)
        EXPECT_EQ(valuesOf(slot(j)), valuesOf(program(0))) << j;
}

TEST_F(JsonState, ArraysAreReadUpToTheProgramAndSlotCounts)
{
    program(1).setName("Second");
    slot(1).values[kTestVolume] = 0.9f;
    // Program 1 and slot 1 have no entry and keep what they had. As "ab" is present, even though
    // short, slot 1 isn't filled from the current program either.
    const std::string shorter = R"({"presets": [{"name": "Only"}], "ab": [{"parameters": "default"}]})";
    ASSERT_GT(loadText(plug, shorter), 0);
    EXPECT_STREQ(program(0).name, "Only");
    EXPECT_STREQ(program(1).name, "Second");
    EXPECT_EQ(slot(1).values[kTestVolume], 0.9f);

    // The third entries have no program or slot to go to and are dropped. An empty object isn't
    // the same as a missing entry: it resets the values of its slot to the defaults.
    const std::string longer = R"({"presets": [{"name": "A"}, {"name": "B"}, {"name": "C"}],
                                   "ab": [{}, {}, {"parameters": {"kSynthVolume": 0.25}}]})";
    ASSERT_GT(loadText(plug, longer), 0);
    EXPECT_STREQ(program(1).name, "B");
    EXPECT_EQ(valuesOf(slot(1)), valuesOf(plug.getDefaultValues()));
}

TEST_F(JsonState, ParameterMembersThatAreNoParametersAreIgnored)
{
    // The unknown names stand before the two valid ones, so a reader that gave up at the first
    // unknown name would miss the volume and the bypass.
    const std::string json = R"({"presets": [{"parameters": {
        "kNumParams": 1, "kNoSuchName": 1, "ksynthmode": 0, "kSynthVolume": 0.25, "kBypass": 1}}]})";
    ASSERT_GT(loadText(plug, json), 0);
    EXPECT_EQ(plug.getParameter(kTestVolume), 0.25f);
    EXPECT_EQ(plug.getParameter(kTestBypass), 1.0f);
    EXPECT_EQ(plug.getParameterPlain(kTestMode), 1.0f); // names are case-sensitive: default kept
}

TEST_F(JsonState, MembersOfTheWrongTypeAreIgnored)
{
    struct Case {
        const char* what;
        const char* json;
        const char* name;
        float volume;
        float sysex;
    };
    // A member of the wrong type counts as missing. Missing values fall back to their defaults, so
    // the volume ends at 0.5 and not at the 0.9 set before the load, while a missing name leaves
    // "Kept" in place. If "presets" is no array, the root is read as a single program. Numbers
    // outside 0 to 1 are clamped: 7 gives 1 and -2 gives 0.
    const Case cases[] = {
        {"string for a number", R"({"presets": [{"parameters": {"kSynthVolume": "0.75", "kSysexRcv": 0}}]})", "Kept",
         0.5f, 0.0f},
        {"number for a name", R"({"presets": [{"name": 5, "parameters": {"kSynthVolume": 0.75}}]})", "Kept", 0.75f,
         1.0f},
        {"presets not an array", R"({"presets": "x", "name": "Single", "parameters": {"kSynthVolume": 0.25}})",
         "Single", 0.25f, 1.0f},
        {"parameters not an object", R"({"presets": [{"parameters": [0.9, 0.9, 0.9, 0.9]}]})", "Kept", 0.5f, 1.0f},
        {"out-of-range values are clamped", R"({"presets": [{"parameters": {"kSynthVolume": 7, "kSysexRcv": -2}}]})",
         "Kept", 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        program(0).setName("Kept");
        plug.setParameter(kTestVolume, 0.9f);
        ASSERT_GT(loadText(plug, c.json), 0) << c.what;
        EXPECT_STREQ(program(0).name, c.name) << c.what;
        EXPECT_EQ(plug.getParameter(kTestVolume), c.volume) << c.what;
        EXPECT_EQ(plug.getParameter(kTestSysex), c.sysex) << c.what;
    }

    // An element that is no object leaves its program alone; "AB" that is no array is absent.
    program(0).setName("Kept");
    slot(0).values[kTestVolume] = 0.9f;
    // The 7 still takes up its position, so "Second" goes to program 1. As "AB" counts as absent,
    // slot 0 loses its 0.9 and takes the values of the current program.
    ASSERT_GT(loadText(plug, R"({"presets": [7, {"name": "Second"}], "AB": {"parameters": "default"}})"), 0);
    EXPECT_STREQ(program(0).name, "Kept");
    EXPECT_STREQ(program(1).name, "Second");
    EXPECT_EQ(valuesOf(slot(0)), valuesOf(program(0)));
}

TEST_F(JsonState, ExtraKeyHooksRunForEveryProgramAndSlot)
{
    chunkOf(plug, false);
    EXPECT_EQ(plug.hooks, (std::vector<std::string>{"programTo 0", "programTo 1", "abTo 0", "abTo 1"}));
    plug.hooks.clear();
    // The argument is evaluated before the load begins, so the four hooks of the save come first
    // in the list. "before" follows once, ahead of the hooks that read.
    ASSERT_GT(load(plug, chunkOf(plug, false)), 0);
    EXPECT_EQ(plug.hooks, (std::vector<std::string>{"programTo 0", "programTo 1", "abTo 0", "abTo 1", "before",
                                                    "programFrom 0", "programFrom 1", "abFrom 0", "abFrom 1"}));

    plug.setProgram(1);
    plug.hooks.clear();
    // A preset involves just the current program, so no hook runs for program 0 or for a slot.
    ASSERT_GT(load(plug, chunkOf(plug, true), true), 0);
    EXPECT_EQ(plug.hooks, (std::vector<std::string>{"programTo 1", "before", "programFrom 1"}));
}

namespace {

// A plug-in adding a key of its own, as the program's plug-in does.
class KeyedPlug : public JsonTestPlug {
public:
    using JsonTestPlug::JsonTestPlug;
    // Calls the base first, so the plug-in's key follows the framework's keys. The test for null
    // covers a root that couldn't be built. The tree is passed on to the caller and not freed
    // here.
    cJSON* createStateJson(bool isPreset) override
    {
        cJSON* root = PlugBaseJSON::createStateJson(isPreset);
        if (root)
            cJSON_AddStringToObject(root, "extra", extra.c_str());
        return root;
    }
    cJSON* loadStateJson(std::string_view text, bool isPreset) override
    {
        cJSON* root = PlugBaseJSON::loadStateJson(text, isPreset);
        // cJSON_GetObjectItem ignores case, so "EXTRA" finds "extra", and it answers null for a
        // null root. After a failed load the old value therefore stays. The text belongs to the
        // tree, so it is copied into the string.
        if (const cJSON* item = cJSON_GetObjectItem(root, "EXTRA"); cJSON_IsString(item))
            extra = item->valuestring;
        return root;
    }
    std::string extra;
};

} // namespace

TEST(JsonStateHooks, PlugInKeysFollowTheFrameworkKeysAndComeBack)
{
    KeyedPlug plug;
    plug.extra = "tuning";
    plug.setCompressionLevel(0);
    const std::string document = documentOf(plug, false);
    EXPECT_LT(document.find("\"ab\""), document.find("\"extra\":\t\"tuning\""));

    KeyedPlug restored;
    ASSERT_GT(loadText(restored, document), 0);
    EXPECT_EQ(restored.extra, "tuning");
}

TEST_F(JsonState, ChangesMarkTheStateDirty)
{
    // A new plug starts out dirty, so its first save has to build a chunk. Each later check is
    // preceded by a save that clears the flag, so a change is never credited to the one before it.
    EXPECT_TRUE(plug.isDirty());
    plug.setCacheEnabled(true);
    chunkOf(plug, false);
    EXPECT_FALSE(plug.isDirty());

    plug.setParameter(kTestVolume, 0.25f);
    EXPECT_TRUE(plug.isDirty());
    chunkOf(plug, false);
    plug.resume();
    EXPECT_TRUE(plug.isDirty());
    chunkOf(plug, false);
    // Even a document without a single key counts as a change.
    loadText(plug, "{}");
    EXPECT_TRUE(plug.isDirty());
}

// Hosts resume from the audio thread on a rate change while the main thread saves the state.
TEST(JsonStateThreads, ResumeOnAnotherThreadLeavesTheChunkAlone)
{
    RecordingHost host;
    JsonTestPlug plug{RecordingHost::callback, 2, 2};
    // The two loops aren't synchronised, so resume can fall at any point of a save. The thread
    // uses plug by reference and has to be joined before the plug goes out of scope.
    std::thread audio([&] {
        for (int i = 0; i < 200; ++i)
            plug.resume();
    });
    for (int i = 0; i < 200; ++i) {
        void* data = nullptr;
        ASSERT_GT(plug.getChunk(&data, false), 0);
    }
    audio.join();
}

TEST_F(JsonState, CachedBankChunkIsReusedUntilSomethingChanges)
{
    // Building a bank runs the extra-key hooks, and handing out the cached chunk doesn't. The
    // length of the hook list therefore tells the two apart without a look into the cache.
    auto builds = [this] {
        const size_t before = plug.hooks.size();
        chunkOf(plug, false);
        return plug.hooks.size() != before;
    };
    EXPECT_TRUE(builds());
    EXPECT_TRUE(builds()); // the cache is off unless the plug-in turns it on

    plug.setCacheEnabled(true);
    EXPECT_TRUE(builds());
    EXPECT_FALSE(builds());
    plug.setParameter(kTestVolume, 0.25f);
    EXPECT_TRUE(builds());
    plug.markDirty();
    EXPECT_TRUE(builds());
    EXPECT_FALSE(builds());

    // A preset chunk in between is never handed out as the bank.
    const Bytes bank = chunkOf(plug, false);
    chunkOf(plug, true);
    // Compares the bytes instead of asking builds, because a rebuild would be acceptable here as
    // well. What matters is that the result is the bank.
    EXPECT_EQ(chunkOf(plug, false), bank);
}

TEST_F(JsonState, HeaderNamesTheInstance)
{
    program(0).setName("Current");
    // The caller owns the header and deletes it below, once both plugs have been asked about it.
    cJSON* header = plug.createHeaderJson();
    ASSERT_NE(header, nullptr);
    EXPECT_STREQ(cJSON_GetObjectItem(header, "brandname")->valuestring, "Kestrune");
    EXPECT_STREQ(cJSON_GetObjectItem(header, "progname")->valuestring, "Current");
    EXPECT_TRUE(cJSON_IsString(cJSON_GetObjectItem(header, "plugname")));
    EXPECT_TRUE(plug.matchesHeaderJson(header));

    JsonTestPlug other;
    EXPECT_FALSE(other.matchesHeaderJson(header));
    cJSON_Delete(header);
    // An object without the expected members, one of them a number, and a null pointer are simply
    // no match; neither may be dereferenced blindly.
    cJSON* foreign = cJSON_Parse(R"({"plug": 5})");
    EXPECT_FALSE(plug.matchesHeaderJson(foreign));
    EXPECT_FALSE(plug.matchesHeaderJson(nullptr));
    cJSON_Delete(foreign);
}
