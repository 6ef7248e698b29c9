#pragma once
// Screen helpers of the live editor: the size of the screen that shows a view's window (the
// editor limits its zoom with it) and the mouse position on that screen. Both ask the platform's
// screen and cursor services. Main thread.
#include "Geometry.h"

class CView;

// (0, 0, width, height) of the screen that shows the window of the view's frame; all zero when
// there is no view, frame, window or screen.
CRect getWindowScreenRect(const CView* view);

// The mouse position in screen pixels, y measured down from the top of the view's screen (with no
// screen, from 0).
void getMouseScreenLocation(const CView* view, CPoint& where);
