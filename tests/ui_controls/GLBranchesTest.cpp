// The controls' OpenGL branches on a context that answers with OpenGL scales: layers and discs in
// device pixels, uncached texts through the glyph road.
#include "ControlHarness.h"
#include "Faders.h"
#include "Labels.h"

using namespace controltest;

namespace {

TEST(GLBranches, LineFaderLayersAreInDevicePixels)
{
    ControlBench bench;
    auto* fader = bench.attach(new SLineFader(CRect(0, 0, 40, 10), &bench.listener, 1, nullptr, 0xFF090B0Du, 9,
        false, 0xFF50A1DDu, false));
    fader->setValue(1);
    FakeGLContext gl(CRect(0, 0, 480, 370), 1.5f, 2);
    fader->draw(&gl);
    ASSERT_NE(fader->getValueLayer(), nullptr);
    EXPECT_EQ(fader->getValueLayer()->getWidth(), 120);
    EXPECT_EQ(fader->getValueLayer()->getHeight(), 30);
    EXPECT_FLOAT_EQ(fader->getValueLayer()->scale, 3);
    // Bars two device pixels thick at a pitch of four.
    const CDIB* layer = fader->getValueLayer();
    EXPECT_EQ(layer->getPixel(0, 5), 0xFF50A1DDu);
    EXPECT_EQ(layer->getPixel(1, 5), 0xFF50A1DDu);
    EXPECT_EQ(layer->getPixel(2, 5), 0u);
    EXPECT_EQ(layer->getPixel(4, 5), 0xFF50A1DDu);
    // Drawn again at the same scales: the same layers.
    fader->draw(&gl);
    EXPECT_EQ(fader->getValueLayer(), layer);
}

TEST(GLBranches, GlyphDiscAtTheBackingScale)
{
    FakeGLContext gl(CRect(0, 0, 100, 100), 1, 2);
    CDIB* disc = makeGlyphDisc(&gl, 0x0000FF, 0, 3, 19, 19, 9.5f, 0);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->getWidth(), 40);
    EXPECT_FLOAT_EQ(disc->scale, 2);
    EXPECT_EQ(disc->getPixel(20, 20), 0xFFFF0000u);
    disc->forget();
}

TEST(GLBranches, UncachedDisplayTextTakesTheGlyphRoad)
{
    REQUIRE_REAL_FONT();
    ScopedTextDrawer real(nullptr);
    nTextDisplay display(CRect(10, 10, 200, 60), 1, "One\\Two", realFont(), 0, 12, 0, 0xFFFFFF);
    FakeGLContext gl(CRect(0, 0, 480, 370), 1, 1);
    display.draw(&gl);
    ASSERT_EQ(gl.glyphs.size(), 2u);
    EXPECT_EQ(gl.glyphs[0].text, "One");
    EXPECT_EQ(gl.glyphs[1].text, "Two");
    EXPECT_EQ(gl.glyphs[1].point.y - gl.glyphs[0].point.y, 25);
    EXPECT_EQ(gl.glyphs[0].colour, 0xFFFFFFu);  // alpha 0 reaches the blending as given
}

TEST(GLBranches, CachedLabelTextIsATexture)
{
    REQUIRE_REAL_FONT();
    ScopedTextDrawer real(nullptr);
    CStaticTextLabel label(CRect(10, 10, 200, 30), "Scale", realFont(), 0, 12, 0, 0, 0x00BE8F57u);
    FakeGLContext gl(CRect(0, 0, 480, 370), 1, 2);
    label.draw(&gl);
    EXPECT_TRUE(gl.glyphs.empty());
    ASSERT_EQ(gl.textures.size(), 1u);
    EXPECT_EQ(gl.textures[0].alpha, 255);  // alpha byte 0: opaque through the cache
    EXPECT_FLOAT_EQ(gl.textures[0].scale, 2);
}

} // namespace
