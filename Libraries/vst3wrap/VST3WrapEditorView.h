#pragma once
// The IPlugView that VST3Wrap::createView hands to the host: it opens the plug-in's editor (a
// VGEditor, which belongs to the plug-in) inside the host's window, sizes the host window to the
// editor rectangle times the editor's zoom, and routes keys, parameter lookups, the host's content
// scale and edit gestures between host and editor.
//
// On Linux the host offers "X11EmbedWindowID": the editor gets a child window of the host's
// (EditorWindow) and every editor event runs on the host's UI thread. The window's display
// connection is watched through the host's Linux::IRunLoop (queried from the IPlugFrame), a 10 ms
// timer there picks up events read ahead, and while the view is attached the process-wide idle
// timer ticks on that run loop too. A host without a run loop, a frame or a window gets a refusal
// from attached, and nothing is left open. The macOS types are answered as supported, but nothing
// can be opened in them here: attached refuses them.
//
// Threads: every operation on the host's UI thread.
#include "VST3WrapEditorWindow.h"
#include "PlugIdleTimer.h"

#include "CBaseObject.h"
#include "VSTGUIEditorInterface.h"
#include "iVSTFrameCallbackInterface.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstplugview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <memory>

class VGEditor;
class VST3Wrap;

class VST3WrapEditorView : public Steinberg::Vst::EditorView,
                           public VSTGUIEditorInterface,
                           public CBaseObject,
                           public Steinberg::Vst::IParameterFinder,
                           public iVSTFrameCallbackInterface,
                           public Steinberg::IPlugViewContentScaleSupport {
public:
    using tresult = Steinberg::tresult;
    using FIDString = Steinberg::FIDString;
    using ViewRect = Steinberg::ViewRect;

    // Interval of the view's own timer, which takes the window's events that were read ahead.
    static constexpr Steinberg::Linux::TimerInterval kEventTimerMilliseconds = 10;

    // A view (one reference) of wrap's editor; hostName is the wrapper's, not owned.
    VST3WrapEditorView(VST3Wrap* wrap, VGEditor* editor, const char* hostName);

    VGEditor* getEditor() const { return editor; }
    // The editor's frame as the last frame callback or attached saw it.
    CFrame* getCurrentFrame() const { return currentFrame; }
    // The editor is open in a window of this view.
    bool isOpen() const { return window != nullptr; }

    // --- IPlugView -----------------------------------------------------------------------------
    // kResultTrue for "X11EmbedWindowID", "HIView" and "NSView"; kNotImplemented otherwise.
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override;
    // Opens the editor in a child window of parent ("X11EmbedWindowID" only). kResultFalse, with
    // nothing opened, for any other type, a second attach, an editor another view has open, and a
    // host without a frame, a run loop or a window to give.
    tresult PLUGIN_API attached(void* parent, FIDString type) override;
    // Closes the editor and its window; also when the host removes a view it never attached.
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel(float distance) override;
    // To the editor as a key code (character, virtual key, modifiers); kResultTrue when it used it.
    tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode, Steinberg::int16 modifiers) override;
    // The host's size for the view: stored, and the window follows.
    tresult PLUGIN_API onSize(ViewRect* newSize) override;
    // The host does not resize the view; the editor does. A rectangle to check becomes the
    // view's own size.
    tresult PLUGIN_API canResize() override;
    tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override;

    // --- IParameterFinder ----------------------------------------------------------------------
    tresult PLUGIN_API findParameter(Steinberg::int32 xPos, Steinberg::int32 yPos,
                                     Steinberg::Vst::ParamID& resultTag) override;

    // --- IPlugViewContentScaleSupport ----------------------------------------------------------
    // The editor's zoom becomes factor (a value, not a step: the same factor twice is one zoom).
    // kResultFalse for a factor that is not a positive number.
    tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // --- VSTGUIEditorInterface -----------------------------------------------------------------
    void doIdleStuff() override {}
    int32_t getKnobMode() const override { return 0; }
    void beginEdit(int32_t tag) override;
    void endEdit(int32_t tag) override;

    // --- iVSTFrameCallbackInterface ------------------------------------------------------------
    // Keeps the editor's current frame; code 1 asks the host for the zoomed editor size, code 2
    // (the editor is being destroyed) closes everything and forgets the editor.
    int32_t frameCallback(int32_t code, int32_t value) override;
    void getTagAtPoint(int32_t x, int32_t y, int32_t& tag) override { tag = -1; }

    // --- CBaseObject: the one reference count is the view's ------------------------------------
    void forget() override { release(); }
    void remember() override { addRef(); }

    OBJ_METHODS(VST3WrapEditorView, Steinberg::Vst::EditorView)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IParameterFinder)
        DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
    END_DEFINE_INTERFACES(Steinberg::Vst::EditorView)
    REFCOUNT_METHODS(Steinberg::Vst::EditorView)

private:
    class EventHandler;
    class IdleTimer;

    // Closes whatever attached opened (a host that never called removed gets it from the
    // destructor); closeEditor false when the editor is closing itself.
    ~VST3WrapEditorView() override;
    void detach(bool closeEditor);
    void finishDetach();
    // The window's events (its descriptor turned readable, or the timer), on the host's UI thread.
    void dispatchWindowEvents(bool timer);
    // The window delivers to the editor's current frame.
    void followFrame();
    void resizeToEditor();

    VST3Wrap* wrap;
    VGEditor* editor;
    const char* hostName;
    CFrame* currentFrame = nullptr;
    std::unique_ptr<vst3wrap::EditorWindow> window;
    Steinberg::Linux::IRunLoop* runLoop = nullptr;
    EventHandler* events = nullptr;
    std::unique_ptr<IdleTimer> idleTimer;
    float contentScale = 1.0f;
    // Depth of window dispatches on the stack: a removal inside one waits until they unwind.
    int dispatching = 0;
    bool detachPending = false;
    bool closeEditorPending = false;
};
