#pragma once
// The editor's root frame on the OpenGL road: a CGFrame with one render view that covers it and
// redraws it on the display link, a frame scale and a zoom that set the editor's size in points,
// mouse and drag points mapped from window points back to layout units, and the focused text
// field's live text and caret drawn in OpenGL (the platform field is not visible above the
// surface). When no OpenGL view can be made the factory hook hands back a plain CGFrame.
//
// Threads. Mouse, wheel and drag events, setSize, setZoom, setScale and removeAll come on the
// main thread; drawWithContext runs on the display-link thread under the context lock. The frame's
// view-tree lock is the render view's context lock: every change to the tree on the main thread
// waits for the frame being drawn. The scales are atomic.
//
// Coordinates: layout units x scale x zoom = points (the frame's own size is in points: setSize
// multiplies by the zoom); the mouse handlers take window points. getCurrentMouseLocation answers
// the last point the handlers saw, already in layout units; CFrame::setCurrentMouseLocation takes
// layout units too.
#include <atomic>

#include "CGFrame.h"
#include "OpenGLView.h"

class CDIB;
class CDrawContext;
class CGLContext;
class TrueTypeFont;
class VGEditor;
class iVSTFrameCallbackInterface;

class OGLFrame : public CGFrame, public GLDrawnFrame {
public:
    // The CGFrame with the first five arguments, then the render view (samples: multisample count,
    // 0 none). Without an OpenGL view the frame keeps no render view (hasRenderView false).
    OGLFrame(const CRect& rect, void* parentView, VSTGUIEditorInterface* editor, iVSTFrameCallbackInterface* callback,
             bool isNSView, int samples);
    ~OGLFrame() override;

    void setZoom(float zoom);
    void setScale(float scale);
    float getZoom() const { return zoom.load(); }
    float getScale() const { return scale.load(); }
    float getMouseScaleX() const { return mouseScaleX.load(); }
    float getMouseScaleY() const { return mouseScaleY.load(); }
    // The render view's scales; 1 without one.
    float getBackingScale() const;
    float getContentScale() const;
    OGLRender* getRenderView() const { return render; }
    bool hasRenderView() const { return render != nullptr; }
    const TrueTypeFont* getOverlayFont() const { return font; }
    void* getWindow() const { return window; }

    // CFrame / CGFrame.
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // Nothing to draw through the toolkit: the next display refresh draws.
    void invalidRect(const CRect& rect) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    bool onWheel(const float& distance) override;
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    int32_t onDragEnter(CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDragContainer* drag, const CPoint& where) override;
    int32_t onDragMove(CDragContainer* drag, const CPoint& where) override;
    // Stops the display link before any child goes.
    bool removeAll(bool withForget = true) override;
    // The display link finds dirty views itself.
    bool invalidateDirtyViews() override;
    // The display link runs the editor's refresh.
    void doIdleStuff() override;
    bool setPosition(CCoord x, CCoord y) override;
    // width x zoom by height x zoom points, for the frame and the render view; the texture cache is
    // flushed.
    bool setSize(CCoord width, CCoord height) override;
    // scale / content scale.
    double getScaleFactor() const override;
    // Window points to layout units, as the mouse handlers convert them.
    CPoint windowToFrame(const CPoint& windowPoint) const override;
    bool isTypeOf(const char* className) const override;

    // GLDrawnFrame: once per frame, on the display-link thread.
    void drawWithContext(CGLContext* context) override;
    bool wantsRedraw() override;

private:
    void updateMouseScales();
    // In place: window points to layout units.
    void toLayout(CPoint& where) const;
    void drawTextEditOverlay(CGLContext* context);

    GLViewTreeLock treeLock; // outlives the render view: declared before it goes
    OGLRender* render = nullptr;
    const TrueTypeFont* font = nullptr;
    std::atomic<float> scale{1.0f};
    std::atomic<float> mouseScaleX{1.0f};
    std::atomic<float> mouseScaleY{1.0f};
    std::atomic<float> zoom{1.0f};
    std::atomic<float> contentScale{1.0f};
    void* window = nullptr;
};

// The editor's frame factory (VGEditor::FrameFactoryHook): an OGLFrame, or a CGFrame when no
// OpenGL view can be made. The multisample form asks for 4 samples.
CFrame* createOGLFrame(VGEditor* editor, const CRect& rect, void* systemWindow, bool isNSView);
CFrame* createOGLFrameMultisample(VGEditor* editor, const CRect& rect, void* systemWindow, bool isNSView);
// Installs (on) or clears (off) the OpenGL frame factory and the bitmap hook.
void setOpenGLFrameHooks(bool on);
void setOpenGLFrameHooksMultisample(bool on);
// The bitmap hook: a CDIB drawn as a texture into an OpenGL context (true); false otherwise.
bool drawDIBWithGL(CDIB* bitmap, CDrawContext* context, const CRect& rect, const CPoint& offset);
// The option menu's point hook: points of an OGLFrame times its scale factor and zoom.
void scalePointForFrame(CFrame* frame, CPoint& point);
// Bitmap textures made from now on: linear filtering when on, nearest (the default) when off.
void setTextureSmoothing(bool on);
