/*
 * A silent two-output instrument with four parameters, and the editor that shows and changes them.
 * Values travel to the controls by two routes: open reads them from the plug-in, and later pushes
 * wait in a pair of atomic arrays until idle hands them to show. Edits travel the other way
 * through valueChanged, which turns a menu index or typed text into a parameter value and leaves
 * other controls to the base class. The mode is an index in the layout's menu but a 0 to 1 value
 * in the effect, so show and valueChanged must stay inverse to each other.
 */
#include "EditorTestPlug.h"

#include "CDragContainer.h"
#include "CDrawContext.h"
#include "COptionMenu.h"
#include "CTextEdit.h"
#include "OGLFrame.h"
#include "ParamNameRegistry.h"
#include "PlugIdleTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

PlugParam makeParam(const char* name, int64_t curve, float min, float max, float value, const char* label)
{
    PlugParam p{};
    // snprintf cuts a name too long for its field and still terminates it.
    std::snprintf(p.name, sizeof p.name, "%s", name);
    std::snprintf(p.label, sizeof p.label, "%s", label);
    p.curve = curve;
    p.min = min;
    p.max = max;
    p.value = value;
    return p;
}

// The rows follow the order of the enum in EditorTestPlug, whose values serve as the control tags.
PlugParam testParams[EditorTestPlug::kNumParams] = {
    makeParam("Switch", kCurveSwitch, 0.0f, 1.0f, 0.0f, "On/Off"),
    makeParam("Level", kCurveLinear, 0.0f, 1.0f, 0.5f, ""),
    makeParam("Mode", kCurveInteger, 0.0f, float(EditorTestPlug::kNumModes - 1), 0.0f, ""),
    makeParam("Dropped", kCurveSwitch, 0.0f, 1.0f, 0.0f, "On/Off"),
};

constexpr const char* kModeNames[EditorTestPlug::kNumModes] = {"Soft", "Warm", "Hard"};

// A box that takes dropped files: blue while empty, green once a file was dropped on it; the
// drop is a one-step gesture on its tag (value 1).
class DropBox : public CControl {
public:
    DropBox(const CRect& size, CControlListener* listener, int32_t tag) : CControl(size, listener, tag) {}

    void draw(CDrawContext* context) override
    {
        context->setFillColor(value >= 0.5f ? CColor::fromRGBA(0x20, 0xa0, 0x40) : CColor::fromRGBA(0x20, 0x40, 0xa0));
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    // The frame offers only the files it accepts.
    int32_t onDragEnter(CDragContainer* drag, const CPoint&) override { return drag->getCount() > 0 ? 2 : 0; }
    int32_t onDragMove(CDragContainer* drag, const CPoint&) override { return drag->getCount() > 0 ? 2 : 0; }
    bool onDrop(CDragContainer* drag, const CPoint&) override
    {
        int32_t bytes = 0, type = kDragTypeError;
        const void* data = drag->first(bytes, type);
        // Refusing before beginEdit means a rejected drop leaves no gesture open.
        if (!data || type != kDragTypeFile)
            return false;
        beginEdit();
        // The value is set before the listener is called, because the listener reads it from the
        // control.
        setValue(1.0f);
        if (listener)
            listener->valueChanged(this);
        endEdit();
        setDirty(true);
        return true;
    }
};

} // namespace

AudioEffect* createEffectInstance(audioMasterCallback host) { return new EditorTestPlug(host); }

EditorTestPlug::EditorTestPlug(audioMasterCallback host)
    : PlugBase(host, 1, kNumParams, kUniqueId, testParams, 0)
{
    ParamNameRegistry::addNames("kSwitch=0, kLevel, kMode, kDropped, kNumParams");
    setNumInputs(0);
    setNumOutputs(2);
    isSynth(true);
    setEditor(new EditorTestEditor(this)); // the effect deletes it
    PlugIdleTimer::registerPlug(this);
}

// Unregistering comes first, while the plug-in and its base are still whole.
EditorTestPlug::~EditorTestPlug() { PlugIdleTimer::unregisterPlug(this); }

void EditorTestPlug::processFloat(float**, float** outputs, VstInt32 frames, double accumulate)
{
    // With a nonzero accumulate the buffers stay as they are, since adding silence changes
    // nothing.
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

// Only the presence of each variable counts, so setting one to 0 also turns it on.
EditorTestEditor::EditorTestEditor(AudioEffect* effect)
    : VGEditor(effect, kWidth, kHeight), software(std::getenv("QUINTARA_TEST_SOFTWARE_EDITOR") != nullptr),
      generic(std::getenv("QUINTARA_TEST_GENERIC_EDITOR") != nullptr)
{
    setOpenGLFrameHooks(true);
}

bool EditorTestEditor::open(void* systemWindow)
{
    if (isEditorOpen())
        close();
    // Flags left from before are dropped, as the controls are about to get current values. This
    // must precede reading those values: a push arriving in between stays flagged and is shown by
    // the next idle.
    for (auto& p : pending)
        p.store(false);
    if (generic)
        return openGenericEditor(systemWindow, 101); // at the plug-in's values
    setFrameHooksEnabled(!software);
    if (!openWithLayout(systemWindow, "ui"))
        return false;
    prepareLayout();
    // The controls start at the plug-in's values.
    {
        CViewTreeGuard tree(getFrame());
        for (VstInt32 tag = 0; tag < EditorTestPlug::kNumParams; ++tag)
            show(tag, getTagValue(tag));
    }
    // A zoom set while the editor was closed was only stored, so it is applied now.
    if (zoom != 1.0f)
        applyZoom();
    return true;
}

void EditorTestEditor::setParameter(VstInt32 tag, float value)
{
    if (tag < 0 || size_t(tag) >= pushed.size())
        return;
    // The value is written before its flag is released, so an idle that sees the flag also sees
    // that value. Several pushes between two idles collapse into the last one.
    pushed[size_t(tag)].store(value, std::memory_order_relaxed);
    pending[size_t(tag)].store(true, std::memory_order_release);
}

void EditorTestEditor::idle()
{
    if (CFrame* frame = getFrame()) {
        CViewTreeGuard tree(frame);
        for (size_t tag = 0; tag < pending.size(); ++tag)
            if (pending[tag].exchange(false, std::memory_order_acquire))
                show(VstInt32(tag), pushed[tag].load(std::memory_order_relaxed));
    }
    VGEditor::idle();
}

void EditorTestEditor::show(VstInt32 tag, float value)
{
    // With three modes, 0.5 becomes index 1 and 1.0 becomes index 2; rounding absorbs small float
    // errors. The generic editor takes the normalized value unchanged.
    if (tag == EditorTestPlug::kMode && !generic)
        value = std::round(value * float(EditorTestPlug::kNumModes - 1));
    VGEditor::setParameter(tag, value);
}

void EditorTestEditor::prepareLayout()
{
    CFrame* frame = getFrame();
    if (!frame)
        return;
    CViewTreeGuard tree(frame);
    // Each search resumes after the index found last, starting from -1, and a negative result ends
    // it.
    for (int32_t i = nextControlWithTag(EditorTestPlug::kMode, -1); i >= 0;
         i = nextControlWithTag(EditorTestPlug::kMode, i))
        if (auto* menu = dynamic_cast<COptionMenu*>(getControl(i)))
            for (const char* name : kModeNames)
                menu->addEntry(name);
    frame->setDropActive(true);
    frame->addAcceptedExtension("txt");
}

void EditorTestEditor::valueChanged(CControl* control)
{
    if (!control || generic) {
        VGEditor::valueChanged(control);
        return;
    }
    if (auto* edit = dynamic_cast<CTextEdit*>(control)) {
        // Only a committed entry sets the level; Escape or a click elsewhere keeps it.
        if (edit->wasCommitted())
            setValueFromText(edit->getTag(), edit->getText().c_str());
        return;
    }
    if (control->getTag() == EditorTestPlug::kMode) {
        // The reverse of show: index 1 of 0 to 2 is sent as 0.5, and the clamp keeps the result
        // within 0 to 1.
        const float index = std::clamp(control->getValue(), 0.0f, float(EditorTestPlug::kNumModes - 1));
        effect->setParameterAutomated(EditorTestPlug::kMode, index / float(EditorTestPlug::kNumModes - 1));
        return;
    }
    VGEditor::valueChanged(control);
}

CView* EditorTestEditor::createCustomView(const char* name, const CRect& rect, CControlListener* listener,
    int32_t tag, CFrame*, const CPoint&, const CPoint&, const LayoutAttributes&)
{
    if (name && std::strcmp(name, "DropBox") == 0)
        return new DropBox(rect, listener, tag);
    return nullptr;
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
        // The zoom is set before the size, which is given in points. At content scale 1 and zoom
        // 2, 400 x 300 points fill 800 x 600 pixels. A frame of another type skips this, but the
        // host is still notified.
        frame->setZoom(frame->getContentScale() * zoom);
        frame->setSize(getDesignWidth(), getDesignHeight()); // in points: times the zoom
    }
    frameCallback(kFrameSizeChanged, 0);
}
