#pragma once
// What the parts of this layer share behind EditorWindow.h: the window's state, the XDND target,
// the clipboard, the list of open windows and the modal wait. Xlib is included here.
#include "EditorWindow.h"
#include "TextField.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace x11p {

struct Atoms {
    Atom xembed, xembedInfo;
    Atom xdndAware, xdndProxy, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished,
        xdndSelection, xdndTypeList, xdndActionCopy, xdndActionMove, xdndActionPrivate;
    Atom uriList, textPlainUtf8, textPlain, utf8String, text, targets, clipboard, multiple, timestamp, incr;
    Atom dropProperty, clipboardProperty, timeProperty;
    void load(Display* display);
};

// XEmbed messages and flags.
enum : long {
    kXembedEmbeddedNotify = 0,
    kXembedWindowActivate = 1,
    kXembedWindowDeactivate = 2,
    kXembedRequestFocus = 3,
    kXembedFocusIn = 4,
    kXembedFocusOut = 5,
    kXembedModalityOn = 10,
    kXembedModalityOff = 11,
    kXembedMapped = 1,
};

// A window property read whole (up to maxBytes), or false.
bool readProperty(Display* display, Window window, Atom property, bool remove, size_t maxBytes, Atom& type,
                  int& format, std::vector<unsigned char>& data);

class XdndTarget {
public:
    explicit XdndTarget(EditorWindow::Impl& owner) : owner(owner) {}
    // ClientMessages of the protocol and the answer to our data request; true when consumed.
    bool handle(XEvent& event);
    // Gives up on a source that does not deliver its data.
    void onTimer();

private:
    void reset();
    void fetchFinished(bool gotData, const std::vector<unsigned char>& data, Atom type);
    void answerPosition();
    void sendStatus(bool accept, Atom action);
    void finish(bool accepted, Atom action);
    void send(Atom type, long l1, long l2, long l3, long l4);
    Atom actionFor(int answer) const;

    EditorWindow::Impl& owner;
    bool active = false;
    Window source = 0;
    int version = 5;
    Atom fetchType = 0;
    bool fetching = false;
    bool fetched = false;
    uint64_t fetchStarted = 0;
    DropItems items;
    bool positionPending = false;
    bool entered = false;
    int lastAnswer = 0;
    double x = 0, y = 0;
    Atom proposed = 0;
    Time time = CurrentTime;
    bool dropPending = false;
};

class X11Clipboard final : public Clipboard {
public:
    explicit X11Clipboard(EditorWindow::Impl& owner) : owner(owner) {}
    void setText(const std::string& utf8) override;
    bool getText(std::string& utf8) override;
    bool owns() const { return owning; }
    const std::string& ownedText() const { return owned; }
    void handleRequest(const XSelectionRequestEvent& request);
    void handleClear() { owning = false; owned.clear(); }

private:
    // answered: the owner replied (false: it did not within the time, so asking again is no use).
    bool fetch(Atom target, std::string& out, bool& answered);
    EditorWindow::Impl& owner;
    std::string owned;
    bool owning = false;
};

struct EditorWindow::Impl {
    explicit Impl(EditorWindow& owner) : owner(owner), dnd(*this), clip(*this) {}
    ~Impl();

    bool open(const EditorWindowConfig& config, std::string* error);
    void dispatchPending();
    void handleEvent(XEvent& event);
    // Input held back: a modal operation of this layer runs, or the host made its window modal.
    bool inputHeld() const;
    Time serverTime();
    void sendXembed(Window to, long message, long detail, long data1, long data2);
    void updateFocus();
    void applyCursor();
    void reportSize(int newWidth, int newHeight);
    // Window coordinates of a point on the screen.
    bool fromRoot(int rootX, int rootY, double& wx, double& wy);
    bool alive() const { return *life; }

    void handleButton(XButtonEvent& event, bool press);
    void handleMotion(XMotionEvent& event);
    void handleCrossing(XCrossingEvent& event);
    void handleKey(XKeyEvent& event, bool press);
    void handleXembed(const XClientMessageEvent& event);

    EditorWindow& owner;
    Display* display = nullptr;
    Window window = 0;
    Window parentWindow = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    Atoms atoms{};
    EditorWindowSink* sink = nullptr;
    std::string displayName;
    bool servicesInstalled = false;

    int width = 1, height = 1;
    int reportedWidth = -1, reportedHeight = -1;
    bool mapped = false;
    bool embedded = false;
    Window embedder = 0;
    bool active = false;
    bool xFocus = false;
    bool xembedFocus = false;
    bool focused = false;
    bool hostModal = false;
    bool destroyed = false;
    double pixelsPerPoint = 1.0;
    double popupScale = 1.0;
    Time lastTime = CurrentTime;

    XIM im = nullptr;
    XIC ic = nullptr;

    Cursor invisibleCursor = 0;
    std::vector<std::pair<int, Cursor>> shapeCursors;
    int cursorShape = 0;
    bool cursorHidden = false;

    struct Click {
        unsigned button = 0;
        Time time = 0;
        int x = 0, y = 0;
        bool wasDouble = false;
    } lastClick;

    std::shared_ptr<bool> life = std::make_shared<bool>(true);
    XdndTarget dnd;
    X11Clipboard clip;
};

// Every open editor window, in the order they were opened.
std::vector<EditorWindow::Impl*>& openWindows();
EditorWindow::Impl* findWindow(void* systemWindow);
// The window a request names, else the one with the focus, else the last opened; null when no
// editor window is open.
EditorWindow::Impl* windowFor(void* systemWindow);

// While one lives, input to every editor window is held back.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
};
int modalDepth();

// The next event of a connection, after the input method has had its look; false when none is
// queued.
bool nextQueuedEvent(Display* display, XEvent& event);

// Handles what is queued on every editor window's connection and, when nothing was, waits up to
// timeoutMs for more (and for extraFd to become readable, when given). Events of `primary` go to
// `filter` first; what it does not consume, and every other connection's events, go to their
// windows. Answers whether extraFd became readable.
bool modalWait(int timeoutMs, Display* primary, const std::function<bool(XEvent&)>& filter, int extraFd = -1);

// Milliseconds on the monotonic clock.
uint64_t nowMs();

// Services.cpp: installed while a window with installServices is open; ticks from onTimer.
void servicesAcquire();
void servicesRelease();
void servicesTick();
void runModalTimerHook();

} // namespace x11p
