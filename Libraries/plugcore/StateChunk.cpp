#include "StateChunk.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

// A state document packs to about 1/60 to 1/150 of its size: the first buffer that inflating
// tries holds it in one go (its pages are touched only as far as they are written).
constexpr size_t kFirstInflateRatio = 256;

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

} // namespace

std::vector<unsigned char> packStateChunk(std::string_view text, int level)
{
    if (level < 1 || level > kMaxPackLevel)
        return plainChunk(text);
    // libdeflate's level 6 packs state documents as tightly as zlib's level 9 (100-109 % of its
    // size) in a half to a quarter of the time; its levels 8 and 9 take two to three times as
    // long as its 6 for a few percent less.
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

bool unpackStateChunk(const void* data, size_t size, std::unique_ptr<char[]>& inflated, std::string_view& text,
                      size_t maxTextSize)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    inflated.reset();
    text = {};
    if (size < sizeof kPackedTag || std::memcmp(bytes, kPackedTag, sizeof kPackedTag) != 0) {
        text = {reinterpret_cast<const char*>(bytes), size};
        return true;
    }

    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor)
        return false;
    const unsigned char* input = bytes + sizeof kPackedTag;
    const size_t inputSize = size - sizeof kPackedTag;
    // Room for one byte past the cap shows a stream that holds more.
    const size_t limit = maxTextSize < SIZE_MAX ? maxTextSize + 1 : SIZE_MAX;
    size_t room = inputSize < limit / kFirstInflateRatio ? std::max(inputSize * kFirstInflateRatio, kStateChunkStep)
                                                         : limit;
    room = std::min(room, limit);
    // The stream's size is not stored: inflate into doubling buffers (left uninitialised, so only
    // the bytes written are touched) until it fits. Damage, a preset dictionary or input that
    // runs out all end it.
    for (;;) {
        std::unique_ptr<char[]> out(new (std::nothrow) char[room]);
        if (!out)
            return false;
        size_t produced = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress(decompressor.get(), input, inputSize, out.get(), room, &produced);
        if (result == LIBDEFLATE_SUCCESS) {
            if (produced > maxTextSize)
                return false;
            inflated = std::move(out);
            text = {inflated.get(), produced};
            return true;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room >= limit)
            return false;
        room = room > limit / 2 ? limit : 2 * room;
    }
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
