/*
 * Keeps the drawing state that concrete contexts share and leaves most primitives empty for them
 * to fill. Pen and clip are stored with the offset already added, so setOffset must come before
 * moveTo, lineTo or setClipRect. Text measuring and drawing in a rectangle go through two
 * process-wide function pointers and give 0 while none is installed.
 */
#include "CDrawContext.h"

#include <atomic>

#include "CFrame.h"

namespace {
std::atomic<CDrawContext::TextRectDrawer> textRectDrawer{nullptr};
std::atomic<CDrawContext::TextMeasurer> textMeasurer{nullptr};
} // namespace

CDrawContext::CDrawContext(CFrame* frame) : frame(frame)
{
    if (frame)
        drawArea = CRect(0, 0, frame->getWidth(), frame->getHeight());
    clipRect = drawArea;
}

CDrawContext::~CDrawContext() = default;

void CDrawContext::moveTo(const CPoint& point)
{
    penLoc = CPoint(point.x + offset.x, point.y + offset.y);
}

void CDrawContext::lineTo(const CPoint& point)
{
    penLoc = CPoint(point.x + offset.x, point.y + offset.y);
}

void CDrawContext::drawLines(const CPoint*, int32_t) {}
void CDrawContext::drawPolygon(const CPoint*, int32_t, CDrawStyle) {}
void CDrawContext::drawRect(const CRect&, CDrawStyle) {}

void CDrawContext::setClipRect(const CRect& rect)
{
    clipRect = rect;
    // With offset (10, 20), a local rect (0, 0, 50, 50) is stored as (10, 20, 60, 70). A later
    // change of the offset does not move it.
    clipRect.offset(offset.x, offset.y);
}

CCoord CDrawContext::getStringWidth(const char* utf8)
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // swaps it in between.
    TextMeasurer measure = textMeasurer.load(std::memory_order_acquire);
    return measure && utf8 ? measure(utf8, fontName.c_str(), fontSize) : 0;
}

void CDrawContext::drawString(const char*, const CPoint&, bool) {}
void CDrawContext::drawEllipse(const CRect&, CDrawStyle) {}
void CDrawContext::drawBitmap(CBitmap*, const CRect&, const CPoint&, uint8_t) {}

CCoord CDrawContext::drawStringInRect(const char* utf8, const CRect& rect, CHoriTxtAlign align)
{
    TextRectDrawer draw = textRectDrawer.load(std::memory_order_acquire);
    if (!draw || !utf8 || !*utf8)
        return 0;
    return draw(this, rect, utf8, align, fontName.c_str(), fontSize, fontColor);
}

void CDrawContext::setFont(const char* name, CCoord size)
{
    if (name)
        fontName = name;
    fontSize = size;
}

void CDrawContext::setFont(const CFontDesc* font)
{
    if (font)
        setFont(font->getName().c_str(), font->getSize());
}

CRect& CDrawContext::getClipRect(CRect& out) const
{
    out = clipRect;
    out.offset(-offset.x, -offset.y);
    return out;
}

void CDrawContext::resetClipRect()
{
    if (frame)
        drawArea = CRect(0, 0, frame->getWidth(), frame->getHeight());  // the frame may have been resized
    clipRect = drawArea;
}

void CDrawContext::setTextRectDrawer(TextRectDrawer drawer)
{
    textRectDrawer.store(drawer, std::memory_order_release);
}

void CDrawContext::setTextMeasurer(TextMeasurer measurer)
{
    textMeasurer.store(measurer, std::memory_order_release);
}

CDrawContext::TextRectDrawer CDrawContext::getTextRectDrawer()
{
    return textRectDrawer.load(std::memory_order_acquire);
}

CDrawContext::TextMeasurer CDrawContext::getTextMeasurer()
{
    return textMeasurer.load(std::memory_order_acquire);
}

CDrawContextStateSaver::CDrawContextStateSaver(CDrawContext* context)
    : context(context), offset(context->getOffset()), clip(context->getAbsoluteClipRect())
{
}

CDrawContextStateSaver::~CDrawContextStateSaver()
{
    // The saved clip already contains the offset and setClipRect would add it again, so the offset
    // is zeroed first and the saved one goes back last.
    context->setOffset(CPoint());
    context->setClipRect(clip);
    context->setOffset(offset);
}
