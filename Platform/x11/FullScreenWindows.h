#pragma once
// The desktop full-screen windows (appkit::FullScreenService) on X11: one window covering an X
// screen (the screens as the screen service lists them), on an X connection of its own.
//
// - When the window manager supports _NET_WM_STATE_FULLSCREEN the window is a managed one in
//   that state; without one it is an override-redirect window placed over the screen. Either way
//   it is raised and takes the keyboard focus once mapped.
// - Escape pressed goes to the client; Escape released goes nowhere. Every other key press and
//   release is sent on to the host-side editor window named by the request's host view (an open
//   EditorWindow's system window or X window id), whose own key handling takes it from there;
//   the full-screen window is raised again after each. Without such a window keys go nowhere.
//
// Run loop: as the editor window's (EditorWindow.h), the descriptors of the open windows'
// connections and dispatchPending() to handle what arrived. Main thread.
#include <memory>
#include <vector>

#include "FullScreen.h"

namespace x11p {

class FullScreenWindows final : public appkit::FullScreenService {
public:
    FullScreenWindows();
    ~FullScreenWindows() override;
    FullScreenWindows(const FullScreenWindows&) = delete;
    FullScreenWindows& operator=(const FullScreenWindows&) = delete;

    // Null without a display or when the window cannot be made.
    std::unique_ptr<appkit::FullScreenSurface> open(const appkit::FullScreenRequest& request,
                                                    appkit::FullScreenClient* client) override;

    std::vector<int> fds() const;
    // A client may close any window from its callback.
    void dispatchPending();

    class Surface;

private:
    friend class Surface;
    std::vector<Surface*> open_;
};

// The process's one.
FullScreenWindows& fullScreenWindows();

} // namespace x11p
