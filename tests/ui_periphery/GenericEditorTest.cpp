// The generic editor: its grid of columns and rows, what openGenericEditor builds and wires, the
// three controls on their own, blendDibPoint, and a rendered picture of a whole editor.
#include <cmath>

#include "CDIBDrawContext.h"
#include "CGFrame.h"
#include "GenericControls.h"
#include "PeripheryFixture.h"
#include "VGEditor.h"

using namespace peripherytest;

namespace {

std::vector<std::string> paramNames(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("P" + std::to_string(i));
    return names;
}

// A plug-in with its editor; the editor goes first.
struct GenericBench {
    // effect is built before editor, which gets its address. The default width of 480 gives nine
    // columns of parameters.
    GenericBench(std::vector<std::string> names, int32_t width = 480, int32_t height = 370)
        : effect(std::move(names)), editor(std::make_unique<VGEditor>(&effect, width, height))
    {
    }
    // The editor holds a pointer to effect, so it is destroyed while effect and services still
    // exist, in whatever order the members are declared.
    ~GenericBench() { editor.reset(); }

    // The name, dial and text of a parameter share one tag, so the tag alone does not pick a
    // control. The search starts at -1, goes on from the last index found until -1 comes back, and
    // returns the first control of class T, or null.
    template <class T>
    T* control(int32_t tag)
    {
        for (int32_t i = editor->nextControlWithTag(tag, -1); i != -1; i = editor->nextControlWithTag(tag, i))
            if (auto* c = dynamic_cast<T*>(editor->getControl(i)))
                return c;
        return nullptr;
    }

    appkit::ScriptedServices services;
    TableEffect effect;
    std::unique_ptr<VGEditor> editor;
};

} // namespace

// ---- the grid ----------------------------------------------------------------------------------

TEST(GenericEditorGrid, ColumnsFillTheWidthAndRowsWrap)
{
    // Columns are 50 apart and rows 100, both starting at 10. Index 8 gives 10 + 8 * 50 = 410 in
    // the first row; index 9 wraps to column 0 with top 10 + 100 = 110. In a frame 100 wide two
    // columns fit, so index 3 is column 1 of row 1, at (60, 110).
    struct Case {
        const char* what;
        int32_t index;
        CCoord frameWidth;
        CRect name;
    } cases[] = {
        {"the first parameter", 0, 480, {10, 10, 50, 20}},
        {"the last of the first row of nine", 8, 480, {410, 10, 450, 20}},
        {"the tenth starts the second row", 9, 480, {10, 110, 50, 120}},
        {"two per row in a frame 100 wide", 3, 100, {60, 110, 100, 120}},
        {"a frame narrower than a column keeps one per row", 1, 30, {10, 110, 50, 120}},
        {"a frame without width too", 2, 0, {10, 210, 50, 220}},
        {"a frame of no real width too", 2, std::nan(""), {10, 210, 50, 220}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The column count may not drop below one, or the division into rows would have nothing to
        // divide by. Width 30 has room for no whole column, and a NaN cannot be turned into an
        // integer, yet both must give one column.
        const GenericEditorCell cell = genericEditorCell(c.index, c.frameWidth);
        EXPECT_EQ(cell.name, c.name);
        EXPECT_EQ(cell.dial, CRect(c.name.left, c.name.top + 10, c.name.right, c.name.top + 50));
        // The dial takes the 40 rows under the name. Ten rows stay free before the text, which
        // ends 70 below the top of the cell.
        EXPECT_EQ(cell.text, CRect(c.name.left, c.name.top + 60, c.name.right, c.name.top + 70));
    }
}

// ---- openGenericEditor ---------------------------------------------------------------------------

TEST(GenericEditor, WithoutParametersTheFrameIsEmpty)
{
    GenericBench bench({});
    // Having no parameters is not an error: the editor opens, with a frame that has no views.
    EXPECT_TRUE(bench.editor->openGenericEditor(nullptr, 0));
    ASSERT_NE(bench.editor->getFrame(), nullptr);
    EXPECT_EQ(bench.editor->getFrame()->getNbViews(), 0);
    EXPECT_EQ(bench.editor->getNumControls(), 0);
    EXPECT_TRUE(bench.editor->isEditorOpen());
}

TEST(GenericEditor, BuildsNameDialAndTextPerParameterWiredToThePlugin)
{
    GenericBench bench(paramNames(10));
    for (int i = 0; i < 10; ++i)
        bench.effect.values[size_t(i)] = 0.1f * float(i);
    // Opened after the values are set, because the controls take their first values from the
    // plug-in at this moment.
    ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 0));

    auto* frame = dynamic_cast<CGFrame*>(bench.editor->getFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameCallback(), nullptr);
    EXPECT_EQ(frame->getViewRect(), CRect(0, 0, 480, 370));
    EXPECT_EQ(bench.editor->getKnobMode(), 2);
    // Ten parameters with three controls each.
    ASSERT_EQ(bench.editor->getNumControls(), 30);

    for (int32_t tag = 0; tag < 10; ++tag) {
        SCOPED_TRACE(tag);
        auto* name = bench.control<CParamName>(tag);
        auto* dial = bench.control<CLineDial>(tag);
        auto* text = bench.control<CText>(tag);
        // Stops the test before a missing control is dereferenced.
        ASSERT_TRUE(name && dial && text);
        const GenericEditorCell cell = genericEditorCell(tag, 480);
        EXPECT_EQ(name->getViewRect(), cell.name);
        EXPECT_EQ(dial->getViewRect(), cell.dial);
        EXPECT_EQ(text->getViewRect(), cell.text);
        EXPECT_EQ(name->getName(), "P" + std::to_string(tag));
        EXPECT_EQ(name->getListener(), bench.editor.get());
        EXPECT_EQ(dial->getListener(), bench.editor.get());
        EXPECT_FLOAT_EQ(dial->getValue(), 0.1f * float(tag));
        // The default is the value the plug-in had on opening, not 0, so a reset brings that value
        // back.
        EXPECT_FLOAT_EQ(dial->getDefaultValue(), 0.1f * float(tag));
        EXPECT_FLOAT_EQ(text->getDefaultValue(), 0.1f * float(tag));
        char expected[16];
        // The text shows two decimals, for example "0.30" for tag 3.
        std::snprintf(expected, sizeof expected, "%.2f", 0.1 * tag);
        EXPECT_EQ(text->getText(), expected);
        EXPECT_TRUE(name->isTypeOf("CParamName"));
        EXPECT_TRUE(text->isTypeOf("CText"));
    }
    // The tenth parameter starts the second row.
    EXPECT_EQ(bench.control<CParamName>(9)->getViewRect(), CRect(10, 110, 50, 120));

    // The host's values reach the dial and the text.
    bench.effect.values[3] = 0.75f;
    // The plug-in's own table was changed just before, so the editor and the plug-in agree on the
    // value, whichever of them the text is made from.
    bench.editor->setParameter(3, 0.75f);
    EXPECT_FLOAT_EQ(bench.control<CLineDial>(3)->getValue(), 0.75f);
    EXPECT_EQ(bench.control<CText>(3)->getText(), "0.75");
}

// A frame 30 wide is narrower than a column, so the dials go straight down, 100 apart: tag 2 has
// its dial from 20 + 200 = 220 to 260.
TEST(GenericEditor, ANarrowFrameStacksTheParameters)
{
    GenericBench bench(paramNames(3), 30, 400);
    ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 0));
    for (int32_t tag = 0; tag < 3; ++tag)
        EXPECT_EQ(bench.control<CLineDial>(tag)->getViewRect(), CRect(10, 20 + 100 * tag, 50, 60 + 100 * tag));
}

TEST(GenericEditor, DraggingADialAutomatesItsParameter)
{
    GenericBench bench(paramNames(2));
    ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 0));
    CFrame* frame = bench.editor->getFrame();
    // That dial covers (60, 20) to (100, 60), so this is its centre. The drag then goes 20 pixels
    // up.
    CPoint where(80, 40);  // the second dial
    ASSERT_NE(frame->onMouseDown(where, kLButton), kMouseEventNotHandled);
    where = CPoint(80, 20);
    frame->onMouseMoved(where, kLButton);
    frame->onMouseUp(where, kLButton);
    // Calling back() on an empty vector is undefined, so the test must stop here if nothing was
    // automated.
    ASSERT_FALSE(bench.effect.automated.empty());
    EXPECT_EQ(bench.effect.automated.back().first, 1);
    // Checks that the drag led to a value above 0, not how far 20 pixels turn the dial.
    EXPECT_GT(bench.effect.automated.back().second, 0.0f);
}

TEST(GenericEditor, OpeningAgainReplacesTheFrame)
{
    GenericBench bench(paramNames(4));
    ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 0));
    ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 0));
    // Four parameters make 12 views. 24 would mean that the controls of the first opening were
    // still there.
    EXPECT_EQ(bench.editor->getFrame()->getNbViews(), 12);
    EXPECT_EQ(bench.editor->getNumControls(), 12);
    bench.editor->close();
    EXPECT_EQ(bench.editor->getFrame(), nullptr);
}

// ---- the value text ------------------------------------------------------------------------------

TEST(GenericEditorText, ADoubleClickOpensTypedEntryThatReachesThePlugin)
{
    GenericBench bench(paramNames(1));
    bench.effect.values[0] = 0.25f;
    ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 0));
    CFrame* frame = bench.editor->getFrame();
    CText* text = bench.control<CText>(0);

    // The text of parameter 0 covers (10, 70) to (50, 80), and this is its middle.
    CPoint where(30, 75);
    frame->onMouseDown(where, kLButton);
    EXPECT_EQ(bench.services.textFields.current(), nullptr) << "a single click opens nothing";
    frame->onMouseDown(where, kLButton | kDoubleClick);
    appkit::ScriptedTextField* field = bench.services.textFields.current();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getText(), "0.25");
    // While typing lasts, the text is the frame's focus view.
    EXPECT_EQ(frame->getFocusView(), text);

    // A second double click while typing opens no second field.
    frame->onMouseDown(where, kLButton | kDoubleClick);
    // The list keeps the fields opened so far, so a second one would show here even if it had been
    // closed at once.
    EXPECT_EQ(bench.services.textFields.opened.size(), 1u);

    field->setText("0.5");
    // Return commits: the typed "0.5" goes to the plug-in as the value 0.5 and comes back in the
    // control's own format as "0.50".
    field->end(appkit::TextFieldEnd::Return);
    EXPECT_FALSE(text->isEditing());
    ASSERT_FALSE(bench.effect.automated.empty());
    EXPECT_EQ(bench.effect.automated.back().first, 0);
    EXPECT_FLOAT_EQ(bench.effect.automated.back().second, 0.5f);
    EXPECT_EQ(text->getText(), "0.50");
}

// Two ways to leave without a change. Escape drops the typed "0.9"; Return with the text untouched
// commits nothing. In both the plug-in must hear nothing, or the host would record a change nobody
// made.
TEST(GenericEditorText, EscapeOrAnUnchangedTextShowsTheValueAgain)
{
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "unchanged");
        GenericBench bench(paramNames(1));
        bench.effect.values[0] = 0.25f;
        ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 0));
        CPoint where(30, 75);
        bench.editor->getFrame()->onMouseDown(where, kLButton | kDoubleClick);
        appkit::ScriptedTextField* field = bench.services.textFields.current();
        ASSERT_NE(field, nullptr);
        if (escape)
            field->setText("0.9");
        field->end(escape ? appkit::TextFieldEnd::Escape : appkit::TextFieldEnd::Return);
        EXPECT_TRUE(bench.effect.automated.empty());
        EXPECT_EQ(bench.control<CText>(0)->getText(), "0.25");
    }
}

// ---- the name ------------------------------------------------------------------------------------

TEST(GenericEditorName, ANameTooWideIsCutAtItsEnd)
{
    // In the synthetic strip glyph n is n % 7 + 1 columns wide: "6" and "." advance 8.
    CDIB* strip = makeTestStrip(9);
    // The control is 40 wide, room for five glyphs of 8. "6666.6" takes 48, so the last glyph
    // goes; "6666." would fit, but its trailing "." is dropped as well, which leaves "6666".
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"66666", "66666"},   // 40: fits exactly
        {"666666", "66666"},  // 48: one cut
        {"6666.6", "6666"},   // the "." left at the end of a cut name goes too
        {"66.", "66."},       // a name that fits keeps its "."
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableEffect effect({c.name});
        VGEditor editor(&effect, 100, 100);
        CParamName name(CRect(0, 0, 40, 10), nullptr, 0, &editor, strip, nullptr);
        // getName keeps the full name; just the fitted text is shortened.
        EXPECT_EQ(name.getName(), c.name);
        EXPECT_EQ(name.fittedName(), c.shown);
    }
    strip->forget();
}

TEST(GenericEditorName, DrawsTheNameCentredOnOneLine)
{
    CDIB* strip = makeTestStrip(9);
    TableEffect effect({"666666666"});
    VGEditor editor(&effect, 100, 100);
    // Placed at (10, 10) rather than the origin, so the bounds below also show that the drawing is
    // moved to the control's place.
    auto* name = new CParamName(CRect(10, 10, 50, 20), nullptr, 0, &editor, strip, nullptr);
    controltest::PixelCanvas canvas(60, 30);
    name->draw(&canvas.context());
    // "66666" is 39 columns with its spacing cut off: (40 - 40) / 2 = column 0, rows 0 to 8.
    EXPECT_EQ(canvas.inkBounds(), CRect(10, 10, 49, 19));
    // The colour has red in its low byte and the canvas has blue there, so 0xFF0000FF is read back
    // as 0xFFFF0000.
    name->setHighlight(true, 0xFF0000FFu);
    canvas.clear();
    name->draw(&canvas.context());
    // The right and bottom edges are exclusive, so (49, 19) is the last pixel inside a control
    // that ends at (50, 20).
    EXPECT_EQ(canvas.at(49, 19), 0xFFFF0000u) << "the highlight frame is drawn last";
    name->forget();
    strip->forget();
}

TEST(GenericEditorName, ACopyKeepsItsNameAndLayers)
{
    CDIB* strip = makeTestStrip(9);
    // The control below has tag 7, so the name it takes is the eighth one; the empty names merely
    // fill the places before it.
    TableEffect effect({"", "", "", "", "", "", "", "Cut"});
    VGEditor editor(&effect, 100, 100);
    CDIB background(40, 10, true);
    background.fill(0xFF102030u);
    CParamName name(CRect(0, 0, 40, 10), nullptr, 7, &editor, strip, &background);
    // The test gives up its reference before anything is drawn. The control has to hold its own,
    // or the copy's draw further down would use a freed strip.
    strip->forget();
    CView* copy = name.newCopy();
    auto* copied = dynamic_cast<CParamName*>(copy);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getName(), "Cut");
    EXPECT_EQ(copied->getTag(), 7);
    // The layers are two bitmaps with the same pixels, so drawing into one leaves the other as it
    // is.
    EXPECT_NE(copied->getBackgroundLayer(), name.getBackgroundLayer());
    EXPECT_EQ(copied->getBackgroundLayer()->getPixel(39, 9), 0xFF102030u);
    controltest::PixelCanvas canvas(40, 10);
    copied->draw(&canvas.context());
    EXPECT_GT(canvas.inkInside(CRect(0, 0, 40, 10)), 0);
    // The copy was made on the heap and belongs to the test, while name lives on the stack and
    // must not be forgotten.
    copy->forget();
}

// ---- the background layer ------------------------------------------------------------------------

TEST(GenericEditorLayers, TheBackgroundLayerTakesTheBitmapsTopLeft)
{
    struct Case {
        const char* what;
        int bitmapWidth, bitmapHeight;
    } cases[] = {
        {"a larger bitmap", 80, 30},
        {"a smaller bitmap fills only what it covers", 20, 5},
        {"no bitmap clears", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIB* bitmap = nullptr;
        // Width 0 stands for passing a null bitmap.
        if (c.bitmapWidth) {
            bitmap = new CDIB(c.bitmapWidth, c.bitmapHeight, true);
            // Each pixel carries its own position, x in the low byte and y in the next, so a
            // shifted or scaled copy would show. (39, 9) holds 0xFF000927.
            for (int y = 0; y < c.bitmapHeight; ++y)
                for (int x = 0; x < c.bitmapWidth; ++x)
                    bitmap->row(y)[x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
        }
        // The control stands at (5, 5), yet its layer counts from its own top left, so pixel (0,
        // 0) of the bitmap belongs at (0, 0) of the layer.
        nControl control(CRect(5, 5, 45, 15), nullptr, 0, bitmap);
        const CDIB* layer = control.getBackgroundLayer();
        ASSERT_EQ(layer->getWidth(), 40);
        ASSERT_EQ(layer->getHeight(), 10);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool covered = x < c.bitmapWidth && y < c.bitmapHeight;
                // Where the bitmap does not reach, the layer must be 0, which is transparent as
                // well as black.
                ASSERT_EQ(layer->getPixel(x, y), covered ? (0xFF000000u | uint32_t(y) << 8 | uint32_t(x)) : 0u)
                    << x << "," << y;
            }
        // Gives back the test's own reference; the case without a bitmap has none.
        if (bitmap)
            bitmap->forget();
    }
}

// ---- the dial --------------------------------------------------------------------------------------

TEST(GenericEditorDial, ThePointerFollowsTheValue)
{
    // The centre is (20, 20). At 0 the pointer passes (13, 27), 7 left and 7 down; at 0.5 it
    // passes (20, 8), 12 straight up; at 1 it passes (27, 27). The second point of each case lies
    // where the pointer would be if it were mirrored.
    struct Case {
        float value;
        CPoint tip;       // a pixel on the pointer, layer coordinates
        CPoint opposite;  // a pixel the pointer does not reach
    } cases[] = {
        {0.0f, {13, 27}, {27, 27}},   // lower left
        {0.5f, {20, 8}, {20, 32}},    // straight up
        {1.0f, {27, 27}, {13, 27}},   // lower right
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CLineDial dial(CRect(0, 0, 40, 40), nullptr, 0);
        dial.setValue(c.value);
        controltest::PixelCanvas canvas(40, 40);
        dial.draw(&canvas.context());
        const CDIB* layer = dial.getDrawingLayer();
        EXPECT_GE(redOf(layer->getPixel(int(c.tip.x), int(c.tip.y))), 200);
        EXPECT_EQ(layer->getPixel(int(c.opposite.x), int(c.opposite.y)) & 0xFFFFFF, 0u);
        // The ring: grey at radius 18 left of the centre, nothing below it (the gap).
        EXPECT_GE(redOf(layer->getPixel(2, 20)), 100);
        // (20, 38) is 18 below the centre, the same distance as the ring pixel checked before it,
        // but inside the gap.
        EXPECT_EQ(layer->getPixel(20, 38) & 0xFFFFFF, 0u);
        EXPECT_GT(canvas.inkInside(CRect(0, 0, 40, 40)), 0);
    }
    // Angles are in degrees, and the middle of the range is straight up, so up is 180 here, not 0.
    EXPECT_FLOAT_EQ(CLineDial::pointerAngle(0.5f), 180.0f);
}

// ---- blendDibPoint ---------------------------------------------------------------------------------

TEST(BlendDibPoint, SpreadsByBilinearWeights)
{
    // The fractions of x and y are the weights of the four pixels around the point. At (2.5, 3.5)
    // each gets a quarter, 200 / 4 = 50. Alpha 0 adds, 10 + 100 = 110, and alpha 255 replaces the
    // old value. Because the right and lower neighbours are needed, x 7 of 8 columns and y 5 of 6
    // rows draw nothing, while x 6.5 still shares its colour between columns 6 and 7.
    struct Case {
        const char* what;
        float x, y;
        int colour, alpha;
        uint8_t old;
        std::vector<std::pair<CPoint, int>> expected;  // red of pixels
    } cases[] = {
        {"a whole point adds to one pixel", 2, 3, 100, 0, 10, {{{2, 3}, 110}, {{3, 3}, 10}, {{2, 4}, 10}}},
        {"a half point splits four ways", 2.5f, 3.5f, 200, 0, 0,
            {{{2, 3}, 50}, {{3, 3}, 50}, {{2, 4}, 50}, {{3, 4}, 50}, {{1, 3}, 0}}},
        {"alpha 255 blends the colour in", 2, 3, 40, 255, 200, {{{2, 3}, 40}}},
        {"adding saturates at 255", 2, 3, 100, 0, 200, {{{2, 3}, 255}}},
        {"the last column is left alone", 7, 3, 100, 0, 0, {{{7, 3}, 0}}},
        {"the last row is left alone", 2, 5, 100, 0, 0, {{{2, 5}, 0}}},
        {"a point left of the bitmap", -0.5f, 3, 100, 0, 0, {{{0, 3}, 0}}},
        {"no number", std::nanf(""), 3, 100, 0, 0, {{{0, 3}, 0}}},
        {"just inside the last column", 6.5f, 3, 100, 0, 0, {{{6, 3}, 50}, {{7, 3}, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDIB bitmap(8, 6, true);
        // Puts the old value in all four bytes, 10 as 0x0A0A0A0A, so the alpha check below has
        // something to compare with.
        bitmap.fill(uint32_t(c.old) * 0x01010101u);
        bitmap.setDirty(false);
        // The three channels get the same colour and alpha, so green has to come out equal to red.
        blendDibPoint(&bitmap, c.x, c.y, c.colour, c.colour, c.colour, c.alpha, c.alpha, c.alpha);
        for (const auto& [point, red] : c.expected) {
            const uint32_t p = bitmap.getPixel(int(point.x), int(point.y));
            // One step of tolerance for how the weights are rounded.
            EXPECT_NEAR(redOf(p), red, 1) << point.x << "," << point.y;
            EXPECT_EQ(greenOf(p), redOf(p));
            EXPECT_EQ(int(p >> 24), int(c.old)) << "alpha is left alone";
        }
    }
    CDIB bitmap(8, 6, true);
    // Cleared first, so that a dirty flag afterwards can come from the blend alone.
    bitmap.setDirty(false);
    blendDibPoint(&bitmap, 1, 1, 10, 20, 30, 0, 0, 0);
    EXPECT_TRUE(bitmap.isDirty());
    // 10, 20 and 30 are 0x0A, 0x14 and 0x1E. Alpha stays 0 because the blend leaves that byte
    // alone.
    EXPECT_EQ(bitmap.getPixel(1, 1), 0x000A141Eu) << "red, green and blue in their own bytes";
    // A null bitmap has to be ignored; returning from the call is the whole check.
    blendDibPoint(nullptr, 1, 1, 10, 20, 30, 0, 0, 0);
}

// ---- a picture -------------------------------------------------------------------------------------

TEST(GenericEditorPicture, RendersInSoftware)
{
    // The bundle's own pixel font, bitmap 101.
    cf::setResourcesFolderOverride(QUINTARA_PIXEL_FONT_FOLDER);
    // Undoes the override in its destructor, which also runs when an ASSERT leaves the test early.
    // bench is declared after it and so is destroyed first, while the font folder is still set.
    struct Restore {
        ~Restore() { cf::setResourcesFolderOverride(""); }
    } restore;

    GenericBench bench({"Cutoff", "Resonance", "Env Amount", "Attack", "Decay", "Sustain", "Release", "Drive",
        "Mix", "Output Level", "Pan", "Width"});
    // Twelve parameters spread evenly from 0 / 11 = 0 to 11 / 11 = 1, so the dials show the full
    // sweep.
    for (size_t i = 0; i < bench.effect.values.size(); ++i)
        bench.effect.values[i] = float(i) / 11.0f;
    ASSERT_TRUE(bench.editor->openGenericEditor(nullptr, 101));
    // Without the font's pixels the names and texts would be blank, so the test stops here rather
    // than fail later on missing ink.
    ASSERT_TRUE(VGEditor::getDIB(101) && VGEditor::getDIB(101)->hasPixels());
    bench.editor->setControlHighlight(4, true, 0);

    CDIB picture(480, 370, false);
    {
        // The context lives in its own block, so it is gone before the picture is written and
        // read.
        CDIBDrawContext context(&picture, nullptr, bench.editor->getFrame());
        bench.editor->getFrame()->draw(&context);
    }
    ASSERT_TRUE(writePNG(picture, picturePath("generic-editor.png")));

    // Every column shows a name, a dial and a text; the space under the second row stays empty.
    for (int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const GenericEditorCell cell = genericEditorCell(i, 480);
        // Counts the pixels in a rectangle that are not black, leaving alpha out of the test.
        auto ink = [&](const CRect& r) {
            int n = 0;
            for (int y = int(r.top); y < int(r.bottom); ++y)
                for (int x = int(r.left); x < int(r.right); ++x)
                    n += (picture.getPixel(x, y) & 0xFFFFFF) != 0;
            return n;
        };
        // The limits are low on purpose: they tell a drawn part from an empty one without fixing
        // the exact shapes.
        EXPECT_GT(ink(cell.name), 10);
        EXPECT_GT(ink(cell.dial), 100);
        EXPECT_GT(ink(cell.text), 10);
    }
    // The second row starts at 110 and its texts end at 110 + 70 = 180, so from row 200 down
    // nothing may be drawn.
    for (int y = 200; y < 370; ++y)
        for (int x = 0; x < 480; ++x)
            ASSERT_EQ(picture.getPixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}
