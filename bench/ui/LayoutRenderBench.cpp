// A full software render of the small 480 x 370 test layout: every view of the tree drawn into
// the frame's pixels, as the software road does for each frame that needs a redraw.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "AudioEffectX.h"
#include "Bundle.h"
#include "CDIBDrawContext.h"
#include "CFrame.h"
#include "LayoutRenderFixture.h"
#include "ParamNameRegistry.h"
#include "ScriptedServices.h"
#include "VGEditor.h"

namespace {

// Times repeated whole-area draws of one open editor into an off-screen bitmap. The layout's
// resources are written to a temporary folder and the parameter names registered before the editor
// opens; a missing font or a failed write skips the run. The effect behind the editor is a stub
// whose host callback answers 0 to every request.
VstIntPtr silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

class BenchEffect : public AudioEffectX {
public:
    BenchEffect() : AudioEffectX(silentHost, 1, 4) {}
    void processReplacing(float**, float**, VstInt32) override {}
};

void SoftwareRenderOfTheSmallLayout(benchmark::State& state)
{
    const std::string font = layoutrender::readTestFont();
    if (font.empty()) {
        state.SkipWithError("OpenSans-Regular.ttf (Debian fonts-open-sans) is missing");
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / "quintara-layout-bench";
    std::filesystem::create_directories(folder);
    if (!layoutrender::writeResources(folder, font)) {
        state.SkipWithError("cannot write the layout's resources");
        return;
    }
    cf::setResourcesFolderOverride(folder.string());
    // Counted on from kBypass=0 as in a C enum, kNumParams comes to 4, the parameter count that
    // BenchEffect passes to its base.
    ParamNameRegistry::addNames("kBypass=0, kSynthMode, kSynthVolume, kSysexRcv, kNumParams, kNumPrograms=1, kGUISetup=500");
    appkit::ScriptedServices services;
    BenchEffect effect;
    {
        // The inner scope destroys the editor while the effect it points to still lives and before
        // the resources folder is removed.
        VGEditor editor(&effect, layoutrender::kWidth, layoutrender::kHeight);
        editor.openWithLayout(nullptr, "ui");
        CFrame* frame = editor.getFrame();
        CDIB* pixels = new CDIB(layoutrender::kWidth, layoutrender::kHeight, false);
        auto* context = new CDIBDrawContext(pixels, VGEditor::getFont("OpenSans-Regular"), frame);
        const CRect all(0, 0, layoutrender::kWidth, layoutrender::kHeight);
        for (auto _ : state) {
            frame->drawRect(context, all);
            benchmark::DoNotOptimize(pixels->getPixels());
        }
        // The context was built on the bitmap and the frame, so it is released before both.
        context->forget();
        pixels->forget();
        editor.close();
    }
    cf::setResourcesFolderOverride("");
    std::filesystem::remove_all(folder);
}
BENCHMARK(SoftwareRenderOfTheSmallLayout)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
