// The drop target side of XDND: the editor window takes files ("text/uri-list") and UTF-8 text.
// The data is asked for at the first position message and the status answered when it arrives,
// so that the editor can decide on what is dragged; a source in this process and on this thread
// (a host's own drag) answers in the meantime.
#include "X11Internal.h"

#include "UriList.h"
#include "XErrorTrap.h"

#include <algorithm>

namespace x11p {

namespace {
constexpr int kXdndVersion = 5;
// Measured from fetchStarted in onTimer(). The comparison is strict: a fetch begun at 10000 still
// waits at 12000 and is given up at 12001.
constexpr uint64_t kFetchTimeoutMs = 2000;
constexpr size_t kMaxDropBytes = 4 << 20;
} // namespace

// Forgets the drag. It zeroes source, to which send() addresses its messages, so a status or
// finished message must go out before this runs. The version, position and time stay and are
// overwritten by the next drag.
void XdndTarget::reset()
{
    active = false;
    source = 0;
    fetchType = 0;
    fetching = fetched = false;
    items.clear();
    positionPending = entered = dropPending = false;
    lastAnswer = 0;
    proposed = 0;
}

void XdndTarget::send(Atom type, long l1, long l2, long l3, long l4)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = source;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(owner.window);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XErrorTrap trap(owner.display); // the source may be gone
    XSendEvent(owner.display, source, False, NoEventMask, &event);
}

void XdndTarget::sendStatus(bool accept, Atom action)
{
    // Bit 1: send a position for every move (an empty rectangle follows).
    send(owner.atoms.xdndStatus, (accept ? 1 : 0) | 2, 0, 0, accept ? long(action) : 0);
}

// Sources of version 5 and up read the result and the action from this message; older ones get
// zeros in those fields. Needs source and version, so callers run it before reset().
void XdndTarget::finish(bool accepted, Atom action)
{
    if (version >= 5)
        send(owner.atoms.xdndFinished, accepted ? 1 : 0, accepted ? long(action) : 0, 0, 0);
    else
        send(owner.atoms.xdndFinished, 0, 0, 0, 0);
}

Atom XdndTarget::actionFor(int answer) const
{
    const Atoms& a = owner.atoms;
    const bool files = std::any_of(items.begin(), items.end(), [](const appkit::DropItem& i) { return i.hasFile; });
    // Answer 2 means copy and 1 means move; other values take the action the source proposed, or
    // copy when it proposed none. With answer 1, dragged text is moved, while files end up as a
    // copy through the check below.
    Atom action = answer == 2 ? a.xdndActionCopy : answer == 1 ? a.xdndActionMove : proposed ? proposed : a.xdndActionCopy;
    // A move would tell the source (a file manager) to delete what it gave us.
    if (files && action != a.xdndActionCopy)
        action = a.xdndActionCopy;
    return action;
}

// Answers the latest position message. A refusal made here, for held input or no items, does not
// reach the sink and leaves entered as it was.
void XdndTarget::answerPosition()
{
    positionPending = false;
    EditorWindowSink* sink = owner.sink;
    if (owner.inputHeld() || items.empty() || !sink) {
        lastAnswer = 0;
        sendStatus(false, 0);
        return;
    }
    // The sink may end the owner inside the call. This copy keeps the shared flag readable
    // afterwards, and when it turned false no member may be touched any more.
    std::shared_ptr<bool> token = owner.life;
    int answer = entered ? sink->dragMove(items, x, y) : sink->dragEnter(items, x, y);
    if (!*token)
        return;
    entered = true;
    lastAnswer = answer;
    sendStatus(answer != 0, actionFor(answer));
}

// Ends a fetch for all outcomes: data, a refused conversion or a timeout. fetched is set even on
// failure, so the drag does not ask again and its later positions are refused because items is
// empty.
void XdndTarget::fetchFinished(bool gotData, const std::vector<unsigned char>& data, Atom type)
{
    fetching = false;
    fetched = true;
    items.clear();
    if (gotData) {
        std::string bytes(data.begin(), data.end());
        const Atoms& a = owner.atoms;
        if (type == a.uriList || fetchType == a.uriList) {
            for (std::string& path : localPathsOfUriList(bytes, localHostName())) {
                appkit::DropItem item;
                item.hasFile = true;
                item.filePath = std::move(path);
                items.push_back(std::move(item));
            }
        } else {
            appkit::DropItem item;
            item.hasText = true;
            // Plain text is read as Latin-1, where each byte is its own code point: byte 0xE9
            // becomes U+00E9 and is stored as the UTF-8 bytes C3 A9. The loop variable is unsigned
            // so that bytes above 0x7F do not turn negative.
            if (fetchType == a.textPlain) {
                std::u32string latin1;
                for (unsigned char c : bytes)
                    latin1 += char32_t(c);
                item.text = encodeUtf8(latin1);
            } else {
                item.text = encodeUtf8(decodeUtf8(bytes));
            }
            // Empty text adds no item, so it is refused just like a failed fetch.
            if (!item.text.empty())
                items.push_back(std::move(item));
        }
    }
    if (positionPending)
        answerPosition();
    if (dropPending && active) {
        dropPending = false;
        // The drop came before its data; decide now.
        bool taken = false;
        Atom action = 0;
        if (!owner.inputHeld() && !items.empty() && owner.sink) {
            std::shared_ptr<bool> token = owner.life;
            int answer = entered ? owner.sink->dragMove(items, x, y) : owner.sink->dragEnter(items, x, y);
            if (!*token)
                return;
            entered = true;
            if (answer != 0) {
                action = actionFor(answer);
                taken = owner.sink->drop(items, x, y);
                if (!*token)
                    return;
            }
        }
        // Sent for a refused drop too, because the source waits for this message to end its drag.
        finish(taken, action);
        reset();
    }
}

// Returns true when the event belonged to the drop protocol and is used up, false when the caller
// should go on with it.
bool XdndTarget::handle(XEvent& event)
{
    const Atoms& a = owner.atoms;
    if (event.type == SelectionNotify) {
        const XSelectionEvent& s = event.xselection;
        if (s.requestor != owner.window || s.selection != a.xdndSelection || !fetching)
            return false;
        std::vector<unsigned char> data;
        Atom type = None;
        int format = 0;
        // A property of None means the source refused the conversion. Incremental transfers (INCR)
        // are not taken and count as a failed fetch.
        bool got = s.property != None &&
                   readProperty(owner.display, owner.window, s.property, true, kMaxDropBytes, type, format, data) &&
                   format == 8 && type != a.incr;
        fetchFinished(got, data, type);
        return true;
    }
    if (event.type != ClientMessage || event.xclient.format != 32)
        return false;
    const XClientMessageEvent& m = event.xclient;
    const Window from = Window(m.data.l[0]);
    if (m.message_type == a.xdndEnter) {
        if (active && entered && owner.sink)
            owner.sink->dragLeave(items); // a new drag without a leave for the old one
        reset();
        // The top byte holds the source's version and bit 0 says that it offers more than three
        // types: 0x05000001 is version 5 with the types in a property.
        int sourceVersion = int((unsigned long)(m.data.l[1]) >> 24);
        if (sourceVersion < 3)
            return true; // too old to speak with
        active = true;
        source = from;
        version = std::min(sourceVersion, kXdndVersion);
        std::vector<Atom> types;
        if (m.data.l[1] & 1) {
            Atom type = None;
            int format = 0;
            std::vector<unsigned char> data;
            XErrorTrap trap(owner.display);
            // Xlib hands out format 32 data as an array of long, whatever the size of long, hence
            // the step of sizeof(long). A partial value at the end is ignored.
            if (readProperty(owner.display, source, a.xdndTypeList, false, 1 << 16, type, format, data) && format == 32)
                for (size_t i = 0; i + sizeof(long) <= data.size(); i += sizeof(long))
                    types.push_back(Atom(*reinterpret_cast<const long*>(&data[i])));
        } else {
            for (int i = 2; i <= 4; ++i)
                if (m.data.l[i])
                    types.push_back(Atom(m.data.l[i]));
        }
        auto offered = [&](Atom t) { return std::find(types.begin(), types.end(), t) != types.end(); };
        // The order is the preference: files before text, and UTF-8 before Latin-1. Without a
        // match fetchType stays 0 and positions are refused without a fetch.
        for (Atom wanted : {a.uriList, a.textPlainUtf8, a.utf8String, a.textPlain})
            if (offered(wanted)) {
                fetchType = wanted;
                break;
            }
        return true;
    }
    if (!active || from != source) {
        // Not the drag under way: nothing to do with it (a stale or forged message).
        return m.message_type == a.xdndPosition || m.message_type == a.xdndDrop || m.message_type == a.xdndLeave;
    }
    if (m.message_type == a.xdndPosition) {
        // Root coordinates are packed as x in the high and y in the low 16 bits: 0x012C00C8 is x
        // 300, y 200.
        const int rootX = int((unsigned long)(m.data.l[2]) >> 16), rootY = int(m.data.l[2] & 0xFFFF);
        owner.fromRoot(rootX, rootY, x, y);
        time = version >= 1 && m.data.l[3] ? Time(m.data.l[3]) : CurrentTime;
        proposed = version >= 2 ? Atom(m.data.l[4]) : a.xdndActionCopy;
        // Stays set while the data is on its way. Further positions only update x and y, so the
        // one answer is for the newest place.
        positionPending = true;
        if (fetched) {
            answerPosition();
        } else if (!fetching) {
            if (!fetchType) {
                fetched = true;
                answerPosition();
            } else {
                fetching = true;
                fetchStarted = nowMs();
                // The reply comes back as the SelectionNotify handled at the top of this method.
                XConvertSelection(owner.display, a.xdndSelection, fetchType, a.dropProperty, owner.window, time);
                XFlush(owner.display);
            }
        }
        return true;
    }
    if (m.message_type == a.xdndLeave) {
        if (entered && owner.sink)
            owner.sink->dragLeave(items);
        reset();
        return true;
    }
    if (m.message_type == a.xdndDrop) {
        if (version >= 1 && m.data.l[2])
            time = Time(m.data.l[2]);
        if (fetching) {
            // fetchFinished() then decides and finishes the drop; onTimer() bounds the wait if the
            // source stays silent.
            dropPending = true;
            return true;
        }
        bool taken = false;
        Atom action = 0;
        if (lastAnswer != 0 && !items.empty() && !owner.inputHeld() && owner.sink) {
            std::shared_ptr<bool> token = owner.life;
            action = actionFor(lastAnswer);
            taken = owner.sink->drop(items, x, y);
            if (!*token)
                return true;
        }
        finish(taken, action);
        reset();
        return true;
    }
    return false;
}

void XdndTarget::onTimer()
{
    if (fetching && nowMs() - fetchStarted > kFetchTimeoutMs)
        fetchFinished(false, {}, None);
}

} // namespace x11p
