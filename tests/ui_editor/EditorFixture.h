#pragma once
// Shared pieces of the editor tests: an effect that records what the editor tells it, an editor
// whose custom elements are probe controls and probe containers, and a resources folder of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioEffectX.h"
#include "Bundle.h"
#include "CDIB.h"
#include "CGViewContainer.h"
#include "ControlMixins.h"
#include "ParamNameRegistry.h"
#include "PngIO.h"
#include "ScriptedServices.h"
#include "VGEditor.h"

namespace editortest {

struct HostCall {
    VstInt32 opcode, index;
    VstIntPtr value;
    float opt;
};

// The host side of the recording effect.
inline std::vector<HostCall>& hostCalls()
{
    static std::vector<HostCall> calls;
    return calls;
}

inline VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt)
{
    hostCalls().push_back({opcode, index, value, opt});
    return 1;
}

class RecordingEffect : public AudioEffectX {
public:
    RecordingEffect() : AudioEffectX(recordingHost, 1, 4) { hostCalls().clear(); }
    void processReplacing(float**, float**, VstInt32) override {}
    void setParameter(VstInt32 index, float value) override { set.push_back({index, value}); }
    float getParameter(VstInt32 index) override { return 0.25f * float(index); }
    void getParameterDisplay(VstInt32 index, char* text) override { std::snprintf(text, 8, "d%d", index); }
    void getParameterName(VstInt32 index, char* text) override { std::snprintf(text, 8, "n%d", index); }
    void getParameterLabel(VstInt32 index, char* text) override { std::snprintf(text, 8, "l%d", index); }
    std::vector<std::pair<VstInt32, float>> set;
};

// Counts live probes, so tests see what was freed.
inline int& liveProbes()
{
    static int count = 0;
    return count;
}

class ProbeControl : public CControl, public CHighlightControl {
public:
    ProbeControl(const CRect& r, CControlListener* l, int32_t tag) : CControl(r, l, tag) { ++liveProbes(); }
    ~ProbeControl() override { --liveProbes(); }
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++presses;
        return kMouseEventHandled;
    }
    using CControl::onWheel;
    bool onWheel(const CPoint& where, const CMouseWheelAxis&, const float& distance, const CButtonState&) override
    {
        wheelAt = where;
        wheelDistance += distance;
        return true;
    }
    int presses = 0;
    CPoint wheelAt;
    float wheelDistance = 0;
};

class ProbeBox : public CGViewContainer {
public:
    ProbeBox(const CRect& r, CFrame* f) : CGViewContainer(r, f) { ++liveProbes(); }
    ~ProbeBox() override { --liveProbes(); }
};

// Makes "Probe" (a control) and "ProbeBox" (a container) and records each element it was asked for.
class TestEditor : public VGEditor {
public:
    explicit TestEditor(AudioEffect* effect, int32_t w = 480, int32_t h = 370) : VGEditor(effect, w, h) {}

    struct Asked {
        std::string name;
        CRect rect;
        int32_t tag;
        CPoint offset, handleOffset;
        std::string label;  // the "label" attribute, when present
    };

    CView* createCustomView(const char* name, const CRect& r, CControlListener* listener, int32_t tag, CFrame* f,
        const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes) override
    {
        const char* label = getAttrString(attributes, "label");
        asked.push_back({name, r, tag, offset, handleOffset, label ? label : ""});
        if (layoutNamesEqual(name, "Probe"))
            return new ProbeControl(r, listener, tag);
        if (layoutNamesEqual(name, "ProbeBox"))
            return new ProbeBox(r, f);
        return nullptr;
    }
    void layoutBuilt() override { ++layoutsBuilt; }

    // Opens with an empty frame (no layout resource) and builds text into it.
    void openWith(const std::string& xml)
    {
        openWithLayout(nullptr, "");
        build(xml);
    }
    void build(const std::string& xml) { buildLayoutFromText(xml.data(), xml.size()); }

    // Probes of the frame's tree in the order they were made.
    ProbeControl* probe(size_t n) const
    {
        size_t seen = 0;
        for (int32_t i = 0; i < const_cast<TestEditor*>(this)->getNumControls(); ++i)
            if (auto* p = dynamic_cast<ProbeControl*>(const_cast<TestEditor*>(this)->getControl(i)))
                if (seen++ == n)
                    return p;
        return nullptr;
    }

    using VGEditor::createFrame;
    std::vector<Asked> asked;
    int layoutsBuilt = 0;
};

// A resources folder of the test's own, cleared for each test, in place of the bundle's.
class ResourcesFolder {
public:
    ResourcesFolder()
    {
        path = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "resources"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        cf::setResourcesFolderOverride(path.string());
    }
    ~ResourcesFolder() { cf::setResourcesFolderOverride(""); }

    void write(const std::string& file, const std::string& bytes) const
    {
        std::ofstream(path / file, std::ios::binary) << bytes;
    }
    // A bundle bitmap: w x h pixels of one colour (0xAARRGGBB), saved as PNG "number.png".
    void writeBitmap(long number, int w, int h, uint32_t pixel) const
    {
        CDIB dib(w, h, true);
        dib.fill(pixel);
        ASSERT_TRUE(writePNG(dib, (path / (std::to_string(number) + ".png")).string()));
    }

    std::filesystem::path path;
};

// The overview's tag list: kBypass 0 ... kNumPrograms 1, kGUISetup 500.
inline void registerTestTags()
{
    ParamNameRegistry::addNames("kBypass=0, kSynthMode, kSynthVolume, kSysexRcv, kNumParams, kNumPrograms=1, kGUISetup=500");
}

} // namespace editortest
