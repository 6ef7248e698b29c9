/*
 * Checks how state text is packed into chunks, unpacked again, and found behind the headers that
 * may precede it. A packed chunk is the tag "ZIP " and a zlib stream; without the tag, the bytes
 * are the text itself. Most tests set one side against zlib's own functions, so that an error
 * shared by packing and unpacking cannot hide. The last test covers the step before unpacking,
 * where locateStateChunk yields the start and length of the chunk or refuses the state.
 */
#include "StateChunk.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using plugcore::locateStateChunk;
using plugcore::packStateChunk;
using plugcore::unpackStateChunk;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// "ZIP " and a zlib stream of data, made with zlib itself.
Bytes packedWithZlib(std::string_view data, int level = 9)
{
    // The worst-case size is the capacity on entry; compress2 then overwrites it with the length
    // really written, which the final resize uses to trim the buffer.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(4 + size);
    std::copy_n("ZIP ", 4, out.begin());
    EXPECT_EQ(compress2(out.data() + 4, &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), level),
              Z_OK);
    out.resize(4 + size);
    return out;
}

// A text of the given size: a short JSON object, then spaces, then the terminating zero.
std::string paddedJson(size_t size)
{
    // The object takes 7 characters, so size must be at least 8 to leave room for the zero. For
    // 3000 that gives 7 characters, 2992 spaces and the zero.
    std::string text = "{\"x\":1}";
    text.resize(size - 1, ' ');
    text.push_back('\0');
    return text;
}

struct Unpacked {
    bool ok;
    std::string text;
};

// Unpacks from an exact-size copy, so that a read past the end shows under the address sanitizer.
Unpacked unpack(const Bytes& chunk, size_t cap = plugcore::kMaxStateTextSize)
{
    const Bytes exact(chunk);
    std::unique_ptr<char[]> inflated;
    // A value that no test expects, so a failed unpack passes only if it clears the view itself.
    std::string_view text = "untouched";
    const bool ok = unpackStateChunk(exact.data(), exact.size(), inflated, text, cap);
    // The text is copied here because the view may point into exact or inflated, and both are gone
    // on return.
    return {ok, std::string(text)};
}

void appendBigEndian(Bytes& bytes, uint32_t value)
{
    // Highest byte first: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

// Twelve bytes: tag, length, version. The length counts what follows its own field, so a header
// with nothing extra has length 4 for the version, and the chunk starts at 8 + length.
Bytes vstWrapHeader(uint32_t length, uint32_t version = 1)
{
    Bytes header = bytesOf("VstW");
    appendBigEndian(header, length);
    appendBigEndian(header, version);
    return header;
}

// A 160-byte header with only the fields that matter here: "CcnK" at 0, "FBCh" at 8 and the chunk
// size in the last four bytes. The 0xEE filler shows up any dependence on the other fields.
Bytes bankHeader(uint32_t chunkSize)
{
    Bytes header(160, 0xEE);
    std::copy_n("CcnK", 4, header.begin());
    std::copy_n("FBCh", 4, header.begin() + 8);
    // Cut to 156 so that the four appended size bytes bring the header back to 160.
    header.resize(156);
    appendBigEndian(header, chunkSize);
    return header;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(StateChunk, PackedChunkIsZipTagAndAZlibStreamOfTheText)
{
    const std::string text = std::string("{\n\t\"presets\":\t[]\n}") + '\0';
    const Bytes chunk = packStateChunk(text, 9);

    ASSERT_GT(chunk.size(), 6u);
    EXPECT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "ZIP ");
    // The spare room lets a result that is slightly too long come out whole and fail the
    // comparison by its length.
    std::vector<Bytef> inflated(text.size() + 16);
    uLongf size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, chunk.data() + 4, static_cast<uLong>(chunk.size() - 4)), Z_OK);
    EXPECT_EQ(std::string(inflated.begin(), inflated.begin() + static_cast<long>(size)), text);

    EXPECT_EQ(unpack(chunk).text, text);
}

TEST(StateChunk, TextsLongerThanOneStepRoundTrip)
{
    std::string text;
    // The numbers run 0, 7919, 15838 and so on, wrapping at 100003, so the text spans five steps
    // without being one short repeated pattern.
    for (int i = 0; text.size() < 5 * plugcore::kStateChunkStep; ++i)
        text += std::to_string(i * 7919 % 100003) + ",";
    text.push_back('\0');
    const Unpacked result = unpack(packStateChunk(text, 9));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.text, text);
}

// A state-like document: formatted step objects with some variety, several packing steps long.
std::string stepsDocument()
{
    std::string text = "{\n\t\"steps\":\t[";
    // Every seventh object gets a scattered number from the wrapping 32-bit product, such as 143
    // for i = 7, and the others get 1. The output is thus repetitive but not uniform, with both
    // long matches and literals to encode.
    for (uint32_t i = 0; text.size() < 40 * plugcore::kStateChunkStep; ++i)
        text += "{\n\t\t\t\"num\":\t" + std::to_string(i % 7 == 0 ? i * 2654435761u % 1000 : 1) +
                ",\n\t\t\t\"den\":\t1,\n\t\t\t\"name\":\t\"" + (i % 12 == 1 ? "C#" : "") +
                "\",\n\t\t\t\"col\":\t16777215\n\t\t}, ";
    // The empty object follows the last comma and keeps the array well formed.
    text += "{}]\n}";
    text.push_back('\0');
    return text;
}

// Chunks must be zlib streams that any zlib inflater reads, at every level.
TEST(StateChunk, EveryLevelWritesAStreamThatZlibInflates)
{
    const std::string text = stepsDocument();
    for (int level = 1; level <= 9; ++level) {
        const Bytes chunk = packStateChunk(text, level);
        ASSERT_GT(chunk.size(), 6u) << level;
        ASSERT_EQ(std::string(chunk.begin(), chunk.begin() + 4), "ZIP ") << level;
        std::vector<Bytef> inflated(text.size() + 1);
        uLongf size = static_cast<uLongf>(inflated.size());
        ASSERT_EQ(uncompress(inflated.data(), &size, chunk.data() + 4, static_cast<uLong>(chunk.size() - 4)), Z_OK)
            << level;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two whole documents.
        EXPECT_TRUE(std::string(inflated.begin(), inflated.begin() + static_cast<long>(size)) == text) << level;
    }
}

// Chunks from elsewhere may come from any zlib writer with any settings.
TEST(StateChunk, AnyZlibStreamIsRead)
{
    const std::string text = stepsDocument();
    struct Case {
        const char* what;
        int level, windowBits, memLevel, strategy;
        size_t flushEvery; // a full flush (an empty stored block) after this many bytes; 0 for none
    };
    // The settings vary the block types and the match distances: level 0 stores the bytes, Z_FIXED
    // uses the predefined codes, and 9 window bits limit matches to 512 bytes.
    const Case cases[] = {
        {"stored blocks", 0, 15, 8, Z_DEFAULT_STRATEGY, 0},
        {"fastest", 1, 15, 8, Z_DEFAULT_STRATEGY, 0},
        {"smallest window", 9, 9, 1, Z_DEFAULT_STRATEGY, 0},
        {"huffman only", 6, 15, 9, Z_HUFFMAN_ONLY, 0},
        {"run lengths", 6, 12, 8, Z_RLE, 0},
        {"fixed codes", 6, 15, 8, Z_FIXED, 0},
        {"flushed often", 6, 15, 8, Z_DEFAULT_STRATEGY, 1000},
    };
    for (const Case& c : cases) {
        z_stream stream{};
        ASSERT_EQ(deflateInit2(&stream, c.level, Z_DEFLATED, c.windowBits, c.memLevel, c.strategy), Z_OK) << c.what;
        Bytes chunk = bytesOf("ZIP ");
        // deflateBound allows for one finishing call, not for repeated flushes. The extra
        // hundredth of the text gives 10 bytes for each 1000-byte piece.
        chunk.resize(4 + deflateBound(&stream, static_cast<uLong>(text.size())) + text.size() / 100 + 64);
        stream.next_out = chunk.data() + 4;
        stream.avail_out = static_cast<uInt>(chunk.size() - 4);
        // Without flushing, the whole text is one piece, so the loop runs once and goes straight
        // to Z_FINISH.
        const size_t piece = c.flushEvery ? c.flushEvery : text.size();
        for (size_t at = 0; at < text.size(); at += piece) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + at));
            stream.avail_in = static_cast<uInt>(std::min(piece, text.size() - at));
            const bool last = at + piece >= text.size();
            ASSERT_EQ(deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH), last ? Z_STREAM_END : Z_OK) << c.what;
        }
        chunk.resize(4 + stream.total_out);
        deflateEnd(&stream);

        const Unpacked result = unpack(chunk);
        EXPECT_TRUE(result.ok) << c.what;
        EXPECT_TRUE(result.text == text) << c.what;
    }

    // Bytes after the end of the stream are not part of the text.
    const Unpacked withTail = unpack(packedWithZlib(text) + bytesOf("tail"));
    EXPECT_TRUE(withTail.ok);
    EXPECT_TRUE(withTail.text == text);
}

// Level -1 means the default level to zlib itself, but here it is refused like 10. The result is
// the bare text with its terminating zero and no tag.
TEST(StateChunk, LevelZeroAndRefusedLevelsWritePlainText)
{
    const std::string text = std::string("{}") + '\0';
    for (int level : {0, -1, 10})
        EXPECT_EQ(packStateChunk(text, level), bytesOf(text)) << level;
}

TEST(StateChunk, PlainChunkIsItsOwnText)
{
    const Bytes chunk = bytesOf("{\"a\":1}"); // no terminating zero
    std::unique_ptr<char[]> inflated;
    std::string_view text;
    ASSERT_TRUE(unpackStateChunk(chunk.data(), chunk.size(), inflated, text));
    // The view points into the chunk and nothing is allocated, so for a plain chunk the caller
    // must keep the chunk alive as long as the text.
    EXPECT_EQ(static_cast<const void*>(text.data()), static_cast<const void*>(chunk.data()));
    EXPECT_EQ(text.size(), chunk.size());
    EXPECT_EQ(inflated, nullptr);

    for (const char* shortChunk : {"", "Z", "ZIP"}) // too short to be packed
        EXPECT_EQ(unpack(bytesOf(shortChunk)).text, shortChunk);
}

TEST(StateChunk, DamagedOrTruncatedStreamsFail)
{
    // The text starts with a complete, zero-terminated JSON object, so the output of a half-read
    // stream could pass for a usable state. Failure must therefore leave no text at all.
    const std::string text = paddedJson(3000) + "tail";
    const Bytes good = packedWithZlib(text);

    Bytes flipped = good;
    flipped[good.size() / 2] ^= 0x55;
    Bytes badChecksum = good;
    // The stream ends with its checksum, so here the data inflates correctly and only the final
    // comparison can fail.
    badChecksum[good.size() - 1] ^= 0x01;
    Bytes badHeader = good;
    // The first byte after the tag names the compression method, and 0 is not deflate.
    badHeader[4] = 0x00;

    // A stream that needs a preset dictionary.
    Bytes withDictionary = bytesOf("ZIP ");
    {
        z_stream stream{};
        ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
        const Bytef dictionary[] = "dictionary";
        // This marks the stream header as needing a dictionary, which an inflater cannot supply by
        // itself.
        deflateSetDictionary(&stream, dictionary, sizeof dictionary);
        Bytef out[256];
        stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>("dictionary text"));
        stream.avail_in = 15;
        stream.next_out = out;
        stream.avail_out = sizeof out;
        ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        withDictionary.insert(withDictionary.end(), out, out + (sizeof out - stream.avail_out));
        deflateEnd(&stream);
    }

    struct Case {
        const char* what;
        Bytes chunk;
    };
    // The last case shows that the tag alone decides: readable JSON behind "ZIP " is a broken
    // stream and is not taken as plain text.
    const Case cases[] = {
        {"tag only", bytesOf("ZIP ")},
        {"header only", Bytes(good.begin(), good.begin() + 6)},
        {"half the stream", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"all but the last byte", Bytes(good.begin(), good.end() - 1)},
        {"flipped byte", flipped},
        {"wrong checksum", badChecksum},
        {"wrong zlib header", badHeader},
        {"preset dictionary", withDictionary},
        {"not zlib at all", bytesOf("ZIP {\"presets\": []}")},
    };
    for (const Case& c : cases) {
        const Unpacked result = unpack(c.chunk);
        EXPECT_FALSE(result.ok) << c.what;
        EXPECT_EQ(result.text, "") << c.what;
    }
    // The undamaged stream must still unpack, or the failures above would prove nothing.
    EXPECT_TRUE(unpack(good).ok);
}

// The cap is inclusive and counts the terminating zero: 100000 bytes pass, and 100001 fail with an
// empty text instead of a shortened one. The padding compresses so well that the size of the chunk
// says little about the size of its text.
TEST(StateChunk, InflatingStopsAtTheCap)
{
    constexpr size_t cap = 100000;
    const Unpacked atCap = unpack(packedWithZlib(paddedJson(cap)), cap);
    EXPECT_TRUE(atCap.ok);
    EXPECT_EQ(atCap.text.size(), cap);

    const Unpacked overCap = unpack(packedWithZlib(paddedJson(cap + 1)), cap);
    EXPECT_FALSE(overCap.ok);
    EXPECT_EQ(overCap.text, "");
}

TEST(StateChunk, HeadersAreStripped)
{
    const Bytes chunk = bytesOf("ZIP chunk bytes");
    const Bytes extra = bytesOf("wrapper data");
    const auto chunkSize = static_cast<uint32_t>(chunk.size());
    // The length for a header with data of its own: 4 bytes of version and 12 of extra make 16, so
    // the chunk starts at 8 + 16 = 24.
    const uint32_t atEnd = 12 - 8 + static_cast<uint32_t>(extra.size());

    struct Case {
        const char* what;
        Bytes state;
        bool accepted;
        size_t start, length;
    };
    // A chunk needs at least one byte after its header: length 4 + 15 puts the start at 27, the
    // end of the state, and is refused. Length 0xFFFFFFF8 plus 8 wraps to 0 in 32 bits and must
    // not pass as a valid start. Headers that are too short, of another version or followed by
    // nothing count as raw chunks. A VstW header is stripped before a bank header, giving 12 + 160
    // = 172.
    const Case cases[] = {
        {"raw chunk", chunk, true, 0, chunk.size()},
        {"VstW", vstWrapHeader(4) + chunk, true, 12, chunk.size()},
        {"VstW with data of its own", vstWrapHeader(atEnd) + extra + chunk, true, 12 + extra.size(), chunk.size()},
        {"VstW of another version is no header", vstWrapHeader(4, 2) + chunk, true, 0, 12 + chunk.size()},
        {"VstW length at the end", vstWrapHeader(4 + chunkSize) + chunk, false, 0, 0},
        {"VstW length past the end", vstWrapHeader(5000) + chunk, false, 0, 0},
        {"VstW length that wraps when signed", vstWrapHeader(0xFFFFFFF8u) + chunk, false, 0, 0},
        {"short VstW", bytesOf("VstW"), true, 0, 4},
        {"bank", bankHeader(chunkSize) + chunk, true, 160, chunk.size()},
        {"bank with bytes after the chunk", bankHeader(4) + chunk, true, 160, 4},
        {"bank size 0", bankHeader(0) + chunk, false, 0, 0},
        {"bank size past the end", bankHeader(chunkSize + 1) + chunk, false, 0, 0},
        {"bank size negative when signed", bankHeader(0xFFFFFFFFu) + chunk, false, 0, 0},
        {"bank header without a chunk", bankHeader(0), true, 0, 160},
        {"VstW then bank", vstWrapHeader(4) + bankHeader(chunkSize) + chunk, true, 172, chunk.size()},
        {"VstW then bank past the end", vstWrapHeader(4) + bankHeader(chunkSize + 1) + chunk, false, 0, 0},
        {"nothing", Bytes{}, false, 0, 0},
    };
    for (const Case& c : cases) {
        const Bytes exact(c.state);
        // 99 matches no expected start or length, so an accepted state that leaves either one
        // unset is noticed.
        size_t start = 99, length = 99;
        EXPECT_EQ(locateStateChunk(exact.data(), exact.size(), start, length), c.accepted) << c.what;
        // After a refusal the two outputs are not checked, so callers should rely on the return
        // value alone.
        if (c.accepted) {
            EXPECT_EQ(start, c.start) << c.what;
            EXPECT_EQ(length, c.length) << c.what;
        }
    }
}
