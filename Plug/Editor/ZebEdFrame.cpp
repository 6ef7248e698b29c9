// The editor's view of its root frame on the OpenGL road: whether the frame draws through OpenGL,
// and its zoom, frame scale and content scale. Builds without the road too: every frame is then a
// plain one.
#include "ZebEd.h"

#include "CFrame.h"

#if __has_include("OGLFrame.h")
#include "OGLFrame.h"
#define ZEBED_HAS_OPENGL_FRAME 1
#else
#define ZEBED_HAS_OPENGL_FRAME 0
#endif

namespace {

#if ZEBED_HAS_OPENGL_FRAME
OGLFrame* openGLFrame(CFrame* frame)
{
    auto* gl = dynamic_cast<OGLFrame*>(frame);
    return gl && gl->hasRenderView() ? gl : nullptr;
}
#endif

} // namespace

void ZebEd::installFrameHooks()
{
#if ZEBED_HAS_OPENGL_FRAME
    setOpenGLFrameHooks(true);
#endif
}

bool ZebEd::frameIsOpenGL()
{
#if ZEBED_HAS_OPENGL_FRAME
    return openGLFrame(frame) != nullptr;
#else
    return false;
#endif
}

float ZebEd::frameZoom()
{
#if ZEBED_HAS_OPENGL_FRAME
    if (OGLFrame* gl = openGLFrame(frame))
        return gl->getZoom();
#endif
    return 1.0f;
}

void ZebEd::setFrameZoom(float value)
{
#if ZEBED_HAS_OPENGL_FRAME
    if (OGLFrame* gl = openGLFrame(frame))
        gl->setZoom(value);
#else
    (void)value;
#endif
}

void ZebEd::setFrameScale(float scale)
{
#if ZEBED_HAS_OPENGL_FRAME
    if (OGLFrame* gl = openGLFrame(frame))
        gl->setScale(scale);
#else
    (void)scale;
#endif
}

float ZebEd::frameContentScale()
{
#if ZEBED_HAS_OPENGL_FRAME
    if (OGLFrame* gl = openGLFrame(frame))
        return gl->getContentScale();
#endif
    return 1.0f;
}

float ZebEd::frameScaleFactor()
{
    return frame ? float(frame->getScaleFactor()) : 1.0f;
}
