#pragma once
// What a root frame tells its editor, and what the editor tells the host's editor view.
#include <cstdint>

class iVSTFrameCallbackInterface {
public:
    // Codes of frameCallback.
    enum : int32_t {
        kFrameMouseDownOnTag = 0,  // value: the tag; a non-zero answer consumes the click
        kFrameSizeChanged = 1,     // the editor's size changed
        kFrameEditorDestroyed = 2,
        kFrameLostFocus = 3,
    };

    virtual ~iVSTFrameCallbackInterface() = default;
    virtual int32_t frameCallback(int32_t code, int32_t value) = 0;
    // The tag of the deepest control under the frame point (x, y) goes into tag; tag is left
    // unchanged when there is none.
    virtual void getTagAtPoint(int32_t x, int32_t y, int32_t& tag) = 0;
};
