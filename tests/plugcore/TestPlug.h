#pragma once
// A small plug-in on the core for the tests: owns its parameter table, renders nothing and
// records the hooks it is given. RecordingEditor records what the core pushes to its editor.
#include "../vst2/RecordingHost.h"
#include "PlugBase.h"

#include <string>
#include <utility>
#include <vector>

struct RecordingEditor : AEffEditor {
    using AEffEditor::AEffEditor;
    void setParameter(VstInt32 index, float value) override { updates.emplace_back(index, value); }
    void idle() override { ++idles; }
    std::vector<std::pair<VstInt32, float>> updates;
    int idles = 0;
};

inline PlugParam makeParam(const char* name, int64_t curve, float min, float max, float value,
                           const char* label = "")
{
    PlugParam p{};
    std::snprintf(p.name, sizeof(p.name), "%s", name);
    std::snprintf(p.label, sizeof(p.label), "%s", label);
    p.curve = curve;
    p.min = min;
    p.max = max;
    p.value = value;
    return p;
}

// The base keeps a pointer to the table, so the table must exist before the base is built.
struct ParamTableHolder {
    explicit ParamTableHolder(std::vector<PlugParam> t) : table(std::move(t)) {}
    std::vector<PlugParam> table;
};

class TestPlug : private ParamTableHolder, public PlugBase {
public:
    explicit TestPlug(std::vector<PlugParam> params, audioMasterCallback host = nullptr, VstInt32 programs = 1,
                      VstInt32 abSlots = 0)
        : ParamTableHolder(std::move(params)),
          PlugBase(host, programs, static_cast<VstInt32>(table.size()), fourCharCode("ZQNT"), table.data(),
                   abSlots)
    {
    }

    void processFloat(float**, float**, VstInt32 frames, double accumulate) override
    {
        renders.push_back({"float", frames, accumulate});
    }
    void processDouble(double**, double**, VstInt32 frames, double accumulate) override
    {
        renders.push_back({"double", frames, accumulate});
    }
    void parametersChanged(bool force) override { changes.push_back(force); }
    void offlineModeChanged(bool isOffline) override { offlineChanges.push_back(isOffline); }

    std::vector<std::string>& units() { return unitNames; }
    PlugParam& tableEntry(size_t i) { return table[i]; }

    struct Render {
        std::string kind;
        VstInt32 frames;
        double accumulate;
        bool operator==(const Render&) const = default;
    };
    std::vector<Render> renders;
    std::vector<bool> changes;
    std::vector<bool> offlineChanges;
};

// Three plain parameters: a linear level, an integer choice 0..2 and a switch.
inline std::vector<PlugParam> threeParams()
{
    return {makeParam("Level", kCurveLinear, 0.0f, 1.0f, 0.5f),
            makeParam("Mode", kCurveInteger, 0.0f, 2.0f, 1.0f, "Off/Sine/Saw"),
            makeParam("Bypass", kCurveSwitch, 0.0f, 1.0f, 0.0f, "On/Off")};
}
