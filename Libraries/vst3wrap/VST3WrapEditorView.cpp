#include "VST3WrapEditorView.h"

#include "VST3Wrap.h"

#include "CFrame.h"
#include "VGEditor.h"

#include "base/source/fobject.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

using namespace Steinberg;

namespace {

constexpr int32 kLargestSide = 32767; // what an editor rectangle holds

bool isType(FIDString type, FIDString name) { return type && std::strcmp(type, name) == 0; }

} // namespace

// The window's descriptor and the view's timer, registered with the host's run loop. The loop
// holds its own references; the view cuts the link when it closes, so a host that keeps the
// handler a little longer calls into nothing.
class VST3WrapEditorView::EventHandler : public FObject, public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    explicit EventHandler(VST3WrapEditorView* view) : view(view) {}
    void cancel() { view = nullptr; }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { deliver(false); }
    void PLUGIN_API onTimer() override { deliver(true); }

    bool descriptorRegistered = false;
    bool timerRegistered = false;

    OBJ_METHODS(EventHandler, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Linux::IEventHandler)
        DEF_INTERFACE(Linux::ITimerHandler)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)

private:
    void deliver(bool timer)
    {
        if (!view)
            return;
        // The host may release the view, or this handler, from inside the dispatch.
        IPtr<EventHandler> self(this);
        IPtr<VST3WrapEditorView> keep(view);
        keep->dispatchWindowEvents(timer);
    }

    VST3WrapEditorView* view;
};

// The process-wide idle timer's ticks on the host's run loop (PlugIdleTimer::HostTimer).
class VST3WrapEditorView::IdleTimer : public PlugIdleTimer::HostTimer {
public:
    explicit IdleTimer(Linux::IRunLoop* loop) : loop(loop) { loop->addRef(); }
    ~IdleTimer() override
    {
        stop();
        loop->release();
    }

    bool start(uint32_t milliseconds, std::function<void()> tick) override
    {
        stop();
        auto* made = new TickHandler(tick, last); // our reference
        if (loop->registerTimer(made, milliseconds) != kResultOk) {
            made->release();
            return false;
        }
        handler = made;
        interval = std::chrono::milliseconds(milliseconds);
        nestedTick = std::move(tick);
        return true;
    }

    // From a loop of the window's own, where the host's timer does not fire: the tick, at most
    // once an interval.
    void tickNested()
    {
        if (!handler || !nestedTick)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now - *last < interval)
            return;
        *last = now;
        std::function<void()> tick = nestedTick; // the tick may stop this timer
        tick();
    }

    void stop() override
    {
        if (!handler)
            return;
        TickHandler* old = std::exchange(handler, nullptr);
        nestedTick = nullptr;
        old->cancel();
        loop->unregisterTimer(old);
        old->release();
    }

private:
    using Time = std::chrono::steady_clock::time_point;

    class TickHandler : public FObject, public Linux::ITimerHandler {
    public:
        TickHandler(std::function<void()> tick, std::shared_ptr<Time> last) : tick(std::move(tick)), last(last) {}
        void cancel() { tick = nullptr; }
        void PLUGIN_API onTimer() override
        {
            IPtr<TickHandler> self(this); // the tick may stop this timer
            *last = std::chrono::steady_clock::now();
            if (std::function<void()> now = tick)
                now();
        }
        OBJ_METHODS(TickHandler, FObject)
        DEFINE_INTERFACES
            DEF_INTERFACE(Linux::ITimerHandler)
        END_DEFINE_INTERFACES(FObject)
        REFCOUNT_METHODS(FObject)

    private:
        std::function<void()> tick;
        std::shared_ptr<Time> last;
    };

    Linux::IRunLoop* loop;
    TickHandler* handler = nullptr;
    std::function<void()> nestedTick;
    std::chrono::steady_clock::duration interval{};
    std::shared_ptr<Time> last = std::make_shared<Time>();
};

VST3WrapEditorView::VST3WrapEditorView(VST3Wrap* wrap, VGEditor* editor, const char* hostName)
    : EditorView(wrap), wrap(wrap), editor(editor), hostName(hostName)
{
    // Resources come through the bundle of the module this code is in: nothing to point at.
    ERect* size = nullptr;
    if (editor && editor->getRect(&size) && size)
        rect = ViewRect(size->left, size->top, size->right, size->bottom);
}

VST3WrapEditorView::~VST3WrapEditorView()
{
    // A host may release the view without calling removed: the editor still closes.
    if (window || events)
        detach(true);
    if (detachPending)
        finishDetach();
    if (editor && editor->getHostCallback() == this)
        editor->setHostCallback(nullptr);
}

tresult PLUGIN_API VST3WrapEditorView::isPlatformTypeSupported(FIDString type)
{
    if (isType(type, kPlatformTypeX11EmbedWindowID) || isType(type, kPlatformTypeHIView) ||
        isType(type, kPlatformTypeNSView))
        return kResultTrue;
    return kNotImplemented;
}

tresult PLUGIN_API VST3WrapEditorView::attached(void* parent, FIDString type)
{
    // Only the host's X window can take the editor here; there is no layer for the others.
    if (!parent || !isType(type, kPlatformTypeX11EmbedWindowID))
        return kResultFalse;
    if (isAttached() || window || detachPending || !editor)
        return kResultFalse;
    // Another view of the same editor has it open.
    if (editor->getHostCallback() || editor->isEditorOpen())
        return kResultFalse;
    // Every event must come on the host's UI thread: without its run loop there is no editor.
    if (!plugFrame)
        return kResultFalse;
    Linux::IRunLoop* loop = nullptr;
    if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) != kResultOk || !loop)
        return kResultFalse;
    vst3wrap::EditorWindowFactory* factory = vst3wrap::editorWindowFactory();
    std::string error;
    vst3wrap::EditorWindowRequest request;
    request.parent = reinterpret_cast<uintptr_t>(parent);
    request.width = rect.getWidth();
    request.height = rect.getHeight();
    std::unique_ptr<vst3wrap::EditorWindow> made = factory ? factory->create(request, error) : nullptr;
    if (!made) {
        loop->release();
        return kResultFalse;
    }
    runLoop = loop;
    window = std::move(made);

    // Registered before the editor opens, so that a refusal leaves nothing to undo in it; no
    // event arrives before this call returns to the host's loop.
    events = new EventHandler(this);
    const int descriptor = window->eventDescriptor();
    events->descriptorRegistered = descriptor >= 0 && runLoop->registerEventHandler(events, descriptor) == kResultOk;
    events->timerRegistered = runLoop->registerTimer(events, kEventTimerMilliseconds) == kResultOk;
    bool open = events->timerRegistered && (descriptor < 0 || events->descriptorRegistered);

    if (open) {
        editor->setHostCallback(this);
        open = editor->openWithPlatformType(window->systemWindow(), false) && editor->getFrame();
        if (!open) {
            if (editor->getFrame() || editor->isEditorOpen())
                editor->close();
            editor->setHostCallback(nullptr);
        }
    }
    if (!open) {
        detach(false);
        return kResultFalse;
    }
    followFrame();
    // A content scale the host gave before attaching found no frame to zoom.
    if (contentScale != 1.0f)
        editor->setZoom(contentScale);
    idleTimer = std::make_unique<IdleTimer>(runLoop);
    PlugIdleTimer::addHostTimer(idleTimer.get());
    window->setIdleHook([this] {
        if (idleTimer)
            idleTimer->tickNested();
    });
    frameCallback(kFrameSizeChanged, 0);
    return EditorView::attached(parent, type);
}

tresult PLUGIN_API VST3WrapEditorView::removed()
{
    if (window || events)
        detach(true);
    return EditorView::removed();
}

void VST3WrapEditorView::detach(bool closeEditor)
{
    if (idleTimer) {
        PlugIdleTimer::removeHostTimer(idleTimer.get());
        idleTimer.reset();
    }
    if (events) {
        events->cancel();
        if (events->descriptorRegistered)
            runLoop->unregisterEventHandler(events);
        if (events->timerRegistered)
            runLoop->unregisterTimer(events);
        events->release();
        events = nullptr;
    }
    closeEditorPending = closeEditorPending || closeEditor;
    detachPending = true;
    // Removed from inside one of its own events: the frame and the window are still in use up
    // the stack, so they go once the dispatch has unwound.
    if (dispatching == 0)
        finishDetach();
}

void VST3WrapEditorView::finishDetach()
{
    const bool closeEditor = closeEditorPending;
    detachPending = false;
    closeEditorPending = false;
    if (window)
        window->setFrame(nullptr);
    currentFrame = nullptr;
    if (editor) {
        if (editor->getHostCallback() == this)
            editor->setHostCallback(nullptr);
        if (closeEditor && (editor->getFrame() || editor->isEditorOpen()))
            editor->close();
    }
    window.reset();
    if (runLoop) {
        runLoop->release();
        runLoop = nullptr;
    }
}

void VST3WrapEditorView::dispatchWindowEvents(bool timer)
{
    if (!window || detachPending)
        return;
    followFrame();
    ++dispatching;
    if (timer)
        window->timerTick();
    else
        window->dispatchEvents();
    --dispatching;
    if (dispatching == 0 && detachPending)
        finishDetach();
}

void VST3WrapEditorView::followFrame()
{
    CFrame* now = editor ? editor->getFrame() : nullptr;
    if (now == currentFrame)
        return;
    currentFrame = now;
    if (window)
        window->setFrame(now);
}

tresult PLUGIN_API VST3WrapEditorView::onWheel(float) { return kResultFalse; }

tresult PLUGIN_API VST3WrapEditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    if (!editor || !window || !editor->getFrame())
        return kResultFalse;
    // The virtual key and modifier numbers of both interfaces are the same.
    VstKeyCode code{key, static_cast<unsigned char>(keyCode >= 0 && keyCode <= 255 ? keyCode : 0),
                    static_cast<unsigned char>(modifiers & 0xFF)};
    return editor->onKeyDown(code) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3WrapEditorView::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    if (!editor || !window || !editor->getFrame())
        return kResultFalse;
    VstKeyCode code{key, static_cast<unsigned char>(keyCode >= 0 && keyCode <= 255 ? keyCode : 0),
                    static_cast<unsigned char>(modifiers & 0xFF)};
    return editor->onKeyUp(code) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API VST3WrapEditorView::onSize(ViewRect* newSize)
{
    if (!newSize)
        return kInvalidArgument;
    rect = *newSize;
    if (window && rect.getWidth() > 0 && rect.getHeight() > 0)
        window->setSize(rect.getWidth(), rect.getHeight());
    return kResultOk;
}

tresult PLUGIN_API VST3WrapEditorView::canResize() { return kResultFalse; }

tresult PLUGIN_API VST3WrapEditorView::checkSizeConstraint(ViewRect* size)
{
    if (size) {
        size->right = size->left + rect.getWidth();
        size->bottom = size->top + rect.getHeight();
    }
    return kResultFalse;
}

tresult PLUGIN_API VST3WrapEditorView::findParameter(int32 xPos, int32 yPos, Vst::ParamID& resultTag)
{
    int32_t tag = -1;
    // The host's point is in window pixels; a zoomed frame finds its controls in its own units.
    if (editor && editor->getFrame()) {
        const CPoint at = editor->getFrame()->windowToFrame(CPoint(xPos, yPos));
        editor->getTagAtPoint(int32_t(std::floor(at.x)), int32_t(std::floor(at.y)), tag);
    }
    if (tag < 0) {
        resultTag = Vst::kNoParamId;
        return kResultFalse;
    }
    resultTag = static_cast<Vst::ParamID>(tag);
    return kResultOk;
}

tresult PLUGIN_API VST3WrapEditorView::setContentScaleFactor(ScaleFactor factor)
{
    if (!(factor > 0.0f) || !std::isfinite(factor))
        return kResultFalse;
    contentScale = factor;
    if (editor)
        editor->setZoom(factor);
    return kResultOk;
}

void VST3WrapEditorView::beginEdit(int32_t tag)
{
    if (controller && tag >= 0)
        controller->beginEdit(static_cast<Vst::ParamID>(tag));
}

void VST3WrapEditorView::endEdit(int32_t tag)
{
    if (controller && tag >= 0)
        controller->endEdit(static_cast<Vst::ParamID>(tag));
}

int32_t VST3WrapEditorView::frameCallback(int32_t code, int32_t)
{
    if (code == kFrameEditorDestroyed) {
        // The editor is going: nothing may call it afterwards. It closes its frame itself; closing
        // it here first lets the frame go before its window.
        VGEditor* going = std::exchange(editor, nullptr);
        if (window)
            window->setFrame(nullptr);
        currentFrame = nullptr;
        if (going) {
            going->setHostCallback(nullptr);
            if (window && (going->getFrame() || going->isEditorOpen()))
                going->close();
        }
        if (window || events)
            detach(false);
        return 0;
    }
    followFrame();
    if (code == kFrameSizeChanged)
        resizeToEditor();
    return 0;
}

void VST3WrapEditorView::resizeToEditor()
{
    if (!editor || !currentFrame || !plugFrame)
        return;
    // The window shows the frame, whose size is in window pixels: layout units times whatever
    // scales the editor applies (its own zoom and the host's content scale) and nothing more.
    // The editor's reported rectangle times its zoom says the same, unless the editor reports
    // its frame's real size already (as an editor that applies its size does): then the zoom
    // would count twice.
    auto side = [](double length) {
        return static_cast<int32>(std::clamp(std::trunc(length), 1.0, static_cast<double>(kLargestSide)));
    };
    ViewRect wanted(0, 0, side(currentFrame->getWidth()), side(currentFrame->getHeight()));
    rect = wanted;
    plugFrame->resizeView(this, &wanted);
    // The host may have answered with another size through onSize; the window has the view's.
    if (window)
        window->setSize(rect.getWidth(), rect.getHeight());
}
