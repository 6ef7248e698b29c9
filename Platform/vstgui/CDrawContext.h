#pragma once
// The drawing interface every view draws through. Coordinates are layout units in the view's
// parent space; the context adds its offset (set by the containers on the way down) and clips
// against its clip rectangle, which it keeps with the offset already added. Subclasses carry
// out the primitives: the recording context for tests, the pixel context of the software road
// and the OpenGL context.
#include <cstdint>
#include <string>

#include "CBaseObject.h"
#include "Geometry.h"
#include "ToolkitTypes.h"

class CBitmap;
class CFrame;

// A font by name and size; the text drawer maps names to its TrueType fonts.
class CFontDesc : public CBaseObject {
public:
    explicit CFontDesc(const char* name = "", CCoord size = 12) : name(name ? name : ""), size(size) {}
    const std::string& getName() const { return name; }
    CCoord getSize() const { return size; }
    void setSize(CCoord s) { size = s; }

private:
    std::string name;
    CCoord size;
};

class CDrawContext : public CBaseObject {
public:
    explicit CDrawContext(CFrame* frame = nullptr);
    ~CDrawContext() override;

    // Primitives, in this order (subclasses depend on it).
    virtual void moveTo(const CPoint& point);
    // A line from the pen to point in the frame colour and line width; the pen moves to point.
    virtual void lineTo(const CPoint& point);
    // count separate segments from 2 x count points.
    virtual void drawLines(const CPoint* points, int32_t count);
    virtual void drawPolygon(const CPoint* points, int32_t count, CDrawStyle style = kDrawStroked);
    virtual void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    // rect in local units; stored with the offset added.
    virtual void setClipRect(const CRect& rect);
    // Width of UTF-8 text in the current font, layout units.
    virtual CCoord getStringWidth(const char* utf8);
    // UTF-8 text with its baseline's left end at point, in the font colour.
    virtual void drawString(const char* utf8, const CPoint& point, bool antialias = true);
    virtual void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);

    // Beyond the primitives above.
    // Part of a bitmap, unscaled: its pixels from srcOffset on fill dest (clipped), at the
    // given opacity.
    virtual void drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& srcOffset = CPoint(),
        uint8_t alpha = 255);
    // UTF-8 text aligned across rect and centred vertically, in the current font and font
    // colour; answers the drawn width. The shared text drawer serves it (setTextRectDrawer).
    virtual CCoord drawStringInRect(const char* utf8, const CRect& rect, CHoriTxtAlign align = kCenterText);

    // State. Colours are 0xAABBGGRR words.
    void setFrameColor(CColor c) { frameColor = c; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(CColor c) { fillColor = c; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(CColor c) { fontColor = c; }
    CColor getFontColor() const { return fontColor; }
    void setLineWidth(CCoord w) { lineWidth = w; }
    CCoord getLineWidth() const { return lineWidth; }
    // The font name and size of text drawn through this context; null name keeps the name.
    void setFont(const char* name, CCoord size);
    void setFont(const CFontDesc* font);
    const std::string& getFontName() const { return fontName; }
    CCoord getFontSize() const { return fontSize; }

    // Offset added to every coordinate (containers shift it to their children's origin).
    void setOffset(const CPoint& p) { offset = p; }
    const CPoint& getOffset() const { return offset; }
    // The clip rectangle in local units (without the offset).
    CRect& getClipRect(CRect& out) const;
    // The clip rectangle as stored, with the offset added.
    const CRect& getAbsoluteClipRect() const { return clipRect; }
    // Clip to the whole drawing area: the frame's current size, or the area set.
    void resetClipRect();
    void setDrawArea(const CRect& area) { drawArea = area; }
    const CRect& getDrawArea() const { return drawArea; }
    const CPoint& getPenPosition() const { return penLoc; }
    CFrame* getFrame() const { return frame; }

    // Process-wide text services the toolkit does not own: measuring and drawing of text in a
    // rectangle. Installed by the text library; absent, text measures 0 and draws nothing.
    using TextRectDrawer = CCoord (*)(CDrawContext* context, const CRect& rect, const char* utf8,
        CHoriTxtAlign align, const char* fontName, CCoord fontSize, CColor colour);
    using TextMeasurer = CCoord (*)(const char* utf8, const char* fontName, CCoord fontSize);
    static void setTextRectDrawer(TextRectDrawer drawer);
    static void setTextMeasurer(TextMeasurer measurer);
    static TextRectDrawer getTextRectDrawer();
    static TextMeasurer getTextMeasurer();

protected:
    CFrame* frame = nullptr;
    CPoint offset;
    CPoint penLoc;
    CRect clipRect;
    CRect drawArea;
    CColor frameColor{0xFF000000u};
    CColor fillColor{0xFFFFFFFFu};
    CColor fontColor{0xFF000000u};
    CCoord lineWidth = 1;
    std::string fontName;
    CCoord fontSize = 12;
};

// Saves offset and clip on construction and puts them back on destruction.
class CDrawContextStateSaver {
public:
    explicit CDrawContextStateSaver(CDrawContext* context);
    ~CDrawContextStateSaver();
    CDrawContextStateSaver(const CDrawContextStateSaver&) = delete;
    CDrawContextStateSaver& operator=(const CDrawContextStateSaver&) = delete;

private:
    CDrawContext* context;
    CPoint offset;
    CRect clip;
};
