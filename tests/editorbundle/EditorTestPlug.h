#pragma once
// The test bundle's plug-in: four parameters (a switch, a level, a mode of three choices and a
// "dropped" switch that a file dropped on the editor sets), silent output, and an editor
// of the framework built from the bundle's layout "ui". It registers with the idle timer as the
// program's plug-in does, so its editor gets its idle from the host's run loop.
#include "PlugBase.h"
#include "VGEditor.h"

#include <array>
#include <atomic>

class EditorTestPlug : public PlugBase {
public:
    enum : VstInt32 { kSwitch, kLevel, kMode, kDropped, kNumParams };
    static constexpr int32_t kNumModes = 3;
    static constexpr VstInt32 kUniqueId = fourCharCode("KQET");
    static constexpr const char* kName = "QuintaraEditorTest";

    explicit EditorTestPlug(audioMasterCallback host);
    ~EditorTestPlug() override;

    void processFloat(float** inputs, float** outputs, VstInt32 frames, double accumulate) override;
    void processDouble(double** inputs, double** outputs, VstInt32 frames, double accumulate) override;
};

// 400 x 300 layout units, drawn with OpenGL (in software when no OpenGL view can be made), its
// controls at the plug-in's values when it opens. The host's content scale becomes the zoom: the
// window is the layout times the zoom, and the OpenGL frame draws it zoomed (the software road
// draws at zoom 1). With QUINTARA_TEST_SOFTWARE_EDITOR in the environment it draws in software.
// Values the plug-in pushes (from the audio thread too) wait in a cache for the editor's idle on
// the main thread, which hands them to the controls under the view-tree lock.
//
// The layout's menu (kMode) gets its entries here; its value is the entry's index, the
// parameter's the normalized choice. The text edit (kLevel) sets the level from the typed text.
// The drop box takes files named *.txt and sets kDropped. With QUINTARA_TEST_GENERIC_EDITOR in
// the environment the editor is the generic one, its texts in the pixel font (bitmap 101).
class EditorTestEditor : public VGEditor {
public:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 300;

    explicit EditorTestEditor(AudioEffect* effect);

    bool open(void* systemWindow) override;
    void setParameter(VstInt32 tag, float value) override;
    void idle() override;
    void setZoom(float zoom) override;
    float getZoom() override { return zoom; }
    void valueChanged(CControl* control) override;
    CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
        CFrame* frame, const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes) override;

private:
    // The frame at the zoom, and the host told the size.
    void applyZoom();
    // The value a control of the tag shows for a normalized value.
    void show(VstInt32 tag, float value);
    // The menu's entries, drops on; after the layout is collected.
    void prepareLayout();

    float zoom = 1.0f;
    bool software = false;
    bool generic = false;
    std::array<std::atomic<float>, EditorTestPlug::kNumParams> pushed{};
    std::array<std::atomic<bool>, EditorTestPlug::kNumParams> pending{};
};
