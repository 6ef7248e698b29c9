#pragma once
// Small capabilities that controls of the library mix in beside their toolkit base, each with its
// own virtual table so that the editor can find it by a cross-cast from the control. A class lists
// its bases control first, then the mixins in this file's order.
#include <atomic>
#include <cstdint>

#include "Geometry.h"

class CDrawContext;
class CView;

// A thin and a thick frame drawn around a control (the editor's tag highlights and markers).
class CHighlightControl {
public:
    CHighlightControl() = default;
    virtual ~CHighlightControl() = default;

    // Store the flag and the colour (0xAABBGGRR); the caller marks the control dirty.
    virtual void setHighlight(bool on, uint32_t colour);
    virtual void setThickHighlight(bool on, uint32_t colour);
    // Outlines rect: the thin frame first, then the thick one (rect and rect inset by 1) on top.
    // Controls call it last in their draw, with their own rectangle.
    virtual void drawHighlight(CDrawContext* context, const CRect& rect);

    bool isHighlighted() const { return highlightOn != 0; }
    bool isThickHighlighted() const { return thickHighlightOn != 0; }
    uint32_t getHighlightColour() const { return highlightColour; }
    uint32_t getThickHighlightColour() const { return thickHighlightColour; }

protected:
    int16_t highlightOn = 0;
    uint32_t highlightColour = 0xff000000u;
    int16_t thickHighlightOn = 0;
    uint32_t thickHighlightColour = 0xff000000u;
};

// Hides the cursor while a control is dragged and brings it back where it was.
class nControlMouse {
public:
    nControlMouse() = default;
    virtual ~nControlMouse() = default;

    virtual void setHideMouse(bool on);
    // Hiding and showing alternate: a call with the same show as the last one does nothing.
    // With restorePosition, hiding first saves the mouse position and showing first warps back.
    virtual void showCursor(bool show, bool restorePosition);
    virtual void saveMousePosition();
    virtual void restoreMousePosition();
    // Keeps the hidden cursor's home in step with a value change.
    virtual void moveSavedPosition(double dx, double dy);
    virtual void setSystemCursorVisible(bool visible);

    bool isHidingEnabled() const { return hidingEnabled != 0; }
    // Puts the cursor back where the drag began when point (view's parent coordinates) has left
    // the view's frame; true then. Only while hiding is enabled and the view sits in a frame.
    bool restoreOutsideFrame(const CView& view, const CPoint& point);
    double getSavedX() const { return savedX; }
    double getSavedY() const { return savedY; }

protected:
    uint8_t hidingEnabled = 1;
    // The show argument that changes the cursor next.
    uint8_t cursorState = 0;
    double savedX = 0;
    double savedY = 0;
};

// The flags below are set on the main thread and read by the drawing thread's refresh.
class nCanDisable {
public:
    virtual ~nCanDisable() = default;
    // Users also mark the control dirty and switch its mouse handling off.
    virtual void setDisabled(bool flag) { disabled.store(flag, std::memory_order_release); }
    bool isDisabled() const { return disabled.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> disabled{false};
};

class nCanMIDILearn {
public:
    virtual ~nCanMIDILearn() = default;
    virtual void setMIDILearned(bool flag) { learned.store(flag, std::memory_order_release); }
    bool isMIDILearned() const { return learned.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> learned{false};
};

class nCanLink {
public:
    virtual ~nCanLink() = default;
    // Each user stores the flag and marks itself dirty.
    virtual void setLinked(bool flag) = 0;
    bool isLinked() const { return linked.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> linked{false};
};

class nCanMouseoverTooltip {
public:
    virtual ~nCanMouseoverTooltip() = default;
    // Should hovering show the tooltip.
    virtual bool hasMouseoverTooltip() = 0;
    // The tag the tooltip describes, normally the control's own.
    virtual int32_t getTooltipTag() = 0;
};
