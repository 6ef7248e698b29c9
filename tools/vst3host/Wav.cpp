/*
 * Builds a 58-byte WAV header in memory, then writes it and the samples, interleaved one frame at
 * a time, to a new file. The put helpers append integers low byte first, so the header's layout is
 * simply the order of the calls in writeWav. The first failed write stops the loop, and the
 * closing step still runs before the result is reported.
 */
#include "Wav.h"

#include <bit>
#include <cstdio>
#include <memory>

namespace vst3host {

namespace {

// Samples are written as they lie in memory; the file format is little-endian.
static_assert(std::endian::native == std::endian::little);

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

bool writeWav(const std::string& path, const Audio& audio, std::string& error)
{
    const uint32_t channels = static_cast<uint32_t>(audio.channels.size());
    const uint32_t frames = static_cast<uint32_t>(audio.frames());
    const uint32_t rate = static_cast<uint32_t>(audio.sampleRate);
    if (channels == 0 || rate == 0) {
        error = "no audio to write";
        return false;
    }
    const uint32_t dataBytes = frames * channels * 4;
    std::vector<uint8_t> header;
    putTag(header, "RIFF");
    // The size leaves out the tag and itself: 50 bytes of header plus the data. One second of
    // stereo at 48000 Hz has 384000 data bytes, so this field holds 384050.
    put32(header, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    put32(header, 18);
    put16(header, 3); // IEEE float
    put16(header, channels);
    put32(header, rate);
    put32(header, rate * channels * 4);
    put16(header, channels * 4);
    put16(header, 32);
    // The 18-byte format chunk ends with the size of its extension, which is empty.
    put16(header, 0);
    putTag(header, "fact");
    put32(header, 4);
    put32(header, frames);
    putTag(header, "data");
    put32(header, dataBytes);

    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    bool ok = std::fwrite(header.data(), 1, header.size(), file.get()) == header.size();
    std::vector<float> frame(channels);
    for (uint32_t i = 0; ok && i < frames; ++i) {
        for (uint32_t c = 0; c < channels; ++c)
            frame[c] = audio.channels[c][i];
        ok = std::fwrite(frame.data(), sizeof(float), channels, file.get()) == channels;
    }
    // release() keeps the deleter from closing twice, and the explicit close reports buffered data
    // that could not be written.
    if (std::fclose(file.release()) != 0)
        ok = false;
    if (!ok)
        error = "writing " + path + " failed";
    return ok;
}

} // namespace vst3host
