#pragma once
// A fake host callback that records every call and answers from settable fields. The callback
// is a plain function, so it reaches the one live RecordingHost through a static pointer; also
// during the effect's constructor, before anything could be stored in the effect record.
#include "AEffect.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

struct HostCall {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
    float opt;
};

class RecordingHost {
public:
    RecordingHost() { active() = this; }
    RecordingHost(const RecordingHost&) = delete;
    RecordingHost& operator=(const RecordingHost&) = delete;
    ~RecordingHost() { active() = nullptr; }

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt)
    {
        RecordingHost* host = active();
        return host ? host->answer(opcode, index, value, ptr, opt) : 0;
    }

    std::vector<HostCall> calls;
    std::string vendor;  // audioMasterGetVendorString
    std::string product; // audioMasterGetProductString
    VstInt32 processLevel = kVstProcessLevelRealtime;
    VstTimeInfo timeInfo{};

    void clear() { calls.clear(); }
    std::vector<VstInt32> opcodes() const
    {
        std::vector<VstInt32> result;
        for (const HostCall& c : calls)
            result.push_back(c.opcode);
        return result;
    }
    std::vector<HostCall> callsOf(VstInt32 opcode) const
    {
        std::vector<HostCall> result;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(result),
                     [opcode](const HostCall& c) { return c.opcode == opcode; });
        return result;
    }

private:
    static RecordingHost*& active()
    {
        static RecordingHost* host = nullptr;
        return host;
    }

    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
    {
        calls.push_back({opcode, index, value, ptr, opt});
        switch (opcode) {
        case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&timeInfo);
        case audioMasterGetCurrentProcessLevel: return processLevel;
        case audioMasterGetVendorString: return copyText(vendor, ptr);
        case audioMasterGetProductString: return copyText(product, ptr);
        default: return 0;
        }
    }

    // Like the VST3 wrapper: fills the text and answers 0.
    static VstIntPtr copyText(const std::string& text, void* ptr)
    {
        std::strncpy(static_cast<char*>(ptr), text.c_str(), kVstMaxHostStrLen - 1);
        return 0;
    }
};
