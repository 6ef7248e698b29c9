/*
 * Runs an editor as a child window inside a host's X11 window, on a connection of its own.
 * EditorWindow::create opens the window through Impl::open and enters it in a shared list; after
 * that, dispatchPending, onTimer or modalWait pull queued events and pass them to
 * Impl::handleEvent. That method updates the window's state and forwards input to the sink, drop
 * messages to dnd and selection requests to the clipboard. Times taken from events are kept in
 * lastTime for later focus and selection requests. A sink may destroy the window during a
 * callback, so loops that go on afterwards hold a copy of the life token and test it first.
 */
#include "X11Internal.h"
#include "KeptAlive.h"

#include <X11/Xlocale.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <poll.h>

#include "CDIB.h"
#include "KeyMap.h"
#include "Painter.h"
#include "X11Surface.h"
#include "XErrorTrap.h"

namespace x11p {

namespace {

constexpr int kXdndVersion = 5;
constexpr int kDoubleClickDistance = 4;

// Never destroyed: a host may destroy a view from its own exit handlers, after this module's
// static objects are gone.
std::vector<EditorWindow::Impl*>& windows = keptAlive<std::vector<EditorWindow::Impl*>>();
// Counts the ModalScope objects now alive. While it is above zero, inputHeld makes every editor
// window ignore keys, buttons, motion and crossings.
int modalCount = 0;
// Just the pointer is stored, so the font must stay alive for as long as anyone may still fetch it
// through interfaceFont.
std::atomic<const TrueTypeFont*> uiFont{nullptr};
std::atomic<float> uiScale{1.0f};

// Code points of UTF-8 bytes, without validation beyond what the input method gives.
std::u32string codePoints(const char* bytes, int length)
{
    return decodeUtf8(std::string(bytes, size_t(std::max(0, length))));
}

} // namespace

void setInterfaceFont(const TrueTypeFont* font)
{
    uiFont.store(font);
}

const TrueTypeFont* interfaceFont()
{
    return uiFont.load();
}

void setInterfaceScale(float scale)
{
    // Zero, negative, infinite and NaN values are ignored and the previous scale stays in force,
    // so readers can divide by it.
    if (scale > 0.0f && std::isfinite(scale))
        uiScale.store(scale);
}

float interfaceScale()
{
    return uiScale.load();
}

uint64_t nowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, which the deadlines in
    // serverTime and fetch depend on.
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Atoms::load(Display* display)
{
    // With False as the last argument the server creates names it does not know yet, so a missing
    // atom cannot come back as None. Atoms belong to a server, which is why they are loaded per
    // connection.
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    xembed = atom("_XEMBED");
    xembedInfo = atom("_XEMBED_INFO");
    xdndAware = atom("XdndAware");
    xdndProxy = atom("XdndProxy");
    xdndEnter = atom("XdndEnter");
    xdndPosition = atom("XdndPosition");
    xdndStatus = atom("XdndStatus");
    xdndLeave = atom("XdndLeave");
    xdndDrop = atom("XdndDrop");
    xdndFinished = atom("XdndFinished");
    xdndSelection = atom("XdndSelection");
    xdndTypeList = atom("XdndTypeList");
    xdndActionCopy = atom("XdndActionCopy");
    xdndActionMove = atom("XdndActionMove");
    xdndActionPrivate = atom("XdndActionPrivate");
    uriList = atom("text/uri-list");
    textPlainUtf8 = atom("text/plain;charset=utf-8");
    textPlain = atom("text/plain");
    utf8String = atom("UTF8_STRING");
    text = atom("TEXT");
    targets = atom("TARGETS");
    clipboard = atom("CLIPBOARD");
    multiple = atom("MULTIPLE");
    timestamp = atom("TIMESTAMP");
    incr = atom("INCR");
    dropProperty = atom("QUINTARA_DROP");
    clipboardProperty = atom("QUINTARA_CLIPBOARD");
    timeProperty = atom("QUINTARA_TIME");
}

bool readProperty(Display* display, Window window, Atom property, bool remove, size_t maxBytes, Atom& type,
                  int& format, std::vector<unsigned char>& data)
{
    // Reads the property in pieces of up to 65536 units of 32 bits (256 KB) until the server
    // reports nothing left. An absent property, a failed request or data above maxBytes answers
    // false, and data may then hold the pieces read so far. The property is removed only after a
    // complete read.
    data.clear();
    type = None;
    format = 0;
    long offset = 0; // in 32-bit units
    for (;;) {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, after = 0;
        unsigned char* chunk = nullptr;
        if (XGetWindowProperty(display, window, property, offset, 65536, False, AnyPropertyType, &actualType,
                               &actualFormat, &count, &after, &chunk) != Success) {
            return false;
        }
        if (actualType == None) {
            if (chunk)
                XFree(chunk);
            return false;
        }
        type = actualType;
        format = actualFormat;
        // Format 32 items are longs in Xlib's memory.
        size_t itemBytes = actualFormat == 32 ? sizeof(long) : size_t(actualFormat / 8);
        // The offset has to advance by the size on the wire, not in memory. With 64-bit longs, 100
        // items of format 32 fill 800 bytes here but 400 on the wire, so the next piece starts 100
        // units further on.
        size_t wireBytes = size_t(actualFormat / 8) * count;
        // The limit applies to bytes in memory, so where long has 64 bits, format 32 data reaches
        // it at half its wire size.
        if (data.size() + count * itemBytes > maxBytes) {
            XFree(chunk);
            return false;
        }
        data.insert(data.end(), chunk, chunk + count * itemBytes);
        XFree(chunk);
        if (after == 0)
            break;
        offset += long(wireBytes / 4);
    }
    if (remove)
        XDeleteProperty(display, window, property);
    return true;
}

// ---- open windows and the modal wait ----------------------------------------------------------

std::vector<EditorWindow::Impl*>& openWindows()
{
    return windows;
}

EditorWindow::Impl* findWindow(void* systemWindow)
{
    if (!systemWindow)
        return nullptr;
    // Callers may hold either of two handles: the address of the EditorWindow object, or the X
    // window id cast to a pointer. Both are compared as plain values, so an outdated handle is not
    // dereferenced.
    for (EditorWindow::Impl* w : windows)
        if (static_cast<void*>(&w->owner) == systemWindow ||
            reinterpret_cast<void*>(static_cast<uintptr_t>(w->window)) == systemWindow)
            return w;
    return nullptr;
}

EditorWindow::Impl* windowFor(void* systemWindow)
{
    // Falls back from the exact match to the focused window and then to the one opened last, so
    // the answer is null only when no editor is open.
    if (EditorWindow::Impl* w = findWindow(systemWindow))
        return w;
    for (EditorWindow::Impl* w : windows)
        if (w->focused)
            return w;
    return windows.empty() ? nullptr : windows.back();
}

ModalScope::ModalScope()
{
    ++modalCount;
}

ModalScope::~ModalScope()
{
    --modalCount;
}

int modalDepth()
{
    return modalCount;
}

bool nextQueuedEvent(Display* display, XEvent& event)
{
    // XPending also flushes our requests and reads what has arrived, so XNextEvent does not block
    // here. Events the input method claims through XFilterEvent are swallowed, as they belong to a
    // key sequence still being composed.
    while (XPending(display) > 0) {
        XNextEvent(display, &event);
        if (!XFilterEvent(&event, None))
            return true;
    }
    return false;
}

namespace {

// The open window of a connection.
EditorWindow::Impl* windowOfDisplay(Display* display)
{
    for (EditorWindow::Impl* w : windows)
        if (w->display == display)
            return w;
    return nullptr;
}

// Handles every queued event of one connection; answers how many there were.
int drain(Display* display, Display* primary, const std::function<bool(XEvent&)>& filter)
{
    int handled = 0;
    XEvent event;
    while (nextQueuedEvent(display, event)) {
        ++handled;
        // The filter sees the primary connection's events alone. One it answers true for goes no
        // further and does not reach the window, but still counts as handled.
        if (display == primary && filter && filter(event))
            continue;
        if (EditorWindow::Impl* w = windowOfDisplay(display))
            w->handleEvent(event);
    }
    return handled;
}

} // namespace

bool modalWait(int timeoutMs, Display* primary, const std::function<bool(XEvent&)>& filter, int extraFd)
{
    // One turn of a modal loop: handle what is queued on every connection, sleep until something
    // arrives or the time is up, then handle the new events. The result speaks of extraFd alone; X
    // events make the call return early but leave it false. Several windows are served so that
    // other open editors keep repainting meanwhile.
    std::vector<Display*> displays;
    for (EditorWindow::Impl* w : windows)
        displays.push_back(w->display);
    if (primary && std::find(displays.begin(), displays.end(), primary) == displays.end())
        displays.push_back(primary);
    int handled = 0;
    for (Display* display : displays)
        handled += drain(display, primary, filter);
    std::vector<pollfd> fds;
    for (Display* display : displays) {
        // Requests still in Xlib's output buffer must leave before the sleep, or the server could
        // not send the answers we are waiting for.
        XFlush(display);
        fds.push_back({ConnectionNumber(display), POLLIN, 0});
    }
    if (extraFd >= 0)
        fds.push_back({extraFd, POLLIN, 0});
    // When the first pass handled events the poll does not sleep, so the caller can check at once
    // whether one of them ended its wait. A negative timeout becomes 0, since poll would take it
    // as waiting forever.
    int ready = poll(fds.data(), fds.size(), handled > 0 ? 0 : std::max(0, timeoutMs));
    // extraFd was added last, hence back(). A hang-up or error counts as ready too: the caller has
    // to read to learn that a pipe has ended.
    bool extraReady = extraFd >= 0 && ready > 0 && (fds.back().revents & (POLLIN | POLLHUP | POLLERR));
    // The windows may have changed while their events ran: take the list afresh.
    for (Display* display : displays)
        if (display == primary || windowOfDisplay(display))
            drain(display, primary, filter);
    return extraReady;
}

// ---- the window ---------------------------------------------------------------------------------

EditorWindow::Impl::~Impl()
{
    *life = false;
    // Leaves the list before anything is released, so that findWindow and modalWait can no longer
    // reach an object that is being taken apart.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (display) {
        XErrorTrap trap(display); // the host may have destroyed our window with its own
        if (ic)
            XDestroyIC(ic);
        if (im)
            XCloseIM(im);
        // Gives the clipboard up while the window that owns it still exists. The text is held by
        // this object and cannot be served once it is gone.
        if (clip.owns())
            XSetSelectionOwner(display, atoms.clipboard, None, lastTime);
        for (auto& [shape, cursor] : shapeCursors)
            XFreeCursor(display, cursor);
        if (invisibleCursor)
            XFreeCursor(display, invisibleCursor);
        if (gc)
            XFreeGC(display, gc);
        // If the host destroyed its parent window, ours went with it and DestroyNotify set the
        // flag; the id must not be used again.
        if (window && !destroyed)
            XDestroyWindow(display, window);
    }
    // A block of its own, so that the error trap above ends while the connection is still open.
    // The guard on the connection is lifted only after the close.
    if (display) {
        XCloseDisplay(display);
        unguardConnection(display);
    }
    // Balances servicesAcquire, which a window whose open failed or whose config did not ask for
    // the services never called.
    if (servicesInstalled)
        servicesRelease();
}

// Connects, checks the parent, creates the window and its helpers, and announces XEMBED and XDND
// support. On failure it returns at once and leaves what already exists to ~Impl, which runs when
// create drops the object; a field must therefore stay zero until its resource has been made.
bool EditorWindow::Impl::open(const EditorWindowConfig& config, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!config.parent)
        return fail("no parent window");
    display = XOpenDisplay(config.displayName.empty() ? nullptr : config.displayName.c_str());
    if (!display)
        return fail("cannot open the X display " +
                    (config.displayName.empty() ? std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)")
                                                : config.displayName));
    guardConnection(display);
    displayName = DisplayString(display);
    atoms.load(display);
    // X refuses a window with a zero side, so both sides are kept within 1 to 32768.
    width = std::clamp(config.width, 1, 1 << 15);
    height = std::clamp(config.height, 1, 1 << 15);

    XWindowAttributes parentAttributes{};
    {
        // Xlib's default error handler ends the process, which here is the host, so a wrong parent
        // id must be caught by a trap.
        XErrorTrap trap(display);
        if (!XGetWindowAttributes(display, config.parent, &parentAttributes) || !trap.ok())
            return fail("the parent is not a window on this display");
    }
    parentWindow = config.parent;
    Screen* screen = parentAttributes.screen;
    root = RootWindowOfScreen(screen);
    visual = DefaultVisualOfScreen(screen);
    depth = DefaultDepthOfScreen(screen);

    // The window uses the screen's default visual and depth, which may differ from the parent's.
    // Border and colormap are therefore given explicitly: inheriting them from a parent of another
    // depth or visual fails with BadMatch.
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixelOfScreen(screen);
    attributes.border_pixel = 0;
    attributes.colormap = DefaultColormapOfScreen(screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask | FocusChangeMask | KeyPressMask |
                            KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask;
    {
        XErrorTrap trap(display);
        window = XCreateWindow(display, parentWindow, 0, 0, unsigned(width), unsigned(height), 0, depth, InputOutput,
                               visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attributes);
        if (!trap.ok()) {
            // Xlib hands out an id even when the server refuses the window; clearing it keeps
            // ~Impl from destroying something that does not exist.
            window = 0;
            return fail("the editor window could not be made in the parent");
        }
    }
    // Not mapped yet: the host maps it, or we do once embedded.
    long info[2] = {0, 0};
    // Xlib takes format 32 data as an array of long, even where long has 64 bits; an array of
    // 32-bit integers would be misread.
    XChangeProperty(display, window, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(info), 2);
    long version = kXdndVersion;
    XChangeProperty(display, window, atoms.xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
    long self = long(window);
    // The window names itself as its own proxy, so drag sources that look for one send their
    // messages here.
    XChangeProperty(display, window, atoms.xdndProxy, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&self), 1);
    gc = XCreateGC(display, window, 0, nullptr);

    // An input method, when one can be had, turns key strokes into text (compose, dead keys).
    im = XOpenIM(display, nullptr, nullptr, nullptr);
    if (im) {
        ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window, XNFocusWindow,
                       window, nullptr);
        if (ic) {
            unsigned long filterMask = 0;
            // XGetICValues returns null on success, hence the negation. The events the input
            // method needs are added to our mask, because XSelectInput replaces the whole mask and
            // would otherwise cut off our own.
            if (!XGetICValues(ic, XNFilterEvents, &filterMask, nullptr) && filterMask)
                XSelectInput(display, window, attributes.event_mask | filterMask);
        }
    }
    // A cursor whose mask has no bit set draws nothing, so one blank 1 by 1 bitmap serves as both
    // shape and mask. The pixmap can be freed at once, since the cursor does not depend on it
    // afterwards.
    static const char kEmpty[1] = {0};
    Pixmap blank = XCreateBitmapFromData(display, window, kEmpty, 1, 1);
    XColor black{};
    invisibleCursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    XFreePixmap(display, blank);
    XSync(display, False);

    // Listed after the last failure return, so the shared list holds only windows that opened
    // completely.
    windows.push_back(this);
    if (config.installServices) {
        servicesAcquire();
        servicesInstalled = true;
    }
    return true;
}

bool EditorWindow::Impl::inputHeld() const
{
    // Either one of our own modal scopes or the host, through the XEMBED modality messages, can
    // hold input. Just user input is dropped: exposures, sizes, focus and selections are still
    // handled.
    return modalDepth() > 0 || hostModal;
}

Time EditorWindow::Impl::serverTime()
{
    // Selection requests should carry a real server time. The time of the last event is good
    // enough; with none seen yet, the server is asked for one and given 500 ms, after which
    // CurrentTime is the answer.
    if (lastTime != CurrentTime)
        return lastTime;
    // An empty append to a property of our own: the server stamps its PropertyNotify.
    XChangeProperty(display, window, atoms.timeProperty, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(display);
    const uint64_t deadline = nowMs() + 500;
    XEvent event;
    auto isStamp = [](Display*, XEvent* e, XPointer arg) -> Bool {
        auto* self = reinterpret_cast<EditorWindow::Impl*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == self->window &&
               e->xproperty.atom == self->atoms.timeProperty;
    };
    while (nowMs() < deadline) {
        // Takes the matching event alone out of the queue and leaves the others in order for the
        // normal dispatch. The stamp arrives because open selected PropertyChangeMask.
        if (XCheckIfEvent(display, &event, isStamp, reinterpret_cast<XPointer>(this))) {
            lastTime = event.xproperty.time;
            return lastTime;
        }
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, 20);
    }
    return CurrentTime;
}

void EditorWindow::Impl::sendXembed(Window to, long message, long detail, long data1, long data2)
{
    // The five longs are time, message, detail and two data values, the same layout handleXembed
    // reads. The trap is there because the embedder's window may already be gone.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = atoms.xembed;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(lastTime);
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    event.xclient.data.l[4] = data2;
    XErrorTrap trap(display);
    XSendEvent(display, to, False, NoEventMask, &event);
}

void EditorWindow::Impl::updateFocus()
{
    // Focus can come from X itself or from the embedder's XEMBED messages, and either is enough.
    // The sink hears of changes in the combined state only: if both arrive it gets one call, and
    // it gets the loss when the second source has ended too.
    bool now = xFocus || xembedFocus;
    if (now == focused)
        return;
    focused = now;
    if (ic) {
        if (focused)
            XSetICFocus(ic);
        else
            XUnsetICFocus(ic);
    }
    if (sink)
        sink->focusChanged(focused);
}

void EditorWindow::Impl::applyCursor()
{
    if (destroyed)
        return;
    // Hiding wins over the shape, and the default shape removes our cursor so that the parent's
    // shows. Other shapes become font cursors that are made once, cached by shape and freed in
    // ~Impl; a shape without a case gets the left arrow.
    if (cursorHidden) {
        XDefineCursor(display, window, invisibleCursor);
    } else if (cursorShape == kCursorDefault) {
        XUndefineCursor(display, window);
    } else {
        Cursor cursor = 0;
        for (auto& [shape, c] : shapeCursors)
            if (shape == cursorShape)
                cursor = c;
        if (!cursor) {
            unsigned glyph = XC_left_ptr;
            switch (cursorShape) {
            case kCursorWait:
                glyph = XC_watch;
                break;
            case kCursorHSize:
                glyph = XC_sb_h_double_arrow;
                break;
            case kCursorVSize:
                glyph = XC_sb_v_double_arrow;
                break;
            case kCursorSizeAll:
                glyph = XC_fleur;
                break;
            case kCursorNESWSize:
                glyph = XC_bottom_left_corner;
                break;
            case kCursorNWSESize:
                glyph = XC_bottom_right_corner;
                break;
            case kCursorCopy:
                glyph = XC_plus;
                break;
            case kCursorNotAllowed:
                glyph = XC_X_cursor;
                break;
            case kCursorHand:
                glyph = XC_hand2;
                break;
            case kCursorIBeam:
                glyph = XC_xterm;
                break;
            default:
                break;
            }
            cursor = XCreateFontCursor(display, glyph);
            shapeCursors.emplace_back(cursorShape, cursor);
        }
        XDefineCursor(display, window, cursor);
    }
    XFlush(display);
}

void EditorWindow::Impl::reportSize(int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    // Called by resize and again when the server confirms with ConfigureNotify. After resize(800,
    // 600) the sink is told at once, and the later event with 800 and 600 is silent.
    if (newWidth == reportedWidth && newHeight == reportedHeight)
        return;
    reportedWidth = newWidth;
    reportedHeight = newHeight;
    if (sink)
        sink->resized(newWidth, newHeight);
}

bool EditorWindow::Impl::fromRoot(int rootX, int rootY, double& wx, double& wy)
{
    int x = 0, y = 0;
    Window child = 0;
    // The coordinates are written only when the answer is true; X also refuses when the two
    // windows are on different screens.
    if (destroyed || !XTranslateCoordinates(display, root, window, rootX, rootY, &x, &y, &child))
        return false;
    wx = x;
    wy = y;
    return true;
}

void EditorWindow::Impl::dispatchPending()
{
    // The copy keeps the flag alive when an event handler deletes this object. It is tested before
    // display, which is a member, is read again.
    std::shared_ptr<bool> token = life;
    XEvent event;
    while (*token && nextQueuedEvent(display, event))
        handleEvent(event);
}

void EditorWindow::Impl::handleXembed(const XClientMessageEvent& event)
{
    // data.l[1] is the message and data.l[3] its first data value, which for the embedding notice
    // is the embedder's window. Activation is merely noted; the separate focus messages decide
    // whether we have the focus.
    switch (event.data.l[1]) {
    case kXembedEmbeddedNotify: {
        embedded = true;
        embedder = Window(event.data.l[3]);
        // Say that we want to be mapped, for embedders that wait for that, and map: most Linux
        // hosts expect it of us.
        long info[2] = {0, kXembedMapped};
        XChangeProperty(display, window, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(info), 2);
        XMapWindow(display, window);
        XFlush(display);
        break;
    }
    case kXembedWindowActivate:
        active = true;
        break;
    case kXembedWindowDeactivate:
        active = false;
        break;
    case kXembedFocusIn:
        xembedFocus = true;
        updateFocus();
        break;
    case kXembedFocusOut:
        xembedFocus = false;
        updateFocus();
        break;
    case kXembedModalityOn:
        hostModal = true;
        break;
    case kXembedModalityOff:
        hostModal = false;
        break;
    default:
        break;
    }
}

void EditorWindow::Impl::handleButton(XButtonEvent& event, bool press)
{
    if (!sink)
        return;
    CMouseWheelAxis axis = kMouseWheelAxisY;
    float distance = 0;
    // X reports a wheel step as a press and a release of a button, so the release is swallowed to
    // keep one notch from counting twice.
    if (wheelOf(event.button, axis, distance)) {
        if (press)
            sink->wheel(event.x, event.y, axis, distance, buttonStateOf(event.state));
        return;
    }
    // X fills event.state with the buttons as they were just before the event: a press lacks its
    // own button there, and a release still has it. The button that changed is therefore taken
    // from event.button.
    CButtonState bit = buttonBitOf(event.button);
    if (!bit)
        return; // back and forward buttons
    // Modifiers from the state; the button is the one that changed.
    CButtonState buttons = (buttonStateOf(event.state) & ~(kLButton | kMButton | kRButton)) | bit;
    if (press) {
        if (!focused)
            owner.requestFocus();
        // Two presses of the same button make a double click when they are close in time and at
        // most 4 pixels apart on each axis. A press that completed a double click cannot begin
        // another, so three quick clicks read as single, double, single.
        const bool isDouble = !lastClick.wasDouble && lastClick.button == event.button &&
                              event.time - lastClick.time <= kDoubleClickMs &&
                              std::abs(event.x - lastClick.x) <= kDoubleClickDistance &&
                              std::abs(event.y - lastClick.y) <= kDoubleClickDistance;
        lastClick = {event.button, event.time, event.x, event.y, isDouble};
        if (isDouble)
            buttons |= kDoubleClick;
        // The sink may close the editor in this call, so no member may be touched after it.
        sink->mouseDown(event.x, event.y, buttons);
    } else {
        sink->mouseUp(event.x, event.y, buttons);
    }
}

void EditorWindow::Impl::handleMotion(XMotionEvent& event)
{
    // Only the latest of a run of motions counts.
    while (XEventsQueued(display, QueuedAlready) > 0) {
        // Peeking stops at the first event that is not a motion of this window, so a motion is not
        // moved past a button press. The queue is checked first because XPeekEvent blocks when it
        // is empty. The caller's event is overwritten with the newest one.
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != event.window)
            break;
        XNextEvent(display, &next);
        event = next.xmotion;
    }
    lastTime = event.time;
    if (sink)
        sink->mouseMoved(event.x, event.y, buttonStateOf(event.state));
}

void EditorWindow::Impl::handleCrossing(XCrossingEvent& event)
{
    // Moving into the GL child (an inferior) is no crossing of the editor; nor are the crossings
    // a pointer grab makes.
    if (event.detail == NotifyInferior || event.mode != NotifyNormal || !sink)
        return;
    if (event.type == EnterNotify)
        sink->mouseEntered(event.x, event.y, buttonStateOf(event.state));
    else
        sink->mouseExited(event.x, event.y, buttonStateOf(event.state));
}

void EditorWindow::Impl::handleKey(XKeyEvent& event, bool press)
{
    // A held key thus reaches the sink as a run of keyDown calls with one keyUp at the end.
    // QueuedAfterReading also reads what has already arrived on the connection, so the paired
    // press is found even if Xlib had not queued it yet.
    if (!press) {
        // Autorepeat sends a release and a press with the same time: only the press counts.
        if (XEventsQueued(display, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(display, &next);
            if (next.type == KeyPress && next.xkey.keycode == event.keycode && next.xkey.time == event.time)
                return;
        }
        KeySym sym = NoSymbol;
        char bytes[16];
        // Xutf8LookupString is defined for presses only, so a release is looked up without the
        // input method.
        XLookupString(&event, bytes, sizeof bytes, &sym, nullptr);
        VstKeyCode key = keyCodeFor(sym, event.state, 0);
        if (sink && (key.virt || key.character))
            sink->keyUp(key);
        return;
    }
    KeySym sym = NoSymbol;
    std::u32string typed;
    bool haveSym = true;
    if (ic) {
        char buffer[64];
        Status status = 0;
        int length = Xutf8LookupString(ic, &event, buffer, sizeof buffer - 1, &sym, &status);
        std::string big;
        // On overflow the call returns the number of bytes it needs and the same event may be
        // looked up again, now with a buffer of that size.
        if (status == XBufferOverflow) {
            big.resize(size_t(length) + 1);
            length = Xutf8LookupString(ic, &event, big.data(), int(big.size()) - 1, &sym, &status);
        }
        const char* text = big.empty() ? buffer : big.data();
        if (status == XLookupChars || status == XLookupBoth)
            typed = codePoints(text, length);
        // The status says which results are valid: text for XLookupChars, a key symbol for
        // XLookupKeySym, both for XLookupBoth. Anything left in sym otherwise must not be used.
        haveSym = status == XLookupKeySym || status == XLookupBoth;
        if (!haveSym)
            sym = NoSymbol;
    } else {
        char buffer[32];
        int length = XLookupString(&event, buffer, sizeof buffer, &sym, nullptr);
        // Without an input method the text is Latin-1.
        for (int i = 0; i < length; ++i)
            typed += char32_t(static_cast<unsigned char>(buffer[i]));
    }
    if (!sink)
        return;
    // keyDown may destroy the window, so the loop below tests this copy before it reads sink
    // again.
    std::shared_ptr<bool> token = life;
    size_t first = 0;
    // The first character travels with its key symbol in one keyDown. Typing "a" gives symbol and
    // text, so the loop below starts at 1 and adds nothing; a committed "né" without a symbol
    // starts at 0 and sends two keys.
    if (sym != NoSymbol) {
        VstKeyCode key = keyCodeFor(sym, event.state, typed.empty() ? 0 : typed[0]);
        if (key.virt || key.character)
            sink->keyDown(key);
        first = 1;
    }
    // The rest of a text the input method committed at once, one character at a time.
    for (size_t i = first; *token && i < typed.size(); ++i) {
        // Control characters are no text; keys such as Return arrive through their key symbol.
        if (typed[i] < 0x20 || typed[i] == 0x7F)
            continue;
        VstKeyCode key{VstInt32(typed[i]), 0, 0};
        sink->keyDown(key);
    }
}

void EditorWindow::Impl::handleEvent(XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        // Noted before the test for held input, so that lastTime keeps up during a modal dialog.
        lastTime = event.xkey.time;
        if (event.xkey.window == window && !inputHeld())
            handleKey(event.xkey, event.type == KeyPress);
        return;
    case ButtonPress:
    case ButtonRelease:
        lastTime = event.xbutton.time;
        if (event.xbutton.window == window && !inputHeld())
            handleButton(event.xbutton, event.type == ButtonPress);
        return;
    case MotionNotify:
        if (event.xmotion.window == window && !inputHeld())
            handleMotion(event.xmotion);
        return;
    case EnterNotify:
    case LeaveNotify:
        lastTime = event.xcrossing.time;
        if (event.xcrossing.window == window && !inputHeld())
            handleCrossing(event.xcrossing);
        return;
    case FocusIn:
    case FocusOut:
        // Grabs, for example while a menu is open, move the focus only for a moment and would make
        // it flicker. The pointer and inferior details do not mean that this window itself gained
        // or lost it.
        if (event.xfocus.window != window || event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyPointer || event.xfocus.detail == NotifyInferior)
            return;
        xFocus = event.type == FocusIn;
        updateFocus();
        return;
    case Expose:
        if (event.xexpose.window == window && sink)
            sink->exposed(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        return;
    case ConfigureNotify:
        if (event.xconfigure.window == window)
            reportSize(event.xconfigure.width, event.xconfigure.height);
        return;
    case MapNotify:
        if (event.xmap.window == window && !mapped) {
            mapped = true;
            if (sink)
                sink->visibilityChanged(true);
        }
        return;
    case UnmapNotify:
        if (event.xunmap.window == window && mapped) {
            mapped = false;
            if (sink)
                sink->visibilityChanged(false);
        }
        return;
    case DestroyNotify:
        // The connection stays usable but the window id does not; drawing, resizing, cursor and
        // focus calls test this flag.
        if (event.xdestroywindow.window == window)
            destroyed = true;
        return;
    case ReparentNotify:
        if (event.xreparent.window == window)
            parentWindow = event.xreparent.parent;
        return;
    case PropertyNotify:
        if (event.xproperty.window == window) {
            lastTime = event.xproperty.time;
            // Setting the mapped flag in this property is a request to be shown. The flags are the
            // second long, so two longs must be present before index 1 is read.
            if (event.xproperty.atom == atoms.xembedInfo && event.xproperty.state == PropertyNewValue && !mapped) {
                Atom type = None;
                int format = 0;
                std::vector<unsigned char> data;
                if (readProperty(display, window, atoms.xembedInfo, false, 64, type, format, data) && format == 32 &&
                    data.size() >= 2 * sizeof(long) && (reinterpret_cast<const long*>(data.data())[1] & kXembedMapped))
                    XMapWindow(display, window);
            }
        }
        return;
    case ClientMessage:
        // Messages other than XEMBED all go to the drag and drop handler, which has to tell its
        // own apart.
        if (event.xclient.window != window)
            return;
        if (event.xclient.message_type == atoms.xembed && event.xclient.format == 32)
            handleXembed(event.xclient);
        else
            dnd.handle(event);
        return;
    case SelectionNotify:
        // Answers to clipboard requests are normally taken from the queue inside fetch, so what
        // arrives here is meant for a drop.
        dnd.handle(event);
        return;
    case SelectionRequest:
        clip.handleRequest(event.xselectionrequest);
        return;
    case SelectionClear:
        if (event.xselectionclear.window == window && event.xselectionclear.selection == atoms.clipboard)
            clip.handleClear();
        return;
    case MappingNotify:
        // Xlib caches the keyboard table; without the refresh, keys would keep their old symbols
        // after a layout change.
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    default:
        return;
    }
}

// ---- clipboard ----------------------------------------------------------------------------------

void X11Clipboard::setText(const std::string& utf8)
{
    // The text is stored before ownership is claimed, so a request can be answered as soon as it
    // comes. XSetSelectionOwner reports nothing, and the server ignores a claim with an outdated
    // time, so the owner is read back to learn whether it worked.
    owned = utf8;
    Time time = owner.serverTime();
    XSetSelectionOwner(owner.display, owner.atoms.clipboard, owner.window, time);
    owning = XGetSelectionOwner(owner.display, owner.atoms.clipboard) == owner.window;
}

bool X11Clipboard::getText(std::string& utf8)
{
    Window current = XGetSelectionOwner(owner.display, owner.atoms.clipboard);
    if (current == None)
        return false;
    // A window of this process answers at once: asking it through the server would wait for
    // ourselves.
    for (EditorWindow::Impl* w : openWindows())
        if (w->window == current && w->clip.owns()) {
            utf8 = w->clip.ownedText();
            return !utf8.empty();
        }
    bool answered = false;
    // UTF-8 is tried first, and Latin-1 only when the owner replied but refused. An owner that
    // stayed silent for the whole second is not asked again, which would double the wait.
    return fetch(owner.atoms.utf8String, utf8, answered) || (answered && fetch(XA_STRING, utf8, answered));
}

bool X11Clipboard::fetch(Atom target, std::string& out, bool& answered)
{
    answered = false;
    Display* display = owner.display;
    // Removes any leftover from an earlier transfer, which could otherwise be read as the new
    // answer.
    XDeleteProperty(display, owner.window, owner.atoms.clipboardProperty);
    XConvertSelection(display, owner.atoms.clipboard, target, owner.atoms.clipboardProperty, owner.window,
                      owner.serverTime());
    XFlush(display);
    struct Match {
        Window window;
        Atom selection;
    } match{owner.window, owner.atoms.clipboard};
    auto isAnswer = [](Display*, XEvent* e, XPointer arg) -> Bool {
        auto* m = reinterpret_cast<Match*>(arg);
        return e->type == SelectionNotify && e->xselection.requestor == m->window && e->xselection.selection == m->selection;
    };
    // Other events stay queued meanwhile; the owner may be slow but not forever.
    const uint64_t deadline = nowMs() + 1000;
    XEvent event;
    for (;;) {
        if (XCheckIfEvent(display, &event, isAnswer, reinterpret_cast<XPointer>(&match)))
            break;
        uint64_t now = nowMs();
        if (now >= deadline)
            return false;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, int(std::min<uint64_t>(deadline - now, 50)));
    }
    // Set even when the owner refuses the target: it shows that the owner is responding, which
    // getText needs to decide on a second try.
    answered = true;
    if (event.xselection.property == None)
        return false; // not in this form; another may do
    Atom type = None;
    int format = 0;
    std::vector<unsigned char> data;
    // Texts above 1 MB (1 << 20 bytes) and INCR transfers, which arrive in pieces, count as
    // failures. The property is deleted after reading, which tells the owner that the transfer is
    // done.
    if (!readProperty(display, owner.window, owner.atoms.clipboardProperty, true, 1 << 20, type, format, data) ||
        format != 8 || type == owner.atoms.incr)
        return false;
    std::string bytes(data.begin(), data.end());
    // The type the owner actually delivered decides the decoding, not the one asked for. Latin-1
    // bytes equal their code points, so 0xE9 becomes U+00E9 and is stored as the two bytes C3 A9.
    if (type == XA_STRING) {
        std::u32string latin1;
        for (unsigned char c : bytes)
            latin1 += char32_t(c);
        out = encodeUtf8(latin1);
    } else {
        out = encodeUtf8(decodeUtf8(bytes)); // malformed sequences become U+FFFD
    }
    return true;
}

void X11Clipboard::handleRequest(const XSelectionRequestEvent& request)
{
    Display* display = owner.display;
    const Atoms& a = owner.atoms;
    // The reply starts with property None, which means refusal, and names the property only once
    // data has been written there. It is sent in every case, because the requestor is waiting. The
    // requestor's window may vanish meanwhile, hence the trap below.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = None;
    // Obsolete requestors name no property: the target stands in for it.
    Atom property = request.property != None ? request.property : request.target;
    XErrorTrap trap(display);
    if (request.selection == a.clipboard && owning && request.owner == owner.window) {
        if (request.target == a.targets) {
            Atom offered[] = {a.targets, a.utf8String, a.textPlainUtf8, XA_STRING, a.text, a.timestamp};
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), int(sizeof offered / sizeof offered[0]));
            reply.xselection.property = property;
        } else if (request.target == a.utf8String || request.target == a.textPlainUtf8) {
            XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(owned.data()), int(owned.size()));
            reply.xselection.property = property;
        } else if (request.target == XA_STRING || request.target == a.text) {
            // Characters outside Latin-1 become '?': "é€" is sent as the byte 0xE9 and a question
            // mark. The type is XA_STRING for the TEXT target as well, so the requestor learns the
            // real encoding.
            std::string latin1;
            for (char32_t c : decodeUtf8(owned))
                latin1 += c < 0x100 ? char(c) : '?';
            XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(latin1.data()), int(latin1.size()));
            reply.xselection.property = property;
        } else if (request.target == a.timestamp) {
            long stamp = long(owner.lastTime);
            XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&stamp), 1);
            reply.xselection.property = property;
        }
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
}

// ---- EditorWindow -------------------------------------------------------------------------------

EditorWindow::EditorWindow(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl type to delete it.
EditorWindow::~EditorWindow() = default;

std::unique_ptr<EditorWindow> EditorWindow::create(const EditorWindowConfig& config, EditorWindowSink* sink,
                                                   std::string* error)
{
    // Impl keeps a reference to its owner, so the owner is made first with an empty pointer. If
    // open fails, dropping w destroys the Impl, which closes whatever had been opened.
    std::unique_ptr<EditorWindow> w(new EditorWindow(nullptr));
    w->d = std::make_unique<Impl>(*w);
    w->d->sink = sink;
    if (!w->d->open(config, error))
        return nullptr;
    return w;
}

int EditorWindow::fd() const
{
    // For the host's event loop. Events Xlib has already read into its queue do not make the
    // descriptor readable, so the queue must also be drained from onTimer.
    return ConnectionNumber(d->display);
}

void EditorWindow::dispatchPending()
{
    d->dispatchPending();
}

void EditorWindow::onTimer()
{
    // An event handler may delete this object, and d with it; the local copy of the token is all
    // that can still be tested then.
    std::shared_ptr<bool> token = d->life;
    d->dispatchPending();
    if (!*token)
        return;
    d->dnd.onTimer();
    servicesTick();
}

XDisplay* EditorWindow::display() const
{
    return d->display;
}

XWindowId EditorWindow::window() const
{
    return d->window;
}

XWindowId EditorWindow::parent() const
{
    return d->parentWindow;
}

EditorWindow* EditorWindow::fromSystemWindow(void* systemWindow)
{
    Impl* w = findWindow(systemWindow);
    return w ? &w->owner : nullptr;
}

void EditorWindow::setSink(EditorWindowSink* sink)
{
    // Null detaches the receiver. The window keeps tracking its size, focus and mapping, since the
    // event handlers test the pointer before each use.
    d->sink = sink;
}

bool EditorWindow::resize(int width, int height)
{
    // Sizes of zero or less are refused here, whereas open raises them to 1. The new size is
    // recorded at once, without waiting for the server, so width and height are right on return.
    if (width <= 0 || height <= 0 || d->destroyed)
        return false;
    width = std::min(width, 1 << 15);
    height = std::min(height, 1 << 15);
    XResizeWindow(d->display, d->window, unsigned(width), unsigned(height));
    XFlush(d->display);
    d->reportSize(width, height);
    return true;
}

int EditorWindow::width() const
{
    return d->width;
}

int EditorWindow::height() const
{
    return d->height;
}

bool EditorWindow::isMapped() const
{
    return d->mapped;
}

bool EditorWindow::isEmbedded() const
{
    return d->embedded;
}

bool EditorWindow::hasFocus() const
{
    return d->focused;
}

void EditorWindow::setPointScale(double pixelsPerPoint)
{
    // Zero, negative and non-finite values leave the old scale in place.
    if (pixelsPerPoint > 0 && std::isfinite(pixelsPerPoint))
        d->pixelsPerPoint = pixelsPerPoint;
}

double EditorWindow::pointScale() const
{
    return d->pixelsPerPoint;
}

void EditorWindow::setPopupScale(double scale)
{
    // Beyond 8 a menu row outgrows any screen.
    if (scale > 0 && std::isfinite(scale))
        d->popupScale = std::min(scale, 8.0);
}

double EditorWindow::popupScale() const
{
    return d->popupScale;
}

bool EditorWindow::screenPosition(int& x, int& y) const
{
    Window child = 0;
    if (d->destroyed)
        return false;
    // The host may have destroyed the window without our having read the DestroyNotify yet. The
    // position is meaningful only when the answer is true.
    XErrorTrap trap(d->display);
    return XTranslateCoordinates(d->display, d->window, d->root, 0, 0, &x, &y, &child) && trap.ok();
}

void EditorWindow::screenSize(int& width, int& height) const
{
    glp::ScreenSize size = glp::screenSizeOf(d->display, d->destroyed ? d->root : d->window);
    width = size.width;
    height = size.height;
}

bool EditorWindow::putImage(const CDIB& image, int srcX, int srcY, int width, int height, int dstX, int dstY)
{
    if (d->destroyed)
        return false;
    bool ok = putPixels(d->display, d->window, d->gc, d->visual, d->depth, image, srcX, srcY, width, height, dstX, dstY);
    XFlush(d->display);
    return ok;
}

std::unique_ptr<GLWindow> EditorWindow::createGLWindow(const glp::SurfaceConfig& config, std::string* error)
{
    XSync(d->display, False); // the other connection must find our window made
    std::unique_ptr<GLWindow> gl(new GLWindow);
    // The name was taken from the open connection, so the second one reaches the same server even
    // when the config left the display name empty.
    gl->connection = XOpenDisplay(d->displayName.c_str());
    if (!gl->connection) {
        if (error)
            *error = "cannot open a second connection to " + d->displayName;
        return nullptr;
    }
    guardConnection(gl->connection);
    glp::WindowConfig windowConfig;
    static_cast<glp::SurfaceConfig&>(windowConfig) = config;
    const float scale = config.backingScale > 0.0f ? config.backingScale : 1.0f;
    // A size of at most 1 by 1 means filling the editor window. Its pixels are divided by the
    // backing scale: 900 pixels at scale 1.5 ask for 600 units. A scale of zero or less counts as
    // 1.
    if (config.width <= 1 && config.height <= 1) {
        windowConfig.width = std::max(1, int(std::lround(d->width / scale)));
        windowConfig.height = std::max(1, int(std::lround(d->height / scale)));
    }
    gl->glSurface = glp::createWindowSurface(gl->connection, d->window, windowConfig, error);
    if (!gl->glSurface)
        return nullptr; // ~GLWindow closes the connection
    XMapWindow(gl->connection, gl->glSurface->window());
    XFlush(gl->connection);
    return gl;
}

void EditorWindow::setCursorShape(int cursorType)
{
    // The shape is remembered even while the cursor is hidden, and applyCursor brings it back when
    // it is shown again.
    d->cursorShape = cursorType;
    d->applyCursor();
}

void EditorWindow::setCursorHidden(bool hidden)
{
    d->cursorHidden = hidden;
    d->applyCursor();
}

Clipboard& EditorWindow::clipboard()
{
    return d->clip;
}

void EditorWindow::requestFocus()
{
    if (d->destroyed)
        return;
    if (d->embedded && d->embedder)
        d->sendXembed(d->embedder, kXembedRequestFocus, 0, 0, 0);
    // Hosts that leave the focus to us (and embedders slow to answer) still let us type.
    if (d->mapped) {
        // The mapped check avoids the BadMatch X raises for a window that is not viewable. The
        // trap is still needed, because a mapped window is not viewable while one of its ancestors
        // is unmapped.
        XErrorTrap trap(d->display);
        XSetInputFocus(d->display, d->window, RevertToParent, d->lastTime);
    }
}

GLWindow::~GLWindow()
{
    // The surface was made on this connection, so it must be released before the connection
    // closes.
    glSurface.reset();
    if (connection) {
        XCloseDisplay(connection);
        unguardConnection(connection);
    }
}

bool GLWindow::resizeToPixels(int width, int height)
{
    if (!glSurface || width <= 0 || height <= 0)
        return false;
    // The surface is sized in units of its backing scale: 901 pixels at scale 2 give 450.5,
    // rounded to 451. Tiny sizes are raised to 1.
    const float scale = glSurface->backingScale();
    return glSurface->resize(std::max(1, int(std::lround(width / scale))), std::max(1, int(std::lround(height / scale))));
}

} // namespace x11p
