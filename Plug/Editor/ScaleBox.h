#pragma once
// The framed area of the program window that takes one dropped tuning file. While a drag with
// exactly one acceptable file is over it, it asks the editor to highlight it (tag 525); the drop
// imports the file as the import button does.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "nPage.h"

class CControlListener;
class CDragContainer;
class Plug;

class ScaleBox : public roundEdgedFrame {
public:
    // Colours 0xAABBGGRR.
    ScaleBox(const CRect& size, CFrame* frame, long tag, uint32_t strokeColour, uint32_t fillColour, int32_t flags,
        int32_t radius, Plug* plug, CControlListener* editorListener);

    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    int32_t onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    int32_t onDragMove(CDragContainer* drag, const CPoint& where) override;
    const std::vector<int32_t>& getAcceptedDropTypes() override;
    bool isTypeOf(const char* className) const override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;

    // Any thread; the frame is drawn again with it at the next draw.
    void setStrokeColour(uint32_t colour);
    uint32_t getStrokeColour() const { return pendingStroke.load(); }
    int getDragState() const { return dragState; }

private:
    // The acceptable file items of the drag, in order.
    static std::vector<std::string> acceptableFiles(CDragContainer* drag);
    void tellHighlight(float value);

    Plug* targetPlug;
    CControlListener* editorListener;
    int dragState = -1;
    std::atomic<uint32_t> pendingStroke;
};
