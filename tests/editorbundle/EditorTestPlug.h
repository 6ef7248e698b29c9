#pragma once
// The test bundle's plug-in: two parameters (a switch and a level), silent output, and an editor
// of the framework built from the bundle's layout "ui". It registers with the idle timer as the
// program's plug-in does, so its editor gets its idle from the host's run loop.
#include "PlugBase.h"
#include "VGEditor.h"

class EditorTestPlug : public PlugBase {
public:
    enum : VstInt32 { kSwitch, kLevel, kNumParams };
    static constexpr VstInt32 kUniqueId = fourCharCode("KQET");
    static constexpr const char* kName = "QuintaraEditorTest";

    explicit EditorTestPlug(audioMasterCallback host);
    ~EditorTestPlug() override;

    void processFloat(float** inputs, float** outputs, VstInt32 frames, double accumulate) override;
    void processDouble(double** inputs, double** outputs, VstInt32 frames, double accumulate) override;
};

// 400 x 300 at zoom 1, its controls at the plug-in's values when it opens. The host's content
// scale becomes the zoom, which sizes the host window (the software road draws at zoom 1).
class EditorTestEditor : public VGEditor {
public:
    static constexpr int32_t kWidth = 400;
    static constexpr int32_t kHeight = 300;

    explicit EditorTestEditor(AudioEffect* effect) : VGEditor(effect, kWidth, kHeight) {}

    bool open(void* systemWindow) override;
    void setZoom(float zoom) override;
    float getZoom() override { return zoom; }

private:
    float zoom = 1.0f;
};
