/*
 * Checks the gain curve of BypassFade. Two tests feed it ones, so that each output sample is the
 * gain itself, through a full fade out and in and through a change halfway. The third feeds it NaN
 * and null outputs to tell scaling from overwriting.
 */
#include "BypassFade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// The gain the fade gives each frame: both outputs start at 1 and go through it in blocks of 64.
std::vector<float> gains(BypassFade& fade, int frames)
{
    std::vector<float> left(static_cast<size_t>(frames), 1.0f), right(left);
    // The last block may be shorter: 500 frames make seven blocks of 64 and one of 52.
    for (int done = 0; done < frames; done += 64) {
        float* outputs[2] = {left.data() + done, right.data() + done};
        fade.processFloat(outputs, 2, std::min(64, frames - done));
    }
    EXPECT_EQ(left, right);
    return left;
}

} // namespace

TEST(BypassFade, FadesOutOver1000FramesAndBackIn)
{
    BypassFade fade;
    EXPECT_EQ(gains(fade, 128), std::vector<float>(128, 1.0f)); // never bypassed: untouched

    fade.setBypassed(true);
    // Frame n of the fade has gain 1 - n / 1000, so frame 500 gives 0.5 and frame 1000 is the
    // first silent one.
    auto g = gains(fade, 2048);
    EXPECT_FLOAT_EQ(g[0], 1.0f);
    EXPECT_FLOAT_EQ(g[1], 0.999f);
    EXPECT_FLOAT_EQ(g[500], 0.5f);
    EXPECT_FLOAT_EQ(g[999], 0.001f);
    EXPECT_EQ(std::vector<float>(g.begin() + 1000, g.end()), std::vector<float>(1048, 0.0f));
    fade.setBypassed(true); // no change: no new fade
    EXPECT_EQ(gains(fade, 64), std::vector<float>(64, 0.0f));

    fade.setBypassed(false);
    g = gains(fade, 2048);
    EXPECT_FLOAT_EQ(g[0], 0.0f);
    EXPECT_FLOAT_EQ(g[1], 0.001f);
    EXPECT_FLOAT_EQ(g[999], 0.999f);
    EXPECT_EQ(std::vector<float>(g.begin() + 1000, g.end()), std::vector<float>(1048, 1.0f));
}

TEST(BypassFade, AChangeDuringTheFadeRestartsIt)
{
    BypassFade fade;
    fade.setBypassed(true);
    gains(fade, 500);
    fade.setBypassed(false);
    const auto g = gains(fade, 1100);
    // The fade in starts from 0, not from the roughly 0.5 reached after 500 frames, and takes its
    // full 1000 frames.
    EXPECT_FLOAT_EQ(g[0], 0.0f);
    EXPECT_FLOAT_EQ(g[999], 0.999f);
    EXPECT_FLOAT_EQ(g[1000], 1.0f);
}

TEST(BypassFade, SilenceOverwritesAnythingAndMissingOutputsAreSkipped)
{
    BypassFade fade;
    fade.setBypassed(true);
    // NaN times 0 is still NaN, so zeros in the output can only come from overwriting.
    std::vector<double> out(1064, std::numeric_limits<double>::quiet_NaN());
    double* outputs[3] = {out.data(), nullptr, nullptr};
    fade.processDouble(outputs, 3, 1000); // the fade scales (NaN stays NaN)
    outputs[0] = out.data() + 1000;
    fade.processDouble(outputs, 3, 64);
    EXPECT_TRUE(std::isnan(out[999]));
    EXPECT_EQ(std::vector<double>(out.begin() + 1000, out.end()), std::vector<double>(64, 0.0));
}
