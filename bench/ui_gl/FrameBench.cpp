// The OpenGL road at the editor's size, 480 x 370 layout units: one full frame of the test scene
// (drawn and finished by the driver) at zoom 1 and 2, and the CPU share of an open editor whose
// display link ticks at 60 Hz while nothing changes.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

#include "Bundle.h"
#include "CGLContext.h"
#include "GLViewPlatform.h"
#include "OGLFrame.h"
#include "PngIO.h"
#include "TestScene.h"
#include "TrueTypeFont.h"

namespace {

const TrueTypeFont* benchFont()
{
    static const std::unique_ptr<TrueTypeFont> font =
        *QUINTARA_TEST_FONT ? TrueTypeFont::fromFile(QUINTARA_TEST_FONT) : nullptr;
    return font.get();
}

// The pixel-font strip as bitmap 101 in a resources folder of the benchmark's own.
void installResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const auto folder = std::filesystem::temp_directory_path() / ("ui_gl_bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    CDIB* strip = gltest::makePixelFontStrip(9);
    writePNG(*strip, (folder / "101.png").string());
    strip->forget();
    cf::setResourcesFolderOverride(folder.string());
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_FullFrame(benchmark::State& state)
{
    installResources();
    HeadlessGLViewPlatform platform(HeadlessGLViewPlatform::Link::Manual);
    GLViewPlatform* previous = setGLViewPlatform(&platform);
    const float zoom = float(state.range(0));
    auto* frame = new OGLFrame(CRect(0, 0, 480, 370), nullptr, nullptr, nullptr, false, 0);
    if (!frame->hasRenderView()) {
        state.SkipWithError("no offscreen OpenGL surface");
        frame->forget();
        setGLViewPlatform(previous);
        return;
    }
    frame->setZoom(zoom);
    frame->setSize(480, 370);
    gltest::buildTestScene(*frame, benchFont());
    OGLRender* render = frame->getRenderView();
    glp::Surface& surface = *render->getSurface();
    auto drawFrame = [&] {
        surface.lock();
        surface.makeCurrent();
        render->render(); // presents and lets go of the context
        surface.makeCurrent();
        glFinish();
        surface.unlock();
    };
    drawFrame(); // atlases and textures are made once
    for (auto _ : state)
        drawFrame();
    state.counters["pixels"] = double(surface.pixelWidth()) * surface.pixelHeight();
    frame->forget();
    setGLViewPlatform(previous);
}
BENCHMARK(BM_FullFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One iteration is one second of an open editor with its display link on its own thread.
void BM_IdleEditorCpu(benchmark::State& state)
{
    installResources();
    HeadlessGLViewPlatform platform(HeadlessGLViewPlatform::Link::Thread);
    GLViewPlatform* previous = setGLViewPlatform(&platform);
    auto* frame = new OGLFrame(CRect(0, 0, 480, 370), nullptr, nullptr, nullptr, false, 0);
    if (!frame->hasRenderView()) {
        state.SkipWithError("no offscreen OpenGL surface");
        frame->forget();
        setGLViewPlatform(previous);
        return;
    }
    gltest::buildTestScene(*frame, benchFont());
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the first frames
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = processCpuSeconds();
        const auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        cpu += processCpuSeconds() - c0;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    }
    state.counters["cpu_percent_of_a_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
    state.counters["frames"] = double(frame->getRenderView()->framesDrawn());
    frame->forget();
    setGLViewPlatform(previous);
}
BENCHMARK(BM_IdleEditorCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
