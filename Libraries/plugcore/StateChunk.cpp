#include "StateChunk.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

} // namespace

std::vector<unsigned char> packStateChunk(std::string_view text, int level)
{
    z_stream stream{};
    if (level <= 0 || deflateInit(&stream, level) != Z_OK)
        return plainChunk(text);

    std::vector<unsigned char> packed(std::begin(kPackedTag), std::end(kPackedTag));
    unsigned char window[kStateChunkStep];
    size_t offset = 0;
    int result = Z_OK;
    do {
        const size_t slice = std::min(kStateChunkStep, text.size() - offset);
        const int flush = offset + slice == text.size() ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data() + offset));
        stream.avail_in = static_cast<uInt>(slice);
        offset += slice;
        do {
            stream.next_out = window;
            stream.avail_out = sizeof window;
            result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR)
                break;
            packed.insert(packed.end(), window, window + (sizeof window - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (result != Z_STREAM_ERROR && offset < text.size());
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
    unsigned char window[kStateChunkStep];
    size_t offset = sizeof kPackedTag;
    int result = Z_OK;
    bool damaged = false;
    while (!damaged && result != Z_STREAM_END && offset < size) {
        const size_t slice = std::min(kStateChunkStep, size - offset);
        stream.next_in = const_cast<Bytef*>(bytes + offset);
        stream.avail_in = static_cast<uInt>(slice);
        offset += slice;
        do {
            stream.next_out = window;
            stream.avail_out = sizeof window;
            result = inflate(&stream, Z_NO_FLUSH);
            const size_t produced = sizeof window - stream.avail_out;
            if (result == Z_STREAM_ERROR || result == Z_DATA_ERROR || result == Z_MEM_ERROR ||
                result == Z_NEED_DICT || produced > maxTextSize - inflated.size()) {
                damaged = true;
                break;
            }
            inflated.insert(inflated.end(), window, window + produced);
        } while (stream.avail_out == 0 && result != Z_STREAM_END);
    }
    inflateEnd(&stream);

    // A stream that ends early is as unreadable as a damaged one.
    if (damaged || result != Z_STREAM_END) {
        inflated = {};
        return false;
    }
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
