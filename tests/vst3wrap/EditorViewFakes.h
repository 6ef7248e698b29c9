#pragma once
// The host side of the editor view's tests: a plug frame with a run loop the test fires by hand,
// a window layer whose windows record what the view asks of them, and a small framework editor
// (one on/off button, one key probe) on the WrapTestPlug.
#include "VST3WrapEditorWindow.h"
#include "HostObjects.h"

#include "AudioEffectX.h"
#include "CButtons.h"
#include "CFrame.h"
#include "CGFrame.h"
#include "VGEditor.h"

#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace Steinberg {
inline bool operator==(const ViewRect& a, const ViewRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const ViewRect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace Steinberg

namespace viewtest {

using namespace Steinberg;

// IPlugFrame with Linux::IRunLoop (unless told to offer none). Holds a reference to each handler
// while it is registered, as hosts do; can refuse registrations.
class FakePlugFrame : public vst3host::HostObject<IPlugFrame, Linux::IRunLoop> {
public:
    bool offerRunLoop = true;
    bool refuseDescriptors = false;
    bool refuseTimers = false;
    // Answers resizeView; by default onSize with the asked size, as hosts do.
    std::function<tresult(IPlugView*, ViewRect*)> onResize;

    struct Timer {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
    };
    struct Descriptor {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    std::vector<Timer> timers;
    std::vector<Descriptor> descriptors;
    std::vector<ViewRect> resizes;
    int unknownUnregistrations = 0;

    ~FakePlugFrame() override { clear(); }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (!offerRunLoop && obj && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = nullptr;
            return kNoInterface;
        }
        return HostObject::queryInterface(iid, obj);
    }
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        if (!view || !newSize)
            return kInvalidArgument;
        resizes.push_back(*newSize);
        if (onResize)
            return onResize(view, newSize);
        ViewRect copy = *newSize;
        view->onSize(&copy);
        return kResultTrue;
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (refuseDescriptors || !handler)
            return kResultFalse;
        handler->addRef();
        descriptors.push_back({handler, fd});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        auto found = std::find_if(descriptors.begin(), descriptors.end(),
                                  [&](const Descriptor& d) { return d.handler == handler; });
        if (found == descriptors.end()) {
            ++unknownUnregistrations;
            return kResultFalse;
        }
        descriptors.erase(found);
        handler->release();
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (refuseTimers || !handler)
            return kResultFalse;
        handler->addRef();
        timers.push_back({handler, milliseconds});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        auto found = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; });
        if (found == timers.end()) {
            ++unknownUnregistrations;
            return kResultFalse;
        }
        timers.erase(found);
        handler->release();
        return kResultTrue;
    }

    // Each timer registered at the call fires once (handlers may unregister meanwhile).
    void fireTimers()
    {
        std::vector<Linux::ITimerHandler*> now;
        for (const Timer& t : timers)
            now.push_back(t.handler);
        for (Linux::ITimerHandler* handler : now)
            if (std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == handler; }))
                handler->onTimer();
    }
    // The descriptor's handler, as when the descriptor turns readable.
    void fireDescriptors()
    {
        std::vector<Descriptor> now = descriptors;
        for (const Descriptor& d : now)
            if (std::any_of(descriptors.begin(), descriptors.end(),
                            [&](const Descriptor& e) { return e.handler == d.handler; }))
                d.handler->onFDIsSet(d.fd);
    }
    void clear()
    {
        for (const Timer& t : timers)
            t.handler->release();
        for (const Descriptor& d : descriptors)
            d.handler->release();
        timers.clear();
        descriptors.clear();
    }
};

struct WindowLog;

// A window of the fake layer: records the view's calls; dispatchEvents runs the test's action.
class FakeWindow : public vst3wrap::EditorWindow {
public:
    FakeWindow(WindowLog& log, const vst3wrap::EditorWindowRequest& request);
    ~FakeWindow() override;

    void* systemWindow() const override { return const_cast<FakeWindow*>(this); }
    int eventDescriptor() const override { return descriptor; }
    void dispatchEvents() override;
    void timerTick() override
    {
        ++ticks;
        dispatchEvents();
    }
    void setFrame(CFrame* f) override { frame = f; }
    void setSize(int w, int h) override
    {
        width = w;
        height = h;
    }
    void setIdleHook(std::function<void()> hook) override { idleHook = std::move(hook); }

    WindowLog& log;
    uintptr_t parent;
    int width, height;
    int descriptor;
    CFrame* frame = nullptr;
    int dispatches = 0;
    int ticks = 0;
    std::function<void()> idleHook;
};

// What the layer made and what its windows saw, kept beyond each window's life.
struct WindowLog {
    int descriptor = 17;
    bool refuse = false;
    int made = 0;
    int destroyed = 0;
    FakeWindow* live = nullptr;
    // Runs inside dispatchEvents (as a real window hands its events to the frame there).
    std::function<void(FakeWindow&)> onDispatch;
    // Frames the window still had when it was destroyed.
    int framesLeftAtDestruction = 0;
};

inline FakeWindow::FakeWindow(WindowLog& log, const vst3wrap::EditorWindowRequest& request)
    : log(log), parent(request.parent), width(request.width), height(request.height), descriptor(log.descriptor)
{
    ++log.made;
    log.live = this;
}

inline FakeWindow::~FakeWindow()
{
    ++log.destroyed;
    if (frame)
        ++log.framesLeftAtDestruction;
    if (log.live == this)
        log.live = nullptr;
}

inline void FakeWindow::dispatchEvents()
{
    ++dispatches;
    if (auto action = log.onDispatch)
        action(*this);
}

class FakeWindowFactory : public vst3wrap::EditorWindowFactory {
public:
    std::unique_ptr<vst3wrap::EditorWindow> create(const vst3wrap::EditorWindowRequest& request,
                                                   std::string& error) override
    {
        if (log.refuse) {
            error = "no display";
            return nullptr;
        }
        return std::make_unique<FakeWindow>(log, request);
    }
    WindowLog log;
};

// Takes the keys it is given while it has the focus, except Escape.
class KeyProbe : public CControl {
public:
    KeyProbe(const CRect& r) : CControl(r, nullptr, 7) {}
    void draw(CDrawContext*) override {}
    int32_t onKeyDown(VstKeyCode& key) override
    {
        keys.push_back(key);
        return key.virt == VKEY_ESCAPE ? kKeyNotHandled : kKeyHandled;
    }
    int32_t onKeyUp(VstKeyCode& key) override
    {
        ups.push_back(key);
        return kKeyHandled;
    }
    std::vector<VstKeyCode> keys, ups;
};

// The test editor's layout: an on/off button for parameter 0 at (10, 10, 50, 30).
inline constexpr char kTestLayout[] =
    R"(<ui><COnOffButton x="10" y="10" width="40" height="20" tag="kBypass"/></ui>)";

// A root frame that draws zoomed, as the OpenGL frame does: its size in window pixels is the
// layout's times the zoom, and window points come back divided by it.
class ZoomingFrame : public CGFrame {
public:
    using CGFrame::CGFrame;
    bool setSize(CCoord width, CCoord height) override { return CGFrame::setSize(width * zoom, height * zoom); }
    CPoint windowToFrame(const CPoint& p) const override { return CPoint(p.x / zoom, p.y / zoom); }
    float zoom = 1.0f;
};

// 200 x 100: the layout "ui" of the resources, and a key probe holding the focus. Its zoom goes
// into its frame (when it has one), and applying its size reports the frame's real size, as the
// program's editor does.
class ViewTestEditor : public VGEditor {
public:
    explicit ViewTestEditor(AudioEffect* effect) : VGEditor(effect, 200, 100) {}
    CFrame* createFrame(const CRect& r, void* systemWindow) override
    {
        // Every frame starts at zoom 1, whatever an earlier one had.
        return new ZoomingFrame(r, systemWindow, this, false, this);
    }

    bool open(void* systemWindow) override
    {
        ++opens;
        openedIn = systemWindow;
        if (refuseOpen)
            return false;
        openWithLayout(systemWindow, "ui");
        probe = new KeyProbe(CRect(100, 50, 120, 70));
        getFrame()->addView(probe);
        getFrame()->setFocusView(probe);
        return true;
    }
    void close() override
    {
        ++closes;
        probe = nullptr;
        VGEditor::close();
    }
    void idle() override
    {
        ++idles;
        VGEditor::idle();
    }
    // Only an open editor zooms (its frame takes only positive numbers); the value is kept as
    // given.
    void setZoom(float z) override
    {
        if (!getFrame())
            return;
        zoom = z;
        if (auto* zooming = dynamic_cast<ZoomingFrame*>(getFrame()); zooming && z > 0.0f && std::isfinite(z))
            zooming->zoom = z;
    }
    float getZoom() override { return zoom; }

    int opens = 0, closes = 0, idles = 0;
    bool refuseOpen = false;
    void* openedIn = nullptr;
    float zoom = 1.0f;
    KeyProbe* probe = nullptr;
};

} // namespace viewtest
