#include "StateChunk.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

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
    z_stream stream{};
    if (level <= 0 || deflateInit(&stream, level) != Z_OK)
        return plainChunk(text);

    std::vector<unsigned char> packed(std::begin(kPackedTag), std::end(kPackedTag));
    const auto* input = reinterpret_cast<const unsigned char*>(text.data());
    size_t remaining = text.size();
    int result = Z_OK;
    while (result == Z_OK && provideOutput(stream, packed, sizeof kPackedTag + stream.total_out, SIZE_MAX)) {
        feedInput(stream, input, remaining);
        result = deflate(&stream, remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    packed.resize(sizeof kPackedTag + stream.total_out);
    deflateEnd(&stream);

    if (result != Z_STREAM_END) {
        std::fputs("bailing!\n", stderr);
        return plainChunk(text);
    }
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
