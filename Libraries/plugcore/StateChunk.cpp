#include "StateChunk.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace plugcore {

namespace {

constexpr unsigned char kPackedTag[4] = {'Z', 'I', 'P', ' '};
constexpr size_t kVstWrapHeaderSize = 12;
constexpr uint32_t kVstWrapVersion = 1;
constexpr size_t kBankHeaderSize = 160;
constexpr size_t kBankSizeOffset = 156;

bool hasTag(const unsigned char* bytes, const char (&tag)[5])
{
    return std::memcmp(bytes, tag, 4) == 0;
}

uint32_t readBigEndian32(const unsigned char* bytes)
{
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

// Levels as zlib counts them; libdeflate's level for the tightest of them.
constexpr int kMaxPackLevel = 9;
constexpr int kFastestTightLevel = 6;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

std::vector<unsigned char> plainChunk(std::string_view text) { return {text.begin(), text.end()}; }

// zlib's output depends only on its input and settings, not on how the input is handed over or
// how much room the output has: the input goes in whole (in slices only past zlib's 32-bit
// counters) and the output straight into the result, which doubles as it fills.

// Hands the stream the next slice of input once it has taken the last one.
void feedInput(z_stream& stream, const unsigned char*& next, size_t& remaining)
{
    if (stream.avail_in != 0 || remaining == 0)
        return;
    const size_t slice = std::min<size_t>(remaining, std::numeric_limits<uInt>::max());
    stream.next_in = const_cast<Bytef*>(next);
    stream.avail_in = static_cast<uInt>(slice);
    next += slice;
    remaining -= slice;
}

// Points the stream's output at out past its first used bytes, first doubling out (from one step,
// to at most limit bytes) when those fill it. False when out is full at limit.
template <typename Byte>
bool provideOutput(z_stream& stream, std::vector<Byte>& out, size_t used, size_t limit)
{
    if (used == out.size()) {
        if (used >= limit)
            return false;
        out.resize(std::min(std::max(2 * used, kStateChunkStep), limit));
    }
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    stream.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - used, std::numeric_limits<uInt>::max()));
    return true;
}

} // namespace

std::vector<unsigned char> packStateChunk(std::string_view text, int level)
{
    if (level < 1 || level > kMaxPackLevel)
        return plainChunk(text);
    // libdeflate's level 6 packs state documents as tightly as zlib's level 9 (100-109 % of its
    // size) in about a third of the time; its levels 8 and 9 take two to three times as long
    // for a few percent less.
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(std::min(level, kFastestTightLevel)));
    if (!compressor)
        return plainChunk(text);

    const size_t bound = libdeflate_zlib_compress_bound(compressor.get(), text.size());
    // Left uninitialised: only the bytes written are touched.
    std::unique_ptr<unsigned char[]> stream(new (std::nothrow) unsigned char[bound]);
    const size_t packedSize =
        stream ? libdeflate_zlib_compress(compressor.get(), text.data(), text.size(), stream.get(), bound) : 0;
    if (packedSize == 0) {
        std::fputs("bailing!\n", stderr);
        return plainChunk(text);
    }
    std::vector<unsigned char> packed(sizeof kPackedTag + packedSize);
    std::copy(std::begin(kPackedTag), std::end(kPackedTag), packed.begin());
    std::copy_n(stream.get(), packedSize, packed.begin() + sizeof kPackedTag);
    return packed;
}

bool unpackStateChunk(const void* data, size_t size, std::vector<char>& inflated, std::string_view& text,
                      size_t maxTextSize)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    inflated.clear();
    text = {};
    if (size < sizeof kPackedTag || std::memcmp(bytes, kPackedTag, sizeof kPackedTag) != 0) {
        text = {reinterpret_cast<const char*>(bytes), size};
        return true;
    }

    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    const unsigned char* input = bytes + sizeof kPackedTag;
    size_t remaining = size - sizeof kPackedTag;
    // Room for one byte past the cap shows a stream that holds more.
    const size_t limit = maxTextSize < SIZE_MAX ? maxTextSize + 1 : SIZE_MAX;
    int result = Z_OK;
    // Anything but progress ends it: damage, a preset dictionary, or input that runs out
    // (Z_BUF_ERROR, as there is always room for output).
    while (result == Z_OK && provideOutput(stream, inflated, stream.total_out, limit)) {
        feedInput(stream, input, remaining);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const size_t produced = stream.total_out;
    inflateEnd(&stream);

    if (result != Z_STREAM_END || produced > maxTextSize) {
        inflated = {};
        return false;
    }
    inflated.resize(produced);
    text = {inflated.data(), inflated.size()};
    return true;
}

bool locateStateChunk(const void* data, size_t size, size_t& start, size_t& length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    start = 0;
    length = 0;
    if (!bytes || size == 0)
        return false;

    if (size >= kVstWrapHeaderSize && hasTag(bytes, "VstW") && readBigEndian32(bytes + 8) == kVstWrapVersion) {
        const uint64_t next = uint64_t{readBigEndian32(bytes + 4)} + 8;
        if (next >= size)
            return false;
        start = static_cast<size_t>(next);
    }

    const unsigned char* bank = bytes + start;
    const size_t remaining = size - start;
    if (remaining > kBankHeaderSize && hasTag(bank, "CcnK") && hasTag(bank + 8, "FBCh")) {
        const uint32_t chunkSize = readBigEndian32(bank + kBankSizeOffset);
        if (chunkSize == 0 || chunkSize > remaining - kBankHeaderSize)
            return false;
        start += kBankHeaderSize;
        length = chunkSize;
        return true;
    }
    length = remaining;
    return true;
}

} // namespace plugcore
