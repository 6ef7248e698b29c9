#pragma once
// The platform side of the editor's full-screen display: a borderless window covering one screen,
// into which the editor's view can be moved. Escape pressed in it goes to its client (who closes
// it); its release goes nowhere. Every other key goes on to the host-side window that had the
// editor, so the host and the editor keep their keys while the window covers the screen.
//
// One implementation is installed for the process at a time; the default opens no window. Tests
// install ScriptedFullScreen (ScriptedFullScreen.h); the desktop one lives in the host-window
// layer. Main thread.
#include <memory>

#include "Services.h"

namespace appkit {

class FullScreenClient {
public:
    virtual ~FullScreenClient() = default;
    // Escape was pressed in the window. The client may destroy the window from here.
    virtual void fullScreenEscape() = 0;
};

struct FullScreenRequest {
    int screen = 0;             // index into screenService().screens()
    Rect rect;                  // that screen's rectangle, screen pixels
    void* hostView = nullptr;   // the host-side window that had the editor; null: keys go nowhere
};

// One open window. Destroying it hides and destroys the window.
class FullScreenSurface {
public:
    virtual ~FullScreenSurface() = default;
    // The window's content, what the editor's view moves into (a platform window handle).
    virtual void* contentView() = 0;
    // Brings the window to the front and gives it the keyboard.
    virtual void show() = 0;
};

class FullScreenService {
public:
    virtual ~FullScreenService() = default;
    // The window covering the request's screen, shown in front with the keyboard; null when none
    // can be made. The client outlives the window.
    virtual std::unique_ptr<FullScreenSurface> open(const FullScreenRequest& request, FullScreenClient* client) = 0;
};

// The setter installs an implementation (nullptr: the default), answers the one installed before
// (nullptr for the default) and does not own it.
FullScreenService& fullScreenService();
FullScreenService* setFullScreenService(FullScreenService* service);

} // namespace appkit
