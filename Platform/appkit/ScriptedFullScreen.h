#pragma once
// Scripted full-screen windows for tests: installed for the object's lifetime; records every
// request and the life of every window, and lets the test press Escape in the window last opened.
#include <string>
#include <vector>

#include "FullScreen.h"

namespace appkit {

class ScriptedFullScreen final : public FullScreenService {
public:
    ScriptedFullScreen();
    ~ScriptedFullScreen() override;
    ScriptedFullScreen(const ScriptedFullScreen&) = delete;
    ScriptedFullScreen& operator=(const ScriptedFullScreen&) = delete;

    std::unique_ptr<FullScreenSurface> open(const FullScreenRequest& request, FullScreenClient* client) override;

    // Test side: Escape pressed in the open window (the last opened while it lives); false
    // without one.
    bool pressEscape();

    bool refuseOpen = false;                 // open answers null
    std::vector<FullScreenRequest> requests; // every open, in order
    std::vector<std::string> calls;          // "open 1", "show 1", "close 1" (window numbers from 1)
    int openCount() const { return live; }

private:
    class Window;
    friend class Window;
    FullScreenService* previous;
    Window* current = nullptr;
    int opened = 0;
    int live = 0;
};

} // namespace appkit
