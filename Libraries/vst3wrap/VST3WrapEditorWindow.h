#pragma once
// The editor's own window inside the host's window, as the editor view needs it: made as a child
// of the host's window and left unmapped (the embedding protocol decides when it shows), it hands
// its events to the editor's root frame when asked to. The platform's window layer supplies the
// real one; tests install a scripted one.
//
// Host's UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CFrame;

namespace vst3wrap {

class EditorWindow {
public:
    virtual ~EditorWindow() = default; // destroys the window
    // What the editor opens in: the root frame's system window.
    virtual void* systemWindow() const = 0;
    // Becomes readable when events wait (the display connection's descriptor); -1 when there is
    // nothing to watch.
    virtual int eventDescriptor() const = 0;
    // The descriptor is readable: handles every waiting event, those read ahead too, handing
    // them to the frame.
    virtual void dispatchEvents() = 0;
    // Every 10 ms from the host's run loop: events read ahead of the descriptor, and the window's
    // own periodic work.
    virtual void timerTick() { dispatchEvents(); }
    // The root frame that gets the events; null while the editor is closed.
    virtual void setFrame(CFrame* frame) = 0;
    // New size in pixels.
    virtual void setSize(int width, int height) = 0;
    // Run while the window waits in a loop of its own (a menu, a dialog), where the host's run
    // loop does not turn: it keeps the editor's idle going.
    virtual void setIdleHook(std::function<void()> hook) {}
};

struct EditorWindowRequest {
    uintptr_t parent = 0; // the host's window: an X window id
    int width = 0;        // pixels
    int height = 0;
};

class EditorWindowFactory {
public:
    virtual ~EditorWindowFactory() = default;
    // Null, with the reason in error, when no window can be made (no display, no such parent).
    virtual std::unique_ptr<EditorWindow> create(const EditorWindowRequest& request, std::string& error) = 0;
};

// The factory editor views use: the installed one, else the platform's; null when there is none.
EditorWindowFactory* editorWindowFactory();
// Installs a factory for the process; null goes back to the platform's. The caller keeps it alive
// while it is installed.
void setEditorWindowFactory(EditorWindowFactory* factory);

} // namespace vst3wrap
