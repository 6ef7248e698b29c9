#pragma once
// A drawing context that draws nothing and records every primitive with its coordinates after
// the offset and the clip rectangle in force: tests check what views draw and where.
#include <string>
#include <vector>

#include "CDrawContext.h"

class CRecordingDrawContext : public CDrawContext {
public:
    struct Op {
        std::string kind;       // "line", "lines", "polygon", "rect", "ellipse", "string", "bitmap", "textrect"
        CRect rect;             // absolute: the shape's bounds (a line's two ends as left/top, right/bottom)
        CRect clip;             // absolute clip rectangle at the time
        CDrawStyle style = kDrawStroked;
        CColor frameColour, fillColour, fontColour;
        CCoord lineWidth = 1;
        std::string text;       // strings; for bitmaps the source offset as "x,y"
        std::vector<CPoint> points;  // absolute
        const CBitmap* bitmap = nullptr;
        int alpha = 255;
        CHoriTxtAlign align = kLeftText;
    };

    explicit CRecordingDrawContext(const CRect& area);
    explicit CRecordingDrawContext(CFrame* frame);

    void moveTo(const CPoint& point) override;
    void lineTo(const CPoint& point) override;
    void drawLines(const CPoint* points, int32_t count) override;
    void drawPolygon(const CPoint* points, int32_t count, CDrawStyle style = kDrawStroked) override;
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) override;
    CCoord getStringWidth(const char* utf8) override;
    void drawString(const char* utf8, const CPoint& point, bool antialias = true) override;
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked) override;
    void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& srcOffset = CPoint(), uint8_t alpha = 255) override;
    CCoord drawStringInRect(const char* utf8, const CRect& rect, CHoriTxtAlign align = kCenterText) override;

    // Recorded ops of one kind, in order.
    std::vector<Op> opsOfKind(const std::string& kind) const;
    // Text widths measure as this many units per byte.
    CCoord unitsPerCharacter = 6;

    std::vector<Op> ops;

private:
    Op makeOp(const char* kind, const CRect& localRect) const;
};
