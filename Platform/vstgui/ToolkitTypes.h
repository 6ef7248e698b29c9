#pragma once
// Values shared by every view: mouse answers, button and modifier bits, wheel axes, cursors,
// drawing styles and text alignment. Hosts, layouts and stored settings carry some of these
// numbers, so they never change.
#include <cstdint>

// What a view answers to a mouse event.
enum CMouseEventResult : int32_t {
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    // Handled; the view wants no moved or up events for this press.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

// Mouse buttons and modifier keys, ORed into one word.
using CButtonState = int32_t;
enum : CButtonState {
    kLButton = 1 << 1,      // 2
    kMButton = 1 << 2,      // 4
    kRButton = 1 << 3,      // 8
    kShift = 1 << 4,        // 16
    kControl = 1 << 5,      // 32
    kAlt = 1 << 6,          // 64
    kApple = 1 << 7,        // 128: the command key
    kDoubleClick = 1 << 10, // 1024
    // Clicks a container offers to a control's listener first (controlModifierClicked).
    kModifierClickMask = 0xF8,
};

enum CMouseWheelAxis : int32_t {
    kMouseWheelAxisX = 0,
    kMouseWheelAxisY = 1,
};

// Mouse cursors the frame can show.
enum CCursorType : int32_t {
    kCursorDefault = 0,
    kCursorWait = 1,
    kCursorHSize = 2,
    kCursorVSize = 3,
    kCursorSizeAll = 4,
    kCursorNESWSize = 5,
    kCursorNWSESize = 6,
    kCursorCopy = 7,
    kCursorNotAllowed = 8,
    kCursorHand = 9,
    kCursorIBeam = 10,
};

// Shapes: outline only, filled only, or filled and then outlined.
enum CDrawStyle : int32_t {
    kDrawStroked = 0,
    kDrawFilled = 1,
    kDrawFilledAndStroked = 2,
};

enum CHoriTxtAlign : int32_t {
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2,
};

// Answers of onKeyDown and onKeyUp.
enum : int32_t {
    kKeyNotHandled = -1,
    kKeyHandled = 1,
};

// Control style bits. Sliders: orientation and the edge the value grows from (a vertical
// slider from the bottom is 66, a horizontal one from the left 9).
enum : int32_t {
    kHorizontal = 1 << 0, // 1
    kVertical = 1 << 1,   // 2
    kLeft = 1 << 3,       // 8
    kRight = 1 << 4,      // 16
    kTop = 1 << 5,        // 32
    kBottom = 1 << 6,     // 64
};

// Text display style bits (param display, label, text edit).
enum : int32_t {
    kShadowText = 1 << 2,  // 4
    k3DIn = 1 << 3,        // 8
    k3DOut = 1 << 4,       // 16
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kNoFrame = 1 << 13,
};

// Option menu style bits: the current entry carries a check mark; every checked entry carries
// one. Other bits are kept for the menu's owner.
enum : int32_t {
    kCheckStyle = 1 << 10,         // 1024
    kMultipleCheckStyle = 1 << 0,  // 1
};

// Autosize flags: which edges of a view follow its parent when the parent is resized.
enum : int32_t {
    kAutosizeNone = 0,
    kAutosizeLeft = 1 << 0,
    kAutosizeTop = 1 << 1,
    kAutosizeRight = 1 << 2,
    kAutosizeBottom = 1 << 3,
    kAutosizeAll = kAutosizeLeft | kAutosizeTop | kAutosizeRight | kAutosizeBottom,
};

// The message a frame receives when its window loses the keyboard focus.
inline constexpr const char* kMsgLooseFocus = "LooseFocus";
