/*
 * Gives window tests a private X server, a parent window on the test's own connection and editor
 * windows that report to a recording sink. Input goes from the host's connection through the
 * server to the editor's connection, and reaches the sink when the editor is dispatched, by pump()
 * or by a modal loop. So a test sends input, pumps until a condition holds and then reads the
 * sink. SetUp must have made the host and parent before makeEditor(), and embed() needs the result
 * stored in `editor`. Tests of a suite share the server but not connection, windows or sink.
 */
#pragma once
// A fake host for the editor window under an Xvfb of the test process's own: a top-level parent
// window on a connection of its own, XTest input, the XEmbed messages a Linux host sends, and a
// loop that runs the editor window's run-loop side and the host's events until a condition holds.
#include "EditorWindow.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>

namespace x11test {

// Records what the editor window tells its sink, one line per call.
class RecordingSink : public x11p::EditorWindowSink {
public:
    void mouseDown(double x, double y, CButtonState b) override { add("down", x, y, b); }
    void mouseUp(double x, double y, CButtonState b) override { add("up", x, y, b); }
    // The number of motion events isn't predictable, so they are counted and the last one kept
    // instead of filling `events`.
    void mouseMoved(double x, double y, CButtonState b) override
    {
        lastMove = {x, y};
        moveButtons = b;
        ++moves;
    }
    void mouseEntered(double, double, CButtonState) override { events.push_back("enter"); }
    void mouseExited(double, double, CButtonState) override { events.push_back("exit"); }
    void wheel(double x, double y, CMouseWheelAxis axis, float distance, CButtonState b) override
    {
        events.push_back("wheel " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                         (axis == kMouseWheelAxisY ? "y " : "x ") + std::to_string(int(distance)) + " " +
                         std::to_string(b));
    }
    bool keyDown(const VstKeyCode& key) override
    {
        keys.push_back(key);
        // Character, virtual code and modifiers in decimal: a plain a with no virtual code gives
        // "key 97 0 0".
        events.push_back("key " + std::to_string(key.character) + " " + std::to_string(key.virt) + " " +
                         std::to_string(key.modifier));
        return true;
    }
    bool keyUp(const VstKeyCode& key) override
    {
        ++keyUps;
        return true;
    }
    void focusChanged(bool focused) override
    {
        focus = focused;
        events.push_back(focused ? "focus in" : "focus out");
    }
    void exposed(int, int, int, int) override { ++exposes; }
    void resized(int w, int h) override { events.push_back("size " + std::to_string(w) + " " + std::to_string(h)); }
    void visibilityChanged(bool mapped) override { events.push_back(mapped ? "mapped" : "unmapped"); }
    int dragEnter(const x11p::DropItems& items, double x, double y) override
    {
        dragItems = items;
        events.push_back("drag enter " + std::to_string(int(x)) + " " + std::to_string(int(y)));
        return dragAnswer;
    }
    int dragMove(const x11p::DropItems& items, double, double) override
    {
        events.push_back("drag move");
        return dragAnswer;
    }
    void dragLeave(const x11p::DropItems&) override { events.push_back("drag leave"); }
    bool drop(const x11p::DropItems& items, double, double) override
    {
        dropped = items;
        events.push_back("drop");
        return dropAnswer;
    }

    // Needs the whole line, while count() compares its beginning: for "down 20 20 1", has("down")
    // is false and count("down") is 1.
    bool has(const std::string& line) const
    {
        for (const std::string& e : events)
            if (e == line)
                return true;
        return false;
    }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    std::vector<std::string> events;
    std::vector<VstKeyCode> keys;
    std::pair<double, double> lastMove{-1, -1};
    CButtonState moveButtons = 0;
    int moves = 0, keyUps = 0, exposes = 0;
    bool focus = false;
    int dragAnswer = 2;
    bool dropAnswer = true;
    x11p::DropItems dragItems, dropped;
    std::function<void()> onDown;

private:
    void add(const char* what, double x, double y, CButtonState b)
    {
        events.push_back(std::string(what) + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                         std::to_string(b));
        // Runs after the line is stored and inside the editor's own dispatch, so a test can start
        // a modal call from a mouse press.
        if (onDown && std::string(what) == "down")
            onDown();
    }
};

class WindowFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Without a server the pointer is null again and the reason is kept, so SetUp skips each
        // test instead of failing it.
        server = new gltest::XvfbServer;
        if (!server->start("1024x768x24", skipReason)) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        if (!server)
            GTEST_SKIP() << "no X server for the window tests: " << skipReason;
        host = XOpenDisplay(server->displayName().c_str());
        ASSERT_NE(host, nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(host, &eventBase, &errorBase, &major, &minor));
        parent = XCreateSimpleWindow(host, DefaultRootWindow(host), 50, 40, 600, 400, 0, 0, 0x404040);
        // Reports the mapping, moving and destruction of child windows, the editor among them, to
        // hostEvents().
        XSelectInput(host, parent, SubstructureNotifyMask);
        XMapWindow(host, parent);
        // The editor uses another connection, so the server must have created the parent before
        // its id is passed on.
        XSync(host, False);
        xembed = XInternAtom(host, "_XEMBED", False);
        xembedInfo = XInternAtom(host, "_XEMBED_INFO", False);
    }

    void TearDown() override
    {
        // Closed first: destroying the parent would take the editor's window away while the editor
        // still used it. The host is null when the test was skipped.
        editor.reset();
        if (host) {
            XDestroyWindow(host, parent);
            XCloseDisplay(host);
        }
    }

    // Returns the window rather than storing it, so a test can hold several; they share one sink.
    // On failure the result is null with the error already reported, and the caller has to check
    // it.
    std::unique_ptr<x11p::EditorWindow> makeEditor(int width, int height, bool installServices = true)
    {
        x11p::EditorWindowConfig config;
        config.parent = parent;
        config.width = width;
        config.height = height;
        config.displayName = server->displayName();
        config.installServices = installServices;
        std::string error;
        auto w = x11p::EditorWindow::create(config, &sink, &error);
        EXPECT_TRUE(w) << error;
        return w;
    }

    // Runs the editor's run-loop side and drops the host's own events until done() or timeout.
    bool pump(const std::function<bool()>& done, int timeoutMs = 3000, x11p::EditorWindow* w = nullptr)
    {
        if (!w)
            w = editor.get();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Requests still buffered in Xlib wouldn't reach the server, and the editor would wait
            // for events that were never sent.
            XFlush(host);
            if (w) {
                w->dispatchPending();
                w->onTimer();
            }
            hostEvents();
            // Tested before the deadline, so a condition met in the last turn still counts, and
            // even a timeout of 0 gives one full turn.
            if (done && done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::vector<pollfd> fds{{ConnectionNumber(host), POLLIN, 0}};
            if (w)
                fds.push_back({w->fd(), POLLIN, 0});
            // Waits for either connection, but at most 5 ms, so onTimer() keeps running when no
            // events come.
            poll(fds.data(), fds.size(), 5);
        }
    }
    // With no condition to meet, pump() runs for the whole time and its false result is ignored.
    void settle(int ms = 150) { pump(nullptr, ms); }

    // The host's connection: events it sees go to hostHandler when set.
    void hostEvents()
    {
        while (XPending(host) > 0) {
            XEvent event;
            XNextEvent(host, &event);
            if (hostHandler)
                hostHandler(event);
        }
    }

    void sendXembed(Window to, long message, long detail = 0, long data1 = 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = to;
        event.xclient.message_type = xembed;
        // Xlib takes format 32 data as longs, even where a long has 64 bits.
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = message;
        event.xclient.data.l[2] = detail;
        event.xclient.data.l[3] = data1;
        // With an empty event mask the server delivers to the client that created the window,
        // which needn't have selected anything.
        XSendEvent(host, to, False, NoEventMask, &event);
        XFlush(host);
    }

    // As Linux hosts do: map it, then embedded, active and focused.
    void embed()
    {
        Window child = editor->window();
        XMapWindow(host, child);
        sendXembed(child, 0, 0, long(parent));
        sendXembed(child, 1);
        sendXembed(child, 4);
        // The server refuses focus to a window that isn't viewable, so the mapping has to come
        // first.
        XSetInputFocus(host, child, RevertToParent, CurrentTime);
        XSync(host, False);
        ASSERT_TRUE(pump([&] { return editor->isMapped() && sink.focus; }));
    }

    // XTest input at a point of the editor window.
    void moveTo(int x, int y)
    {
        int rx = 0, ry = 0;
        Window child = 0;
        // XTest takes root coordinates. With the editor at the parent's origin (50, 40), its point
        // (20, 20) becomes (70, 60).
        XTranslateCoordinates(host, editor->window(), DefaultRootWindow(host), x, y, &rx, &ry, &child);
        XTestFakeMotionEvent(host, -1, rx, ry, CurrentTime);
        XFlush(host);
    }
    void button(unsigned b, bool down)
    {
        XTestFakeButtonEvent(host, b, down, CurrentTime);
        XFlush(host);
    }
    void click(int x, int y, unsigned b = 1)
    {
        moveTo(x, y);
        button(b, true);
        button(b, false);
    }
    void key(KeySym sym, bool down)
    {
        // Looks up the physical key, so XK_A and XK_a press the same one; a capital needs
        // XK_Shift_L as tap()'s modifier.
        XTestFakeKeyEvent(host, XKeysymToKeycode(host, sym), down, CurrentTime);
        XFlush(host);
    }
    void tap(KeySym sym, KeySym modifier = NoSymbol)
    {
        if (modifier != NoSymbol)
            key(modifier, true);
        key(sym, true);
        key(sym, false);
        if (modifier != NoSymbol)
            key(modifier, false);
    }

    // A 32-bit window property of the editor's, or empty.
    std::vector<long> property(Window w, Atom name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        // Reads at most 16 items. Xlib returns 32-bit items as an array of long, so the cast is to
        // long and not to a 32-bit type.
        if (XGetWindowProperty(host, w, name, 0, 16, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
                Success &&
            format == 32 && data)
            values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }

    // The colour 0xRRGGBB of a pixel of a window as the server shows it.
    unsigned long pixelAt(Window w, int x, int y)
    {
        XImage* image = XGetImage(host, w, x, y, 1, 1, AllPlanes, ZPixmap);
        // The failure value lies outside the 24-bit range returned below, so it can't be mistaken
        // for a colour.
        if (!image)
            return 0xFFFFFFFFul;
        unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }

    static inline gltest::XvfbServer* server = nullptr;
    static inline std::string skipReason;
    Display* host = nullptr;
    Window parent = 0;
    Atom xembed = 0, xembedInfo = 0;
    RecordingSink sink;
    std::unique_ptr<x11p::EditorWindow> editor;
    std::function<void(XEvent&)> hostHandler;
};

} // namespace x11test
