// The drag source side of XDND, enough to drag files the way file managers do, or a text.
#include "EditorX11.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdio>

namespace vst3host {

namespace {

constexpr int kXdndVersion = 5;
// begin() waits this long for the target's first answer; drop() waits for kFinishTimeout after the
// drop message, since the target fetches the data in that time.
constexpr auto kStatusTimeout = std::chrono::seconds(3);
constexpr auto kFinishTimeout = std::chrono::seconds(5);

// One 32-bit item of a window property of the given type, or false.
bool readItem(Display* display, Window window, Atom property, Atom type, unsigned long& value)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The request asks for one item only. A missing property or one of another type fails the
    // checks on type, format and count, and value then keeps what the caller put there.
    bool ok = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count, &after,
                                 &data) == Success &&
              actualType == type && format == 32 && count == 1 && data;
    if (ok)
        value = reinterpret_cast<unsigned long*>(data)[0]; // format 32 items are longs in Xlib
    // Xlib can hand back a buffer even when the property does not match, so freeing depends on the
    // pointer and not on ok.
    if (data)
        XFree(data);
    return ok;
}

std::string hex(unsigned long value)
{
    // Room for "0x", the 16 digits of a 64-bit value and the terminator, 19 characters in all.
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

} // namespace

// Creates an unmapped 1x1 window that stands for the source in the protocol: it owns the
// selection, is named in every message sent, and receives the target's answers. Client messages
// need no event mask, because events sent with an empty mask go to the client that created the
// window.
XdndSource::XdndSource(Display* display, Report report) : display_(display), report_(std::move(report))
{
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attributes);
    auto atom = [&](const char* name) { return XInternAtom(display_, name, False); };
    aware_ = atom("XdndAware");
    proxy_ = atom("XdndProxy");
    enter_ = atom("XdndEnter");
    position_ = atom("XdndPosition");
    status_ = atom("XdndStatus");
    drop_ = atom("XdndDrop");
    finished_ = atom("XdndFinished");
    leave_ = atom("XdndLeave");
    selection_ = atom("XdndSelection");
    copy_ = atom("XdndActionCopy");
    uriList_ = atom("text/uri-list");
    targets_ = atom("TARGETS");
    textUtf8_ = atom("text/plain;charset=utf-8");
    utf8String_ = atom("UTF8_STRING");
    textPlain_ = atom("text/plain");
}

// The leave message names window_ as its source, so a drag still active is ended before the window
// goes away.
XdndSource::~XdndSource()
{
    leave();
    XDestroyWindow(display_, window_);
}

std::string XdndSource::atomName(Atom atom)
{
    if (atom == 0)
        return "none";
    // The atom can come from the target's message and need not exist. The trap catches the X error
    // for that case, and the number is shown in place of a name.
    XErrorTrap trap(display_);
    char* name = XGetAtomName(display_, atom);
    std::string text = name && !trap.failed() ? name : hex(atom);
    if (name)
        XFree(name);
    return text;
}

// Takes the events that belong to the source window and returns true for them; false leaves an
// event to the caller. The answers are only recorded here, in the flags that the wait conditions
// of begin() and drop() test.
bool XdndSource::handle(const XEvent& event)
{
    if (event.type == ClientMessage && event.xclient.window == window_) {
        const long* l = event.xclient.data.l;
        // Both answers carry the target window in their first item. It is compared with target_,
        // not to_, because a proxy answers on behalf of the window under the point.
        if (!active_ || static_cast<Window>(l[0]) != target_)
            return true; // a stale answer about another drag
        if (event.xclient.message_type == status_) {
            statusSeen_ = true;
            // Bit 0 says whether the target takes the drop. The action counts only together with
            // it, so a refusal resets action_ to 0.
            accepted_ = (l[1] & 1) != 0;
            action_ = accepted_ ? static_cast<Atom>(l[4]) : 0;
        } else if (event.xclient.message_type == finished_) {
            finishedSeen_ = true;
            // Before version 5 the message carries no result: a finish is a success.
            finishedAccepted_ = version_ < 5 || (l[1] & 1) != 0;
            // A version 4 target gets the action of its last status message, while a version 5
            // target names the action it performed in the third item. A refused finish has none.
            finishedAction_ = !finishedAccepted_ ? 0 : version_ < 5 ? action_ : static_cast<Atom>(l[2]);
        }
        return true;
    }
    if (event.type == SelectionRequest && event.xselectionrequest.owner == window_) {
        answer(event.xselectionrequest);
        return true;
    }
    // These events concern the source window but change nothing in the drag, so they are just
    // consumed.
    if ((event.type == SelectionClear && event.xselectionclear.window == window_) ||
        (event.type == PropertyNotify && event.xproperty.window == window_))
        return true;
    return false;
}

// Serves the target's request for the dragged data: the bytes go into a property on the
// requestor's window, then a SelectionNotify tells it where to look. A reply is sent in every
// case, since the requestor waits for one.
void XdndSource::answer(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display_;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None means refusal. It stays so unless a branch below has stored data, which covers unknown
    // types, content the drag does not have and requests outside an active drag.
    reply.xselection.property = None;
    // Obsolete requestors name no property: the target atom stands in.
    Atom property = request.property != None ? request.property : request.target;
    // The requestor's window belongs to another client and may vanish before the property is
    // written or the reply is sent.
    XErrorTrap trap(display_);
    if (request.selection == selection_ && active_) {
        const bool textType = request.target == textUtf8_ || request.target == utf8String_ || request.target == textPlain_;
        if (request.target == uriList_ && hasFiles_) {
            XChangeProperty(display_, request.requestor, property, uriList_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uris_.data()), static_cast<int>(uris_.size()));
            reply.xselection.property = property;
        } else if (textType && hasText_) {
            // All three text types get the same bytes; the property's type repeats the one asked
            // for, as the requestor expects.
            XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text_.data()), static_cast<int>(text_.size()));
            reply.xselection.property = property;
        } else if (request.target == targets_) {
            // Holds the largest list: TARGETS itself, the file list and three text types make 5.
            // Files alone give 2 entries, a text alone gives 4. Atom is as wide as a long, which
            // Xlib expects for format 32 data.
            Atom offered[5] = {targets_};
            int count = 1;
            if (hasFiles_)
                offered[count++] = uriList_;
            if (hasText_) {
                offered[count++] = textUtf8_;
                offered[count++] = utf8String_;
                offered[count++] = textPlain_;
            }
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), count);
            reply.xselection.property = property;
        }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    if (trap.failed())
        report_("warning: the drop target's selection request could not be answered");
}

// Finds the window that takes part in drag and drop at a root position. It returns None when there
// is none or an X error occurred on the way. On success version is what the target announces, and
// proxy is the window to send to, or None when messages go to the target itself.
Window XdndSource::findTarget(int rootX, int rootY, int& version, Window& proxy)
{
    XErrorTrap trap(display_);
    Window root = DefaultRootWindow(display_);
    Window window = root;
    // Down from the root through the windows under the point; the first aware one is the target.
    for (int depth = 0; depth < 64; ++depth) {
        int x = 0;
        int y = 0;
        Window child = None;
        // Each step translates from the root again, so rootX and rootY stay valid at every depth.
        // The call yields the child of window under the point, and None ends the descent at the
        // innermost window.
        if (!XTranslateCoordinates(display_, root, window, rootX, rootY, &x, &y, &child) || child == None)
            break;
        window = child;
        // A proxy counts only when it names itself as its own proxy.
        unsigned long named = 0;
        unsigned long self = 0;
        Window checked = window;
        // Reset at every level, so that a proxy found on an outer window without awareness is not
        // reported for an inner one.
        proxy = None;
        if (readItem(display_, window, proxy_, XA_WINDOW, named) &&
            readItem(display_, static_cast<Window>(named), proxy_, XA_WINDOW, self) && self == named) {
            proxy = static_cast<Window>(named);
            checked = proxy;
        }
        unsigned long awareVersion = 0;
        // With a proxy, the awareness and its version are read from the proxy, but the window
        // under the point is still the one returned.
        if (readItem(display_, checked, aware_, XA_ATOM, awareVersion)) {
            version = static_cast<int>(awareVersion);
            return trap.failed() ? None : window;
        }
    }
    proxy = None;
    return None;
}

// Sends one protocol message with window_ as the source in the first item. The receiver and the
// window named in the event differ when a proxy is in use. The trap covers a receiver that has
// closed in the meantime.
void XdndSource::send(Window to, Window target, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = target; // the window under the point, also when a proxy receives it
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(window_);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XErrorTrap trap(display_);
    XSendEvent(display_, to, False, NoEventMask, &event);
}

// Starts a drag at one point and waits for the target's verdict; enter() and drop() both build on
// it. After Accepted or Refused the drag is still active, and the caller must hold it, drop or
// leave. After NoTarget or Failed nothing is active.
XdndSource::Begun XdndSource::begin(const DragItems& items, int rootX, int rootY, const EventWait& wait,
                                     std::string& error)
{
    leave();
    int version = 0;
    Window proxy = None;
    Window target = findTarget(rootX, rootY, version, proxy);
    if (target == None || version < 3)
        return Begun::NoTarget;
    // Both sides speak the lower version: a target announcing 6 is addressed with 5, one
    // announcing 4 with 4.
    version = std::min(version, kXdndVersion);
    to_ = proxy != None ? proxy : target;

    // The drag's state and data are complete before the first message goes out, because handle()
    // ignores answers and answer() refuses data unless active_ is set, and a target may ask for
    // data before it answers.
    active_ = true;
    target_ = target;
    version_ = version;
    statusSeen_ = accepted_ = finishedSeen_ = finishedAccepted_ = false;
    action_ = finishedAction_ = 0;
    hasFiles_ = !items.files.empty();
    hasText_ = items.hasText;
    text_ = items.text;
    uris_.clear();
    for (const std::string& path : items.files)
        uris_ += fileUri(path) + "\r\n";
    Time time = serverTime(display_, window_);
    XSetSelectionOwner(display_, selection_, window_, time);
    // XSetSelectionOwner returns no result, so reading the owner back is the way to learn whether
    // it worked.
    if (XGetSelectionOwner(display_, selection_) != window_) {
        active_ = false;
        error = "cannot own the XdndSelection";
        return Begun::Failed;
    }
    report_("drop target " + hex(target) + (proxy != None ? " proxy " + hex(proxy) : "") + " version " +
            std::to_string(version));

    // At most three types fit in the Enter message.
    long types[3] = {0, 0, 0};
    if (hasFiles_ && hasText_) {
        types[0] = static_cast<long>(uriList_);
        types[1] = static_cast<long>(textUtf8_);
        types[2] = static_cast<long>(utf8String_);
    } else if (hasText_) {
        types[0] = static_cast<long>(textUtf8_);
        types[1] = static_cast<long>(utf8String_);
        types[2] = static_cast<long>(textPlain_);
    } else {
        types[0] = static_cast<long>(uriList_);
    }
    // The version sits in the top byte, so 5 becomes 0x05000000. Bit 0 stays clear, which says
    // that the types are all in this message and no longer list needs reading.
    send(to_, target, enter_, static_cast<long>(version) << 24, types[0], types[1], types[2]);
    // X fills the upper 16 bits and Y the lower: 300, 200 becomes 0x012C00C8. The mask keeps the
    // sign bits of a negative Y out of the X half.
    send(to_, target, position_, 0, (static_cast<long>(rootX) << 16) | (rootY & 0xFFFF), static_cast<long>(time),
         static_cast<long>(copy_));
    // Without the flush the messages could stay in Xlib's buffer while the wait runs.
    XFlush(display_);
    if (!wait([&] { return statusSeen_; }, kStatusTimeout)) {
        // Tells a slow target that the drag is over; with active_ cleared, a status that comes
        // later is dropped as stale.
        send(to_, target, leave_, 0, 0, 0, 0);
        XFlush(display_);
        active_ = false;
        error = "drop: no XdndStatus from the target";
        return Begun::Failed;
    }
    return accepted_ ? Begun::Accepted : Begun::Refused;
}

// Ends the active drag without a drop and does nothing when there is none, so begin() and the
// destructor can call it unconditionally. Only a drag held by enter() is reported as left.
void XdndSource::leave()
{
    if (!active_)
        return;
    send(to_, target_, leave_, 0, 0, 0, 0);
    XFlush(display_);
    active_ = false;
    if (held_)
        report_("drag left");
    held_ = false;
}

// Starts a drag and keeps it over the point until leave(), the next begin() or destruction. A
// missing target or a refusal is a reported outcome and returns true; only a failed exchange
// returns false.
bool XdndSource::enter(const DragItems& items, int rootX, int rootY, const EventWait& wait, std::string& error)
{
    switch (begin(items, rootX, rootY, wait, error)) {
    case Begun::Failed: return false;
    case Begun::NoTarget: report_("drag no-target"); return true;
    case Begun::Accepted: report_("drag accepted " + atomName(action_)); break;
    case Begun::Refused: report_("drag refused"); break;
    }
    // Set for a refused drag too, since the target has been entered either way. It comes after
    // begin(), whose call to leave() clears it.
    held_ = true;
    return true;
}

// Runs a whole drag in one call: enter, position, status, drop, finish. As in enter(), a refusal
// or a missing target counts as a result and not as an error.
bool XdndSource::drop(const DragItems& items, int rootX, int rootY, const EventWait& wait, std::string& error)
{
    switch (begin(items, rootX, rootY, wait, error)) {
    case Begun::Failed: return false;
    case Begun::NoTarget: report_("drop no-target"); return true;
    case Begun::Refused:
        // The target was entered and must be told that no drop follows. held_ is false here, so no
        // "drag left" line appears.
        leave();
        report_("drop refused");
        return true;
    case Begun::Accepted: break;
    }
    report_("drop status accept " + atomName(action_));
    send(to_, target_, drop_, 0, static_cast<long>(serverTime(display_, window_)), 0, 0);
    XFlush(display_);
    bool finished = wait([&] { return finishedSeen_; }, kFinishTimeout);
    // active_ stays set through the wait, since the target fetches the data and sends its finish
    // message in that time. After the drop message no leave is sent, not even on a timeout.
    active_ = false;
    if (!finished) {
        error = "drop: no XdndFinished from the target";
        return false;
    }
    report_(std::string("drop finished ") + (finishedAccepted_ ? "accepted " + atomName(finishedAction_) : "refused"));
    return true;
}

} // namespace vst3host
