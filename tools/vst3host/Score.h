// What to play through a plug-in (notes, SysEx, parameter changes, all timed in seconds), the
// block-by-block render of it, and the per-note pitch check of the result.
#pragma once

#include "Plugin.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vst3host {

struct Note {
    int pitch = 60;
    double start = 0;  // seconds
    double length = 0.5;
    float velocity = 0.8f;
    int channel = 0;
};

struct TimedSysex {
    double time = 0;
    std::vector<uint8_t> bytes; // one whole message, F0 ... F7
};

struct TimedParameter {
    Vst::ParamID id = 0;
    double time = 0;
    double value = 0; // normalized
};

struct Score {
    std::vector<Note> notes;
    std::vector<TimedSysex> sysex;
    std::vector<TimedParameter> parameters;
    double tail = 0.25; // rendered after the last event

    double duration() const;
    // 12-tone equal temperament changed by the score's tuning messages sent at or before time.
    std::array<double, 128> tuningAt(double time) const;
};

struct Audio {
    double sampleRate = 0;
    std::vector<std::vector<float>> channels;
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Plays score through an active plug-in from project time 0 in blocks of its maximum size and
// collects its first output bus. Events fall in the block that holds their sample, at their
// offset in it: SysEx first, then note-offs, then note-ons of the same sample. Parameter changes
// also reach the edit controller (setParamNormalized) after their block.
Audio render(Plugin& plugin, const Score& score);

struct NoteMeasurement {
    Note note;
    double measuredHz = 0; // 0 when no steady stretch of the note could be measured
    double expectedHz = 0; // from the score's tuning
    double cents = 0;      // measured against expected
};

// Measures each note on channel 0 where it sounds alone, from settle seconds after its start.
std::vector<NoteMeasurement> measureNotes(const Audio& audio, const Score& score, double settle = 0.05);

// Notes as "pitch:start:length[:velocity]" separated by commas, times in seconds.
bool parseNotes(const std::string& text, std::vector<Note>& notes, std::string& error);
// Every F0 ... F7 message of a SysEx file.
bool readSysexFile(const std::string& path, std::vector<std::vector<uint8_t>>& messages, std::string& error);

} // namespace vst3host
