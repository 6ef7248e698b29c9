// X11 pieces of the editor host: the shared error handler, XTest input, the XDND drag source and
// screenshots. Internal to the host library.
#pragma once

#include "EditorScript.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vst3host {

using Report = std::function<void(const std::string&)>;

// Xlib has one error handler per process, shared with the connections plug-ins open: errors on
// another connection are reported as "x-error ..." lines (Xlib would end the process); errors on
// the host's own connections are collected by the innermost XErrorTrap of the failing thread.
void installXErrorHandler(Display* host, Report report);
void removeXErrorHandler();
// Further connections of the host (the script thread's), between install and remove.
void addHostConnection(Display* display);
void removeHostConnection(Display* display);

class XErrorTrap
{
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;
    // Syncs, then answers whether a request made since the trap was set failed.
    bool failed();

private:
    Display* display_;
    XErrorTrap* outer_;
    bool failed_ = false;
    friend int onXError(Display*, XErrorEvent*);
};

// The server's time now (a property change on window, which must select PropertyChangeMask).
Time serverTime(Display* display, Window window);

// Pointer and keyboard input by XTest, at coordinates relative to a window.
class InputInjector
{
public:
    InputInjector(Display* display, Window origin);
    ~InputInjector(); // gives back the key codes it borrowed

    void move(int x, int y);
    void button(unsigned button, bool down);
    // Presses (down) and/or releases (up) a combo: modifiers, then the key; releases in reverse.
    bool key(const std::vector<unsigned long>& combo, bool down, bool up, std::string& error);
    // Types each code point; between runs after a key had to be mapped first, so that the target
    // reads it before the borrowed key code changes again.
    bool type(const std::u32string& text, const std::function<void()>& between, std::string& error);

private:
    struct Stroke {
        unsigned code = 0;
        bool shift = false;
        bool borrowed = false;
    };
    bool stroke(unsigned long keysym, Stroke& stroke, std::string& error);
    void sendKey(unsigned code, bool down);

    Display* display_;
    Window origin_;
    int minCode_ = 8;
    int maxCode_ = 255;
    std::map<unsigned long, unsigned> borrowed_; // keysym -> key code mapped for it
    std::vector<unsigned> spare_;                 // key codes without keysyms, in order of use
};

// Handles the connection's events until done() holds or timeout passes; answers done().
using EventWait = std::function<bool(const std::function<bool()>& done, std::chrono::milliseconds timeout)>;

// What a drag carries: files (absolute paths) and, optionally, a text.
struct DragItems {
    std::vector<std::string> files;
    bool hasText = false;
    std::string text; // UTF-8
};

// Files or text dragged and dropped as an XDND (version 5) source: finds the XdndAware window
// under the point (through XdndProxy), sends Enter and Position, waits for XdndStatus, then Drop
// or Leave, answers the data requests ("text/uri-list" for files, UTF-8 text types for text) and
// waits for XdndFinished, handling its connection's events meanwhile.
class XdndSource
{
public:
    XdndSource(Display* display, Report report);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // An event of the host's connection; true when it was the drag's.
    bool handle(const XEvent& event);
    // Reports "drop no-target", "drop refused" or "drop finished accepted|refused ACTION"; false
    // with error set when the target does not answer in time. A drag held by enter() ends first.
    bool drop(const DragItems& items, int rootX, int rootY, const EventWait& wait, std::string& error);
    // Enter and Position only, the drag held over the target until leave() or drop(); reports
    // "drag no-target", "drag accepted ACTION" or "drag refused".
    bool enter(const DragItems& items, int rootX, int rootY, const EventWait& wait, std::string& error);
    // Ends a held drag with Leave; reports "drag left" (nothing without one).
    void leave();

private:
    enum class Begun { NoTarget, Accepted, Refused, Failed };
    Begun begin(const DragItems& items, int rootX, int rootY, const EventWait& wait, std::string& error);
    Window findTarget(int rootX, int rootY, int& version, Window& proxy);
    void send(Window to, Window target, Atom type, long l1, long l2, long l3, long l4);
    void answer(const XSelectionRequestEvent& request);
    std::string atomName(Atom atom);

    Display* display_;
    Report report_;
    Window window_ = 0;
    Atom aware_, proxy_, enter_, position_, status_, drop_, finished_, leave_, selection_, copy_, uriList_, targets_;
    Atom textUtf8_, utf8String_, textPlain_;
    // The drag under way.
    bool active_ = false;
    bool held_ = false; // by enter()
    Window target_ = 0;
    Window to_ = 0; // the target or its proxy
    int version_ = 5;
    std::string uris_;
    bool hasFiles_ = false;
    bool hasText_ = false;
    std::string text_;
    bool statusSeen_ = false;
    bool accepted_ = false;
    Atom action_ = 0;
    bool finishedSeen_ = false;
    bool finishedAccepted_ = false;
    Atom finishedAction_ = 0;
};

// Writes the window's pixels (with what its children show) as an RGB PNG.
bool writeScreenshot(Display* display, Window window, const std::string& path, int& width, int& height,
                     std::string& error);

} // namespace vst3host
