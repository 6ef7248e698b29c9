/*
 * Works through a list of editor steps, injecting X input itself and passing plug-in work to the
 * UI thread as a shared Job. connect() must succeed before run(), since step() uses the connection
 * unchecked. pumpUntil() serves X events while it waits, which drags depend on, whereas waitFor()
 * just polls a condition. Steps that leave the switch by break end in settle(), so their effects
 * are handled before the next step starts. The first failing step ends the run and leaves its
 * reason in error.
 */
#include "ScriptThread.h"

#include "EditorX11.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

namespace vst3host {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Upper bound for a frames step, whose real length depends on how fast the plug-in's timers tick.
constexpr auto kFramesTimeout = 60s;

// A step handed to the UI thread. Whoever changes Pending first decides: the UI thread takes it,
// or the script thread gives up on it and the UI thread, when it gets there, does nothing.
struct Job {
    enum State { Pending, Taken, Done, Cancelled };
    std::atomic<int> state{Pending};
    bool ok = false;   // written before Done
    std::string error;
};

// Asks done() once more at the deadline, so a condition that came true during the last sleep still
// counts. X events are not handled here.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    Clock::time_point deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

std::string milliseconds(std::chrono::milliseconds time)
{
    return std::to_string(time.count()) + " ms";
}

} // namespace

// input and dnd work on display, so they have to be destroyed before it is closed.
struct ScriptThread::X11 {
    Display* display = nullptr;
    std::unique_ptr<InputInjector> input;
    std::unique_ptr<XdndSource> dnd;
    std::vector<Window> popupsSeen; // reported by menu steps
};

ScriptThread::ScriptThread(Host host) : host_(std::move(host)) {}

ScriptThread::~ScriptThread()
{
    disconnect();
}

bool ScriptThread::connect(std::string& error)
{
    auto x = std::make_unique<X11>();
    x->display = XOpenDisplay(host_.displayName.c_str());
    if (!x->display) {
        error = "the script thread cannot open the X display " + host_.displayName;
        return false;
    }
    addHostConnection(x->display);
    x->input = std::make_unique<InputInjector>(x->display, host_.window);
    x->dnd = std::make_unique<XdndSource>(x->display, host_.report);
    XSync(x->display, False);
    // Stored only once complete, so disconnect() after a failed connect() finds nothing to undo.
    x_ = std::move(x);
    return true;
}

// Does nothing when there is no connection, so the destructor can follow an explicit call. The
// helpers go first, then XSync makes the server process their last requests while the connection
// is still open and registered.
void ScriptThread::disconnect()
{
    if (!x_)
        return;
    x_->input.reset();
    x_->dnd.reset();
    XSync(x_->display, False);
    removeHostConnection(x_->display);
    XCloseDisplay(x_->display);
    x_.reset();
}

bool ScriptThread::pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    Display* display = x_->display;
    Clock::time_point deadline = Clock::now() + timeout;
    while (true) {
        // XPending comes before the poll because it flushes queued requests and finds events Xlib
        // has already read, for which the socket would no longer wake us.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            // Xlib caches the keyboard mapping, and key lookups would stay stale without this
            // refresh.
            if (event.type == MappingNotify)
                XRefreshKeyboardMapping(&event.xmapping);
            else
                x_->dnd->handle(event);
        }
        // Tested before the deadline, so even a zero timeout handles the waiting events and asks
        // once.
        if (done())
            return true;
        Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        // At most 10 ms, since done() may depend on something that does not wake this socket, such
        // as timer ticks. Rounding up makes 0.4 ms left a wait of 1 ms instead of a busy loop of
        // zero waits.
        auto wait = std::min<long long>(10, std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(wait));
    }
}

void ScriptThread::settle(std::chrono::milliseconds quiet)
{
    host_.loop.awaitCalm(quiet, kBlocked, 2s);
}

bool ScriptThread::onUiThread(const EditorStep& step, Until until, std::string& error)
{
    // Shared, and the step captured by copy, because the posted task can run after this call has
    // given up and returned.
    auto job = std::make_shared<Job>();
    host_.loop.post([job, step, run = host_.uiStep] {
        int pending = Job::Pending;
        if (!job->state.compare_exchange_strong(pending, Job::Taken))
            return;
        job->ok = run(step, job->error);
        // Publishes ok and error: a thread that has read Done may then read them without a lock.
        job->state.store(Job::Done);
    });
    if (!waitFor([&] { return job->state.load() != Job::Pending; }, kTakeTimeout)) {
        int pending = Job::Pending;
        // If this exchange fails, the UI thread took the step at the last moment, and we go on as
        // if it had been in time.
        if (job->state.compare_exchange_strong(pending, Job::Cancelled)) {
            error = "\"" + step.source + "\": the host's UI thread did not take the step within " +
                    milliseconds(kTakeTimeout) + " (the plug-in holds it, in a modal operation)";
            return false;
        }
    }
    if (until == Until::Taken) {
        // Like input: the plug-in may open a modal operation from it, and the script goes on.
        settle();
        // Still running counts as success here; what the step returns later is not looked at.
        if (job->state.load() != Job::Done)
            return true;
    } else if (!waitFor([&] { return job->state.load() == Job::Done; }, kFinishTimeout)) {
        // A step already taken cannot be cancelled. It may still complete after this error, which
        // the shared Job allows for.
        error = "\"" + step.source + "\": the step did not finish on the host's UI thread within " +
                milliseconds(kFinishTimeout) + " (the plug-in holds it, in a modal operation)";
        return false;
    }
    if (!job->ok)
        error = job->error;
    return job->ok;
}

bool ScriptThread::awaitPopup(std::chrono::milliseconds timeout, std::string& error)
{
    Display* display = x_->display;
    Window root = DefaultRootWindow(display);
    Window found = None;
    XWindowAttributes attributes{};
    // Looks through the root window's children for a popup not reported before; pumpUntil()
    // repeats it until one shows up or time runs out.
    auto look = [&] {
        Window ignored = 0;
        Window* children = nullptr;
        unsigned count = 0;
        XErrorTrap trap(display); // windows may go while we look
        if (!XQueryTree(display, root, &ignored, &ignored, &children, &count))
            return false;
        // Top of the stack first.
        for (unsigned i = count; i-- > 0 && found == None;) {
            Window w = children[i];
            if (std::find(x_->popupsSeen.begin(), x_->popupsSeen.end(), w) != x_->popupsSeen.end())
                continue;
            XWindowAttributes a{};
            // Menus usually bypass the window manager, hence override_redirect. Unmapped and
            // input-only windows show nothing and are passed over.
            if (XGetWindowAttributes(display, w, &a) && a.override_redirect && a.map_state == IsViewable &&
                a.c_class == InputOutput) {
                found = w;
                attributes = a;
            }
        }
        if (children)
            XFree(children);
        return found != None;
    };
    if (!pumpUntil(look, timeout)) {
        error = "menu: no popup window appeared within " + milliseconds(timeout);
        return false;
    }
    // Remembered so that the next menu step finds a newly opened submenu and not this popup again.
    x_->popupsSeen.push_back(found);
    int originX = 0;
    int originY = 0;
    Window child = 0;
    XTranslateCoordinates(display, host_.window, root, 0, 0, &originX, &originY, &child);
    // x and y give the outer corner of the border, so the border width is added to reach the
    // content. A popup at 300 with border 1 and a host origin at 100 is reported at 201.
    host_.report("menu " + std::to_string(attributes.x + attributes.border_width - originX) + " " +
                 std::to_string(attributes.y + attributes.border_width - originY) + " " +
                 std::to_string(attributes.width) + " " + std::to_string(attributes.height));
    return true;
}

bool ScriptThread::run(const std::vector<EditorStep>& steps, std::string& error)
{
    for (const EditorStep& s : steps)
        if (!step(s, error))
            return false;
    return true;
}

bool ScriptThread::release(const std::function<bool()>& back)
{
    if (waitFor(back, 1s))
        return true;
    host_.report("warning: the script ended while the plug-in holds the host's UI thread (a modal operation); "
                 "pressing Escape");
    std::string ignored;
    // Without a connection no key can be sent and only the waiting remains. The key's own result
    // is ignored, because the wait below decides.
    if (x_)
        x_->input->key({XK_Escape}, true, true, ignored);
    return waitFor(back, 3s);
}

bool ScriptThread::step(const EditorStep& step, std::string& error)
{
    using Kind = EditorStep::Kind;
    const std::vector<double>& n = step.numbers;
    // Cuts fractions off. The index is not checked, so a step must carry as many numbers as its
    // kind reads.
    auto at = [&](size_t i) { return static_cast<int>(n[i]); };
    // Lists the exceptions, so a kind added later needs an open editor unless it is named here.
    bool needsView = step.kind != Kind::Wait && step.kind != Kind::Set && step.kind != Kind::Params &&
                     step.kind != Kind::Reopen && step.kind != Kind::Menu && step.kind != Kind::Midi &&
                     step.kind != Kind::Sysex && step.kind != Kind::Save && step.kind != Kind::Load &&
                     step.kind != Kind::DragLeave;
    if (needsView && !host_.isOpen()) {
        error = "\"" + step.source + "\": the editor is not open";
        return false;
    }
    Display* display = x_->display;
    InputInjector& input = *x_->input;
    RunLoop& loop = host_.loop;

    switch (step.kind) {
    case Kind::Wait:
        // The condition is never true, so this lasts the full time while X events are still
        // served.
        pumpUntil([] { return false; }, std::chrono::milliseconds(at(0)));
        return true;
    case Kind::Frames: {
        // Without a timer no tick would come, and the step would sit out the whole timeout.
        if (loop.timerCount() == 0) {
            error = "frames: the plug-in has registered no timer";
            return false;
        }
        // Counted from now: at 100 ticks, a step of 5 waits for 105.
        uint64_t target = loop.timerTicks() + static_cast<uint64_t>(n[0]);
        if (!pumpUntil([&] { return loop.timerTicks() >= target; }, kFramesTimeout)) {
            error = "frames: the plug-in's timers stopped";
            return false;
        }
        host_.report("frames " + std::to_string(at(0)));
        return true;
    }
    case Kind::Menu:
        return awaitPopup(std::chrono::milliseconds(at(0)), error);
    case Kind::Move:
        input.move(at(0), at(1));
        break;
    case Kind::Press:
    case Kind::Release:
        input.move(at(0), at(1));
        input.button(step.button, step.kind == Kind::Press);
        break;
    case Kind::Click:
        input.move(at(0), at(1));
        input.button(step.button, true);
        input.button(step.button, false);
        break;
    case Kind::Drag: {
        constexpr int kSteps = 8;
        input.move(at(0), at(1));
        input.button(step.button, true);
        settle(15ms);
        // The pointer already is at the start, so i begins at 1, and t reaches exactly 1 at the
        // end point. From x 0 to 80 the moves go to 10, 20 ... 80, each settled so that the
        // plug-in can follow the path.
        for (int i = 1; i <= kSteps; ++i) {
            double t = static_cast<double>(i) / kSteps;
            input.move(static_cast<int>(std::lround(n[0] + (n[2] - n[0]) * t)),
                       static_cast<int>(std::lround(n[1] + (n[3] - n[1]) * t)));
            settle(15ms);
        }
        input.button(step.button, false);
        break;
    }
    case Kind::Wheel: {
        input.move(at(0), at(1));
        // X reports the wheel as buttons, 4 for up and 5 for down, one click per notch: -3 gives
        // three clicks of button 5.
        unsigned button = n[2] > 0 ? 4 : 5;
        for (int i = 0; i < std::abs(at(2)); ++i) {
            input.button(button, true);
            input.button(button, false);
        }
        break;
    }
    case Kind::Key:
    case Kind::KeyDown:
    case Kind::KeyUp:
        // The two flags ask for press and release: Key sets both, KeyDown only the press, KeyUp
        // only the release.
        if (!input.key(step.keys, step.kind != Kind::KeyUp, step.kind != Kind::KeyDown, error))
            return false;
        break;
    case Kind::Type: {
        std::u32string text;
        decodeUtf8(step.text, text);
        if (!input.type(text, [&] { settle(15ms); }, error))
            return false;
        break;
    }
    case Kind::DragLeave:
        x_->dnd->leave();
        break;
    case Kind::DragEnter:
    case Kind::Drop: {
        int x = 0;
        int y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display, host_.window, DefaultRootWindow(display), at(0), at(1), &x, &y, &child)) {
            error = "drop: the editor window is gone";
            return false;
        }
        DragItems items;
        for (const std::string& item : dropItems(step.text)) {
            // Matches at the start of the item only. Several text items are joined without a
            // separator, so "text:a" and "text:b" drop "ab".
            if (item.rfind("text:", 0) == 0) {
                items.hasText = true;
                items.text += item.substr(5);
                continue;
            }
            std::error_code failure;
            std::filesystem::path path = std::filesystem::absolute(item, failure);
            if (failure) {
                error = "drop: no absolute path for " + item;
                return false;
            }
            // Normalized by its text alone, so the file need not exist.
            items.files.push_back(path.lexically_normal().string());
        }
        input.move(at(0), at(1)); // a drag ends where the pointer is
        // The drop target's answers arrive on this connection, so the drag source has to wait
        // through pumpUntil() to see them.
        auto wait = [this](const std::function<bool()>& done, std::chrono::milliseconds timeout) {
            return pumpUntil(done, timeout);
        };
        if (step.kind == Kind::Drop ? !x_->dnd->drop(items, x, y, wait, error) : !x_->dnd->enter(items, x, y, wait, error))
            return false;
        break;
    }
    case Kind::Shot: {
        // Lets pending work finish so that the picture shows the result of the earlier steps.
        settle();
        int w = 0;
        int h = 0;
        if (!writeScreenshot(display, host_.window, step.text, w, h, error))
            return false;
        host_.report("shot " + step.text + " " + std::to_string(w) + " " + std::to_string(h));
        return true;
    }
    case Kind::Reopen:
        // One task per round, so the UI thread returns to its loop between them; a failure skips
        // the remaining rounds.
        for (int i = 0; i < at(0); ++i)
            if (!onUiThread(step, Until::Done, error))
                return false;
        return true;
    case Kind::Params:
    case Kind::Save:
        return onUiThread(step, Until::Done, error);
    case Kind::Midi:
    case Kind::Sysex:
    case Kind::Load:
        if (!onUiThread(step, Until::Done, error))
            return false;
        break;
    case Kind::ViewKey:
        // Waits only for the step to be taken, since a key may open a modal menu; onUiThread() has
        // already settled in that case.
        return onUiThread(step, Until::Taken, error);
    case Kind::Resize:
    case Kind::Scale:
    case Kind::Set:
        if (!onUiThread(step, Until::Done, error))
            return false;
        break;
    }
    // What the step caused is handled before the next one.
    settle();
    return true;
}

} // namespace vst3host
