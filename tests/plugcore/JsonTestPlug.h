#pragma once
// A small plug-in on the JSON state core for the tests, with four parameters named in the tag
// registry like the program's: a switch (default off), a choice 0..2 (default 1), a level
// (default 0.5) and a switch (default on). Records parametersChanged and the extra-key hooks.
#include "PlugBaseJSON.h"
#include "ParamNameRegistry.h"
#include "TestPlug.h"

#include <cJSON.h>

#include <string>
#include <vector>

inline constexpr const char* kJsonTestTags = "kBypass=0, kSynthMode, kSynthVolume, kSysexRcv, kNumParams";

enum JsonTestParam : VstInt32 { kTestBypass, kTestMode, kTestVolume, kTestSysex, kTestNumParams };

inline std::vector<PlugParam> jsonTestParams()
{
    return {makeParam("Bypass", kCurveSwitch, 0.0f, 1.0f, 0.0f),
            makeParam("Mode", kCurveInteger, 0.0f, 2.0f, 1.0f, "Off/Sine/Saw"),
            makeParam("Volume", kCurveLinear, 0.0f, 1.0f, 0.5f),
            makeParam("Sysex", kCurveSwitch, 0.0f, 1.0f, 1.0f)};
}

class JsonTestPlug : private ParamTableHolder, public PlugBaseJSON {
public:
    explicit JsonTestPlug(audioMasterCallback host = nullptr, VstInt32 programs = 1, VstInt32 abSlots = 0)
        : ParamTableHolder(jsonTestParams()),
          PlugBaseJSON(host, programs, static_cast<VstInt32>(table.size()), fourCharCode("ZQNT"), table.data(),
                       abSlots)
    {
        ParamNameRegistry::addNames(kJsonTestTags);
    }

    void processFloat(float**, float**, VstInt32, double) override {}
    void processDouble(double**, double**, VstInt32, double) override {}
    void parametersChanged(bool force) override { changes.push_back(force); }

    void programExtrasToJson(cJSON* object, VstInt32 program) override
    {
        hooks.push_back("programTo " + std::to_string(program));
    }
    void abSlotExtrasToJson(cJSON* object, VstInt32 slot) override
    {
        hooks.push_back("abTo " + std::to_string(slot));
    }
    void programExtrasFromJson(const cJSON* object, VstInt32 program) override
    {
        hooks.push_back("programFrom " + std::to_string(program));
    }
    void abSlotExtrasFromJson(const cJSON* object, VstInt32 slot) override
    {
        hooks.push_back("abFrom " + std::to_string(slot));
    }
    void beforeApplyStateJson(cJSON* root) override { hooks.push_back("before"); }

    std::vector<bool> changes;
    std::vector<std::string> hooks;
};
