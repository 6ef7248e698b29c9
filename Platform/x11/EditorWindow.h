#pragma once
// The editor's window in a Linux host: an X11 child window of the host's window (the platform
// type "X11EmbedWindowID"), embedded the way Linux hosts practise XEmbed, on an X connection of
// its own whose events run on the host's UI thread.
//
// Embedding: the window is made unmapped with `_XEMBED_INFO` flags 0; it maps itself when the
// host sends XEMBED_EMBEDDED_NOTIFY (and then says so in `_XEMBED_INFO`), when its `_XEMBED_INFO`
// asks for it, or lets the host map it. WINDOW_ACTIVATE/DEACTIVATE and FOCUS_IN/OUT, and X focus
// events, give the focus state. A click while the window lacks the focus asks the embedder for
// it (XEMBED_REQUEST_FOCUS), or takes it when nobody embedded the window.
//
// Run loop: register fd() with the host's Linux::IRunLoop and call dispatchPending() when it is
// readable; register a timer of kTimerIntervalMs that calls onTimer() (Xlib reads events ahead,
// so some wait in its queue without the descriptor becoming readable again).
//
// Events reach the sink in window pixels (y down) with the toolkit's button bits: left 2,
// middle 4, right 8, Shift 16, Control 32, Alt 64, Super as command 128, double click 1024 (the
// same button again within 500 ms and 4 pixels); wheel buttons 4-7 as wheel steps of 1; keys as
// VstKeyCodes. Drops arrive by XDND version 5 (the window is XdndAware and its own XdndProxy):
// files from "text/uri-list" (local file URIs only) and UTF-8 text.
//
// While a modal operation of this layer runs (a menu, an alert, a dialog, the modal pump),
// input to every editor window is held back; drawing, resizing and the clipboard go on.
//
// Main thread (the host's UI thread) only. No X headers here: the display is Xlib's `Display`,
// windows are Xlib `Window` ids.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AEffect.h"
#include "GLSurface.h"
#include "X11Surface.h"
#include "Services.h"
#include "ToolkitTypes.h"

class CDIB;
class TrueTypeFont;
namespace x11p {

using XDisplay = ::_XDisplay;
using XWindowId = unsigned long;
using DropItems = std::vector<appkit::DropItem>;

class Clipboard;

// Where the window's events go; the frame layer implements it. Every call comes from
// dispatchPending() or onTimer() on the main thread.
class EditorWindowSink {
public:
    virtual ~EditorWindowSink() = default;
    virtual void mouseDown(double x, double y, CButtonState buttons) {}
    virtual void mouseUp(double x, double y, CButtonState buttons) {}
    virtual void mouseMoved(double x, double y, CButtonState buttons) {}
    virtual void mouseEntered(double x, double y, CButtonState buttons) {}
    virtual void mouseExited(double x, double y, CButtonState buttons) {}
    virtual void wheel(double x, double y, CMouseWheelAxis axis, float distance, CButtonState buttons) {}
    // True when the editor used the key.
    virtual bool keyDown(const VstKeyCode& key) { return false; }
    virtual bool keyUp(const VstKeyCode& key) { return false; }
    virtual void focusChanged(bool focused) {}
    // Part of the window needs drawing (the software road; a GL child draws every frame anyway).
    virtual void exposed(int x, int y, int width, int height) {}
    // The window's size in pixels changed (by resize() or by the host).
    virtual void resized(int width, int height) {}
    virtual void visibilityChanged(bool mapped) {}
    // A drag over the window: answers 0 refuse, 1 move, 2 copy, other values a generic drop (the
    // source's own action). Files are only ever copied: a move would let the source delete them.
    virtual int dragEnter(const DropItems& items, double x, double y) { return 0; }
    virtual int dragMove(const DropItems& items, double x, double y) { return 0; }
    virtual void dragLeave(const DropItems& items) {}
    // True when the drop was taken.
    virtual bool drop(const DropItems& items, double x, double y) { return false; }
};

struct EditorWindowConfig {
    XWindowId parent = 0;      // the host's window
    int width = 1;             // pixels
    int height = 1;
    std::string displayName;   // empty: $DISPLAY
    // Install the desktop platform services (Services.h) while any editor window is open.
    bool installServices = true;
};

// A GL surface in a child window of the editor's window, on an X connection of its own so that
// the display-link thread presenting through it never reads the editor's events. Destroy it
// before the editor window.
class GLWindow {
public:
    ~GLWindow();
    GLWindow(const GLWindow&) = delete;
    GLWindow& operator=(const GLWindow&) = delete;
    glp::WindowSurface& surface() { return *glSurface; }
    // Sizes the surface to a pixel size at its backing scale (the surface takes points).
    bool resizeToPixels(int width, int height);

private:
    friend class EditorWindow;
    GLWindow() = default;
    XDisplay* connection = nullptr;
    std::unique_ptr<glp::WindowSurface> glSurface;
};

class EditorWindow {
public:
    static constexpr int kTimerIntervalMs = 10;
    static constexpr uint32_t kDoubleClickMs = 500;

    // Null (with the reason in `error`) without a display, or when the parent is not a window.
    static std::unique_ptr<EditorWindow> create(const EditorWindowConfig& config, EditorWindowSink* sink,
                                                std::string* error = nullptr);
    // Safe while one of its own calls runs further up the stack: that call returns at once.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    // The run loop's side.
    int fd() const;
    void dispatchPending();
    void onTimer();

    XDisplay* display() const;
    XWindowId window() const;
    XWindowId parent() const;
    // What the toolkit frame keeps as its system window: this object. The services find the
    // window of a request from it (fromSystemWindow).
    void* systemWindow() { return this; }
    // The open editor window a frame's system window names (this object, or its X window id);
    // null for anything else.
    static EditorWindow* fromSystemWindow(void* systemWindow);

    void setSink(EditorWindowSink* sink);
    // New size in pixels; the sink hears of it.
    bool resize(int width, int height);
    int width() const;
    int height() const;
    bool isMapped() const;
    bool isEmbedded() const;
    bool hasFocus() const;
    // Pixels per point of the coordinates the toolkit hands the services (popup positions).
    void setPointScale(double pixelsPerPoint);
    double pointScale() const;
    // Size of what this layer draws for the window (menus, alerts) relative to the interface
    // scale: the editor's zoom, so that they match the zoomed editor. 1 at first; a value that
    // is no positive number is ignored.
    void setPopupScale(double scale);
    double popupScale() const;
    // The window's top-left on the screen; false when unknown.
    bool screenPosition(int& x, int& y) const;
    // Size in pixels of the screen that shows the window, and the rate its display link runs at
    // (the X server tells no refresh rate without extensions this layer does without: 60 Hz).
    void screenSize(int& width, int& height) const;
    double refreshRate() const { return glp::kDisplayRefreshRate; }

    // The software road: part of a pixel bitmap into the window.
    bool putImage(const CDIB& image, int srcX, int srcY, int width, int height, int dstX, int dstY);
    // A GL surface filling the window (config's size is taken from the window when left at 1 x 1).
    std::unique_ptr<GLWindow> createGLWindow(const glp::SurfaceConfig& config, std::string* error = nullptr);

    // Cursor shape by the toolkit's cursor numbers; hiding keeps the shape for showing again.
    void setCursorShape(int cursorType);
    void setCursorHidden(bool hidden);

    // The X clipboard (CLIPBOARD, UTF8_STRING) as this window sees it.
    Clipboard& clipboard();

    // Asks the embedder for the keyboard focus (or takes it when not embedded).
    void requestFocus();

    struct Impl;
    Impl& impl() { return *d; }

private:
    explicit EditorWindow(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// The font and scale of what this layer draws itself (menus, alerts). The font is not owned and
// must outlive its use; without one the windows still work but show no text.
void setInterfaceFont(const TrueTypeFont* font);
const TrueTypeFont* interfaceFont();
void setInterfaceScale(float scale);
float interfaceScale();

} // namespace x11p
