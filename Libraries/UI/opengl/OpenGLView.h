#pragma once
// The OpenGL view: a control that owns a platform GL surface inside the frame's window and the
// display link that redraws it, and the render view that draws the root frame through the OpenGL
// drawing context once per display refresh.
//
// Threads and the lock. The display link's thread runs, under the surface's context lock, the
// editor's periodic refresh and then one frame. The main thread holds the same lock for every
// change to the view tree (the frame's view-tree lock, GLViewTreeLock) and for its own GL work
// (creating the surface, releasing GL resources). A context is current on at most one thread, and
// every lock + make-current ends with clear-current before the unlock. The display link is
// stopped (and no frame drawn after that) before the view lets go of anything; stopping may
// happen while the main thread holds the lock: the waiting tick gives up.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "CControl.h"
#include "CFrame.h"
#include "DisplayLink.h"
#include "GLSurface.h"

class CGLContext;
class GLViewPlatform;
class TrueTypeFont;

// The frame's view-tree lock on the OpenGL road: the context lock of the surface the frame is
// drawn into, once there is one. Until then (and after the surface is gone) no thread draws and
// the lock holds nothing. A lock held by the main thread while the surface appears takes the new
// context lock at once, so the display link's first frame waits for the tree change to end. The
// surface lives until the last holder lets go.
class GLViewTreeLock final : public CFrame::ViewTreeLock {
public:
    void lock() override;
    void unlock() override;
    // Main thread.
    void setSurface(std::shared_ptr<glp::Surface> surface);
    bool hasSurface() const;

private:
    mutable std::mutex mutex;
    std::shared_ptr<glp::Surface> target;
    // Threads inside lock/unlock, with the surface each one locked (null: none was there).
    std::vector<std::pair<std::thread::id, std::shared_ptr<glp::Surface>>> holders;
};

class OpenGLView : public CControl {
public:
    OpenGLView(const CRect& rect, CControlListener* listener, int32_t tag, int samples);
    // Same swap interval, samples and scales; no platform view of its own.
    OpenGLView(const OpenGLView& other);
    ~OpenGLView() override;

    // Added virtual operations, in this order.
    // One frame; the context is current and locked.
    virtual void render();
    // Once, current and locked, right after the surface is made.
    virtual void glContextCreated();
    // Current and locked, before the surface goes.
    virtual void releaseGLResources();
    // Presents the frame and clears the context from this thread.
    virtual void flushBuffer();
    virtual void setPixelSize(int width, int height);
    // Locks, makes current, renders, unlocks.
    virtual void drawNow();

    // CControl.
    void draw(CDrawContext* context) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    bool removed(CView* parent) override;
    bool attached(CView* parent) override;
    bool isTypeOf(const char* className) const override;
    CView* newCopy() const override;

    // The frame's view-tree lock that should follow this view's surface; set before attaching.
    void setViewTreeLock(GLViewTreeLock* lock) { treeLock = lock; }

    // The surface exists and the display link runs (result of the last attach).
    bool isCreated() const { return created.load(); }
    bool isStopped() const { return stopped.load(); }
    void setStopped(bool on) { stopped.store(on); }
    // Stops and releases the display link; when it returns no frame is being drawn and none will be.
    void stopDisplayLink();
    // The window may show on a screen of another backing scale: take it over (the surface's pixel
    // size follows) and redraw.
    void update();
    // Draw at the next refresh even when nothing in the tree changed (an exposed window).
    void setNeedsDisplay() { needsDisplay.store(true); }

    float getBackingScale() const { return backingScale.load(); }
    void setBackingScale(float s);
    float getZoom() const { return zoom.load(); }
    void setZoom(float z);
    float getContentScale() const { return contentScale.load(); }
    void setContentScale(float s);
    uint8_t getSwapInterval() const { return swapInterval; }
    void setSwapInterval(uint8_t interval) { swapInterval = interval; }
    int getSamples() const { return samples; }
    int getPixelWidth() const { return pixelWidth; }
    int getPixelHeight() const { return pixelHeight; }

    // The platform surface and link (tests read pixels and fire manual links); null when none.
    glp::Surface* getSurface() const { return surface.get(); }
    glp::DisplayLink* getDisplayLink() const { return link.get(); }

protected:
    // Display-link thread, under the lock: whether this tick draws a frame.
    virtual bool wantsFrame();
    // Stops the link and releases the GL resources and the surface. Every destructor of a class
    // that overrides render or releaseGLResources calls it first.
    void teardown();

    std::atomic<bool> needsDisplay{true};

private:
    bool createGLView(const CRect& rect);
    void displayLinkOutput();

    std::atomic<bool> created{false};
    std::atomic<bool> stopped{false};
    uint8_t swapInterval = 1;
    int samples;
    std::atomic<float> backingScale{1.0f};
    std::atomic<float> zoom{1.0f};
    std::atomic<float> contentScale{1.0f};
    int pixelWidth = 0, pixelHeight = 0;

    GLViewPlatform* platform = nullptr; // the one that made the surface
    std::shared_ptr<glp::Surface> surface;
    std::unique_ptr<glp::DisplayLink> link;
    GLViewTreeLock* treeLock = nullptr;
};

// The GL state every frame starts from, the context current: a viewport of width x height points
// in device pixels, a projection in points with y down, blending for premultiplied colour,
// textures modulated by the colour; cleared to opaque black.
void beginGLFrame(int width, int height, float backingScale);

// A frame that draws itself into the OpenGL context (the OpenGL root frame); other frames are
// drawn as a plain view tree.
class GLDrawnFrame {
public:
    virtual ~GLDrawnFrame() = default;
    virtual void drawWithContext(CGLContext* context) = 0;
    // Display-link thread: a frame is wanted although no view is dirty (something animates).
    virtual bool wantsRedraw() { return false; }
};

// Renders the root frame through a CGLContext each refresh. Frames are drawn when something
// changed: a view is dirty or was invalidated, a scale or the size changed, the texture cache was
// flushed or setNeedsDisplay was called; otherwise the tick draws nothing and the window keeps
// showing the last frame.
class OGLRender : public OpenGLView {
public:
    OGLRender(const CRect& rect, CControlListener* listener, int32_t tag, CFrame* frame,
              const TrueTypeFont* defaultFont, int samples);
    ~OGLRender() override;

    void render() override;
    void releaseGLResources() override;
    // Delete all cached textures before the next frame.
    virtual void requestCacheFlush();

    // Drawing thread only (tests read it between frames under the lock).
    CGLContext* getContext() const { return context; }
    CFrame* getRenderedFrame() const { return rootFrame; }
    // Frames drawn since construction.
    uint64_t framesDrawn() const { return frames.load(); }

protected:
    bool wantsFrame() override;

private:
    CFrame* rootFrame;
    CGLContext* context = nullptr;
    const TrueTypeFont* defaultFont;
    std::atomic<bool> flushRequested{false};
    std::atomic<uint64_t> frames{0};
};
