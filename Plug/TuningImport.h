#pragma once
// Bringing tuning files into the plug's tunings: a Scala scale ".scl" with its companion maps for
// the main tuning and single channels, an AnaMark ".tun", a multiple-scale ".msf", and Scala
// keyboard maps ".kbm" applied to the scales already loaded.
//
// The plug calls these on the main thread with its main scale and its 16 channel scales. It keeps
// for itself what follows a successful import (the MTS flag, the channel mask, the push to the
// shared library or the bypass display) and the refusal of a ".kbm" after an MTS dump.
//
// Failure: an import stops at the first file it cannot load and answers result 0; the scale that
// file was loading into stays as it was, scales loaded before it keep their new content. A file
// whose tuning would not be ScaleDefinition::isFiniteTuning counts as one that cannot be loaded. (An
// ".msf" skips data sets it cannot read; a channel whose data set fails plays the main scale.)
// Errors inside a ".scl" or ".tun" are alerted by ScaleDefinition::loadFromFile; the caller
// raises the general "Couldn't load file." when both imports answer 0.
#include "ScaleDefinition.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tuningimport {

inline constexpr int kNumChannels = 16;
// channelScales[n] is the tuning of MIDI channel n + 1.
using ChannelScales = std::span<ScaleDefinition, kNumChannels>;

struct ImportResult {
    int result = 0;                // 1 success, 0 failure
    std::uint16_t channelMask = 0; // bit n: channel n + 1 got a tuning of its own (0 on failure)
};

// ".scl", ".tun" or ".msf" (extension compared without case); anything else answers 0.
ImportResult importTuningFile(const char* path, ScaleDefinition& mainScale, ChannelScales channelScales);

// A ".kbm": "name.kbm" maps the main scale, "name_N.kbm" (N 0..16, one or two digits) is a channel
// map and stands for the whole set; with either, each "name_N.kbm" beside it (N 1..16) maps
// channel N. Steps and periods stay; the mask holds the channels mapped.
ImportResult importKbmFile(const char* path, ScaleDefinition& mainScale, ChannelScales channelScales);

// The program's own ".kbm" reading.
struct KeyboardMapping {
    int mapSize = 0;                 // 1..128
    int firstNote = 0;               // 0..127
    int lastNote = 0;                // 0..127
    int middleNote = 0;              // 0..127, the key of map position 0
    int referenceNote = 0;           // the mapped key the reference search found
    double referenceFrequency = 0.0; // Hz, 0.001..100000
    int octaveDegree = 0;
    std::vector<int> mapEntries;     // 128 entries, -1 = unmapped
};

// Reads the map; a map size of 0 maps the scale's scaleSize degrees one to one (at most 128).
// False when the file cannot be opened, a value is missing, malformed or out of range, a line
// holds only white space, scaleSize is below 1 for a map size of 0, or no key is mapped. A positive
// reference frequency outside 0.001..100000 Hz is clamped to that range.
bool readKbmFile(const char* path, KeyboardMapping& out, int scaleSize);

// Puts the map onto the scale and computes its frequencies; entries naming a degree at or above
// mainOctSize (the main scale's degree count, also for a channel scale) become unmapped.
void applyKeyboardMapping(ScaleDefinition& scale, const KeyboardMapping& mapping, int mainOctSize);

} // namespace tuningimport
