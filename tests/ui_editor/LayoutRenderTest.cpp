// A small layout read from the bundle's "ui" resource, built into a view tree and drawn in software
// into pixels; written as a PNG for a person to look at and checked by pixel properties.
#include "CDIBDrawContext.h"
#include "CFrame.h"
#include "EditorFixture.h"
#include "LayoutRenderFixture.h"
#include "TextDrawer.h"

using namespace editortest;

namespace {

uint32_t pixel(const CDIB& dib, int x, int y) { return dib.getPixel(x, y); }

// Pixels in the rectangle that differ from the colour at its top-left corner.
int inkIn(const CDIB& dib, int left, int top, int right, int bottom)
{
    const uint32_t ground = pixel(dib, left, top);
    int ink = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            ink += pixel(dib, x, y) != ground;
    return ink;
}

TEST(LayoutRender, ASmallLayoutRendersInSoftwareAsItSays)
{
    RecordingEffect effect;
    appkit::ScriptedServices services;
    const std::string font = layoutrender::readTestFont();
    if (font.empty())
        GTEST_SKIP() << layoutrender::kTestFontPath << " is missing (Debian fonts-open-sans)";
    ResourcesFolder resources;
    ASSERT_TRUE(layoutrender::writeResources(resources.path, font));
    registerTestTags();

    TestEditor editor(&effect);
    editor.openWithLayout(nullptr, "ui");
    ASSERT_GE(editor.getNumControls(), 3);
    CFrame* frame = editor.getFrame();
    ASSERT_NE(frame, nullptr);

    CDIB* pixels = new CDIB(layoutrender::kWidth, layoutrender::kHeight, false);
    auto* context = new CDIBDrawContext(pixels, VGEditor::getFont("OpenSans-Regular"), frame);
    frame->drawRect(context, CRect(0, 0, layoutrender::kWidth, layoutrender::kHeight));
    EXPECT_TRUE(writePNG(*pixels, QUINTARA_TEST_OUTPUT_DIR "/small_layout.png"));

    // The background bitmap everywhere nothing else is drawn.
    EXPECT_EQ(pixel(*pixels, 5, 5), layoutrender::kBackground);
    EXPECT_EQ(pixel(*pixels, 470, 360), layoutrender::kBackground);
    // Ink inside the label's and the display's boxes, none just outside them.
    EXPECT_GT(inkIn(*pixels, 20, 20, 260, 44), 40);
    EXPECT_EQ(inkIn(*pixels, 262, 20, 300, 44), 0);
    EXPECT_GT(inkIn(*pixels, 21, 61, 139, 79), 20);
    // The display's frame is stroked in its frame colour; the button shows its "off" half.
    EXPECT_EQ(pixel(*pixels, 20, 70), layoutrender::kDisplayFrame);
    EXPECT_EQ(pixel(*pixels, 40, 120), layoutrender::kButtonOff);
    // The slider's handle sits on its track.
    EXPECT_EQ(pixel(*pixels, 100, 170), layoutrender::kTrack);
    EXPECT_GT(inkIn(*pixels, 20, 160, 220, 180), 0);

    context->forget();
    pixels->forget();
    editor.close();
}

} // namespace
