#pragma once
// The editor's full-screen display: a borderless window covering one screen, into which the
// editor's view can be moved, closed again with Escape. Keys other than Escape go on to the host
// window that had the editor. The window itself is the platform's (appkit::FullScreenService).
// Main thread.
#include <memory>

#include "FullScreen.h"
#include "Geometry.h"

// What the editor answers for its full-screen window (a secondary base of the editor).
class OGLFullScreenHandler {
public:
    virtual ~OGLFullScreenHandler() = default;
    // True while the window must stay open: closing is then refused.
    virtual bool refuseFullScreenClose() = 0;
    // The window has closed.
    virtual void fullScreenClosed() = 0;
};

// One full-screen window. Made with new and ended by close(), which deletes it.
struct FullScreenWindow final : private appkit::FullScreenClient {
    // Stores the handler and the screen index and opens the window (see openFullScreenWindow);
    // screenIndex then holds the screen it opened on. hostView: the host-side window that had the
    // editor.
    FullScreenWindow(OGLFullScreenHandler* handler, int screenIndex, void* hostView);
    FullScreenWindow(const FullScreenWindow&) = delete;
    FullScreenWindow& operator=(const FullScreenWindow&) = delete;

    // To the front, with the keyboard.
    void show();
    // The number of screens.
    static int screenCount();
    // False, changing nothing, when the handler refuses. Otherwise the handler is told, the window
    // is hidden and destroyed, this record is deleted and the answer is true.
    bool close();

    void* contentView = nullptr;  // null when no window could be opened
    CRect screenRect;             // (0, 0, screen width, screen height)
    OGLFullScreenHandler* handler;
    int screenIndex;
    std::unique_ptr<appkit::FullScreenSurface> window;

private:
    ~FullScreenWindow() override;
    void fullScreenEscape() override { close(); }
    friend void* openFullScreenWindow(FullScreenWindow*, int, CRect&, void*, int&);
};

// Opens the window of fullScreenWindow (which gets Escape) on a screen: screenIndex -1 the screen
// that contains the mouse (none does: the main screen), an index outside the screens the main
// screen (the first). Answers the window's content view and sets rect to (0, 0, screen width,
// screen height) and chosenScreen to the screen's index. Without a screen, or when the platform
// makes no window (or there is no record): null, a zero rect and chosenScreen -1.
void* openFullScreenWindow(FullScreenWindow* fullScreenWindow, int screenIndex, CRect& rect, void* hostView,
                           int& chosenScreen);
