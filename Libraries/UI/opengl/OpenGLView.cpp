/*
 * Keeps a GL surface and its display link alive while the control is attached and draws the root
 * frame into that surface from the link's thread. Attaching makes the surface, then the link, then
 * hands the surface to the view-tree lock, and only then starts ticking. Each tick runs the
 * editor's refresh, asks wantsFrame and renders if the answer is yes. Scale setters and flush
 * requests only store atomics that the next tick reads. Teardown stops the ticks first, then
 * releases GL resources, the tree lock's target and the surface, in that order.
 */
#include "OpenGLView.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "CGLContext.h"
#include "GLViewPlatform.h"
#include "VSTGUIEditorInterface.h"

#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

namespace {

// Runs fn with the surface locked and current on this thread; the context is cleared again
// unless it was current here before.
template <class Fn>
bool withContext(glp::Surface& surface, Fn&& fn)
{
    // Calls may nest: if the context was already current here, it stays current for the outer
    // caller. When makeCurrent fails, fn does not run and the result is false.
    surface.lock();
    const bool wasCurrent = surface.isCurrent();
    const bool current = surface.makeCurrent();
    if (current)
        fn();
    if (!wasCurrent)
        surface.clearCurrent();
    surface.unlock();
    return current;
}

bool validScale(float s)
{
    // NaN fails both comparisons, so it is refused along with zero, negative, infinite and huge
    // scales.
    return s > 0.0f && s < 1e6f;
}

} // namespace

// ---- GLViewTreeLock

void GLViewTreeLock::lock()
{
    const auto me = std::this_thread::get_id();
    for (;;) {
        std::shared_ptr<glp::Surface> s;
        {
            std::lock_guard guard(mutex);
            s = target;
            if (!s) {
                // The null entry records a lock taken before there was a surface; setSurface fills
                // it in if one appears before the matching unlock.
                holders.emplace_back(me, nullptr);
                return;
            }
        }
        // This may wait for a whole frame, so the mutex is not held meanwhile and other threads
        // can still unlock or swap the surface. That is why target is compared again below before
        // the lock counts as taken.
        s->lock();
        std::lock_guard guard(mutex);
        if (target == s) {
            holders.emplace_back(me, std::move(s));
            return;
        }
        // The surface changed while this thread waited for it.
        s->unlock();
    }
}

void GLViewTreeLock::unlock()
{
    const auto me = std::this_thread::get_id();
    std::shared_ptr<glp::Surface> s;
    {
        std::lock_guard guard(mutex);
        // Searching from the back undoes a thread's nested locks last first, each with the surface
        // it actually locked, even if target has changed since.
        auto it = std::find_if(holders.rbegin(), holders.rend(), [&](const auto& h) { return h.first == me; });
        if (it == holders.rend())
            return;
        s = std::move(it->second);
        // A reverse iterator's base lies one element further on, so next(it).base() names the very
        // element that it refers to.
        holders.erase(std::next(it).base());
    }
    if (s)
        s->unlock();
    // The last holder of a surface the view let go of destroys it here, outside the lock.
}

void GLViewTreeLock::setSurface(std::shared_ptr<glp::Surface> surface)
{
    std::lock_guard guard(mutex);
    target = surface;
    if (!surface)
        return;
    // A tree change of this thread that is under way holds the new surface from now on.
    const auto me = std::this_thread::get_id();
    // The surface is locked once for each pending entry, so that every later unlock has one lock
    // to release: a thread two lock calls deep takes it twice.
    for (auto& h : holders)
        if (h.first == me && !h.second) {
            surface->lock();
            h.second = surface;
        }
}

bool GLViewTreeLock::hasSurface() const
{
    std::lock_guard guard(mutex);
    return target != nullptr;
}

// ---- OpenGLView

OpenGLView::OpenGLView(const CRect& rect, CControlListener* listener, int32_t tag, int samples)
    : CControl(rect, listener, tag, nullptr), samples(samples)
{
    setTransparency(true);
}

// The tree lock pointer is not copied either; a copy needs setViewTreeLock before attaching if a
// frame's lock is to follow its surface.
OpenGLView::OpenGLView(const OpenGLView& other)
    : CControl(other),
      swapInterval(other.swapInterval),
      samples(other.samples),
      backingScale(other.backingScale.load()),
      zoom(other.zoom.load()),
      contentScale(other.contentScale.load()),
      pixelWidth(other.pixelWidth),
      pixelHeight(other.pixelHeight)
{
}

// Virtual calls no longer reach a subclass from here, so subclasses run teardown in their own
// destructors. This second call then finds neither link nor surface and does nothing more.
OpenGLView::~OpenGLView()
{
    teardown();
}

void OpenGLView::render() {}
void OpenGLView::glContextCreated() {}
void OpenGLView::releaseGLResources() {}

void OpenGLView::flushBuffer()
{
    if (!surface)
        return;
    surface->flush();
    surface->clearCurrent();
}

void OpenGLView::setPixelSize(int width, int height)
{
    pixelWidth = width;
    pixelHeight = height;
}

void OpenGLView::drawNow()
{
    if (surface)
        withContext(*surface, [this] { render(); });
}

void OpenGLView::draw(CDrawContext*)
{
    // The surface covers the control.
    setDirty(false);
}

void OpenGLView::setBackingScale(float s)
{
    // exchange returns the previous value, so setting the same scale again does not cause a
    // redraw.
    if (validScale(s) && backingScale.exchange(s) != s)
        setNeedsDisplay();
}

void OpenGLView::setZoom(float z)
{
    if (validScale(z) && zoom.exchange(z) != z)
        setNeedsDisplay();
}

void OpenGLView::setContentScale(float s)
{
    if (validScale(s) && contentScale.exchange(s) != s)
        setNeedsDisplay();
}

bool OpenGLView::attached(CView* parent)
{
    if (!CControl::attached(parent))
        return false;
    CPoint topLeft = size.topLeft();
    localToFrame(topLeft);
    if (surface)
        return false;
    created.store(createGLView(CRect(topLeft, size.width(), size.height())));
    return created.load();
}

// Surface and link are held in locals until both exist, so an early failure frees them and leaves
// the members untouched.
bool OpenGLView::createGLView(const CRect& rect)
{
    GLViewPlatform* p = glViewPlatform();
    if (!p)
        return false;
    GLViewRequest request;
    request.parentWindow = frame ? frame->getSystemWindow() : nullptr;
    request.x = int(rect.left);
    request.y = int(rect.top);
    request.width = std::max(0, int(rect.width()));
    request.height = std::max(0, int(rect.height()));
    request.swapInterval = swapInterval;
    request.samples = samples;
    std::shared_ptr<glp::Surface> s = p->createSurface(request);
    if (!s)
        return false;
    std::unique_ptr<glp::DisplayLink> l = p->createDisplayLink();
    if (!l)
        return false;
    backingScale.store(s->backingScale());
    platform = p;
    surface = s;
    const bool current = withContext(*s, [&] {
        if (samples > 0 && s->samples() > 0)
            glEnable(GL_MULTISAMPLE);
        glContextCreated();
    });
    if (!current) {
        surface.reset();
        platform = nullptr;
        return false;
    }
    l->setCallback([this] { displayLinkOutput(); });
    l->bindLock(&s->contextLock());
    link = std::move(l);
    if (treeLock)
        treeLock->setSurface(s);
    setNeedsDisplay();
    // An earlier teardown leaves this flag set; it has to be cleared before the link starts or
    // every tick would return at once.
    stopped.store(false);
    link->start();
    return true;
}

void OpenGLView::displayLinkOutput()
{
    // The link holds the context lock here.
    if (stopped.load())
        return;
    if (frame)
        if (VSTGUIEditorInterface* editor = frame->getEditor())
            editor->doIdleStuff();
    // The flag is read again because it may have been set during the editor's refresh above.
    if (stopped.load() || !wantsFrame())
        return;
    if (surface->makeCurrent())
        render();
}

bool OpenGLView::wantsFrame()
{
    return true;
}

void OpenGLView::stopDisplayLink()
{
    if (!link)
        return;
    link->stop();
    // A frame still being drawn on another thread has ended once the lock is free.
    if (surface) {
        surface->lock();
        surface->unlock();
    }
    link.reset();
}

// Setting the flag first makes a tick that is still waiting for the lock give up when it gets in.
// Running this twice is harmless.
void OpenGLView::teardown()
{
    stopped.store(true);
    stopDisplayLink();
    if (!surface)
        return;
    withContext(*surface, [this] { releaseGLResources(); });
    // Threads inside the tree lock keep their own reference to the surface, so their unlock still
    // releases the right one.
    if (treeLock)
        treeLock->setSurface(nullptr);
    surface.reset();
    platform = nullptr;
}

bool OpenGLView::removed(CView* parent)
{
    if (!isAttached())
        return false;
    // Nothing is drawn from here on, before the toolkit lets go of the frame and parent.
    teardown();
    return CControl::removed(parent);
}

void OpenGLView::setViewSize(const CRect& rect, bool invalidate)
{
    const CRect old = size;
    CControl::setViewSize(rect, invalidate);
    // Without a surface only the control's rectangle changes; attached reads it when it makes one.
    if (!isAttached() || !surface || rect == old)
        return;
    CPoint topLeft = size.topLeft();
    localToFrame(topLeft);
    platform->setFrame(*surface, int(topLeft.x), int(topLeft.y), std::max(0, int(size.width())),
                       std::max(0, int(size.height())));
    setNeedsDisplay();
}

void OpenGLView::update()
{
    if (!surface || !platform)
        return;
    const float s = platform->backingScale(frame ? frame->getSystemWindow() : nullptr);
    if (validScale(s)) {
        setBackingScale(s);
        surface->setBackingScale(s);
    }
    setNeedsDisplay();
}

bool OpenGLView::isTypeOf(const char* className) const
{
    return (className && std::strcmp(className, "OpenGLView") == 0) || CControl::isTypeOf(className);
}

CView* OpenGLView::newCopy() const
{
    return new OpenGLView(*this);
}

// With 800 x 600 points at backing scale 2 the viewport is 1600 x 1200 pixels while the projection
// stays 800 x 600, so callers keep drawing in points.
void beginGLFrame(int width, int height, float backingScale)
{
    glViewport(0, 0, GLsizei(float(width) * backingScale), GLsizei(float(height) * backingScale));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // textures hold premultiplied colour
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// ---- OGLRender

OGLRender::OGLRender(const CRect& rect, CControlListener*, int32_t, CFrame* frame, const TrueTypeFont* font,
                     int samples)
    : OpenGLView(rect, nullptr, 0, samples), rootFrame(frame), defaultFont(font)
{
}

OGLRender::~OGLRender()
{
    teardown();
}

void OGLRender::releaseGLResources()
{
    // The null context makes wantsFrame ask for a frame, and render then creates a new one.
    if (context) {
        context->forget();
        context = nullptr;
    }
}

// Only flags the request: deleting textures needs the GL context current, which render has on the
// drawing thread.
void OGLRender::requestCacheFlush()
{
    flushRequested.store(true);
    setNeedsDisplay();
}

bool OGLRender::wantsFrame()
{
    // Taking the flag before drawing means a request made during the frame stays set for the next
    // tick. The flush flag is only read here, since render consumes it.
    bool want = needsDisplay.exchange(false);
    if (!context || flushRequested.load())
        want = true;
    if (rootFrame) {
        CRect area;
        if (rootFrame->takeInvalidRect(area))
            want = true;
        if (rootFrame->isDirty())
            want = true;
        // Both sides come from the same float product that render stores, so an unchanged scale
        // compares equal. A scale factor of 1.5 at zoom 2 gives 3.
        if (context && context->getScale() != float(rootFrame->getScaleFactor() * getZoom()))
            want = true;
        if (auto* drawn = dynamic_cast<GLDrawnFrame*>(rootFrame); drawn && drawn->wantsRedraw())
            want = true;
    }
    return want;
}

void OGLRender::render()
{
    if (!rootFrame)
        return;
    const float b = getBackingScale();
    beginGLFrame(int(getWidth()), int(getHeight()), b);

    if (!context)
        context = new CGLContext(rootFrame, defaultFont);
    if (flushRequested.exchange(false))
        context->deleteTextures();
    context->collectRetiredTextures();

    // The whole frame, as it is now.
    context->setOffset(CPoint());
    context->setDrawArea(CRect(0, 0, rootFrame->getWidth(), rootFrame->getHeight()));
    context->resetClipRect();

    // Baked fonts are dropped before any of the next three scales changes, and frames at steady
    // scales keep them.
    if (context->getBackingScale() != b) {
        context->releaseBakedFonts();
        context->setBackingScale(b);
    }
    const float z = getZoom();
    const float drawScale = float(rootFrame->getScaleFactor() * z);
    if (context->getScale() != drawScale) {
        context->releaseBakedFonts();
        context->setScale(drawScale);
    }
    if (context->getZoom() != z) {
        context->releaseBakedFonts();
        context->setZoom(z);
    }
    context->setContentScale(getContentScale());

    if (auto* drawn = dynamic_cast<GLDrawnFrame*>(rootFrame))
        drawn->drawWithContext(context);
    else
        rootFrame->drawRect(context, CRect(0, 0, rootFrame->getWidth(), rootFrame->getHeight()));
    frames.fetch_add(1);
    // This presents the frame and clears the context from the thread, so no GL call may follow it.
    flushBuffer();
}
