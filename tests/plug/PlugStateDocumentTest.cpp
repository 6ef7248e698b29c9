// The saved state's document, byte for byte: host projects and preset files hold it, so a faster
// writer must write exactly the text the plug always wrote. A fixed state with the main scale and
// all 16 channel scales is compared with a golden text kept beside this file. On a difference the
// written text is left in the test's folder; an intended change of the format makes it the new
// golden with `gzip -9 -n -c state-document.written.json > data/state-document.json.gz`.
#include "PlugTestSupport.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

const std::string kGoldenPath = std::string(QUINTARA_PLUG_TEST_DATA) + "/state-document.json.gz";

// Every form of the framework's number format, cycled through the values of the steps.
const char* const kNumbers[] = {
    "0", "1", "3", "2.5", "1.0594630943592953", "3e12", "1.5e-7", "2.5e15", "-7", "-0.25",
    "2.0000000000001", "1e59", "1e61", "4.9406564584124654e-324", "-3e10", "0.1", "65536", "7.0000001",
};
constexpr int kNumberCount = static_cast<int>(std::size(kNumbers));

// Names with every character the writer escapes, and some it passes as they are.
const char* const kNames[] = {
    "",
    "C#",
    R"(quote \" backslash \\ slash /)",
    R"(tab \t newline \n return \r backspace \b feed \f)",
    R"(controls \u0001 \u001f delete \u007f)",
    R"(utf-8 \u00e9 \u6f22 raw é)",
};
constexpr int kNameCount = static_cast<int>(std::size(kNames));

std::string number(int i) { return kNumbers[i % kNumberCount]; }

// A scale object as JSON text; every channel (-1 for the main scale) different.
std::string scaleText(int channel)
{
    const int c = channel + 1; // 0..16
    std::string text = "{";
    text += "\"tonickey\": " + std::to_string(20 + c * 5) + ", ";
    text += "\"refkey\": " + std::to_string(127 - c * 3) + ", ";
    text += "\"reffreq\": " + std::string(c % 2 ? "440" : "261.6255653005986") + ", ";
    text += "\"octsize\": " + std::to_string(1 + c * 120) + ", ";
    text += "\"octscale\": " + number(c) + ", ";
    text += "\"octscalediv\": " + number(c + 5) + ", ";
    text += "\"mapsize\": " + std::to_string(1 + c * 7) + ", ";
    text += "\"name\": \"Scale " + std::to_string(c) + " " + kNames[c % kNameCount] + "\", ";
    text += "\"description\": \"" + std::string(kNames[(c + 2) % kNameCount]) + "\\nsecond line\", ";

    text += "\"mapping\": [";
    const int mapped = 12 + c * 7; // the rest keeps the previous entries
    for (int i = 0; i < mapped && i < 128; ++i)
        text += (i ? ", " : "") + std::to_string(i % 5 == 3 ? -1 : (i * (c + 1)) % 2048);
    text += "], ";

    // The last channel stores every step; the others a few, the rest being fillers.
    const int stored = channel == 15 ? ScaleDefinition::kNumSteps : 3 + c * 4;
    text += "\"steps\": [";
    for (int i = 0; i < stored; ++i) {
        if (i)
            text += ", ";
        text += "{\"num\": " + (channel == 15 ? std::to_string(1.0 + i / 2047.0) : number(i + c));
        text += ", \"den\": " + number(i * 7 + c + 1);
        text += ", \"name\": \"" + std::string(kNames[(i + c) % kNameCount]) + "\"";
        text += ", \"col\": " + std::to_string((i * 0x10101 + c * 0x3f) % 0x1000000 - (i % 9 == 8 ? 0x1000000 : 0));
        text += "}";
    }
    text += "]}";
    return text;
}

std::string fixedState()
{
    std::string text = R"({"presets": [{"parameters": {"kSynthMode": 1, "kSynthVolume": 0.25, "kSysexRcv": 1},
                                        "name": "Program \"one\""}],
                           "ab": [{"parameters": "default"}, {"parameters": {"kSynthVolume": 0.75}}],
                           "MTSBulkOrSingle": true, "settings": {"displayChannel": 3}, )";
    text += "\"scale\": " + scaleText(-1) + ", \"multiChannelScales\": {";
    for (int ch = 0; ch < Plug::kNumChannels; ++ch)
        text += (ch ? ", \"" : "\"") + std::to_string(ch) + "\": " + scaleText(ch);
    return text + "}}";
}

// The zlib stream after "ZIP ", inflated by zlib itself. Empty when it is no such chunk or the
// stream does not inflate to its end.
std::string inflateChunk(const void* data, VstInt32 size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size < 4 || std::memcmp(bytes, "ZIP ", 4) != 0)
        return {};
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    stream.next_in = const_cast<Bytef*>(bytes + 4);
    stream.avail_in = static_cast<uInt>(size - 4);
    std::string text;
    int result = Z_OK;
    while (result == Z_OK) {
        char window[65536];
        stream.next_out = reinterpret_cast<Bytef*>(window);
        stream.avail_out = sizeof window;
        result = inflate(&stream, Z_NO_FLUSH);
        text.append(window, sizeof window - stream.avail_out);
    }
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole ? text : std::string();
}

std::string readGzip(const std::string& path)
{
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[65536];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(read));
    gzclose(file);
    return text;
}

// The first place where the texts differ, with some context, for the failure message.
std::string firstDifference(const std::string& actual, const std::string& expected)
{
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const size_t from = at < 80 ? 0 : at - 80;
    return "texts differ at byte " + std::to_string(at) + " of " + std::to_string(actual.size()) + " (golden " +
           std::to_string(expected.size()) + ")\nwritten: ..." + actual.substr(from, 160) + "\ngolden:  ..." +
           expected.substr(from, 160);
}

class PlugStateDocumentTest : public PlugTest {
protected:
    // The bank chunk's text, its terminating zero taken off (and checked).
    static std::string savedText(Plug& plug)
    {
        void* data = nullptr;
        const VstInt32 size = plug.getChunk(&data, false);
        std::string text = inflateChunk(data, size);
        EXPECT_FALSE(text.empty()) << "the chunk is no zlib stream behind \"ZIP \"";
        if (text.empty())
            return text;
        EXPECT_EQ(text.back(), '\0');
        text.pop_back();
        return text;
    }
};

TEST_F(PlugStateDocumentTest, SavedTextOfAFixedStateIsTheGolden)
{
    loadState(*plug, fixedState());
    ASSERT_EQ(plug->getMultiChannelMask(), 0xffff);
    const std::string text = savedText(*plug);
    const std::string golden = readGzip(kGoldenPath);
    if (text != golden) {
        // Kept for a look (and, for an intended change of the format, as the new golden).
        std::ofstream("state-document.written.json", std::ios::binary) << text;
        FAIL() << (golden.empty() ? "no golden at " + kGoldenPath : firstDifference(text, golden))
               << "\nthe written text is in state-document.written.json";
    }
}

// A saved state, loaded and saved again, gives the same text: loading keeps every value.
TEST_F(PlugStateDocumentTest, LoadingASavedStateSavesTheSameText)
{
    loadState(*plug, fixedState());
    const std::string first = savedText(*plug);

    auto other = makePlug();
    void* data = nullptr;
    const VstInt32 size = plug->getChunk(&data, false);
    std::vector<unsigned char> chunk(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    ASSERT_EQ(other->setChunk(chunk.data(), size, false), size);
    const std::string second = savedText(*other);
    EXPECT_TRUE(first == second) << firstDifference(second, first);
}

// Projects and preset folders hold many chunks: they pack about as tightly as with zlib's level 9.
TEST_F(PlugStateDocumentTest, ChunksPackAboutAsTightlyAsZlibsLevel9)
{
    std::string everyChannelDefault = R"({"multiChannelScales": {)";
    for (int ch = 0; ch < Plug::kNumChannels; ++ch)
        everyChannelDefault += (ch ? ", \"" : "\"") + std::to_string(ch) + "\": {}";
    everyChannelDefault += "}}";

    for (const std::string& state : {fixedState(), everyChannelDefault}) {
        loadState(*plug, state);
        ASSERT_EQ(plug->getMultiChannelMask(), 0xffff);
        const std::string text = savedText(*plug) + '\0';
        void* data = nullptr;
        const VstInt32 size = plug->getChunk(&data, false);

        uLongf zlibSize = compressBound(static_cast<uLong>(text.size()));
        std::vector<Bytef> zlibStream(zlibSize);
        ASSERT_EQ(compress2(zlibStream.data(), &zlibSize, reinterpret_cast<const Bytef*>(text.data()),
                            static_cast<uLong>(text.size()), 9),
                  Z_OK);
        EXPECT_LE(static_cast<uLong>(size - 4), zlibSize * 115 / 100) << "zlib's level 9: " << zlibSize;
    }
}

} // namespace
