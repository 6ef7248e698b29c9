/*
 * Encodes frequencies as MIDI Tuning Standard bytes and wraps them in the two kinds of message
 * that applyMtsMessage reads.
 */
#include "MtsTuning.h"

#include <algorithm>

namespace vst3host {

std::array<uint8_t, 3> mtsFrequencyData(double hz)
{
    // Zero or negative frequencies have no logarithm and map to note 0.
    double semitones = hz > 0 ? 69.0 + 12.0 * std::log2(hz / 440.0) : 0.0;
    // 7F 7F 7F is "no change", so the highest value carried is 7F 7F 7E.
    long steps = std::lround(std::clamp(semitones, 0.0, 127.0) * 16384.0);
    steps = std::min(steps, 127L * 16384 + 16382);
    // Note and fraction are rounded as one number, so a fraction can carry into the next note. 440
    // Hz is 69 * 16384 steps, giving 45 00 00.
    return {static_cast<uint8_t>(steps >> 14), static_cast<uint8_t>((steps >> 7) & 0x7F),
            static_cast<uint8_t>(steps & 0x7F)};
}

std::vector<uint8_t> mtsBulkDump(const std::array<double, 128>& frequencies, uint8_t program, const std::string& name)
{
    std::vector<uint8_t> message{0xF0, 0x7E, 0x7F, 0x08, 0x01, static_cast<uint8_t>(program & 0x7F)};
    // Exactly 16 characters, cut or padded with spaces, keep the total at 6 + 16 + 384 + 2 = 408
    // bytes.
    for (size_t i = 0; i < 16; ++i)
        message.push_back(i < name.size() ? static_cast<uint8_t>(name[i] & 0x7F) : ' ');
    for (double hz : frequencies)
        for (uint8_t byte : mtsFrequencyData(hz))
            message.push_back(byte);
    uint8_t checksum = 0;
    // Starts after F0, which the checksum leaves out.
    for (size_t i = 1; i < message.size(); ++i)
        checksum ^= message[i];
    message.push_back(checksum & 0x7F);
    message.push_back(0xF7);
    return message;
}

std::vector<uint8_t> mtsSingleNoteChange(const std::vector<std::pair<int, double>>& changes, uint8_t program)
{
    // The count travels in one 7-bit byte; further changes are dropped.
    size_t count = std::min<size_t>(changes.size(), 127);
    std::vector<uint8_t> message{0xF0, 0x7F, 0x7F, 0x08, 0x02, static_cast<uint8_t>(program & 0x7F),
                                 static_cast<uint8_t>(count)};
    for (size_t i = 0; i < count; ++i) {
        message.push_back(static_cast<uint8_t>(changes[i].first & 0x7F));
        for (uint8_t byte : mtsFrequencyData(changes[i].second))
            message.push_back(byte);
    }
    message.push_back(0xF7);
    return message;
}

} // namespace vst3host
