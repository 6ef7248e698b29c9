/*
 * Hosts the toolkit's view tree in a frame whose child render view does the drawing: the toolkit's
 * drawRect is left empty and the tree is painted in drawWithContext, followed by the open text
 * field. Mouse and drag points are brought to layout units before the toolkit handles them, and
 * scalePointForFrame converts the other way. Zoom and content scale are taken over from the render
 * view while drawing, so the factors shared with the input handlers are atomics. The hooks at the
 * end make the editor build such frames and send bitmaps to the GL context, with a plain CGFrame
 * as the fallback.
 */
#include "OGLFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "CDIB.h"
#include "CGLContext.h"
#include "COptionMenu.h"
#include "CTextEdit.h"
#include "Services.h"
#include "TrueTypeFont.h"
#include "VGEditor.h"

namespace {
constexpr const char* kOverlayFontName = "OpenSans-Regular";
constexpr float kOverlayPixelHeight = 15;

// NaN fails the first comparison, so it is refused along with zero, negative and huge values; the
// mouse factors can then divide by the scales.
bool usable(float s)
{
    return s > 0.0f && s < 1e6f;
}

// A UTF-8 byte offset moved back to the start of its character and kept within the text.
int characterBoundary(const char* text, int length, int offset)
{
    offset = std::clamp(offset, 0, length);
    // Continuation bytes have the form 10xxxxxx. In a text starting with the bytes C3 A9, offset 1
    // lands on A9 and moves back to 0. An offset equal to the length is a boundary already and
    // stays.
    while (offset > 0 && offset < length && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    return offset;
}
} // namespace

OGLFrame::OGLFrame(const CRect& rect, void* parentView, VSTGUIEditorInterface* editor,
                   iVSTFrameCallbackInterface* callback, bool isNSView, int samples)
    : CGFrame(rect, parentView, editor, isNSView, callback)
{
    font = VGEditor::getFont(kOverlayFontName);
    // Installed before the render view exists: from its first frame on, tree changes wait for it.
    setViewTreeLock(&treeLock);
    render = new OGLRender(CRect(0, 0, getWidth(), getHeight()), nullptr, 0, this, font, samples);
    render->setViewTreeLock(&treeLock);
    addView(render);
    // Without a surface the view is taken out again and the pointer cleared, which makeFrame
    // relies on to choose the software frame.
    if (!render->isCreated()) {
        removeView(render, true);
        render = nullptr;
    }
    window = parentView;
}

OGLFrame::~OGLFrame()
{
    OGLFrame::removeAll(true);
    setViewTreeLock(nullptr); // the lock is a member: gone before the toolkit frame's destructor
}

void OGLFrame::updateMouseScales()
{
    // Keeps the reciprocal of scale times zoom: scale 1 and zoom 2 give 0.5. Every change of
    // either value has to end here, or clicks land beside what is drawn.
    const float s = scale.load() * zoom.load();
    const float m = s > 0.0f ? 1.0f / s : 1.0f;
    mouseScaleX.store(m);
    mouseScaleY.store(m);
}

void OGLFrame::setZoom(float z)
{
    if (!usable(z))
        return;
    if (render)
        render->setZoom(z);
    zoom.store(z);
    updateMouseScales();
}

void OGLFrame::setScale(float s)
{
    if (!usable(s))
        return;
    scale.store(s);
    updateMouseScales();
    if (render)
        render->setNeedsDisplay();
}

float OGLFrame::getBackingScale() const
{
    return render ? render->getBackingScale() : 1.0f;
}

float OGLFrame::getContentScale() const
{
    return render ? render->getContentScale() : 1.0f;
}

void OGLFrame::drawRect(CDrawContext*, const CRect&)
{
    // Nothing through the toolkit: the render view draws the tree (drawWithContext).
}

void OGLFrame::invalidRect(const CRect&)
{
    if (render)
        render->setNeedsDisplay();
}

void OGLFrame::toLayout(CPoint& where) const
{
    // Changes the caller's point in place. With content scale 1, scale 1 and zoom 2, a click at x
    // = 300 becomes 150.
    const float c = render ? render->getContentScale() : 1.0f;
    where.x *= mouseScaleX.load() * c;
    where.y *= mouseScaleY.load() * c;
}

CMouseEventResult OGLFrame::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    toLayout(where);
    return CGFrame::onMouseDown(where, buttons);
}

CMouseEventResult OGLFrame::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    toLayout(where);
    return CFrame::onMouseUp(where, buttons);
}

CMouseEventResult OGLFrame::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    toLayout(where);
    return CFrame::onMouseMoved(where, buttons);
}

CMouseEventResult OGLFrame::onMouseEntered(CPoint& where, const CButtonState&)
{
    toLayout(where);
    return kMouseEventNotImplemented;
}

CMouseEventResult OGLFrame::onMouseExited(CPoint& where, const CButtonState& buttons)
{
    toLayout(where);
    return CFrame::onMouseExited(where, buttons);
}

bool OGLFrame::onWheel(const CPoint& where, const float& distance, const CButtonState& buttons)
{
    // The point is const here, so a copy is converted and the caller's stays in window units.
    CPoint p = where;
    toLayout(p);
    return CGFrame::onWheel(p, kMouseWheelAxisY, distance, buttons);
}

bool OGLFrame::onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                       const CButtonState& buttons)
{
    CPoint p = where;
    toLayout(p);
    return CGFrame::onWheel(p, axis, distance, buttons);
}

bool OGLFrame::onWheel(const float& distance)
{
    // The last point the handlers saw is in layout units already.
    CPoint where;
    getCurrentMouseLocation(where);
    return CGFrame::onWheel(where, kMouseWheelAxisY, distance, getCurrentMouseButtons());
}

namespace {
// The same factor as toLayout, contentScale / (scale * zoom), but answered as a new point because
// the drag handlers get theirs const.
CPoint dragPoint(const CPoint& where, float contentScale, float scale, float zoom)
{
    const float s = scale * zoom;
    const double k = s > 0.0f ? contentScale / s : 1.0;
    return CPoint(where.x * k, where.y * k);
}
} // namespace

bool OGLFrame::onDrop(CDragContainer* drag, const CPoint& where)
{
    // Calls the container directly, as the other drag handlers do, so the point is converted once
    // and goes straight to the child views.
    return CViewContainer::onDrop(drag, dragPoint(where, getContentScale(), scale.load(), zoom.load()));
}

int32_t OGLFrame::onDragEnter(CDragContainer* drag, const CPoint& where)
{
    return CViewContainer::onDragEnter(drag, dragPoint(where, getContentScale(), scale.load(), zoom.load()));
}

void OGLFrame::onDragLeave(CDragContainer* drag, const CPoint& where)
{
    CViewContainer::onDragLeave(drag, dragPoint(where, getContentScale(), scale.load(), zoom.load()));
}

int32_t OGLFrame::onDragMove(CDragContainer* drag, const CPoint& where)
{
    return CViewContainer::onDragMove(drag, dragPoint(where, getContentScale(), scale.load(), zoom.load()));
}

bool OGLFrame::removeAll(bool withForget)
{
    // Drawing ends before the first child goes, and before the tree lock is taken: the display
    // thread is never waited for while it waits for the lock.
    if (render) {
        render->setStopped(true);
        render->stopDisplayLink();
    }
    // Cleared before the children are released, so nothing below or later reaches the view through
    // this pointer. A second call, such as the destructor's after an explicit one, skips the
    // stopping.
    render = nullptr;
    return CGFrame::removeAll(withForget);
}

bool OGLFrame::invalidateDirtyViews()
{
    return true;
}

void OGLFrame::doIdleStuff() {}

bool OGLFrame::setPosition(CCoord x, CCoord y)
{
    CFrame::setPosition(x, y);
    if (render)
        render->setPixelSize(int(x), int(y));
    return true;
}

bool OGLFrame::setSize(CCoord width, CCoord height)
{
    const float z = zoom.load();
    // The arguments are unzoomed: 400 x 300 at zoom 1.5 makes a frame and a render view of 600 x
    // 450.
    const bool result = CFrame::setSize(width * z, height * z);
    if (render) {
        render->setViewSize(CRect(0, 0, width * z, height * z).normalize(), true);
        render->requestCacheFlush();
    }
    return result;
}

double OGLFrame::getScaleFactor() const
{
    const float c = getContentScale();
    // Takes the content scale's share out of the scale. Multiplied by the zoom, this is the
    // reciprocal of the factor in toLayout.
    return c > 0.0f ? scale.load() / c : scale.load();
}

CPoint OGLFrame::windowToFrame(const CPoint& windowPoint) const
{
    CPoint p = windowPoint;
    toLayout(p);
    return p;
}

bool OGLFrame::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "OGLFrame") == 0) || CGFrame::isTypeOf(className);
}

void OGLFrame::drawWithContext(CGLContext* context)
{
    if (!context)
        return;
    if (render) {
        const float z = render->getZoom(), c = render->getContentScale();
        const float oldContent = contentScale.load();
        // With scale 1, a content scale going from 1 to 2 stores 1 * 1 / 2 = 0.5, and going back
        // stores 0.5 * 2 / 1 = 1. The old value must therefore be read before the new one is
        // stored.
        if (z != zoom.load() || c != oldContent) {
            zoom.store(z);
            contentScale.store(c);
            // Only a change of the content scale moves the scale, and it replaces the old one's
            // share instead of dividing again: zoom changes and content scales 1 -> 2 -> 1 leave
            // the scale where it was.
            if (c != oldContent && usable(c) && usable(oldContent))
                scale.store(scale.load() * oldContent / c);
            updateMouseScales();
            if (auto* editorBase = dynamic_cast<VGEditor*>(getEditor()))
                editorBase->setZoom(z);
        }
    }
    // Named explicitly because this class's own drawRect does nothing. The overlay comes second so
    // that it covers the field drawn with the tree.
    CViewContainer::drawRect(context, CRect(0, 0, getWidth(), getHeight()));
    drawTextEditOverlay(context);
}

bool OGLFrame::wantsRedraw()
{
    // The caret blinks while a field is open.
    auto* edit = dynamic_cast<CTextEdit*>(getFocusView());
    return edit && edit->isEditing();
}

void OGLFrame::drawTextEditOverlay(CGLContext* context)
{
    auto* edit = dynamic_cast<CTextEdit*>(getFocusView());
    if (!edit || !edit->isEditing())
        return;
    char text[CTextEdit::kTextSize + 1] = {};
    int start = 0, end = 0;
    if (!edit->getLiveEditState(text, &start, &end))
        return;
    // The buffer has one byte more than kTextSize, so the terminator fits even when the text fills
    // it.
    const int length = int(strnlen(text, CTextEdit::kTextSize));
    text[length] = 0;
    start = characterBoundary(text, length, start);
    // Never before start, since the selection's length below is end - start converted to an
    // unsigned size.
    end = std::max(start, characterBoundary(text, length, end));

    CDrawContextStateSaver saver(context);
    CRect r = edit->getFieldRectInFrame();
    // The context's offset is moved into the rectangle and then zeroed, so the box stays in place
    // and all coordinates below are absolute. The clip is reset as well, so one left by the tree
    // cannot cut the field.
    r.offset(context->getOffset().x, context->getOffset().y);
    context->setOffset(CPoint());
    context->resetClipRect();

    // Blending for premultiplied colours: the source is added as it is, and the background is
    // weakened by the source's alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    context->setFillColor(CColor(0xFF000000u));
    context->setFrameColor(CColor(0xFFFFFFFFu));
    context->drawRect(r, kDrawFilledAndStroked);

    float prefixWidth = 0, selectionWidth = 0, width = 0, height = 0;
    const std::string prefix(text, size_t(start));
    const std::string selection(text + start, size_t(end - start));
    // The prefix's width places the caret, the selection's width sizes the bar and the whole
    // text's width centres the line.
    measureText(font, prefix.c_str(), &prefixWidth, nullptr, kOverlayPixelHeight);
    measureText(font, selection.c_str(), &selectionWidth, nullptr, kOverlayPixelHeight);
    measureText(font, text, &width, &height, kOverlayPixelHeight);
    // An empty text measures nothing, so a dash supplies the line height and the caret still
    // stands in the middle of the field.
    if (width == 0 && height == 0) {
        measureText(font, "-", nullptr, &height, kOverlayPixelHeight);
        width = 0;
    }
    // A text 40 wide in a field 100 wide starts 30 from the left; a height of 15 in a field 20
    // high gives (20 - 15 + 1) / 2 = 3 from the top.
    const double h = (r.width() - width) * 0.5;
    const double v = (r.height() - height + 1) * 0.5;
    // The prefix width is cut to a whole unit: 12.7 puts the caret 12 after the start of the text.
    const double caretX = r.left + h + int(prefixWidth);
    const double top = r.top + v;
    // A selection takes the caret's place; the bar is drawn before the text so that the glyphs lie
    // on top.
    if (end > start) {
        context->setFillColor(CColor(0xFF7F7F7Fu));
        context->drawRect(CRect(caretX, top, caretX + int(selectionWidth), top + kOverlayPixelHeight), kDrawFilled);
    } else if (appkit::clock().wallSeconds() & 1) {
        // Reached in odd seconds only, so the caret is on for one second and off for the next;
        // wantsRedraw asks for the frames that show the change.
        context->setFrameColor(CColor(0xFFFFFFFFu));
        context->setLineWidth(1);
        context->moveTo(CPoint(caretX, top));
        context->lineTo(CPoint(caretX, top + kOverlayPixelHeight));
    }
    // The colour's alpha byte is 0, which for ASCII text adds the white glyphs onto the box and
    // the selection bar.
    context->drawStringWithFont(text, CPoint(r.left + h, top), font, 0xFFFFFF, 0, kOverlayPixelHeight);
}

// ---- hooks

namespace {
CFrame* makeFrame(VGEditor* editor, const CRect& rect, void* systemWindow, bool isNSView, int samples)
{
    // Set even if the software frame is made in the end; scalePointForFrame leaves points of other
    // frames alone.
    setPointScaleHook(&scalePointForFrame);
    VSTGUIEditorInterface* editorInterface = editor;
    iVSTFrameCallbackInterface* callback = editor;
    auto* frame = new OGLFrame(rect, systemWindow, editorInterface, callback, isNSView, samples);
    if (frame->hasRenderView())
        return frame;
    // The frame without a render view is given up before its replacement is built for the same
    // system window.
    frame->forget();
    return new CGFrame(rect, systemWindow, editorInterface, isNSView, callback);
}
} // namespace

CFrame* createOGLFrame(VGEditor* editor, const CRect& rect, void* systemWindow, bool isNSView)
{
    return makeFrame(editor, rect, systemWindow, isNSView, 0);
}

CFrame* createOGLFrameMultisample(VGEditor* editor, const CRect& rect, void* systemWindow, bool isNSView)
{
    return makeFrame(editor, rect, systemWindow, isNSView, 4);
}

namespace {
void installHooks(bool on, VGEditor::FrameFactoryHook factory)
{
    // The factory and both bitmap hooks are switched together, and off clears all three whichever
    // factory was set.
    VGEditor::setFrameFactoryHook(on ? factory : nullptr);
    VGEditor::setBitmapDrawHook(on ? &drawDIBWithGL : nullptr);
    CDIB::setDrawHook(on ? &drawDIBWithGL : nullptr);
}
} // namespace

void setOpenGLFrameHooks(bool on)
{
    installHooks(on, &createOGLFrame);
}

void setOpenGLFrameHooksMultisample(bool on)
{
    installHooks(on, &createOGLFrameMultisample);
}

bool drawDIBWithGL(CDIB* bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    auto* gl = dynamic_cast<CGLContext*>(context);
    // False means nothing was drawn, because the context is not a GL one; a null context ends here
    // too.
    if (!gl)
        return false;
    drawBitmapTexture(gl, bitmap, rect, offset, 255, 1.0f, 1.0f);
    return true;
}

void scalePointForFrame(CFrame* frame, CPoint& point)
{
    auto* gl = dynamic_cast<OGLFrame*>(frame);
    if (!gl)
        return;
    // The inverse of toLayout: with scale 1, content scale 1 and zoom 2, a layout x of 150 becomes
    // 300.
    const double s = gl->getScaleFactor() * gl->getZoom();
    point.x *= s;
    point.y *= s;
}

void setTextureSmoothing(bool on)
{
    CGLContext::setTextureSmoothing(on);
}
