#include "EditorTestPlug.h"

#include "OGLFrame.h"
#include "ParamNameRegistry.h"
#include "PlugIdleTimer.h"

#include <cstdlib>
#include <cstring>

namespace {

PlugParam makeParam(const char* name, int64_t curve, float min, float max, float value, const char* label)
{
    PlugParam p{};
    std::snprintf(p.name, sizeof p.name, "%s", name);
    std::snprintf(p.label, sizeof p.label, "%s", label);
    p.curve = curve;
    p.min = min;
    p.max = max;
    p.value = value;
    return p;
}

PlugParam testParams[EditorTestPlug::kNumParams] = {
    makeParam("Switch", kCurveSwitch, 0.0f, 1.0f, 0.0f, "On/Off"),
    makeParam("Level", kCurveLinear, 0.0f, 1.0f, 0.5f, ""),
};

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback host) { return new EditorTestPlug(host); }

EditorTestPlug::EditorTestPlug(audioMasterCallback host)
    : PlugBase(host, 1, kNumParams, kUniqueId, testParams, 0)
{
    ParamNameRegistry::addNames("kSwitch=0, kLevel, kNumParams");
    setNumInputs(0);
    setNumOutputs(2);
    isSynth(true);
    setEditor(new EditorTestEditor(this)); // the effect deletes it
    PlugIdleTimer::registerPlug(this);
}

EditorTestPlug::~EditorTestPlug() { PlugIdleTimer::unregisterPlug(this); }

void EditorTestPlug::processFloat(float**, float** outputs, VstInt32 frames, double accumulate)
{
    if (accumulate == 0.0)
        for (int c = 0; c < 2; ++c)
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(frames));
}

void EditorTestPlug::processDouble(double**, double** outputs, VstInt32 frames, double accumulate)
{
    if (accumulate == 0.0)
        for (int c = 0; c < 2; ++c)
            std::memset(outputs[c], 0, sizeof(double) * static_cast<size_t>(frames));
}

EditorTestEditor::EditorTestEditor(AudioEffect* effect)
    : VGEditor(effect, kWidth, kHeight), software(std::getenv("QUINTARA_TEST_SOFTWARE_EDITOR") != nullptr)
{
    setOpenGLFrameHooks(true);
}

bool EditorTestEditor::open(void* systemWindow)
{
    if (isEditorOpen())
        close();
    setFrameHooksEnabled(!software);
    if (!openWithLayout(systemWindow, "ui"))
        return false;
    // The controls start at the plug-in's values.
    for (VstInt32 tag = 0; tag < EditorTestPlug::kNumParams; ++tag) {
        pending[size_t(tag)].store(false);
        VGEditor::setParameter(tag, getTagValue(tag));
    }
    if (zoom != 1.0f)
        applyZoom();
    return true;
}

void EditorTestEditor::setParameter(VstInt32 tag, float value)
{
    if (tag < 0 || size_t(tag) >= pushed.size())
        return;
    pushed[size_t(tag)].store(value, std::memory_order_relaxed);
    pending[size_t(tag)].store(true, std::memory_order_release);
}

void EditorTestEditor::idle()
{
    if (CFrame* frame = getFrame()) {
        CViewTreeGuard tree(frame);
        for (size_t tag = 0; tag < pending.size(); ++tag)
            if (pending[tag].exchange(false, std::memory_order_acquire))
                VGEditor::setParameter(VstInt32(tag), pushed[tag].load(std::memory_order_relaxed));
    }
    VGEditor::idle();
}

void EditorTestEditor::setZoom(float z)
{
    zoom = z;
    if (isEditorOpen())
        applyZoom();
}

void EditorTestEditor::applyZoom()
{
    // The reported rectangle stays the layout's: the view multiplies it by the zoom.
    if (auto* frame = dynamic_cast<OGLFrame*>(getFrame())) {
        frame->setZoom(frame->getContentScale() * zoom);
        frame->setSize(getDesignWidth(), getDesignHeight()); // in points: times the zoom
    }
    frameCallback(kFrameSizeChanged, 0);
}
