// The editor script off the UI thread. Plug-ins run menus, alerts and dialogs as nested waits
// inside a callback of the host's run loop, so a script run by that loop would stop at the step
// that opens one. Here the steps that need no plug-in object (input by XTest, drops by XDND,
// screenshots, waits, popups, timer ticks) run on a thread of their own with an X connection of
// its own, while the UI thread runs the loop. The steps that call the plug-in go to the UI thread
// as tasks of the loop, and fail when it does not take them in time.
#pragma once

#include "EditorScript.h"
#include "RunLoop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vst3host {

class ScriptThread
{
public:
    using Report = std::function<void(const std::string&)>;

    // How long the UI thread may take to start a step given to it, and to finish it.
    static constexpr std::chrono::milliseconds kTakeTimeout{3000};
    static constexpr std::chrono::milliseconds kFinishTimeout{30000};
    // A callback running this long with nothing else dispatched is taken as a modal wait.
    static constexpr std::chrono::milliseconds kBlocked{250};

    struct Host {
        RunLoop& loop;
        std::string displayName;
        unsigned long window = 0; // the host's top-level window: the origin of script coordinates
        Report report;
        // Runs on the UI thread: a step that calls the plug-in (reopen: one close and open).
        std::function<bool(const EditorStep&, std::string&)> uiStep;
        // Any thread.
        std::function<bool()> isOpen;
    };

    explicit ScriptThread(Host host);
    ~ScriptThread();
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    // The rest on the script thread. Opens the connection; false with error set.
    bool connect(std::string& error);
    // The steps in order; false with error set at the first that fails.
    bool run(const std::vector<EditorStep>& steps, std::string& error);
    // After the script: waits for the UI thread to come back to the host (back()); when the
    // plug-in holds it in a modal wait, warns and presses Escape. False when it stays held.
    bool release(const std::function<bool()>& back);
    void disconnect();

private:
    struct X11;

    bool step(const EditorStep& step, std::string& error);
    enum class Until { Done, Taken };
    bool onUiThread(const EditorStep& step, Until until, std::string& error);
    // What an injected event caused has been handled (or the UI thread sits in a modal wait).
    void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(40));
    // Handles the connection's events until done() or timeout; answers done().
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    bool awaitPopup(std::chrono::milliseconds timeout, std::string& error);

    Host host_;
    std::unique_ptr<X11> x_;
};

} // namespace vst3host
