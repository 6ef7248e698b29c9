/*
 * Handles X errors without ending the process, and plays pointer and key input into the X server
 * through XTest. An error on a host connection goes to the failing thread's innermost trap if that
 * trap watches the connection; any other becomes a report line. The list of host connections is
 * shared between threads behind a mutex, while the chain of traps is kept per thread.
 * InputInjector remaps unused key codes to type characters the keyboard lacks, and empties them
 * again when destroyed.
 */
#include "EditorX11.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace vst3host {

namespace {

std::mutex gConnectionsMutex;
std::vector<Display*> gHostDisplays;
Report gReport;
// Xlib calls the handler on the thread whose request failed: each thread has its own traps.
thread_local XErrorTrap* gTrap = nullptr;
XErrorHandler gPreviousHandler = nullptr;

bool isHostConnection(Display* display)
{
    std::lock_guard<std::mutex> lock(gConnectionsMutex);
    return std::find(gHostDisplays.begin(), gHostDisplays.end(), display) != gHostDisplays.end();
}

} // namespace

// Outer traps are not asked: when the innermost one watches another connection, the error is
// reported. Xlib ignores the returned value.
int onXError(Display* display, XErrorEvent* event)
{
    bool host = isHostConnection(display);
    if (host && gTrap && gTrap->display_ == display) {
        gTrap->failed_ = true;
        return 0;
    }
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    char line[512];
    std::snprintf(line, sizeof line, "x-error %s (request %d.%d, resource 0x%lx) on the %s connection", text,
                  event->request_code, event->minor_code, event->resourceid,
                  host ? "host's" : "plug-in's");
    if (gReport)
        gReport(line);
    return 0;
}

// The connection is listed and the report set before the handler goes in, so the first error
// already finds both.
void installXErrorHandler(Display* host, Report report)
{
    addHostConnection(host);
    gReport = std::move(report);
    gPreviousHandler = XSetErrorHandler(onXError);
}

// The old handler goes back first, so that later errors do not reach onXError with the list and
// the report already emptied.
void removeXErrorHandler()
{
    XSetErrorHandler(gPreviousHandler);
    gPreviousHandler = nullptr;
    {
        std::lock_guard<std::mutex> lock(gConnectionsMutex);
        gHostDisplays.clear();
    }
    gReport = nullptr;
}

void addHostConnection(Display* display)
{
    std::lock_guard<std::mutex> lock(gConnectionsMutex);
    gHostDisplays.push_back(display);
}

void removeHostConnection(Display* display)
{
    std::lock_guard<std::mutex> lock(gConnectionsMutex);
    gHostDisplays.erase(std::remove(gHostDisplays.begin(), gHostDisplays.end(), display), gHostDisplays.end());
}

XErrorTrap::XErrorTrap(Display* display) : display_(display), outer_(gTrap)
{
    XSync(display_, False); // errors of earlier requests are not this trap's
    gTrap = this;
}

// Errors arrive after the request that caused them; the sync brings them in while this trap is
// still the innermost. Traps of a thread must end in reverse order of creation, or gTrap would
// point to one that is gone.
XErrorTrap::~XErrorTrap()
{
    XSync(display_, False);
    gTrap = outer_;
}

bool XErrorTrap::failed()
{
    XSync(display_, False);
    return failed_;
}

// Appending zero bytes leaves the property's content alone but still makes the server send a
// PropertyNotify, which carries its time. XIfEvent waits for that event, without limit, and leaves
// the others queued.
Time serverTime(Display* display, Window window)
{
    struct Wanted {
        Window window;
        Atom atom;
    } wanted{window, XInternAtom(display, "VST3HOST_TIMESTAMP", False)};
    unsigned char nothing = 0;
    XChangeProperty(display, window, wanted.atom, XA_STRING, 8, PropModeAppend, &nothing, 0);
    XEvent event;
    XIfEvent(
        display, &event,
        [](Display*, XEvent* e, XPointer arg) -> Bool {
            auto* w = reinterpret_cast<Wanted*>(arg);
            return e->type == PropertyNotify && e->xproperty.window == w->window && e->xproperty.atom == w->atom;
        },
        reinterpret_cast<XPointer>(&wanted));
    return event.xproperty.time;
}

// Collects the key codes whose keysyms are all NoSymbol; the map is a flat array with perCode
// entries for each code. Without a map spare_ stays empty, and stroke() then fails for keysyms not
// on the keyboard.
InputInjector::InputInjector(Display* display, Window origin) : display_(display), origin_(origin)
{
    XDisplayKeycodes(display_, &minCode_, &maxCode_);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode_), maxCode_ - minCode_ + 1, &perCode);
    if (!map)
        return;
    for (int code = minCode_; code <= maxCode_; ++code) {
        KeySym* syms = map + (code - minCode_) * perCode;
        if (std::all_of(syms, syms + perCode, [](KeySym s) { return s == NoSymbol; }))
            spare_.push_back(static_cast<unsigned>(code));
    }
    XFree(map);
}

// The keyboard map belongs to the server and outlives this connection, so the borrowed codes have
// to be emptied explicitly.
InputInjector::~InputInjector()
{
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (const auto& [keysym, code] : borrowed_)
        XChangeKeyboardMapping(display_, static_cast<int>(code), 2, none, 1);
    XSync(display_, False);
}

// XTest takes root window coordinates; translating on each call follows the window if it has
// moved.
void InputInjector::move(int x, int y)
{
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display_, origin_, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
    XSync(display_, False);
}

void InputInjector::button(unsigned button, bool down)
{
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    XSync(display_, False);
}

void InputInjector::sendKey(unsigned code, bool down)
{
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
}

// Tries a code already mapped for the keysym, then one on the keyboard, then remaps a spare one.
// shift tells that the keysym is in the second column, as A is on the key of a. borrowed is set
// only when this call changed the map.
bool InputInjector::stroke(unsigned long keysym, Stroke& out, std::string& error)
{
    out = Stroke{};
    if (auto it = borrowed_.find(keysym); it != borrowed_.end()) {
        out.code = it->second;
        return true;
    }
    // Our own keymap cache may be stale after a borrowing: check the code against the server's map.
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code != 0) {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(display_, code, 1, &perCode);
        if (syms && perCode > 0 && syms[0] == keysym) {
            out.code = code;
        } else if (syms && perCode > 1 && syms[1] == keysym) {
            out.code = code;
            out.shift = true;
        }
        if (syms)
            XFree(syms);
        if (out.code != 0)
            return true;
    }
    // Not on the keyboard: map it to a spare key code, the least recently borrowed one.
    if (spare_.empty()) {
        error = "no free key code to type keysym 0x" + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%lx", keysym);
            return std::string(hex);
        }();
        return false;
    }
    unsigned spare = spare_.front();
    spare_.erase(spare_.begin());
    spare_.push_back(spare);
    // The code's former keysym has to go, or a later lookup would return a code that now types
    // something else.
    for (auto it = borrowed_.begin(); it != borrowed_.end(); ++it) {
        if (it->second == spare) {
            borrowed_.erase(it);
            break;
        }
    }
    // Both columns get the keysym, so a held Shift does not change what the key types.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display_, static_cast<int>(spare), 2, syms, 1);
    XSync(display_, False);
    borrowed_[keysym] = spare;
    out.code = spare;
    out.borrowed = true;
    return true;
}

// Finds all key codes before sending any event, so a failure leaves no key pressed. combo must not
// be empty, since its last keysym is taken as the key.
bool InputInjector::key(const std::vector<unsigned long>& combo, bool down, bool up, std::string& error)
{
    std::vector<Stroke> strokes;
    bool shiftHeld = false;
    for (unsigned long keysym : combo) {
        Stroke s;
        if (!stroke(keysym, s, error))
            return false;
        shiftHeld = shiftHeld || keysym == XK_Shift_L || keysym == XK_Shift_R;
        strokes.push_back(s);
    }
    // Shift goes right before the key when the combo lacks it: ctrl+A becomes Control_L, Shift_L
    // and the key of a.
    if (strokes.back().shift && !shiftHeld) {
        Stroke shift;
        if (!stroke(XK_Shift_L, shift, error))
            return false;
        strokes.insert(strokes.end() - 1, shift);
    }
    if (down)
        for (const Stroke& s : strokes)
            sendKey(s.code, true);
    if (up)
        for (auto it = strokes.rbegin(); it != strokes.rend(); ++it)
            sendKey(it->code, false);
    XSync(display_, False);
    return true;
}

// On failure, the characters before the faulty one have already been sent.
bool InputInjector::type(const std::u32string& text, const std::function<void()>& between, std::string& error)
{
    Stroke shift;
    if (!stroke(XK_Shift_L, shift, error))
        return false;
    for (char32_t c : text) {
        // Beyond Latin-1 the keysym is the code point with 0x01000000 set: U+20AC gives
        // 0x010020AC.
        unsigned long keysym = 0;
        if (c == '\n' || c == '\r')
            keysym = XK_Return;
        else if (c == '\t')
            keysym = XK_Tab;
        else if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF))
            keysym = c; // Latin-1 keysyms are the code points
        else if (c >= 0x100)
            keysym = 0x01000000 | c;
        else {
            error = "cannot type control character " + std::to_string(static_cast<unsigned>(c));
            return false;
        }
        Stroke s;
        if (!stroke(keysym, s, error))
            return false;
        if (s.shift)
            sendKey(shift.code, true);
        sendKey(s.code, true);
        sendKey(s.code, false);
        if (s.shift)
            sendKey(shift.code, false);
        XSync(display_, False);
        if (s.borrowed && between)
            between();
    }
    return true;
}

std::string fileUri(const std::string& absolutePath)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // unsigned char keeps bytes from 0x80 up positive, so c >> 4 stays within kHex. A space
    // becomes %20, and the UTF-8 bytes C3 A9 become %C3%A9.
    for (unsigned char c : absolutePath) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

} // namespace vst3host
