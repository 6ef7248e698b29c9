/*
 * Gives drawing tests an offscreen surface with a frame and a GL context on it, and reads the
 * pixels back. The constructor locks the surface and makes it current; if that fails it reports a
 * test failure and leaves the context null, which ok() answers. Because the destructor unlocks
 * once, each suspend() needs its resume() before the target goes. The resource helpers write a
 * glyph strip to disk and point a process-wide override at it until it is reset.
 */
#include "GLTestScene.h"

#include <GL/gl.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "Bundle.h"
#include "CControl.h"
#include "CViewContainer.h"
#include "OpenGLView.h"
#include "PixelFont.h"
#include "PngIO.h"
#include "SanitizerSuppressions.h"

namespace gltest {

const TrueTypeFont* testFont()
{
    // Loaded on the first call and shared by all later ones; callers must not delete it.
    static const std::unique_ptr<TrueTypeFont> font =
        *QUINTARA_TEST_FONT ? TrueTypeFont::fromFile(QUINTARA_TEST_FONT) : nullptr;
    return font.get();
}

DrawTarget::DrawTarget(int w, int h, float b, const TrueTypeFont* font) : width(w), height(h), scale(b)
{
    glp::SurfaceConfig config;
    config.width = w;
    config.height = h;
    config.backingScale = b;
    std::string error;
    glSurface = glp::createHeadlessSurface(config, &error);
    if (!glSurface) {
        ADD_FAILURE() << "no offscreen surface: " << error;
        return;
    }
    keepGlDriverLoaded();
    glSurface->lock();
    if (!glSurface->makeCurrent()) {
        ADD_FAILURE() << "the surface does not become current";
        return;
    }
    rootFrame = new CFrame(CRect(0, 0, w, h), nullptr, nullptr);
    context = new CGLContext(rootFrame, font);
    context->setBackingScale(b);
    restart();
}

DrawTarget::~DrawTarget()
{
    if (glSurface)
        glSurface->makeCurrent();
    // The context was built on the frame, so it goes first, and the lock is let go only after
    // both.
    if (context)
        context->forget(); // deletes its textures, with its context current
    if (rootFrame)
        rootFrame->forget();
    if (glSurface)
        glSurface->unlock();
}

void DrawTarget::restart()
{
    beginGLFrame(width, height, scale);
}

void DrawTarget::suspend()
{
    glSurface->unlock();
}

void DrawTarget::resume()
{
    glSurface->lock();
    EXPECT_TRUE(glSurface->makeCurrent());
}

glp::PixelImage DrawTarget::read()
{
    glp::PixelImage image;
    // Waits until the queued drawing is done, so that errors from it show up in the next check.
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(glSurface->readPixels(image));
    return image;
}

std::string installPixelFontResource(int stripHeight)
{
    namespace fs = std::filesystem;
    // The process id keeps test programs running side by side from overwriting each other's strip.
    const fs::path folder = fs::path(QUINTARA_TEST_OUTPUT_DIR) / ("resources-" + std::to_string(getpid()));
    fs::create_directories(folder);
    CDIB* strip = makePixelFontStrip(stripHeight);
    EXPECT_TRUE(writePNG(*strip, (folder / "101.png").string()));
    strip->forget();
    cf::setResourcesFolderOverride(folder.string());
    return folder.string();
}

void resetResources()
{
    cf::setResourcesFolderOverride("");
}

} // namespace gltest
