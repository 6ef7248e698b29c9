/*
 * Shows the level as a coloured X11 child window and logs to stderr what the host and the user do
 * to it. attached() opens a display connection of its own, creates the window and registers with
 * the host's run loop. Both run loop callbacks lead to processEvents(), which passes queued events
 * to handle() and redraws when something changed. Edits go through the controller, between
 * beginEdit and endEdit. x_ is set only while the view is attached, and detach() undoes what
 * attached() set up.
 */
#include "FixtureView.h"

#include "FixtureEffect.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qfixture {

namespace {

constexpr int kMinWidth = 200;
constexpr int kMinHeight = 150;
constexpr int kMaxWidth = 2000;
constexpr int kMaxHeight = 1500;
// The timer also picks up work that no socket activity announces, such as a level changed by the
// host.
constexpr Linux::TimerInterval kTimerMs = 10;

// Writes one prefixed line and flushes it, so a reader of stderr sees it at once. Text beyond 1023
// characters is cut off.
void say(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "qfixture: %s\n", line);
    std::fflush(stderr);
}

// Appends one code point as one to four bytes: the lead byte tells the length and the others carry
// six bits each. U+00E9 becomes C3 A9 and U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The character a keysym types, or 0.
uint32_t keysymCharacter(KeySym sym)
{
    // Keysyms in the Latin-1 ranges equal their code points.
    if ((sym >= 0x20 && sym < 0x7F) || (sym >= 0xA0 && sym <= 0xFF))
        return static_cast<uint32_t>(sym);
    // Other Unicode keysyms are the code point plus 0x01000000, so 0x010020AC yields 0x20AC.
    if ((sym & 0xFF000000) == 0x01000000)
        return static_cast<uint32_t>(sym & 0xFFFFFF);
    return 0;
}

// Returns -1 for anything that is not a hex digit, which localPaths() uses to reject a broken
// escape.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local paths of a text/uri-list: file URIs on this host, percent-decoded.
std::vector<std::string> localPaths(const std::string& list)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < list.size()) {
        // The last line may lack its newline; it then runs to the end of the list.
        size_t end = list.find('\n', start);
        std::string line = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        // The lines of a uri-list end in CR LF, and the search above removed only the LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.compare(0, 7, "file://") != 0)
            continue;
        size_t slash = line.find('/', 7);
        if (slash == std::string::npos)
            continue;
        std::string host = line.substr(7, slash - 7);
        if (!host.empty() && host != "localhost")
            continue;
        std::string path;
        bool ok = true;
        for (size_t i = slash; i < line.size() && ok; ++i) {
            if (line[i] != '%') {
                path += line[i];
                continue;
            }
            // Both digits must lie inside the line. A cut-off escape gives -1 and thereby drops
            // the whole path.
            int high = i + 2 < line.size() ? hexDigit(line[i + 1]) : -1;
            int low = i + 2 < line.size() ? hexDigit(line[i + 2]) : -1;
            ok = high >= 0 && low >= 0 && (high | low) != 0; // no NUL inside a path
            // %20 gives 2 * 16 + 0 = 32, a space. After a bad escape the byte added here does not
            // matter, because the path is thrown away.
            path += static_cast<char>(high * 16 + low);
            // Together with the loop's own step this passes over the three characters of the
            // escape.
            i += 2;
        }
        if (ok)
            paths.push_back(path);
    }
    return paths;
}

} // namespace

// What exists only while the view is attached: the connection, its window and atoms, and the state
// of a drag. attached() creates it and detach() deletes it.
struct FixtureView::X11 {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Atom xembed, xembedInfo, xdndAware, xdndProxy, xdndEnter, xdndPosition, xdndStatus, xdndDrop, xdndFinished,
        xdndLeave, xdndSelection, xdndTypeList, xdndActionCopy, uriList, dropProperty;
    // The drag under way.
    Window dragSource = 0;
    // Decided when the drag enters, then used to answer the position messages and the drop. A
    // dragSource of 0 means that no drag is under way.
    bool uriListOffered = false;
};

FixtureView::FixtureView(Vst::EditController* controller) : EditorView(controller)
{
    // The view needs a size before it is attached, because attached() creates the window from
    // rect.
    ViewRect size(0, 0, kWidth, kHeight);
    setRect(size);
}

FixtureView::~FixtureView()
{
    // A host that never called removed() still gets its window back.
    if (x_)
        detach();
}

tresult PLUGIN_API FixtureView::isPlatformTypeSupported(FIDString type)
{
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

// Needs a frame that offers IRunLoop, so the host has to set the frame first. A second call while
// attached is refused.
tresult PLUGIN_API FixtureView::attached(void* parent, FIDString type)
{
    if (!parent || x_ || isPlatformTypeSupported(type) != kResultTrue)
        return kResultFalse;
    void* loop = nullptr;
    if (!plugFrame || plugFrame->queryInterface(Linux::IRunLoop::iid, &loop) != kResultOk || !loop) {
        say("the host offers no run loop");
        return kResultFalse;
    }
    // queryInterface added a reference, which detach() releases, or the failure branch below.
    runLoop_ = static_cast<Linux::IRunLoop*>(loop);
    // A separate connection, so this window's events arrive on a descriptor of its own, which the
    // run loop can watch.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        runLoop_->release();
        runLoop_ = nullptr;
        return kResultFalse;
    }
    x_ = new X11;
    X11& x = *x_;
    x.display = display;
    auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    x.xembed = atom("_XEMBED");
    x.xembedInfo = atom("_XEMBED_INFO");
    x.xdndAware = atom("XdndAware");
    x.xdndProxy = atom("XdndProxy");
    x.xdndEnter = atom("XdndEnter");
    x.xdndPosition = atom("XdndPosition");
    x.xdndStatus = atom("XdndStatus");
    x.xdndDrop = atom("XdndDrop");
    x.xdndFinished = atom("XdndFinished");
    x.xdndLeave = atom("XdndLeave");
    x.xdndSelection = atom("XdndSelection");
    x.xdndTypeList = atom("XdndTypeList");
    x.xdndActionCopy = atom("XdndActionCopy");
    x.uriList = atom("text/uri-list");
    x.dropProperty = atom("QFIXTURE_DROP");

    int screen = DefaultScreen(display);
    x.window = XCreateSimpleWindow(display, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)), 0, 0,
                                   static_cast<unsigned>(rect.getWidth()), static_cast<unsigned>(rect.getHeight()), 0,
                                   BlackPixel(display, screen), BlackPixel(display, screen));
    // Not mapped yet: the host maps it (flags 0), or we do on XEMBED_EMBEDDED_NOTIFY.
    long info[2] = {0, 0};
    // Format 32 data is passed to Xlib as an array of long, even where long has 64 bits. The two
    // values are the XEMBED version and flags.
    XChangeProperty(display, x.window, x.xembedInfo, x.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(info), 2);
    // The XDND protocol version that this window announces to drag sources.
    long version = 5;
    XChangeProperty(display, x.window, x.xdndAware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&version), 1);
    // A window that serves as an XDND proxy must name itself in this property, or sources ignore
    // it when a parent window points to it.
    long self = static_cast<long>(x.window);
    XChangeProperty(display, x.window, x.xdndProxy, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&self), 1);
    // Pointer motion is reported only while the left button is down. StructureNotifyMask brings
    // the MapNotify that handle() logs.
    XSelectInput(display, x.window,
                 ExposureMask | ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask |
                     KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
    x.gc = XCreateGC(display, x.window, 0, nullptr);
    // The host talks to the server over another connection, so the window has to exist there
    // before this call returns.
    XSync(display, False);

    // Registered last, when the window and the graphics context are ready for the events that the
    // callbacks will handle.
    runLoop_->registerEventHandler(this, ConnectionNumber(display));
    runLoop_->registerTimer(this, kTimerMs);
    say("attached %dx%d", rect.getWidth(), rect.getHeight());
    return EditorView::attached(parent, type);
}

tresult PLUGIN_API FixtureView::removed()
{
    // Without an attached window there is only the log line and the base class call.
    if (x_)
        detach();
    say("removed");
    return EditorView::removed();
}

// Takes down what attached() built. Callers check x_ first, since it is used here without a test.
void FixtureView::detach()
{
    // Unregistering comes before XCloseDisplay(), so the run loop is not left watching a closed
    // descriptor.
    runLoop_->unregisterEventHandler(this);
    runLoop_->unregisterTimer(this);
    runLoop_->release();
    runLoop_ = nullptr;
    XFreeGC(x_->display, x_->gc);
    XDestroyWindow(x_->display, x_->window);
    XCloseDisplay(x_->display);
    delete x_;
    // The null pointer tells the destructor, onSize() and processEvents() that there is no window
    // any more.
    x_ = nullptr;
}

// Keeps the top left corner and moves the right and bottom edges until the size fits: 100 by 2000
// becomes 200 by 1500.
tresult PLUGIN_API FixtureView::checkSizeConstraint(ViewRect* size)
{
    if (!size)
        return kInvalidArgument;
    size->right = size->left + std::clamp(size->getWidth(), kMinWidth, kMaxWidth);
    size->bottom = size->top + std::clamp(size->getHeight(), kMinHeight, kMaxHeight);
    return kResultTrue;
}

tresult PLUGIN_API FixtureView::onSize(ViewRect* newSize)
{
    if (!newSize)
        return kInvalidArgument;
    // The base class stores the new size in rect, which the lines below and draw() read.
    EditorView::onSize(newSize);
    say("size %d %d", rect.getWidth(), rect.getHeight());
    // A size may also come before the window exists; attached() then picks it up from rect.
    if (x_) {
        XResizeWindow(x_->display, x_->window, static_cast<unsigned>(rect.getWidth()),
                      static_cast<unsigned>(rect.getHeight()));
        draw();
    }
    return kResultTrue;
}

// Only logs keys that the host forwards and claims them as handled. Typing and level changes come
// from the X key events in handle(), which log without the word view.
tresult PLUGIN_API FixtureView::onKeyDown(char16 key, int16 keyCode, int16 modifiers)
{
    say("view key down %d %d %d", key, keyCode, modifiers);
    return kResultTrue;
}

tresult PLUGIN_API FixtureView::onKeyUp(char16 key, int16 keyCode, int16 modifiers)
{
    say("view key up %d %d %d", key, keyCode, modifiers);
    return kResultTrue;
}

tresult PLUGIN_API FixtureView::setContentScaleFactor(ScaleFactor factor)
{
    say("content scale %g", static_cast<double>(factor));
    return kResultTrue;
}

// The descriptor needs no check, because only one was registered.
void PLUGIN_API FixtureView::onFDIsSet(Linux::FileDescriptor)
{
    processEvents();
}

void PLUGIN_API FixtureView::onTimer()
{
    processEvents();
}

void FixtureView::processEvents()
{
    // Xlib may have read events ahead of the host's poll: take every queued one.
    while (x_ && XPending(x_->display) > 0) {
        XEvent event;
        XNextEvent(x_->display, &event);
        // Handling an event can call into the host, and the host may remove the view in response,
        // so x_ is tested again for the next event and before drawing.
        handle(&event);
    }
    // One redraw covers the whole batch. Comparing with the level last drawn catches changes that
    // did not come through edit().
    if (x_ && (dirty_ || level() != drawnLevel_))
        draw();
}

// Reads the controller's parameter, not the value that the audio code uses; without a controller
// it is 0.
double FixtureView::level() const
{
    return controller ? controller->getParamNormalized(kLevelId) : 0.0;
}

// Sets the level within 0 to 1, so a step of 0.1 up from 0.95 ends at 1. Callers open and close
// the edit around it.
void FixtureView::edit(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (!controller)
        return;
    // performEdit() only reports the change to the host, so the controller's own value is set as
    // well.
    controller->setParamNormalized(kLevelId, value);
    controller->performEdit(kLevelId, value);
    dirty_ = true;
}

// Handles one event for the editor window; raw must point to an XEvent and the view must be
// attached. Drawing is left to processEvents() by setting dirty_.
void FixtureView::handle(void* raw)
{
    XEvent& event = *static_cast<XEvent*>(raw);
    X11& x = *x_;
    switch (event.type) {
    case Expose:
        dirty_ = true;
        break;
    case MappingNotify:
        // Xlib caches the keyboard layout; without this, keys would be looked up in the old one
        // after a change.
        XRefreshKeyboardMapping(&event.xmapping);
        break;
    case MapNotify:
        say("mapped");
        break;
    case FocusIn:
    case FocusOut:
        // NotifyPointer events mean only that the pointer is over the window while the focus is
        // elsewhere, so they are not logged as focus changes.
        if (event.xfocus.detail != NotifyPointer)
            say("x focus %s", event.type == FocusIn ? "in" : "out");
        break;
    case ButtonPress:
        if (event.xbutton.button == 1) {
            // The press opens an edit that the release closes. Whether it was a click or a drag
            // depends on motion in between.
            pressed_ = true;
            dragged_ = false;
            controller->beginEdit(kLevelId);
        } else if (event.xbutton.button == 2) {
            // The middle button opens the menu; with Shift held, Escape will not close it.
            runMenu(event.xbutton.x_root, event.xbutton.y_root, (event.xbutton.state & ShiftMask) == 0);
        } else if (event.xbutton.button == 4 || event.xbutton.button == 5) {
            // X reports the wheel as buttons 4 and 5. Each notch is a complete edit of its own.
            say("wheel %s", event.xbutton.button == 4 ? "up" : "down");
            controller->beginEdit(kLevelId);
            edit(level() + (event.xbutton.button == 4 ? 0.1 : -0.1));
            controller->endEdit(kLevelId);
        }
        break;
    case MotionNotify:
        if (pressed_) {
            dragged_ = true;
            // The position across the window is the level: x 120 in a width of 480 gives 0.25. A
            // drag can leave the window, and edit() clamps what comes of that. The max avoids
            // dividing by zero.
            edit(static_cast<double>(event.xmotion.x) / std::max(rect.getWidth(), 1));
        }
        break;
    case ButtonRelease:
        // A release without a press seen by this window is ignored, so endEdit is not sent without
        // its beginEdit.
        if (event.xbutton.button == 1 && pressed_) {
            // A click without motion switches between the ends: above 0.5 goes to 0, and 0.5 or
            // less goes to 1.
            if (!dragged_)
                edit(level() > 0.5 ? 0.0 : 1.0);
            controller->endEdit(kLevelId);
            pressed_ = false;
            say("%s at %d %d", dragged_ ? "drag ended" : "click", event.xbutton.x, event.xbutton.y);
        }
        break;
    case KeyPress:
    case KeyRelease: {
        char bytes[16];
        KeySym sym = NoSymbol;
        XLookupString(&event.xkey, bytes, sizeof bytes, &sym, nullptr);
        // Xlib names Unicode keysyms in strings nobody may free: name those here.
        char unicode[16];
        // 0x010020AC is logged as U20AC and 0x01000041, padded to four digits, as U0041.
        std::snprintf(unicode, sizeof unicode, "U%04lX", sym & 0xFFFFFF);
        const char* name = (sym & 0xFF000000) == 0x01000000 ? unicode : XKeysymToString(sym);
        say("key %s %s", event.type == KeyPress ? "down" : "up", name ? name : "?");
        // Releases are only logged; what follows would otherwise act twice for each key stroke.
        if (event.type != KeyPress)
            break;
        if (sym == XK_Up || sym == XK_Down) {
            controller->beginEdit(kLevelId);
            edit(level() + (sym == XK_Up ? 0.25 : -0.25));
            controller->endEdit(kLevelId);
        } else if (sym == XK_F5 && plugFrame) {
            // F5 switches between the normal and the large size. The view only asks: rect changes
            // when the host calls onSize().
            bool small = rect.getWidth() == kWidth && rect.getHeight() == kHeight;
            ViewRect wanted(0, 0, small ? kLargeWidth : kWidth, small ? kLargeHeight : kHeight);
            tresult result = plugFrame->resizeView(this, &wanted);
            say("asked for %dx%d: %s", wanted.getWidth(), wanted.getHeight(), result == kResultTrue ? "granted" : "refused");
        } else if (sym == XK_F6 && controller && controller->getComponentHandler()) {
            // Asks the host to read the parameter values again.
            controller->getComponentHandler()->restartComponent(Vst::kParamValuesChanged);
        } else if (sym == XK_BackSpace) {
            // Removes one whole character from the UTF-8 text: first the continuation bytes, which
            // look like 10xxxxxx, then the byte before them. For C3 A9 the loop takes A9 and the
            // next step C3.
            while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80)
                typed_.pop_back();
            if (!typed_.empty())
                typed_.pop_back();
            say("text \"%s\"", typed_.c_str());
        } else if (uint32_t c = keysymCharacter(sym)) {
            appendUtf8(typed_, c);
            say("text \"%s\"", typed_.c_str());
        }
        dirty_ = true;
        break;
    }
    case ClientMessage:
        if (event.xclient.message_type == x.xembed) {
            static const char* const kNames[] = {"embedded-notify", "window-activate", "window-deactivate",
                                                 "request-focus",   "focus-in",        "focus-out"};
            // In an XEMBED message the first long is a time stamp and the second is the message
            // number.
            long message = event.xclient.data.l[1];
            if (message >= 0 && message < 6)
                say("xembed %s", kNames[message]);
            else
                say("xembed message %ld", message);
            if (message == 0) // hosts that leave the mapping to us
                XMapWindow(x.display, x.window);
        } else {
            // Other client messages are tried as drag and drop; handleXdnd() ignores types it does
            // not know.
            handleXdnd(&event);
        }
        break;
    case SelectionNotify:
        handleXdnd(&event);
        break;
    default:
        break;
    }
}

// Walks through one drag: enter notes the source and its types, position is answered with a
// status, drop requests the data, and the SelectionNotify that follows brings it and ends the drag
// with finishDrop(). Leave abandons it.
void FixtureView::handleXdnd(void* raw)
{
    XEvent& event = *static_cast<XEvent*>(raw);
    X11& x = *x_;
    if (event.type == SelectionNotify) {
        // An answer for another selection, or one that comes when no drag is under way, has nobody
        // to reply to.
        if (event.xselection.selection != x.xdndSelection || x.dragSource == 0)
            return;
        std::vector<std::string> paths;
        // None means that the source could not deliver the data; paths then stays empty and the
        // drop is refused.
        if (event.xselection.property != None) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so up to 256 KiB are read. True deletes the property
            // once it has been read to the end.
            if (XGetWindowProperty(x.display, x.window, x.dropProperty, 0, 65536, True, AnyPropertyType, &type,
                                   &format, &count, &after, &data) == Success &&
                data && format == 8)
                paths = localPaths(std::string(reinterpret_cast<char*>(data), count));
            // The buffer belongs to the caller even when its format was not the wanted one.
            if (data)
                XFree(data);
        }
        for (const std::string& path : paths)
            say("drop %s", path.c_str());
        if (!paths.empty())
            dropped_ = paths.front();
        // Sent for a refused drop too, because the source waits for this message.
        finishDrop(!paths.empty());
        dirty_ = true;
        return;
    }

    const long* l = event.xclient.data.l;
    // XDND messages carry the source window first. Except for enter, they count only when it is
    // the source of the current drag, so stragglers from an earlier one are ignored.
    auto source = static_cast<Window>(l[0]);
    if (event.xclient.message_type == x.xdndEnter) {
        x.dragSource = source;
        x.uriListOffered = false;
        // The version sits in the top byte: 0x05000001 means version 5, with the lowest bit set.
        int version = static_cast<int>(static_cast<unsigned long>(l[1]) >> 24);
        // The lowest bit says that the source offers more than three types and lists them in a
        // property on its window. Otherwise they are in the last three longs of the message.
        if (l[1] & 1) {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x.display, source, x.xdndTypeList, 0, 1024, False, XA_ATOM, &type, &format, &count,
                                   &after, &data) == Success &&
                data && format == 32) {
                // Xlib returns format 32 data as longs, which is the size of an Atom, so the
                // buffer can be searched directly.
                auto* atoms = reinterpret_cast<Atom*>(data);
                x.uriListOffered = std::find(atoms, atoms + count, x.uriList) != atoms + count;
            }
            if (data)
                XFree(data);
        } else {
            for (int i = 2; i < 5; ++i)
                x.uriListOffered = x.uriListOffered || static_cast<Atom>(l[i]) == x.uriList;
        }
        say("xdnd enter version %d%s", version, x.uriListOffered ? " with a uri list" : "");
    } else if (event.xclient.message_type == x.xdndPosition && source == x.dragSource) {
        XEvent reply{};
        reply.xclient.type = ClientMessage;
        reply.xclient.display = x.display;
        reply.xclient.window = source;
        reply.xclient.message_type = x.xdndStatus;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(x.window);
        // The rectangle in the two longs after this stays zero, so the source goes on sending
        // positions for every move.
        reply.xclient.data.l[1] = x.uriListOffered ? 1 : 0;
        reply.xclient.data.l[4] = x.uriListOffered ? static_cast<long>(x.xdndActionCopy) : 0;
        XSendEvent(x.display, source, False, NoEventMask, &reply);
        // Without a flush the reply could sit in Xlib's buffer while the source waits for it.
        XFlush(x.display);
    } else if (event.xclient.message_type == x.xdndDrop && source == x.dragSource) {
        // There is no data worth requesting, so the drag ends here with a refusal.
        if (!x.uriListOffered) {
            finishDrop(false);
            return;
        }
        // The data arrives later as a SelectionNotify, with the list in dropProperty. dragSource
        // stays set until then, and the time stamp is the one from the drop message.
        XConvertSelection(x.display, x.xdndSelection, x.uriList, x.dropProperty, x.window,
                          static_cast<Time>(l[2]));
        XFlush(x.display);
    } else if (event.xclient.message_type == x.xdndLeave && source == x.dragSource) {
        say("xdnd leave");
        x.dragSource = 0;
    }
}

// Tells the source how the drop ended. dragSource must still be set; it is cleared last, since it
// is the address of the message.
void FixtureView::finishDrop(bool accepted)
{
    X11& x = *x_;
    XEvent reply{};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = x.display;
    reply.xclient.window = x.dragSource;
    reply.xclient.message_type = x.xdndFinished;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = static_cast<long>(x.window);
    reply.xclient.data.l[1] = accepted ? 1 : 0;
    reply.xclient.data.l[2] = accepted ? static_cast<long>(x.xdndActionCopy) : 0;
    XSendEvent(x.display, x.dragSource, False, NoEventMask, &reply);
    XFlush(x.display);
    x.dragSource = 0;
}

// Opens a two-part popup and does not return until it is answered or closed, so the host's run
// loop stands still inside this callback meanwhile.
void FixtureView::runMenu(int rootX, int rootY, bool escapeCloses)
{
    X11& x = *x_;
    Display* display = x.display;
    int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    // The window manager leaves such a window alone, so it appears where it was asked for.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, screen);
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
    Window popup = XCreateWindow(display, RootWindow(display, screen), rootX, rootY, kMenuWidth, kMenuHeight, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, popup);
    XSync(display, False); // override-redirect: viewable now, so the grabs take
    // With owner_events False, button events are reported relative to the popup even when they
    // happen elsewhere, which lets inside() recognise a click outside it.
    bool pointer = XGrabPointer(display, popup, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    bool keyboard = XGrabKeyboard(display, popup, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    say("menu open at %d %d%s%s", rootX, rootY, escapeCloses ? "" : " (Escape does nothing)",
        pointer && keyboard ? "" : " (no grab)");

    // The nested wait: this connection's events until the menu is answered; the editor window's
    // wait for afterwards.
    std::vector<XEvent> later;
    // Stays -1 when the menu is closed without a choice.
    int chosen = -1;
    bool open = true;
    while (open) {
        if (XPending(display) == 0) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            // Sleeps until the connection has data, 50 ms at most, instead of spinning. XPending()
            // then looks again.
            poll(&fd, 1, 50);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.xany.window != popup) {
            later.push_back(event);
            continue;
        }
        auto inside = [&] {
            return event.xbutton.x >= 0 && event.xbutton.x < kMenuWidth && event.xbutton.y >= 0 &&
                   event.xbutton.y < kMenuHeight;
        };
        switch (event.type) {
        case Expose:
            // The upper half is choice 0 and black, the lower half choice 1 and white.
            XSetForeground(display, x.gc, BlackPixel(display, screen));
            XFillRectangle(display, popup, x.gc, 0, 0, kMenuWidth, kMenuHeight / 2);
            XSetForeground(display, x.gc, WhitePixel(display, screen));
            XFillRectangle(display, popup, x.gc, 0, kMenuHeight / 2, kMenuWidth, kMenuHeight / 2);
            XFlush(display);
            break;
        case ButtonPress:
            // A press outside closes the menu without a choice; one inside waits for its release.
            open = inside();
            break;
        case ButtonRelease:
            // Checking for button 1 skips the release of the middle button that opened the menu.
            if (event.xbutton.button == 1 && inside()) {
                chosen = event.xbutton.y < kMenuHeight / 2 ? 0 : 1;
                open = false;
            }
            break;
        case KeyPress:
            // Keys other than Escape leave the menu open.
            open = !escapeCloses || XLookupKeysym(&event.xkey, 0) != XK_Escape;
            break;
        default:
            break;
        }
    }
    // Only grabs that were obtained are given back.
    if (pointer)
        XUngrabPointer(display, CurrentTime);
    if (keyboard)
        XUngrabKeyboard(display, CurrentTime);
    XDestroyWindow(display, popup);
    XFlush(display);
    if (chosen < 0) {
        say("menu closed");
    } else {
        say("menu chose %d", chosen);
        // The choice is one complete edit: the upper half sets 0.25, the lower 0.75.
        controller->beginEdit(kLevelId);
        edit(chosen == 0 ? 0.25 : 0.75);
        controller->endEdit(kLevelId);
    }
    // Events for the editor window are handled now, in the order in which they arrived.
    for (XEvent& event : later)
        handle(&event);
}

// Paints the whole window from the current state, so it needs no record of what was exposed. The
// view must be attached.
void FixtureView::draw()
{
    X11& x = *x_;
    double value = level();
    int width = rect.getWidth();
    int height = rect.getHeight();
    int screen = DefaultScreen(x.display);
    XColor colour{};
    // The colour runs from blue at level 0 to red at 1. The factor 257 stretches 8 bits to the 16
    // that X uses, since 255 * 257 = 65535. Level 0.5 gives red 128 and blue 127.
    auto red = static_cast<unsigned short>(std::lround(value * 255));
    colour.red = static_cast<unsigned short>(red * 257);
    colour.green = 64 * 257;
    colour.blue = static_cast<unsigned short>((255 - red) * 257);
    XAllocColor(x.display, DefaultColormap(x.display, screen), &colour);
    XSetForeground(x.display, x.gc, colour.pixel);
    XFillRectangle(x.display, x.window, x.gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetForeground(x.display, x.gc, WhitePixel(x.display, screen));
    // A white square in the bottom right corner, so it shows where the window believes its edge is
    // after a resize.
    XFillRectangle(x.display, x.window, x.gc, width - kMarker, height - kMarker, kMarker, kMarker);
    char line[64];
    std::snprintf(line, sizeof line, "level %.2f", value);
    // Shows only the file name. Without a slash the search gives npos, and adding 1 wraps it to 0,
    // so the whole text is kept.
    std::string lines[3] = {line, "keys " + typed_, "drop " + dropped_.substr(dropped_.find_last_of('/') + 1)};
    // Baselines at 16, 30 and 44; each line is cut after 60 bytes.
    for (int i = 0; i < 3; ++i)
        XDrawString(x.display, x.window, x.gc, 8, 16 + 14 * i, lines[i].c_str(),
                    static_cast<int>(std::min<size_t>(lines[i].size(), 60)));
    XFlush(x.display);
    // Keeps the value that was painted, not a fresh reading, so a change made meanwhile still
    // triggers the next redraw.
    drawnLevel_ = value;
    dirty_ = false;
}

} // namespace qfixture
