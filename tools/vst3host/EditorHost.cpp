/*
 * Hosts a plug-in's editor view in a top-level X11 window and carries out the script steps that
 * call into the plug-in. create() builds the display connection, the window, the run loop and the
 * frame; open() then attaches the view, waits for the X events that reveal the plug-in's child
 * window, and finishes the XEmbed handshake. State is what these share: X events reach it through
 * the run loop, resize requests through the frame, steps through uiStep. runScript() drives the
 * steps from a second thread while the calling thread keeps the loop turning. close() undoes
 * open() and has to come before the frame, loop and display go, which the destructor sees to.
 */
#include "EditorHost.h"

#include "EditorX11.h"
#include "Score.h"
#include "ScriptThread.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace vst3host {

namespace {

using namespace std::chrono_literals;

// Inclusive limit for either side of the editor; validSize turns down anything larger before it
// reaches XResizeWindow.
constexpr int kMaxSize = 16384;
// The window has this size from create() on, and open() falls back to it when the view's getSize
// gives nothing usable.
constexpr int kDefaultWidth = 400;
constexpr int kDefaultHeight = 300;

// XEmbed messages and flags.
constexpr long kXembedEmbeddedNotify = 0;
constexpr long kXembedWindowActivate = 1;
// This message arrives from the embedded window; the other three are sent to it.
constexpr long kXembedRequestFocus = 3;
constexpr long kXembedFocusIn = 4;
constexpr long kXembedFocusCurrent = 0;
// A bit of the second word of _XEMBED_INFO, the flags; the first word is the version.
constexpr unsigned long kXembedMapped = 1;

// VST3 virtual key codes and modifiers (pluginterfaces/base/keycodes.h, absent from this SDK copy).
enum : int16 {
    // The values count up from kKeyBack = 1, so kKeyReturn is 4 and kKeyHelp 23. Adding or moving
    // a name in between would shift the codes the plug-in receives. kKeyF1 starts afresh at 40,
    // and viewKey counts the other function keys from it.
    kKeyBack = 1, kKeyTab, kKeyClear, kKeyReturn, kKeyPause, kKeyEscape, kKeySpace, kKeyNext, kKeyEnd, kKeyHome,
    kKeyLeft, kKeyUp, kKeyRight, kKeyDown, kKeyPageUp, kKeyPageDown, kKeySelect, kKeyPrint, kKeyEnter, kKeySnapshot,
    kKeyInsert, kKeyDelete, kKeyHelp, kKeyF1 = 40,
};
enum : int16 { kShiftKey = 1 << 0, kAlternateKey = 1 << 1, kCommandKey = 1 << 2, kControlKey = 1 << 3 };

// The longest text, "0x" with 16 digits and the terminator, takes 19 of the 24 bytes.
std::string hex(unsigned long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// Six significant digits, so 0.123456789 is reported as 0.123457.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Width and height are differences of the rectangle's edges, so an inverted rectangle gives a
// negative size and fails here as an empty one does.
bool validSize(const ViewRect& rect)
{
    return rect.getWidth() > 0 && rect.getHeight() > 0 && rect.getWidth() <= kMaxSize && rect.getHeight() <= kMaxSize;
}

// What a host passes to onKeyDown for a combo: the character, the virtual key, the modifiers.
void viewKey(const std::vector<unsigned long>& combo, char16& character, int16& virtualKey, int16& modifiers)
{
    // Reset first, so a key without any mapping yields zeros and not what the caller's variables
    // held.
    character = 0;
    virtualKey = 0;
    modifiers = 0;
    // Everything before the last entry is a held modifier. Writing i + 1 < size() avoids size() -
    // 1, which would wrap around on an empty combo. Just the left-hand keysyms count: the right
    // Shift would set nothing.
    for (size_t i = 0; i + 1 < combo.size(); ++i) {
        switch (combo[i]) {
        case XK_Shift_L: modifiers |= kShiftKey; break;
        case XK_Alt_L: modifiers |= kAlternateKey; break;
        case XK_Control_L: modifiers |= kCommandKey; break; // as on Windows: ctrl is the command key
        case XK_Super_L: modifiers |= kControlKey; break;
        default: break;
        }
    }
    // The last entry is the key being pressed, so the combo must hold at least one keysym.
    KeySym sym = combo.back();
    static const struct {
        KeySym sym;
        int16 key;
    } kSpecial[] = {
        {XK_BackSpace, kKeyBack}, {XK_Tab, kKeyTab},        {XK_Clear, kKeyClear},         {XK_Return, kKeyReturn},
        {XK_Pause, kKeyPause},    {XK_Escape, kKeyEscape},  {XK_End, kKeyEnd},             {XK_Home, kKeyHome},
        {XK_Left, kKeyLeft},      {XK_Up, kKeyUp},          {XK_Right, kKeyRight},         {XK_Down, kKeyDown},
        {XK_Page_Up, kKeyPageUp}, {XK_Page_Down, kKeyPageDown}, {XK_Select, kKeySelect},   {XK_Print, kKeyPrint},
        {XK_KP_Enter, kKeyEnter}, {XK_Insert, kKeyInsert},  {XK_Delete, kKeyDelete},       {XK_Help, kKeyHelp},
    };
    for (const auto& special : kSpecial)
        if (special.sym == sym)
            virtualKey = special.key;
    // The keysyms of the function keys are consecutive: for F5 the difference to XK_F1 is 4, which
    // gives 44.
    if (sym >= XK_F1 && sym <= XK_F12)
        virtualKey = static_cast<int16>(kKeyF1 + (sym - XK_F1));
    // Space is the one key that gets both a virtual key and a character, so it is handled apart
    // from the table.
    if (sym == XK_space) {
        virtualKey = kKeySpace;
        character = ' ';
    }
    // Keys with a virtual key are done; apart from space they keep character 0.
    if (virtualKey != 0)
        return;
    // The combo names the unshifted key, so Shift has to be applied here: Shift+a turns 0x61 into
    // 0x41. XConvertCase knows letter case and not the keyboard layout, so Shift+1 still gives
    // '1'.
    if (modifiers & kShiftKey) {
        KeySym lower = 0;
        KeySym upper = 0;
        XConvertCase(sym, &lower, &upper);
        sym = upper;
    }
    // Latin-1 keysyms equal their character codes. Other Unicode keysyms are the code point plus
    // 0x01000000, so 0x010020AC becomes 0x20AC. Code points from 0x10000 on do not fit one char16
    // and leave the character at 0.
    if ((sym >= 0x20 && sym < 0x7F) || (sym >= 0xA0 && sym <= 0xFF))
        character = static_cast<char16>(sym);
    else if ((sym & 0xFF000000) == 0x01000000 && (sym & 0xFFFFFF) < 0x10000)
        character = static_cast<char16>(sym & 0xFFFF);
}

// The state file of the save and load steps: a tag, then the component's and the controller's
// states, each as a 64-bit little-endian size and its bytes.
constexpr char kStateTag[8] = {'V', '3', 'H', 'S', 'T', 'A', 'T', '1'};

bool writeStateFile(const std::string& path, const Plugin::Preset& preset, std::string& error)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    auto put = [&](const std::vector<uint8_t>& bytes) {
        uint8_t size[8];
        // Shifting byte by byte makes the file the same on any machine: a size of 300 is written
        // as 2C 01 and six zero bytes.
        for (int i = 0; i < 8; ++i)
            size[i] = static_cast<uint8_t>(static_cast<uint64_t>(bytes.size()) >> (8 * i));
        file.write(reinterpret_cast<const char*>(size), sizeof size);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    file.write(kStateTag, sizeof kStateTag);
    put(preset.component);
    put(preset.controller);
    // Closed before the check, so that an error while flushing the last buffered bytes is seen as
    // well.
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// On failure the preset may already hold the component's state, as the two are filled one after
// the other; callers should use it only when this returns true.
bool readStateFile(const std::string& path, Plugin::Preset& preset, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that did not open simply reads as empty, so one test covers a missing, a short and a
    // foreign file. The length is checked before memcmp reads the tag.
    if (!file.is_open() || bytes.size() < sizeof kStateTag || std::memcmp(bytes.data(), kStateTag, sizeof kStateTag) != 0) {
        error = path + " is no state file of the save step";
        return false;
    }
    size_t at = sizeof kStateTag;
    auto take = [&](std::vector<uint8_t>& to) {
        // at does not pass bytes.size(), so this subtraction cannot wrap.
        if (bytes.size() - at < 8)
            return false;
        uint64_t size = 0;
        for (int i = 0; i < 8; ++i)
            size |= static_cast<uint64_t>(bytes[at + static_cast<size_t>(i)]) << (8 * i);
        at += 8;
        // The size comes from the file and may be anything. Comparing it with what remains,
        // instead of adding it to at, keeps a huge value from overflowing past the check.
        if (size > bytes.size() - at)
            return false;
        to.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(size)));
        at += static_cast<size_t>(size);
        return true;
    };
    // Same order as in writeStateFile, and nothing may follow: two empty states make a file of
    // exactly 8 + 8 + 8 = 24 bytes, and a 25th byte is refused.
    if (!take(preset.component) || !take(preset.controller) || at != bytes.size()) {
        error = path + " is cut short or too long";
        return false;
    }
    return true;
}

} // namespace

// The frame the view lives in: resizeView goes to the host, the run loop to the loop.
class EditorFrame : public HostObject<IPlugFrame, Linux::IRunLoop>
{
public:
    EditorFrame(RunLoop& loop, std::function<tresult(IPlugView*, ViewRect*)> resize, bool offerRunLoop)
        : loop_(loop), resize_(std::move(resize)), offerRunLoop_(offerRunLoop)
    {
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // The class implements IRunLoop either way; refusing the query is what hides it from the
        // plug-in. With a null obj the base class decides.
        if (!offerRunLoop_ && obj && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = nullptr;
            return kNoInterface;
        }
        return HostObject::queryInterface(iid, obj);
    }
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override { return resize_(view, newSize); }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        return loop_.registerEventHandler(handler, fd);
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        return loop_.unregisterEventHandler(handler);
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        return loop_.registerTimer(handler, milliseconds);
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        return loop_.unregisterTimer(handler);
    }

private:
    // A reference, so the loop must outlive the frame. EditorHost::State declares the loop first
    // and therefore destroys it last.
    RunLoop& loop_;
    std::function<tresult(IPlugView*, ViewRect*)> resize_;
    bool offerRunLoop_;
};

// The lambdas create() gives to the loop and the frame hold a reference to this object, so its
// address must not change; that is why it sits behind a unique_ptr and the pointer is moved, not
// the object.
struct EditorHost::State {
    State(Plugin& p, Report r) : plugin(p), report(std::move(r)) {}

    void warn(const std::string& text) { report("warning: " + text); }
    void dispatchHost();
    void handleHostEvent(XEvent& event);
    void adopt(Window window);
    void readInfo();
    void embed();
    void sendXembed(long message, long detail, long data1, long data2);
    tresult resizeView(IPlugView* requester, ViewRect* newSize);
    void applySize(int w, int h);
    bool uiStep(const EditorStep& step, std::string& error);
    bool sendMidi(const std::vector<std::vector<unsigned char>>& messages, std::string& error);

    EditorHost* owner = nullptr; // for reopen
    // Not owned: the plug-in must outlive the host, whose destructor still calls into the view.
    Plugin& plugin;
    Report report;
    Display* display = nullptr;
    Window window = 0;
    Atom xembed = 0;
    Atom xembedInfo = 0;
    std::unique_ptr<RunLoop> loop;
    std::unique_ptr<EditorFrame> frame;

    // The host's own reference from createView, given back in close(). Null means closed, and the
    // event and resize handlers test it.
    IPlugView* view = nullptr;
    std::atomic<bool> viewOpen{false}; // for the script thread
    // The size last requested for our window, set by applySize. The "size" reports print these,
    // not the rectangle after onSize.
    int width = 0;
    int height = 0;
    int resizing = 0; // depth of resizeView calls, against onSize asking again
    Window child = 0; // the window the plug-in made in ours
    // Set once readInfo has read a valid _XEMBED_INFO from the current child; open() waits for it.
    bool infoKnown = false;
    // The flags of the last valid read, kept so that readInfo can tell when the mapped bit goes
    // from set to clear.
    unsigned long infoFlags = 0;
    // Set at the end of embed(). It changes what the mapped flag means in readInfo and lets focus
    // requests through.
    bool embedded = false;
    int64 projectSamples = 0; // of the blocks the midi steps processed
    std::vector<std::pair<Vst::ParamID, double>> pendingSets; // for the processor's next block
};

EditorHost::EditorHost(std::unique_ptr<State> state) : state_(std::move(state))
{
    state_->owner = this;
}

// State does not close the display by itself, so a failure after XOpenDisplay has to do it by
// hand. Once an EditorHost exists, its destructor takes over the cleanup.
std::unique_ptr<EditorHost> EditorHost::create(Plugin& plugin, Report report, std::string& error, bool offerRunLoop)
{
    auto state = std::make_unique<State>(plugin, std::move(report));
    State& s = *state;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) {
        const char* name = std::getenv("DISPLAY");
        error = std::string("cannot open the X display ") + (name ? name : "(DISPLAY is not set)");
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(s.display, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(s.display);
        error = "the X server has no XTest extension";
        return nullptr;
    }
    installXErrorHandler(s.display, s.report);
    s.xembed = XInternAtom(s.display, "_XEMBED", False);
    s.xembedInfo = XInternAtom(s.display, "_XEMBED_INFO", False);
    int screen = DefaultScreen(s.display);
    s.width = kDefaultWidth;
    s.height = kDefaultHeight;
    s.window = XCreateSimpleWindow(s.display, RootWindow(s.display, screen), 0, 0, static_cast<unsigned>(s.width),
                                   static_cast<unsigned>(s.height), 0, BlackPixel(s.display, screen),
                                   BlackPixel(s.display, screen));
    // SubstructureNotifyMask delivers the creation and reparenting of windows inside ours. Without
    // it the plug-in's window would go unnoticed and open() would give up after its wait.
    XSelectInput(s.display, s.window, StructureNotifyMask | SubstructureNotifyMask | PropertyChangeMask);
    XStoreName(s.display, s.window, "vst3host editor");

    s.loop = std::make_unique<RunLoop>([&s](const std::string& text) { s.warn(text); });
    // XPending is asked besides watching the connection's descriptor: Xlib may already have read
    // events into its queue, and then the socket shows nothing more to read.
    s.loop->setHostSource(
        ConnectionNumber(s.display), [&s] { return XPending(s.display) > 0; }, [&s] { s.dispatchHost(); });
    s.frame = std::make_unique<EditorFrame>(
        *s.loop, [&s](IPlugView* view, ViewRect* size) { return s.resizeView(view, size); }, offerRunLoop);
    XSync(s.display, False);
    return std::unique_ptr<EditorHost>(new EditorHost(std::move(state)));
}

// The order matters: close() calls removed() while the window, frame and loop still exist, and the
// display goes last because the steps before it talk to the X server.
EditorHost::~EditorHost()
{
    State& s = *state_;
    close();
    s.loop->clear();
    XDestroyWindow(s.display, s.window);
    XSync(s.display, False);
    removeXErrorHandler();
    XCloseDisplay(s.display);
}

RunLoop& EditorHost::loop()
{
    return *state_->loop;
}

bool EditorHost::isOpen() const
{
    return state_->view != nullptr;
}

void EditorHost::State::dispatchHost()
{
    // XNextEvent blocks on an empty queue, so XPending is asked before each call.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handleHostEvent(event);
    }
}

void EditorHost::State::handleHostEvent(XEvent& event)
{
    switch (event.type) {
    case CreateNotify:
        // The first child seen while a view is set becomes the editor window; later ones are
        // ignored as long as it lasts. open() sets view before attached(), so windows made during
        // that call count.
        if (view && child == None && event.xcreatewindow.parent == window)
            adopt(event.xcreatewindow.window);
        return;
    case ReparentNotify:
        // Covers a plug-in that makes its window elsewhere and then moves it into ours. The other
        // branch forgets a child that is moved out again.
        if (view && child == None && event.xreparent.parent == window)
            adopt(event.xreparent.window);
        else if (event.xreparent.window == child && event.xreparent.parent != window)
            child = None;
        return;
    case DestroyNotify:
        if (event.xdestroywindow.window == child)
            child = None;
        return;
    case PropertyNotify:
        // The property may be set after the window is created, or changed later; both arrive here.
        if (child != None && event.xproperty.window == child && event.xproperty.atom == xembedInfo)
            readInfo();
        return;
    case ClientMessage:
        if (event.xclient.window == window && event.xclient.message_type == xembed) {
            // The embedded window asks for the focus: it has it as soon as it asks.
            if (event.xclient.data.l[1] == kXembedRequestFocus && child != None && embedded) {
                XErrorTrap trap(display);
                sendXembed(kXembedFocusIn, kXembedFocusCurrent, 0, 0);
                XSetInputFocus(display, child, RevertToParent, CurrentTime);
            }
            return;
        }
        break;
    case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    default:
        break;
    }
}

void EditorHost::State::adopt(Window candidate)
{
    XErrorTrap trap(display);
    // The window can vanish between its event and this request, hence the trap. Events are
    // selected before readInfo() looks at the property, so a change made in between is still
    // announced.
    XSelectInput(display, candidate, PropertyChangeMask | StructureNotifyMask);
    if (trap.failed())
        return; // gone already
    child = candidate;
    // What was learned about an earlier child must not be taken for this one.
    infoKnown = false;
    infoFlags = 0;
    embedded = false;
    readInfo();
}

void EditorHost::State::readInfo()
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XErrorTrap trap(display);
    // Asks for two 32-bit items, version and flags. A property of another type, format or length
    // counts as absent.
    bool ok = XGetWindowProperty(display, child, xembedInfo, 0, 2, False, xembedInfo, &type, &format, &count, &after,
                                 &data) == Success &&
              type == xembedInfo && format == 32 && count >= 2 && data;
    // Xlib hands out format 32 data as an array of long, even where long has 64 bits, so the items
    // are read as unsigned long and not as 32-bit integers.
    unsigned long version = ok ? reinterpret_cast<unsigned long*>(data)[0] : 0;
    unsigned long flags = ok ? reinterpret_cast<unsigned long*>(data)[1] : 0;
    if (data)
        XFree(data);
    // What was known before stays in place when the read fails.
    if (!ok || trap.failed())
        return;
    report("xembed info version " + std::to_string(version) + " flags " + std::to_string(flags));
    // Unmapping needs the bit to go from set to clear. Flags going from 1 to 0 hide the window,
    // while 0 followed by 0 changes nothing, so a window that embed() mapped without the flag
    // stays visible.
    if (embedded) {
        // Afterwards the flag says what the client wants.
        if (flags & kXembedMapped)
            XMapWindow(display, child);
        else if (infoFlags & kXembedMapped)
            XUnmapWindow(display, child);
    } else if (flags & kXembedMapped) {
        warn("_XEMBED_INFO says mapped before the host mapped the window; some hosts refuse such a window");
    }
    infoKnown = true;
    infoFlags = flags;
}

// Fills the five longs of an XEmbed message: time, message, detail and two data words. The child
// may disappear at any moment, so the callers set an XErrorTrap first.
void EditorHost::State::sendXembed(long message, long detail, long data1, long data2)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = child;
    event.xclient.message_type = xembed;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(serverTime(display, window));
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    event.xclient.data.l[4] = data2;
    // With an empty event mask the X server delivers the event to the client that created the
    // window, which is the plug-in's own connection.
    XSendEvent(display, child, False, NoEventMask, &event);
}

void EditorHost::State::embed()
{
    // As Linux hosts do: map the window ourselves, then tell it it is embedded, active and focused.
    XErrorTrap trap(display);
    // Mapping comes first because XSetInputFocus fails on a window that is not viewable.
    XMapWindow(display, child);
    // The first data word tells the client which window embeds it.
    sendXembed(kXembedEmbeddedNotify, 0, static_cast<long>(window), 0);
    sendXembed(kXembedWindowActivate, 0, 0, 0);
    sendXembed(kXembedFocusIn, kXembedFocusCurrent, 0, 0);
    XSetInputFocus(display, child, RevertToParent, CurrentTime);
    // Losing the window here is a warning and does not make open() fail.
    if (trap.failed())
        warn("the editor window went away while it was being embedded");
    embedded = true;
    report("xembed embedded " + hex(child));
}

void EditorHost::State::applySize(int w, int h)
{
    width = w;
    height = h;
    XResizeWindow(display, window, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // The server has handled the resize before the caller goes on to onSize, so the plug-in finds
    // the parent at its new size.
    XSync(display, False);
}

tresult EditorHost::State::resizeView(IPlugView* requester, ViewRect* newSize)
{
    // Just the view now open may resize the window. Since open() sets view before attached(), a
    // request from within attached() is honoured too.
    if (!requester || requester != view || !newSize)
        return kInvalidArgument;
    if (!validSize(*newSize)) {
        warn("resizeView to " + std::to_string(newSize->getWidth()) + "x" + std::to_string(newSize->getHeight()) +
             " refused");
        return kResultFalse;
    }
    // onSize below may make the plug-in ask again; granting that could recurse without end.
    if (resizing > 0) {
        warn("resizeView called again from within onSize; refused");
        return kResultFalse;
    }
    report("resize-view " + std::to_string(newSize->getWidth()) + " " + std::to_string(newSize->getHeight()));
    // Copied because newSize belongs to the plug-in, which could change it while onSize runs.
    ViewRect rect = *newSize;
    applySize(rect.getWidth(), rect.getHeight());
    ++resizing;
    view->onSize(&rect);
    --resizing;
    report("size " + std::to_string(width) + " " + std::to_string(height));
    return kResultTrue;
}

bool EditorHost::open(std::string& error)
{
    State& s = *state_;
    // Opening twice is harmless: an open view is kept and counts as success.
    if (s.view)
        return true;
    Vst::IEditController* controller = s.plugin.controller();
    if (!controller) {
        error = "the plug-in has no edit controller";
        return false;
    }
    // The reference returned here belongs to the host, so the failure paths below have to release
    // it.
    IPlugView* view = controller->createView(Vst::ViewType::kEditor);
    if (!view) {
        error = "the plug-in offers no editor (createView(\"editor\") gave none)";
        return false;
    }
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        view->release();
        error = "the editor does not support the platform type X11EmbedWindowID";
        return false;
    }
    // Set before getSize and attached, so the plug-in can already reach the run loop and ask for a
    // size during those calls.
    view->setFrame(s.frame.get());
    ViewRect rect;
    if (view->getSize(&rect) != kResultTrue || !validSize(rect)) {
        s.warn("getSize gave no usable size; the window starts at " + std::to_string(kDefaultWidth) + "x" +
               std::to_string(kDefaultHeight));
        rect = ViewRect(0, 0, kDefaultWidth, kDefaultHeight);
    }
    s.applySize(rect.getWidth(), rect.getHeight());
    XMapRaised(s.display, s.window);
    XSync(s.display, False);

    // Has to precede attached(): the handling of CreateNotify and resizeView both ignore what
    // comes while view is null.
    s.view = view;
    s.child = None;
    s.embedded = false;
    // The window ID itself travels in the pointer argument, not the address of a variable.
    tresult attached = view->attached(reinterpret_cast<void*>(s.window), kPlatformTypeX11EmbedWindowID);
    // The view was not attached, so removed() is not called; dropping the frame and the reference
    // is enough.
    if (attached != kResultTrue) {
        view->setFrame(nullptr);
        view->release();
        s.view = nullptr;
        XUnmapWindow(s.display, s.window);
        error = "attached refused the host's window (result " + std::to_string(attached) + ")";
        return false;
    }
    s.report("editor open " + std::to_string(s.width) + " " + std::to_string(s.height));

    // The plug-in made its window as a child of ours; learn its _XEMBED_INFO, then embed it.
    s.loop->runUntil([&] { return s.child != None && s.infoKnown; }, 2s);
    if (s.child == None) {
        close();
        error = "the plug-in made no window in the host's window";
        return false;
    }
    if (!s.infoKnown)
        s.warn("the editor window has no _XEMBED_INFO; mapped all the same");
    s.embed();
    s.loop->settle();
    // Set after embedding, so the script thread does not see a half-opened editor as open.
    s.viewOpen = true;
    return true;
}

void EditorHost::close()
{
    State& s = *state_;
    if (!s.view)
        return;
    IPlugView* view = s.view;
    // Cleared before the plug-in tears anything down, so the script thread stops counting on the
    // view first.
    s.viewOpen = false;
    // Called while the frame is still set and the window exists, so the plug-in can unregister its
    // handlers and timers and destroy its windows.
    view->removed();
    view->setFrame(nullptr);
    // From here on, events and resize requests find no view, so dispatchHost() below adopts no
    // window.
    s.view = nullptr;
    // release() returns the references that remain; 0 means the host held the last one.
    uint32 left = view->release();
    s.child = None;
    s.embedded = false;
    s.infoKnown = false;
    XUnmapWindow(s.display, s.window);
    XSync(s.display, False);
    s.dispatchHost(); // what the old window left in the queue

    if (left != 0)
        s.warn("the view lives on after the host's last release (" + std::to_string(left) + " references)");
    // Entries left over could call into objects of the closed view on the next turn of the loop,
    // so they are reported and then dropped.
    if (s.loop->handlerCount() != 0 || s.loop->timerCount() != 0) {
        s.warn("after removed the plug-in left " + std::to_string(s.loop->handlerCount()) + " event handlers and " +
               std::to_string(s.loop->timerCount()) + " timers registered");
        s.loop->clear();
    }
    if (s.frame->references() != 0)
        s.warn("the plug-in holds " + std::to_string(s.frame->references()) + " references to the frame after removed");
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Counts the windows still inside ours; the XSync above makes the server finish our own
    // requests first.
    if (XQueryTree(s.display, s.window, &root, &parent, &children, &count)) {
        if (count != 0)
            s.warn("the plug-in left " + std::to_string(count) + " windows in the host's window after removed");
        if (children)
            XFree(children);
    }
    s.report("editor closed");
}

bool EditorHost::State::uiStep(const EditorStep& step, std::string& error)
{
    using Kind = EditorStep::Kind;
    const std::vector<double>& n = step.numbers;
    // Fractions are cut off, so 640.9 becomes 640. There is no range check: the step must carry
    // the numbers its kind reads, two for Resize and Set, one for Scale.
    auto at = [&](size_t i) { return static_cast<int>(n[i]); };
    // The kinds listed here work on the controller, the component or the host itself and so run
    // without a view; Reopen creates one.
    if (!view && step.kind != Kind::Set && step.kind != Kind::Params && step.kind != Kind::Reopen &&
        step.kind != Kind::Midi && step.kind != Kind::Sysex && step.kind != Kind::Save && step.kind != Kind::Load) {
        error = "\"" + step.source + "\": the editor is not open";
        return false;
    }
    switch (step.kind) {
    case Kind::ViewKey: {
        char16 character = 0;
        int16 virtualKey = 0;
        int16 modifiers = 0;
        viewKey(step.keys, character, virtualKey, modifiers);
        std::string args = std::to_string(character) + " " + std::to_string(virtualKey) + " " + std::to_string(modifiers);
        tresult down = view->onKeyDown(character, virtualKey, modifiers);
        report("viewkey down " + args + (down == kResultTrue ? " handled" : " ignored"));
        // Read again because plug-in code has run since the key went down and close() sets view to
        // null; the key-up then counts as ignored.
        tresult up = view ? view->onKeyUp(character, virtualKey, modifiers) : kResultFalse;
        report("viewkey up " + args + (up == kResultTrue ? " handled" : " ignored"));
        return true;
    }
    case Kind::Resize: {
        if (view->canResize() != kResultTrue) {
            report("resize refused (canResize)");
            return true;
        }
        ViewRect rect(0, 0, at(0), at(1));
        // The plug-in may change the rectangle, so the size applied can differ from the one the
        // step asked for, and it is the changed one that validSize judges.
        view->checkSizeConstraint(&rect);
        if (!validSize(rect)) {
            error = "resize: checkSizeConstraint gave " + std::to_string(rect.getWidth()) + "x" +
                    std::to_string(rect.getHeight());
            return false;
        }
        applySize(rect.getWidth(), rect.getHeight());
        view->onSize(&rect);
        report("size " + std::to_string(width) + " " + std::to_string(height));
        return true;
    }
    case Kind::Scale: {
        FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
        if (!scale) {
            report("scale unsupported");
            return true;
        }
        tresult result = scale->setContentScaleFactor(static_cast<float>(n[0]));
        report("scale " + number(n[0]) + (result == kResultTrue ? " accepted" : " refused"));
        return true;
    }
    case Kind::Reopen:
        // close() returns at once when nothing is open, so this step also serves to open the
        // editor for the first time.
        owner->close();
        return owner->open(error);
    case Kind::Set: {
        Vst::IEditController* controller = plugin.controller();
        auto id = static_cast<Vst::ParamID>(n[0]);
        // A value the controller turns down is not queued for the processor either.
        if (!controller || controller->setParamNormalized(id, n[1]) != kResultTrue) {
            error = "set: no parameter " + std::to_string(id);
            return false;
        }
        pendingSets.emplace_back(id, n[1]); // as hosts do, the processor hears of it in its next block
        report("set " + std::to_string(id) + " " + number(n[1]));
        return true;
    }
    case Kind::Params: {
        Vst::IEditController* controller = plugin.controller();
        for (const ParameterDescription& p : plugin.parameters()) {
            double value = controller->getParamNormalized(p.id);
            Vst::String128 text{};
            controller->getParamStringByValue(p.id, value, text);
            report("param " + std::to_string(p.id) + " " + number(value) + " \"" + toUtf8(text) + "\"");
        }
        return true;
    }
    case Kind::Midi:
    case Kind::Sysex: {
        std::vector<std::vector<unsigned char>> messages;
        // Both kinds end up as a list of messages: Midi splits the bytes of the step, Sysex reads
        // the file the step names.
        if (step.kind == Kind::Midi ? !splitMidiMessages(step.bytes, messages, error)
                                    : !readSysexFile(step.text, messages, error)) {
            error = "\"" + step.source + "\": " + error;
            return false;
        }
        return sendMidi(messages, error);
    }
    case Kind::Save: {
        std::optional<Plugin::Preset> preset = plugin.savePreset();
        if (!preset) {
            error = "save: the component's getState failed";
            return false;
        }
        if (!writeStateFile(step.text, *preset, error))
            return false;
        report("state saved " + std::to_string(preset->component.size()) + " " +
               std::to_string(preset->controller.size()));
        return true;
    }
    case Kind::Load: {
        Plugin::Preset preset;
        if (!readStateFile(step.text, preset, error))
            return false;
        if (!plugin.loadPreset(preset)) {
            error = "load: the component refused its state";
            return false;
        }
        report("state loaded " + std::to_string(preset.component.size()) + " " +
               std::to_string(preset.controller.size()));
        return true;
    }
    default:
        error = "\"" + step.source + "\" is not a step of the UI thread";
        return false;
    }
}

// As a host plays MIDI into a VST3 plug-in: notes and poly pressure as events, SysEx as data
// events, controllers, channel pressure and pitch bend as changes of the parameters the
// controller's IMidiMapping names (the controller hears of them too); all in one block, with the
// parameters the set steps changed since the last block.
bool EditorHost::State::sendMidi(const std::vector<std::vector<unsigned char>>& messages, std::string& error)
{
    constexpr double kRate = 48000;
    constexpr int32 kBlock = 512;
    // Activated by the first MIDI step and then left running. When activation fails, the values in
    // pendingSets stay queued for a later step.
    if (!plugin.isActive() && !plugin.activate(kRate, kBlock, error))
        return false;
    // Stays null when the controller has no IMidiMapping; controller messages are then counted as
    // unmapped while notes still go through.
    FUnknownPtr<Vst::IMidiMapping> mapping(plugin.controller());
    EventList events;
    ParameterChanges changes;
    std::vector<std::pair<Vst::ParamID, double>> mapped;
    int unmapped = 0;
    for (const auto& [id, value] : pendingSets)
        changes.add(id, 0, value);
    // Emptied before process(), so a set value goes into one block and is not sent again even if
    // that block fails.
    pendingSets.clear();
    for (const std::vector<unsigned char>& m : messages) {
        Vst::Event event{};
        // The low half of the status byte is the channel and the high half the kind: 0x93 is a
        // note-on on channel 3, counted from 0. Messages must be complete, as the data bytes are
        // read without a length check.
        const auto channel = static_cast<int16>(m[0] & 0x0F);
        switch (m[0] & 0xF0) {
        case 0x80:
            event.type = Vst::Event::kNoteOffEvent;
            event.noteOff = {channel, static_cast<int16>(m[1]), m[2] / 127.0f, -1, 0};
            events.add(event);
            continue;
        case 0x90:
            event.type = Vst::Event::kNoteOnEvent;
            // The fields come in another order than for note-off: tuning before velocity, then
            // length and note ID. The bytes 90 3C 64 give channel 0, pitch 60 and velocity 100 /
            // 127, about 0.79; -1 means no note ID.
            event.noteOn = {channel, static_cast<int16>(m[1]), 0, m[2] / 127.0f, 0, -1};
            events.add(event);
            continue;
        case 0xA0:
            event.type = Vst::Event::kPolyPressureEvent;
            event.polyPressure = {channel, static_cast<int16>(m[1]), m[2] / 127.0f, -1};
            events.add(event);
            continue;
        case 0xF0:
            event.type = Vst::Event::kDataEvent;
            event.data.type = Vst::DataEvent::kMidiSysEx;
            event.data.size = static_cast<uint32>(m.size());
            event.data.bytes = m.data(); // lives until after the block
            events.add(event);
            continue;
        default:
            break;
        }
        // Messages that get here become parameter changes. Channel pressure and pitch bend have no
        // controller number of their own in MIDI, so VST3's extra numbers stand for them.
        Vst::CtrlNumber controller = 0;
        double value = 0;
        switch (m[0] & 0xF0) {
        case 0xB0: controller = m[1]; value = m[2] / 127.0; break;
        case 0xD0: controller = Vst::kAfterTouch; value = m[1] / 127.0; break;
        // Two 7-bit halves, low one first, make 14 bits: E0 00 40 gives 0x40 << 7 = 8192, and 8192
        // / 16383 is just over 0.5, the centre.
        case 0xE0: controller = Vst::kPitchBend; value = ((m[2] << 7) | m[1]) / 16383.0; break;
        default: ++unmapped; continue; // program changes have no VST3 form
        }
        Vst::ParamID id = 0;
        if (!mapping || mapping->getMidiControllerAssignment(0, channel, controller, id) != kResultTrue) {
            ++unmapped;
            continue;
        }
        changes.add(id, 0, value);
        mapped.emplace_back(id, value);
    }
    // Emptied first, so the report below shows what this block put out and nothing from an earlier
    // one.
    plugin.outputChanges().clear();
    plugin.outputEvents().clear();
    tresult result = plugin.process(kBlock, &events, &changes, projectSamples);
    // Moves on even if the block failed; after three processed blocks the position is 1536.
    projectSamples += kBlock;
    if (result != kResultOk) {
        error = "process() failed (result " + std::to_string(result) + ")";
        return false;
    }
    // Tells the controller after the block has succeeded. Values from set steps are not in this
    // list because uiStep has already given them to the controller.
    for (const auto& [id, value] : mapped)
        plugin.controller()->setParamNormalized(id, value);
    report("midi " + std::to_string(events.getEventCount()) + " events " + std::to_string(mapped.size()) +
           " controllers" + (unmapped ? " (" + std::to_string(unmapped) + " without a parameter)" : std::string()));
    ParameterChanges& out = plugin.outputChanges();
    for (int32 i = 0; i < out.getParameterCount(); ++i) {
        Vst::IParamValueQueue* queue = out.getParameterData(i);
        int32 offset = 0;
        Vst::ParamValue last = 0;
        // Reports the last point of each queue, the value the parameter has at the end of the
        // block.
        if (queue && queue->getPointCount() > 0 && queue->getPoint(queue->getPointCount() - 1, offset, last) == kResultOk)
            report("out-param " + std::to_string(queue->getParameterId()) + " " + number(last));
    }
    return true;
}

bool EditorHost::runScript(const std::vector<EditorStep>& steps, std::string& error)
{
    State& s = *state_;
    ScriptThread script({*s.loop, DisplayString(s.display), s.window, s.report,
                         [&s](const EditorStep& step, std::string& why) { return s.uiStep(step, why); },
                         [&s] { return s.viewOpen.load(); }});
    // The two flags make a handshake: finished tells the UI thread that the script is over, back
    // tells the script thread that the UI thread has left its loop.
    std::atomic<bool> finished{false};
    std::atomic<bool> back{false};
    bool ok = false;
    std::string failure;
    std::thread thread([&] {
        // ok and failure need no lock: this thread writes them before it sets finished, and the UI
        // thread reads them after the join.
        ok = script.connect(failure) && script.run(steps, failure);
        finished = true;
        // Waits for the UI thread to come back. False means it is still held inside a plug-in
        // call, so neither the join nor close() could be reached.
        if (!script.release([&] { return back.load(); })) {
            // This thread cannot close a view that lives on the UI thread: end here.
            if (!ok)
                std::fprintf(stderr, "vst3host: %s\n", failure.c_str());
            std::fprintf(stderr, "vst3host: the plug-in keeps the host's UI thread in a modal operation; giving up\n");
            std::fflush(stdout);
            std::fflush(stderr);
            // _exit runs no destructors and flushes no streams, hence the two calls above.
            _exit(1);
        }
        script.disconnect();
    });
    // In effect no time limit; the loop ends when the script thread sets finished.
    s.loop->runUntil([&] { return finished.load(); }, std::chrono::hours(24 * 365));
    // Must come before the join: the script thread waits for this flag in release() and would
    // otherwise take the UI thread to be stuck.
    back = true;
    thread.join();
    if (!ok)
        error = failure;
    return ok;
}

} // namespace vst3host
