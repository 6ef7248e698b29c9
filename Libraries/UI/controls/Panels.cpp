#include "Panels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CDIB.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "ControlInterfaces.h"
#include "ControlText.h"
#include "DibGlow.h"
#include "DibRaster.h"
#include "StaticTextLabelCache.h"

namespace {

bool named(const char* className, const char* name)
{
    return className && std::strcmp(className, name) == 0;
}

// An opaque pixel word 0xAARRGGBB from 0xRRGGBB.
uint32_t opaquePixel(uint32_t rgb)
{
    return 0xFF000000u | (rgb & 0xFFFFFFu);
}

// Multiplies the four bytes of one pixel by factor / 256.
void scalePixel(CDIB* dib, int x, int y, int factor)
{
    if (x < 0 || y < 0 || x >= dib->getWidth() || y >= dib->getHeight())
        return;
    uint8_t* p = reinterpret_cast<uint8_t*>(dib->row(y) + x);
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(p[i] * factor >> 8);
}

constexpr uint32_t kHeaderOffColour = 0xFF202020u;  // pixel word
constexpr uint32_t kGripColour = 0xff7f7f7fu;

} // namespace

uint32_t opaqueContextColour(uint32_t rgb)
{
    return CColor::fromRGBA(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255).value;
}

void fillTranslucentRect(CDrawContext* context, const CRect& rect, CDrawStyle style)
{
    if (!context)
        return;
    if (asGLContext(context)) {
        context->drawRect(rect, style);
        return;
    }
    const int w = int(rect.width());
    const int h = int(rect.height());
    if (w > 0 && h > 0) {
        const CColor c = context->getFillColor();
        const uint32_t a = c.alpha();
        const uint32_t r = c.red() * a / 255, g = c.green() * a / 255, b = c.blue() * a / 255;
        auto* dib = new CDIB(w, h, true);
        if (dib->hasPixels()) {
            const uint32_t pixel = a << 24 | r << 16 | g << 8 | b;
            for (int y = 0; y < h; ++y)
                std::fill(dib->row(y), dib->row(y) + w, pixel);
            dib->pixelsChanged();
            dib->draw(context, CRect(rect.left, rect.top, rect.left + w, rect.top + h));
        }
        dib->forget();
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked)
        context->drawRect(rect, kDrawStroked);
}

// ---- nTiled ----------------------------------------------------------------------------------

nTiled::nTiled(const CRect& size, int32_t tag, CBitmap* background, bool clickThrough)
    : CControl(size, nullptr, tag, background)
{
    if (clickThrough) {
        setMouseEnabled(false);
        setMouseableArea(CRect());
    }
}

void nTiled::draw(CDrawContext* context)
{
    // A bitmap under one pixel wide would never advance the tiles.
    if (context && background && background->getWidth() >= 1) {
        const CCoord w = background->getWidth();
        for (CCoord x = size.left; long(x) < size.right; x += w)
            background->draw(context, CRect(x, size.top, x + w, size.bottom));
    }
    setDirty(false);
}

CMouseEventResult nTiled::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nTiled::isTypeOf(const char* className) const
{
    return named(className, "nTiled") || CControl::isTypeOf(className);
}

CView* nTiled::newCopy() const
{
    return new nTiled(*this);
}

// ---- nDarken ---------------------------------------------------------------------------------

nDarken::nDarken(const CRect& size, int32_t tag, CControlListener* listener, int alpha, int grey, bool takesClicks)
    : CControl(size, listener, tag, nullptr),
      alpha(std::clamp(alpha, 0, 255)),
      grey(std::clamp(grey, 0, 255)),
      clicks(takesClicks ? 1 : 0)
{
    setVisible(false);
    setTransparency(true);
    if (!takesClicks)
        setMouseableArea(CRect());
}

void nDarken::setValue(float v)
{
    CControl::setValue(v);
    setVisible(v != 0.f);
}

void nDarken::draw(CDrawContext* context)
{
    if (context && getValue() != 0.f) {
        context->setFillColor(CColor(uint32_t(alpha) << 24 | uint32_t(grey) << 16 | uint32_t(grey) << 8 | uint32_t(grey)));
        fillTranslucentRect(context, size, kDrawFilled);
    }
    setDirty(false);
}

bool nDarken::hitTest(const CPoint& where, const CButtonState&)
{
    return clicks != 0 && getValue() != 0.f && size.pointInsideWithEdges(where);
}

CMouseEventResult nDarken::onMouseDown(CPoint&, const CButtonState&)
{
    // The overlay stays visible but draws nothing until its value is set again.
    CControl::setValue(0.f);
    if (listener)
        listener->valueChanged(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool nDarken::isTypeOf(const char* className) const
{
    return named(className, "nDarken") || CControl::isTypeOf(className);
}

CView* nDarken::newCopy() const
{
    return new nDarken(*this);
}

// ---- nBypassOverlay --------------------------------------------------------------------------

nBypassOverlay::nBypassOverlay(const CRect& size, int32_t tag, const TrueTypeFont* font, uint32_t captionColour,
    const char* caption, bool clickThrough)
    : nDarken(size, tag, nullptr, 128, 128, false),
      font(font),
      captionColour(captionColour),
      caption(caption ? caption : ""),
      clickThrough(clickThrough)
{
    setMouseableArea(clickThrough ? CRect() : size);
}

nBypassOverlay::~nBypassOverlay()
{
    releaseTextImage(&captionImage);
}

void nBypassOverlay::draw(CDrawContext* context)
{
    nDarken::draw(context);
    if (context && getValue() != 0.f && !caption.empty())
        controlDrawText(context, size, font, caption.c_str(), kTextAlignCentre, true, 48, 0, captionColour,
            &captionImage, 0, kDefaultGlowColour);
}

bool nBypassOverlay::hitTest(const CPoint& where, const CButtonState&)
{
    return !clickThrough && getValue() != 0.f && size.pointInsideWithEdges(where);
}

CMouseEventResult nBypassOverlay::onMouseDown(CPoint&, const CButtonState&)
{
    return clickThrough ? kMouseEventNotHandled : kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---- nSeparator ------------------------------------------------------------------------------

nSeparator::nSeparator(const CRect& size, uint32_t rgb)
    : CControl(size, nullptr, -1, nullptr), lineColour(opaqueContextColour(rgb))
{
}

void nSeparator::draw(CDrawContext* context)
{
    if (context) {
        context->setFrameColor(CColor(lineColour));
        context->moveTo(CPoint(size.left, size.top + 1));
        context->lineTo(CPoint(size.right, size.top + 1));
    }
    setDirty(false);
}

bool nSeparator::isTypeOf(const char* className) const
{
    return named(className, "nSeparator") || CControl::isTypeOf(className);
}

CView* nSeparator::newCopy() const
{
    return new nSeparator(*this);
}

// ---- nDraggablePageTiled ---------------------------------------------------------------------

nDraggablePageTiled::nDraggablePageTiled(const CRect& size, CFrame* frame, long tag, long pageNumber,
    CBitmap* background)
    : nPage(size, frame, tag, pageNumber, background, 0)
{
}

void nDraggablePageTiled::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    if (!background) {
        nPage::drawBackgroundRect(context, rect);
        return;
    }
    const CCoord W = background->getWidth();
    const CCoord H = background->getHeight();
    const CCoord h = size.height();
    CDrawContextStateSaver saver(context);
    context->setClipRect(rect);
    background->draw(context, CRect(0, 0, W, 50), CPoint(0, 0));
    // The middle copies are H - 100 rows high; a bitmap of 100 rows or less has no middle to copy.
    const CCoord middle = H - 100;
    if (h > 100 && middle >= 1) {
        for (CCoord y = 50; y < h - 50; y += middle) {
            const CCoord rows = std::min(middle, h - 50 - y);
            background->draw(context, CRect(0, y, W, y + rows), CPoint(0, 50));
        }
    }
    background->draw(context, CRect(0, h - 50, W, h), CPoint(0, std::max<CCoord>(0, H - 50)));
}

CMouseEventResult nDraggablePageTiled::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isHidden())
        return kMouseEventNotHandled;
    const CMouseEventResult result = nPage::onMouseDown(where, buttons);
    if (result != kMouseEventNotHandled && result != kMouseEventNotImplemented)
        return result;
    dragging = true;
    lastPoint = where;
    return kMouseEventHandled;
}

CMouseEventResult nDraggablePageTiled::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!dragging)
        return nPage::onMouseMoved(where, buttons);
    const CCoord dx = std::trunc(where.x - lastPoint.x);
    const CCoord dy = std::trunc(where.y - lastPoint.y);
    lastPoint = where;
    CRect r = size;
    r.offset(dx, dy);
    CFrame* f = getFrame() ? getFrame() : getContainerFrame();
    if (f) {
        const CCoord fw = f->getWidth(), fh = f->getHeight();
        if (r.left + 100 > fw)
            r.offset(fw - 100 - r.left, 0);
        if (r.right < 100)
            r.offset(100 - r.right, 0);
        if (r.top + 100 > fh)
            r.offset(0, fh - 100 - r.top);
        if (r.top < 0)
            r.offset(0, -r.top);
    }
    setViewSize(r, true);
    setMouseableArea(r);
    if (f)
        f->invalid();
    return kMouseEventHandled;
}

CMouseEventResult nDraggablePageTiled::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    if (dragging) {
        dragging = false;
        return kMouseEventHandled;
    }
    return nPage::onMouseUp(where, buttons);
}

// ---- nPageR ----------------------------------------------------------------------------------

nPageR::nPageR(const CRect& size, CFrame* frame, long tag, long pageNumber)
    : nPage(size, frame, tag, pageNumber, nullptr, 0)
{
}

void nPageR::setViewSize(const CRect& rect, bool invalidate)
{
    nPage::setViewSize(rect, invalidate);
    if (CView* first = getView(0)) {
        const CRect& c = first->getViewRect();
        first->setViewSize(CRect(c.left, c.top, c.left + rect.width(), c.top + rect.height()), true);
    }
}

void nPageR::setMouseableArea(const CRect& rect)
{
    nPage::setMouseableArea(rect);
    if (CView* first = getView(0)) {
        const CRect& c = first->getViewRect();
        first->setMouseableArea(CRect(c.left, c.top, c.left + rect.width(), c.top + rect.height()));
    }
}

// ---- nSection --------------------------------------------------------------------------------

nSection::nSection(const CRect& size, CFrame* frame, uint32_t rgb, long tag, int distribute)
    : nPage(size, frame, tag, 0, nullptr, 0), fillColour(opaqueContextColour(rgb)), distribute(distribute)
{
}

void nSection::setDimmed(bool d)
{
    dimmed.store(d, std::memory_order_release);
    setDirty(true);
}

void nSection::drawBackgroundRect(CDrawContext* context, const CRect&)
{
    context->setFillColor(CColor(fillColour));
    context->drawRect(CRect(0, 0, size.width(), size.height()), kDrawFilled);
}

void nSection::drawRect(CDrawContext* context, const CRect& updateRect)
{
    nPage::drawRect(context, updateRect);
    if (!context || isHidden() || !isDimmed())
        return;
    context->setFillColor(CColor(0x99000000u));
    fillTranslucentRect(context, CRect(size.left, size.top + 24, size.right, size.bottom), kDrawFilled);
}

void nSection::setViewSize(const CRect& rect, bool invalidate)
{
    nPage::setViewSize(rect, invalidate);
    const int32_t n = getNbViews();
    if (!distribute || n < 2)
        return;
    const CCoord h = rect.height();
    for (int32_t i = 0; i + 1 < n; ++i) {
        CView* child = getView(i + 1);
        CRect r = child->getViewRect();
        r.offset(0, 30 + i * (h - 28) / (n - 1) - r.top);
        child->setViewSize(r, true);
        child->setMouseableArea(r);
    }
}

bool nSection::refuses(const CPoint& where) const
{
    return isHidden() || (isDimmed() && where.y >= size.top + 24);
}

CMouseEventResult nSection::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    return refuses(where) ? kMouseEventNotHandled : nPage::onMouseDown(where, buttons);
}

CMouseEventResult nSection::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    return refuses(where) ? kMouseEventNotHandled : nPage::onMouseUp(where, buttons);
}

CMouseEventResult nSection::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    return refuses(where) ? kMouseEventNotHandled : nPage::onMouseMoved(where, buttons);
}

bool nSection::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    return !refuses(where) && nPage::onWheel(where, distance, buttons);
}

bool nSection::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
    const CButtonState& buttons)
{
    if (refuses(where))
        return false;
    CView* child = getViewAt(where, false);
    return child && child->onWheel(toChildSpace(where), axis, distance, buttons);
}

bool nSection::hitTest(const CPoint& where, const CButtonState&)
{
    return !refuses(where) && mouseableArea.pointInsideWithEdges(where);
}

// ---- resize boxes ----------------------------------------------------------------------------

void drawResizeGrip(CDrawContext* context, const CRect& r)
{
    context->setLineWidth(1);
    context->setFrameColor(CColor(kGripColour));
    for (int i = 0; i <= 9; i += 3) {
        context->moveTo(CPoint(r.left + i, r.bottom));
        context->lineTo(CPoint(r.right, r.top + i));
    }
}

namespace {
constexpr CButtonState kAnyButton = kLButton | kMButton | kRButton;
}

nResizeBox::nResizeBox(const CRect& size, CControlListener* listener, int32_t tag)
    : CControl(size, listener, tag, nullptr)
{
}

nResizeBox::nResizeBox(const nResizeBox& other) : CControl(other), nCanDisable(), lastX(other.lastX)
{
    disabled.store(other.isDisabled());
}

void nResizeBox::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void nResizeBox::draw(CDrawContext* context)
{
    if (context && !isDisabled())
        drawResizeGrip(context, size);
    setDirty(false);
}

CMouseEventResult nResizeBox::onMouseEntered(CPoint&, const CButtonState&)
{
    if (CFrame* f = getFrame())
        f->setCursor(kCursorHSize);
    return kMouseEventHandled;
}

CMouseEventResult nResizeBox::onMouseExited(CPoint&, const CButtonState&)
{
    if (CFrame* f = getFrame())
        f->setCursor(kCursorDefault);
    return kMouseEventHandled;
}

CMouseEventResult nResizeBox::onMouseDown(CPoint& where, const CButtonState&)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    lastX = int(where.x);
    return kMouseEventHandled;
}

CMouseEventResult nResizeBox::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons & kAnyButton) {
        const int x = int(where.x);
        setValue(float(x - lastX));
        lastX = x;
        if (listener)
            listener->valueChanged(this);
    }
    return kMouseEventHandled;
}

bool nResizeBox::isTypeOf(const char* className) const
{
    return named(className, "nResizeBox") || CControl::isTypeOf(className);
}

CView* nResizeBox::newCopy() const
{
    return new nResizeBox(*this);
}

nResizeBoxXY::nResizeBoxXY(const CRect& size, CControlListener* listener, int32_t tag, int32_t secondTag)
    : CControl(size, listener, tag, nullptr), secondTag(secondTag)
{
}

void nResizeBoxXY::draw(CDrawContext* context)
{
    if (context)
        drawResizeGrip(context, size);
    setDirty(false);
}

CMouseEventResult nResizeBoxXY::onMouseEntered(CPoint&, const CButtonState&)
{
    if (CFrame* f = getFrame())
        f->setCursor(kCursorSizeAll);
    return kMouseEventHandled;
}

CMouseEventResult nResizeBoxXY::onMouseExited(CPoint&, const CButtonState&)
{
    if (CFrame* f = getFrame())
        f->setCursor(kCursorDefault);
    return kMouseEventHandled;
}

CMouseEventResult nResizeBoxXY::onMouseDown(CPoint& where, const CButtonState&)
{
    lastX = int(where.x);
    lastY = int(where.y);
    return kMouseEventHandled;
}

CMouseEventResult nResizeBoxXY::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (buttons & kAnyButton) {
        const int x = int(where.x), y = int(where.y);
        const int32_t ownTag = tag;
        setValue(float(x - lastX));
        if (listener)
            listener->valueChanged(this);
        tag = secondTag;
        setValue(float(y - lastY));
        if (listener)
            listener->valueChanged(this);
        tag = ownTag;
        lastX = x;
        lastY = y;
    }
    return kMouseEventHandled;
}

bool nResizeBoxXY::isTypeOf(const char* className) const
{
    return named(className, "nResizeBoxXY") || CControl::isTypeOf(className);
}

CView* nResizeBoxXY::newCopy() const
{
    return new nResizeBoxXY(*this);
}

// ---- logos -----------------------------------------------------------------------------------

nLogo::nLogo(const CRect& size, CControlListener* listener, int32_t tag, int32_t pageNumber, CBitmap* bitmap1x,
    CBitmap* bitmap2x)
    : nPageSelect(size, listener, tag, pageNumber), bitmap1x(bitmap1x), bitmap2x(bitmap2x)
{
    if (bitmap1x)
        bitmap1x->remember();
    if (bitmap2x)
        bitmap2x->remember();
}

nLogo::~nLogo()
{
    if (bitmap1x)
        bitmap1x->forget();
    if (bitmap2x)
        bitmap2x->forget();
}

void nLogo::draw(CDrawContext* context)
{
    if (context) {
        CBitmap* bitmap = bitmap1x;
        if (const CGLContextInterface* gl = asGLContext(context))
            if (gl->getDrawingScale() * gl->getBackingScale() != 1.0f && bitmap2x)
                bitmap = bitmap2x;
        if (!bitmap)
            bitmap = bitmap2x;
        if (bitmap)
            bitmap->draw(context, size);
    }
    setDirty(false);
}

nTTLogo::nTTLogo(const CRect& size, CControlListener* listener, int32_t tag, int32_t pageNumber,
    const TrueTypeFont* font, const char* firstCaption, const char* secondCaption, float fontSize)
    : nPageSelect(size, listener, tag, pageNumber),
      font(font),
      captions{firstCaption ? firstCaption : "", secondCaption ? secondCaption : ""},
      fontSize(fontSize)
{
}

nTTLogo::~nTTLogo()
{
    releaseTextImage(&captionImages[0]);
    releaseTextImage(&captionImages[1]);
}

void nTTLogo::draw(CDrawContext* context)
{
    if (context) {
        const CCoord split = size.left + 35.5;
        context->setFillColor(CColor(0xffffffffu));
        context->drawRect(CRect(size.left, size.top, split, size.bottom), kDrawFilled);
        context->setFillColor(CColor(0xff6a4a1eu));
        context->drawRect(CRect(split, size.top, size.right, size.bottom), kDrawFilled);
        controlDrawText(context, CRect(size.left, size.top, split, size.bottom), font, captions[0].c_str(),
            kTextAlignCentre, true, fontSize, 0, 0x1e4a6a, &captionImages[0], 0, kDefaultGlowColour);
        controlDrawText(context, CRect(split + 2, size.top, size.right, size.bottom), font, captions[1].c_str(),
            kTextAlignLeft, true, fontSize, 0, 0x98c2e0, &captionImages[1], 0, kDefaultGlowColour);
    }
    setDirty(false);
}

// ---- selectorTab -----------------------------------------------------------------------------

selectorTab::selectorTab(const CRect& size, CControlListener* listener, int32_t tag, int side, const char* caption,
    const TrueTypeFont* font)
    : CControl(size, listener, tag, nullptr), side(side ? 1 : 0), caption(caption ? caption : ""), font(font)
{
}

selectorTab::selectorTab(const selectorTab& other)
    : CControl(other), side(other.side), caption(other.caption), font(other.font)
{
}

selectorTab::~selectorTab()
{
    if (onBitmap)
        onBitmap->forget();
    if (offBitmap)
        offBitmap->forget();
    releaseTextImage(&captionImages[0]);
    releaseTextImage(&captionImages[1]);
}

void selectorTab::draw(CDrawContext* context)
{
    if (!context) {
        setDirty(false);
        return;
    }
    const float w = float(size.width()), h = float(size.height());
    if (!onBitmap && !offBitmap && w > 0 && h > 0) {
        const float b = getContextBackingScale(context);
        onBitmap = makeRoundRectBitmapAtScale(b, w, h, 3, 0x0d0d0d, 0x1f1f1f, kRoundAll);
        // The "off" tab is only its outline.
        offBitmap = new CDIB(int(w * b) + 1, int(h * b) + 1, true);
        offBitmap->scale = b;
        rasterRoundRect(offBitmap, 0x1f, 0x1f, 0x1f, kRoundAll, float(std::max(1, int(b))), float(offBitmap->getWidth()),
            float(offBitmap->getHeight()), float(int(3 * b)), 0, 1);
        // The side bar: three units wide over the middle half of the height, at the given end.
        for (CDIB* dib : {onBitmap, offBitmap}) {
            if (!dib || !dib->hasPixels())
                continue;
            const int bw = std::max(1, int(3 * b));
            const int x0 = side ? dib->getWidth() - 1 - int(2 * b) - bw : int(2 * b);
            const int y0 = dib->getHeight() / 4, y1 = dib->getHeight() - dib->getHeight() / 4;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x0 + bw; ++x)
                    if (x >= 0 && x < dib->getWidth())
                        dib->row(y)[x] = dib == onBitmap ? 0xFF5785A6u : 0xFF1F1F1Fu;
            dib->pixelsChanged();
        }
    }
    const bool on = getValue() != 0.f;
    if (CDIB* bitmap = on ? onBitmap : offBitmap)
        bitmap->draw(context, size);
    const float textSize = 12;
    controlDrawText(context, CRect(size.left + 14, size.top, size.right, size.bottom), font, caption.c_str(),
        kTextAlignLeft, true, textSize, 0, on ? 0x848484 : 0x4a4a4a, &captionImages[0], 0, kDefaultGlowColour);
    controlDrawText(context, CRect(size.left, size.top, size.right - 14, size.bottom), font, "X", kTextAlignRight,
        true, textSize, 0, on ? 0x5785a6 : 0x1d3950, &captionImages[1], 0, kDefaultGlowColour);
    setDirty(false);
}

CMouseEventResult selectorTab::onMouseDown(CPoint&, const CButtonState&)
{
    setValue(getValue() != 0.f ? 0.f : 1.f);
    if (listener)
        listener->valueChanged(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool selectorTab::isTypeOf(const char* className) const
{
    return named(className, "selectorTab") || CControl::isTypeOf(className);
}

CView* selectorTab::newCopy() const
{
    return new selectorTab(*this);
}

// ---- bandGroup -------------------------------------------------------------------------------

bandGroup::bandGroup(const CRect& size, CControlListener* listener, CFrame* frame, long tag)
    : nPage(size, frame, tag, 0, nullptr, 0), listener(listener)
{
    rebuildLayers();
}

bandGroup::~bandGroup()
{
    releaseLayers();
}

void bandGroup::releaseLayers()
{
    for (CDIB** layer : {&frameLayer, &bodyLayer, &headerLayer})
        if (*layer) {
            (*layer)->forget();
            *layer = nullptr;
        }
}

void bandGroup::rebuildLayers()
{
    releaseLayers();
    const int w = int(size.width()), h = int(size.height());
    headerHeight = int(std::floor(size.height() * 23 / 237));
    if (w <= 0 || h <= 0)
        return;
    frameLayer = new CDIB(w, h, true);
    frameLayer->fill(0);
    for (int y = 0; y < h; ++y)
        std::fill(frameLayer->row(y), frameLayer->row(y) + w, opaquePixel(0x121212));
    fadeDibCorners(frameLayer, kFadeTopLeft | kFadeTopRight | kFadeBottomLeft | kFadeBottomRight);
    bodyLayer = new CDIB(w, h, true);
    for (int y = 0; y < h; ++y)
        std::fill(bodyLayer->row(y), bodyLayer->row(y) + w, opaquePixel(0x202020));
    // The frame keeps only the ring along the body's edge.
    distanceGlow(bodyLayer, frameLayer, 1, 1);
    fadeDibCorners(bodyLayer, kFadeTopLeft | kFadeTopRight | kFadeBottomLeft | kFadeBottomRight);
    frameLayer->pixelsChanged();
    bodyLayer->pixelsChanged();
    paintHeader();
}

void bandGroup::paintHeader()
{
    const int w = int(size.width()) - 2, h = headerHeight;
    if (headerLayer && (headerLayer->getWidth() != w || headerLayer->getHeight() != h)) {
        headerLayer->forget();
        headerLayer = nullptr;
    }
    if (w <= 0 || h <= 0)
        return;
    if (!headerLayer)
        headerLayer = new CDIB(w, h, true);
    if (!headerLayer->hasPixels())
        return;
    const uint32_t pixel = getValue() != 0.f ? opaquePixel(headerColour.load()) : kHeaderOffColour;
    for (int y = 0; y < h; ++y)
        std::fill(headerLayer->row(y), headerLayer->row(y) + w, pixel);
    // Rounded top corners, mirrored at the right end.
    const struct {
        int x, y, factor;
    } corner[] = {{0, 0, 5}, {0, 1, 138}, {1, 0, 138}, {2, 0, 229}, {0, 2, 229}};
    for (const auto& c : corner) {
        scalePixel(headerLayer, c.x, c.y, c.factor);
        scalePixel(headerLayer, w - 1 - c.x, c.y, c.factor);
    }
    drawDibLine(headerLayer, 0, h - 1, w - 1, h - 1, 0x202020);
    headerLayer->pixelsChanged();
}

void bandGroup::setValue(float v)
{
    value.store(v, std::memory_order_release);
    headerNeeded.store(true, std::memory_order_release);
    invalid();
    setDirty(true);
}

void bandGroup::setHeaderColour(uint32_t rgb)
{
    headerColour.store(rgb & 0xFFFFFFu);
    headerNeeded.store(true, std::memory_order_release);
    invalid();
    setDirty(true);
}

void bandGroup::setDisabled(bool flag)
{
    nCanDisable::setDisabled(flag);
    setDirty(true);
}

void bandGroup::setMIDILearned(bool flag)
{
    nCanMIDILearn::setMIDILearned(flag);
    setDirty(true);
}

void bandGroup::setLinked(bool flag)
{
    linked.store(flag, std::memory_order_release);
    setDirty(true);
}

void bandGroup::setViewSize(const CRect& rect, bool invalidate)
{
    nPage::setViewSize(rect, invalidate);
    rebuildNeeded.store(true, std::memory_order_release);
}

void bandGroup::drawBackgroundRect(CDrawContext* context, const CRect&)
{
    // The body first, then the frame's edge ring over it, then the header bar.
    if (bodyLayer)
        bodyLayer->draw(context, CRect(0, 0, bodyLayer->getWidth(), bodyLayer->getHeight()));
    if (frameLayer)
        frameLayer->draw(context, CRect(0, 0, frameLayer->getWidth(), frameLayer->getHeight()));
    if (headerLayer)
        headerLayer->draw(context, CRect(1, 1, 1 + headerLayer->getWidth(), 1 + headerLayer->getHeight()));
}

void bandGroup::drawRect(CDrawContext* context, const CRect& updateRect)
{
    if (rebuildNeeded.exchange(false, std::memory_order_acq_rel)) {
        headerNeeded.store(false, std::memory_order_release);
        rebuildLayers();
    } else if (headerNeeded.exchange(false, std::memory_order_acq_rel)) {
        paintHeader();
    }
    if (isHidden() || !context)
        return;
    if (getValue() != 0.f) {
        nPage::drawRect(context, updateRect);
        return;
    }
    // Switched off: the plate alone.
    CDrawContextStateSaver saver(context);
    CRect clip;
    context->getClipRect(clip);
    clip.bound(size);
    clip.bound(updateRect);
    if (clip.isEmpty())
        return;
    context->setClipRect(clip);
    const CPoint outer = context->getOffset();
    context->setOffset(CPoint(outer.x + size.left, outer.y + size.top));
    clip.offset(-size.left, -size.top);
    drawBackgroundRect(context, clip);
    CView::setDirty(false);
}

CMouseEventResult bandGroup::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (isDisabled())
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (isHidden())
        return kMouseEventNotHandled;
    if (getValue() != 0.f) {
        const CMouseEventResult result = nPage::onMouseDown(where, buttons);
        if (result != kMouseEventNotHandled && result != kMouseEventNotImplemented)
            return result;
    }
    if (!(buttons & kDoubleClick))
        return kMouseEventNotHandled;
    const float next = getValue() != 0.f ? 0.f : 1.f;
    setValue(next);
    if (listener) {
        CTagUpdate update(int32_t(tag), next);
        CFrame* f = getFrame();
        if (f)
            f->beginEdit(int32_t(tag));
        listener->valueChanged(&update);
        if (f)
            f->endEdit(int32_t(tag));
    }
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// ---- TrackPage -------------------------------------------------------------------------------

TrackPage::TrackPage(const CRect& size, CFrame* frame, long tag) : nPage(size, frame, tag, 0, nullptr, 0) {}

void TrackPage::drawBackgroundRect(CDrawContext* context, const CRect& rect)
{
    nPage::drawBackgroundRect(context, rect);
    const CCoord w = size.width(), h = size.height();
    context->setFillColor(CColor(0x80121212u));
    context->drawRect(CRect(0, 0, w, h), kDrawFilled);
    context->setLineWidth(1);
    context->setFrameColor(CColor(0xff414141u));
    context->moveTo(CPoint(5, 6));
    context->lineTo(CPoint(5, h - 7));
    context->moveTo(CPoint(w - 6, 6));
    context->lineTo(CPoint(w - 6, h - 7));
    context->moveTo(CPoint(8, h - 5));
    context->lineTo(CPoint(w - 8, h - 5));
    // Shaded ends: each line fades into the plate through one darker pixel.
    context->setFillColor(CColor(0xff2c2c2cu));
    const CPoint ends[] = {{5, 5}, {5, h - 7}, {w - 6, 5}, {w - 6, h - 7}, {7, h - 5}, {w - 8, h - 5}};
    for (const CPoint& p : ends)
        context->drawRect(CRect(p.x, p.y, p.x + 1, p.y + 1), kDrawFilled);
}
