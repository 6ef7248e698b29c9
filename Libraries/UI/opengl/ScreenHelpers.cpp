/*
 * Finds the screen that shows a view's window through the platform services, and answers its size
 * or the mouse position relative to its top. If the lookup fails, the size is empty and the top
 * counts as 0.
 */
#include "ScreenHelpers.h"

#include <vector>

#include "CFrame.h"
#include "Services.h"

namespace {
// The rectangle of the screen showing the view's window; false when there is none.
bool screenOf(const CView* view, appkit::Rect& out)
{
    CFrame* frame = view ? view->getFrame() : nullptr;
    if (!frame)
        return false;
    appkit::ScreenService& screens = appkit::screenService();
    const int index = screens.screenOfWindow(frame->getSystemWindow());
    const std::vector<appkit::ScreenInfo> all = screens.screens();
    if (index < 0 || size_t(index) >= all.size())
        return false;
    out = all[size_t(index)].rect;
    return true;
}
} // namespace

CRect getWindowScreenRect(const CView* view)
{
    appkit::Rect screen;
    if (!screenOf(view, screen))
        return CRect();
    return CRect(0, 0, screen.width(), screen.height());
}

void getMouseScreenLocation(const CView* view, CPoint& where)
{
    double x = 0, y = 0;
    appkit::cursorService().getPosition(x, y);
    appkit::Rect screen;
    // Only y is made relative: with a screen top of 200, a mouse y of 350 becomes 150.
    const double top = screenOf(view, screen) ? screen.top : 0;
    where = CPoint(x, y - top);
}
