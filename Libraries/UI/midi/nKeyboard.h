#pragma once
// A one-row piano keyboard of the 128 MIDI notes (75 white keys from C upward), drawn in software,
// that shows the note under the pointer and the selected note. Its value is the selected note
// itself (0 .. 127, -1 for none); it tells no listener: its owner reads the value.
//
// Threads: mouse and sizes on the main thread; draw may run on a drawing thread, which applies a
// new size given meanwhile.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "CControl.h"

class CDIB;

class nKeyboard : public CControl {
public:
    static constexpr int kWhiteKeys = 75;
    static constexpr uint32_t kHoverColour = 0xff8bafc6;     // red 0x8b, green 0xaf, blue 0xc6
    static constexpr uint32_t kSelectedColour = 0xffbe8f57;  // red 0xbe, green 0x8f, blue 0x57
    static constexpr uint8_t kKeyGrey = 187;

    nKeyboard(const CRect& size, CControlListener* listener, int32_t tag, void* ownerData);
    // A copy has the same settings and a bitmap of its own.
    nKeyboard(const nKeyboard& other);
    ~nKeyboard() override;

    // The note under a point (parent coordinates): 0 left of the view, 127 right of it; in the
    // upper half a point within half a black key of a boundary with a black key is that key.
    int noteAt(const CPoint& where) const;
    int getHoverNote() const { return hoverNote.load(std::memory_order_acquire); }
    bool isDragging() const { return dragging; }
    void* getOwnerData() const { return ownerData; }
    double getWhiteKeyWidth() const { return whiteWidth; }
    double getBlackKeyWidth() const { return blackWidth; }
    CDIB* getBitmap() const { return bitmap; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    // The size takes effect at the next draw; until then getViewSize answers it.
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    CRect& getViewSize(CRect& rect) const override;
    bool checkUpdate(const CRect& updateRect) const override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

protected:
    void applySize(const CRect& rect);
    void paintKey(int note, uint32_t colour);

    std::atomic<int> hoverNote{-1};
    bool dragging = false;
    CDIB* bitmap = nullptr;
    double whiteWidth = 0;
    double blackWidth = 0;
    double keyHeight = 0;
    mutable std::mutex pendingMutex;
    CRect pendingSize;
    std::atomic<bool> sizePending{false};
    void* ownerData = nullptr;
};
