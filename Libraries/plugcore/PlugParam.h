#pragma once
// The records of the plug-in core: parameters, programs, undo entries and channel names.
#include "AtomicFloat.h"
#include "ParamCurve.h"

#include <cstdint>
#include <string>
#include <vector>

// One parameter. The plug-in hands the core a static table of them (the defaults); the core
// keeps a live copy per instance, where `value` and `normalized` describe the same setting.
// Both values are shared by the audio and the main thread.
struct PlugParam {
    char name[32];       // at most 31 characters
    char label[32];      // unit ("Hz", "dB", "%", ...) or, for kCurveInteger, '/'-separated choices
    AtomicFloat value;   // plain value; in the static table the default
    float min;
    float max;
    int64_t curve;       // a ParamCurve
    AtomicFloat normalized; // in the static table the default, written by the core
    int32_t unit;        // parameter group reported to hosts
};

// One program or A/B slot: a name and one normalized value per parameter.
struct PlugProgram {
    static constexpr const char* kDefaultName = "None";

    // Named kDefaultName, every value at the table's normalized default.
    PlugProgram(const PlugParam* table, int32_t numParams);

    // Keeps the first 63 characters.
    void setName(const char* text);
    // Every value equal bit for bit.
    bool sameValues(const PlugProgram& other) const;
    void copyValues(const PlugProgram& other);

    char name[64];
    std::vector<AtomicFloat> values; // sized once; written from the audio thread too
};

// Undo ids below 0 are markers.
enum UndoMarker : int64_t {
    kUndoGroupStart = -1000,
    kUndoGroupEnd = -1001,
    kUndoPresetSnapshot = -1002, // editor snapshot of a preset load
    kUndoStateSnapshot = -1003,  // editor snapshot of the whole state
};

struct UndoEntry {
    int64_t id;  // a parameter index or an UndoMarker
    float value; // normalized value to restore, 0 for markers
};

struct ChannelName {
    int32_t speaker;
    std::string name;
    std::string midSideName;
};

// (0, "Mono", "Mono") for one channel; (0, "Left", "Mid"), (1, "Right", "Side") for two;
// otherwise one entry per channel with empty names.
std::vector<ChannelName> defaultChannelNames(int32_t count);
