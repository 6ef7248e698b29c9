// MIDI Tuning Standard messages that retune whole notes: the bulk dump (F0 7E dev 08 01 ...,
// 408 bytes) and the real-time single-note change (F0 7F dev 08 02 ...). Reading is header-only
// so that test plug-ins can use it too; building the messages is in the host library.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vst3host {

inline constexpr size_t kMtsBulkDumpSize = 408;

// Frequency data: a semitone (MIDI note number) and a 14-bit fraction of a semitone.
inline double mtsFrequency(uint8_t semitone, uint8_t msb, uint8_t lsb)
{
    double fraction = ((msb & 0x7F) << 7 | (lsb & 0x7F)) / 16384.0;
    return 440.0 * std::pow(2.0, ((semitone & 0x7F) + fraction - 69.0) / 12.0);
}

// 12-tone equal temperament with A4 (note 69) at 440 Hz.
inline std::array<double, 128> equalTemperament()
{
    std::array<double, 128> frequencies{};
    for (int note = 0; note < 128; ++note)
        frequencies[static_cast<size_t>(note)] = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    return frequencies;
}

// Calls setNote (note, Hz) for every note the message retunes; false when it is neither of the
// two messages or is cut short. Entries 7F 7F 7F mean "no change" and are skipped.
template <class SetNote>
bool applyMtsMessage(const uint8_t* bytes, size_t size, SetNote&& setNote)
{
    auto isNoChange = [](const uint8_t* d) { return d[0] == 0x7F && d[1] == 0x7F && d[2] == 0x7F; };
    if (!bytes || size < 8 || bytes[0] != 0xF0 || bytes[3] != 0x08)
        return false;
    if (bytes[1] == 0x7E && bytes[4] == 0x01) {
        if (size != kMtsBulkDumpSize)
            return false;
        for (int note = 0; note < 128; ++note) {
            const uint8_t* data = bytes + 22 + 3 * note;
            if (!isNoChange(data))
                setNote(note, mtsFrequency(data[0], data[1], data[2]));
        }
        return true;
    }
    if (bytes[1] == 0x7F && bytes[4] == 0x02) {
        size_t count = bytes[6] & 0x7F;
        if (size < 8 + 4 * count)
            return false;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* change = bytes + 7 + 4 * i;
            if (!isNoChange(change + 1))
                setNote(change[0] & 0x7F, mtsFrequency(change[1], change[2], change[3]));
        }
        return true;
    }
    return false;
}

// The three frequency-data bytes nearest to hz, limited to the range MIDI notes can carry.
std::array<uint8_t, 3> mtsFrequencyData(double hz);
// A bulk dump of the 128 frequencies, with the 16-character name and its checksum.
std::vector<uint8_t> mtsBulkDump(const std::array<double, 128>& frequencies, uint8_t program = 0,
                                 const std::string& name = "");
// A real-time single-note change of (note, Hz) pairs, at most 127 of them.
std::vector<uint8_t> mtsSingleNoteChange(const std::vector<std::pair<int, double>>& changes, uint8_t program = 0);

} // namespace vst3host
