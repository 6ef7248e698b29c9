/*
 * Turns drawing calls into a list of Op records instead of pixels. Each shape method asks makeOp()
 * for a snapshot of the current offset, clip, colours and line width, fills in what is special to
 * its shape and appends the result to ops, so the list keeps call order. Pen movement is left to
 * the base class, whose penLoc gives lineTo() its starting point.
 */
#include "CRecordingDrawContext.h"

#include <cstring>

CRecordingDrawContext::CRecordingDrawContext(const CRect& area)
{
    drawArea = area;
    clipRect = area;
}

CRecordingDrawContext::CRecordingDrawContext(CFrame* frame) : CDrawContext(frame) {}

// The state is copied by value, so later colour or clip changes leave earlier ops alone. Callers
// passing an empty CRect get a rect that holds just the offset; for "lines" and "polygon" the
// geometry is in points.
CRecordingDrawContext::Op CRecordingDrawContext::makeOp(const char* kind, const CRect& localRect) const
{
    Op op;
    op.kind = kind;
    op.rect = localRect;
    op.rect.offset(offset.x, offset.y);
    op.clip = clipRect;
    op.frameColour = frameColor;
    op.fillColour = fillColor;
    op.fontColour = fontColor;
    op.lineWidth = lineWidth;
    return op;
}

void CRecordingDrawContext::moveTo(const CPoint& point)
{
    CDrawContext::moveTo(point);
}

void CRecordingDrawContext::lineTo(const CPoint& point)
{
    Op op = makeOp("line", CRect());
    // penLoc is taken as it stands and the offset is added just to the new end: pen (15, 10),
    // offset (10, 10) and point (20, 5) record (15, 10, 30, 15). This must precede the base call,
    // while penLoc is still the line's start.
    op.rect = CRect(penLoc.x, penLoc.y, point.x + offset.x, point.y + offset.y);
    ops.push_back(op);
    CDrawContext::lineTo(point);
}

void CRecordingDrawContext::drawLines(const CPoint* points, int32_t count)
{
    Op op = makeOp("lines", CRect());
    // Here count is a number of lines with two points each, so 3 reads 6 points. A null array
    // still records an op, without points.
    for (int32_t i = 0; points && i < 2 * count; ++i)
        op.points.emplace_back(points[i].x + offset.x, points[i].y + offset.y);
    ops.push_back(op);
}

void CRecordingDrawContext::drawPolygon(const CPoint* points, int32_t count, CDrawStyle style)
{
    Op op = makeOp("polygon", CRect());
    op.style = style;
    for (int32_t i = 0; points && i < count; ++i)
        op.points.emplace_back(points[i].x + offset.x, points[i].y + offset.y);
    ops.push_back(op);
}

void CRecordingDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    Op op = makeOp("rect", rect);
    op.style = style;
    ops.push_back(op);
}

CCoord CRecordingDrawContext::getStringWidth(const char* utf8)
{
    // Bytes are counted, not characters: a two-byte UTF-8 letter measures 12 at the default 6.
    return utf8 ? unitsPerCharacter * CCoord(std::strlen(utf8)) : 0;
}

void CRecordingDrawContext::drawString(const char* utf8, const CPoint& point, bool)
{
    Op op = makeOp("string", CRect(point.x, point.y, point.x, point.y));
    op.text = utf8 ? utf8 : "";
    ops.push_back(op);
}

void CRecordingDrawContext::drawEllipse(const CRect& rect, CDrawStyle style)
{
    Op op = makeOp("ellipse", rect);
    op.style = style;
    ops.push_back(op);
}

void CRecordingDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& srcOffset, uint8_t alpha)
{
    Op op = makeOp("bitmap", dest);
    op.bitmap = bitmap;
    op.alpha = alpha;
    // The source offset lies within the bitmap, so it is stored without the drawing offset.
    op.points.push_back(srcOffset);
    ops.push_back(op);
}

CCoord CRecordingDrawContext::drawStringInRect(const char* utf8, const CRect& rect, CHoriTxtAlign align)
{
    Op op = makeOp("textrect", rect);
    op.text = utf8 ? utf8 : "";
    op.align = align;
    ops.push_back(op);
    return getStringWidth(utf8);
}

std::vector<CRecordingDrawContext::Op> CRecordingDrawContext::opsOfKind(const std::string& kind) const
{
    std::vector<Op> out;
    for (const Op& op : ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}
