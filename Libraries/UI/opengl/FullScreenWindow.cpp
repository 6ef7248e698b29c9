/*
 * Picks a screen, has the platform open a window over it and ties that window to a
 * FullScreenWindow record. The constructor runs openFullScreenWindow on the record itself, so
 * contentView tells at once whether opening worked, and show() does nothing without a window. The
 * record is also the window's client, which is how Escape reaches close().
 */
#include "FullScreenWindow.h"

#include <vector>

#include "Services.h"

namespace {

int chooseScreen(const std::vector<appkit::ScreenInfo>& screens, int screenIndex)
{
    if (screens.empty())
        return -1;
    if (screenIndex == -1) {
        double x = 0, y = 0;
        appkit::cursorService().getPosition(x, y);
        for (size_t i = 0; i < screens.size(); ++i) {
            const appkit::Rect& r = screens[i].rect;
            // Right and bottom edges are excluded, so with screens at 0..1920 and 1920..3840 a
            // pointer at x = 1920 counts for the second alone.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                return int(i);
        }
        return 0;
    }
    return screenIndex >= 0 && size_t(screenIndex) < screens.size() ? screenIndex : 0;
}

} // namespace

void* openFullScreenWindow(FullScreenWindow* fullScreenWindow, int screenIndex, CRect& rect, void* hostView,
                           int& chosenScreen)
{
    rect = CRect();
    chosenScreen = -1;
    if (!fullScreenWindow)
        return nullptr;
    const std::vector<appkit::ScreenInfo> screens = appkit::screenService().screens();
    const int chosen = chooseScreen(screens, screenIndex);
    if (chosen < 0)
        return nullptr;
    appkit::FullScreenRequest request;
    request.screen = chosen;
    request.rect = screens[size_t(chosen)].rect;
    request.hostView = hostView;
    fullScreenWindow->window = appkit::fullScreenService().open(request, fullScreenWindow);
    if (!fullScreenWindow->window)
        return nullptr;
    rect = CRect(0, 0, request.rect.width(), request.rect.height());
    chosenScreen = chosen;
    return fullScreenWindow->window->contentView();
}

FullScreenWindow::FullScreenWindow(OGLFullScreenHandler* handler, int screenIndex, void* hostView)
    : handler(handler), screenIndex(screenIndex)
{
    // The request goes in by value from the parameter while the member receives the result, so the
    // reset to -1 at the start of the call does not lose it.
    contentView = openFullScreenWindow(this, screenIndex, screenRect, hostView, this->screenIndex);
}

FullScreenWindow::~FullScreenWindow() = default;

void FullScreenWindow::show()
{
    if (window)
        window->show();
}

int FullScreenWindow::screenCount()
{
    return int(appkit::screenService().screens().size());
}

bool FullScreenWindow::close()
{
    if (handler && handler->refuseFullScreenClose())
        return false;
    if (handler)
        handler->fullScreenClosed();
    window.reset();
    // Nothing may touch the record after this, callers that got true included.
    delete this;
    return true;
}
