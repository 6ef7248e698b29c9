// The toolkit elements the layout builder makes itself, one row per element name.
#include <functional>

#include "EditorFixture.h"
#include "vstgui.h"

using namespace editortest;

namespace {

// Opens a small layout in a test editor and looks at the views it made. Bitmap 1 is 60 pixels
// high, which divides into three images of 20 or two of 30, the heights the rows ask for; bitmap 2
// serves as the handle or second picture.
class ToolkitElements : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestTags();
        resources.writeBitmap(1, 20, 60, 0xff204060u);
        resources.writeBitmap(2, 4, 6, 0xffffffffu);
    }
    // Also runs when an ASSERT leaves a test early, so the editor is closed before the fixture's
    // members are destroyed.
    void TearDown() override { editor.close(); }

    ResourcesFolder resources;
    RecordingEffect effect;
    appkit::ScriptedServices services;
    TestEditor editor{&effect};
};

// One element and what must come of it. className is the type of the resulting view, which can
// differ from the element name: CAnimKnob2 has to give a CAnimKnob, and the lower-case ckickbutton
// a CKickButton.
struct Row {
    const char* xml;
    const char* className;
    bool listens;  // the editor is the listener and the tag is read
    // Extra checks for the attributes of the row; nullptr leaves it empty and only the common
    // checks run.
    std::function<void(CView*)> check;
};

// Builds a layout of one element for each row, runs the checks common to all rows, then those of
// the row itself.
TEST_F(ToolkitElements, EveryNameMakesItsView)
{
    // The rows are built before the first layout is opened, so the bitmaps are looked up by these
    // lambdas only when a check runs with the editor open.
    const auto bg = [] { return VGEditor::getDIB(1); };
    const auto handle = [] { return VGEditor::getDIB(2); };
    const Row rows[] = {
        {R"(<COnOffButton background="1" style="3"/>)", "COnOffButton", true,
            [&](CView* v) {
                EXPECT_EQ(v->getBackground(), bg());
                EXPECT_EQ(dynamic_cast<COnOffButton*>(v)->getStyle(), 3);
            }},
        {R"(<CParamDisplay background="1" style="8"/>)", "CParamDisplay", false,
            [&](CView* v) { EXPECT_EQ(dynamic_cast<CParamDisplay*>(v)->getStyle(), 8); }},
        {R"(<CTextLabel txt="Scale" style="4"/>)", "CTextLabel", false,
            [](CView* v) {
                EXPECT_EQ(dynamic_cast<CTextLabel*>(v)->getText(), "Scale");
                EXPECT_EQ(dynamic_cast<CTextLabel*>(v)->getStyle(), 4);
            }},
        {R"(<CTextEdit txt="12" background="1"/>)", "CTextEdit", true,
            [&](CView* v) { EXPECT_EQ(v->getBackground(), bg()); }},
        {R"(<COptionMenu background="1" bgclicked="2" style="1024"/>)", "COptionMenu", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<COptionMenu*>(v)->getStyle(), 1024); }},
        {R"(<CKnob background="1" handle="2" xoff="3" yoff="4"/>)", "CKnob", true,
            [&](CView* v) { EXPECT_EQ(dynamic_cast<CControl*>(v)->getBackOffset(), CPoint(3, 4)); }},
        {R"(<CAnimKnob background="1"/>)", "CAnimKnob", true, nullptr},
        {R"(<CAnimKnob2 subpixmaps="3" heightofoneimage="20" background="1"/>)", "CAnimKnob", true,
            [](CView* v) {
                auto* k = dynamic_cast<CAnimKnob*>(v);
                EXPECT_EQ(k->getNumSubPixmaps(), 3);
                EXPECT_EQ(k->getHeightOfOneImage(), 20);
            }},
        {R"(<CVerticalSwitch background="1"/>)", "CVerticalSwitch", true, nullptr},
        {R"(<CVerticalSwitch2 subpixmaps="3" heightofoneimage="20" maxpositions="3" background="1"/>)",
            "CVerticalSwitch", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CVerticalSwitch*>(v)->getMaxPositions(), 3); }},
        {R"(<CHorizontalSwitch background="1"/>)", "CHorizontalSwitch", true, nullptr},
        {R"(<CHorizontalSwitch2 subpixmaps="2" heightofoneimage="30" maxpositions="2" background="1"/>)",
            "CHorizontalSwitch", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CHorizontalSwitch*>(v)->getNumSubPixmaps(), 2); }},
        {R"(<CRockerSwitch background="1" style="2"/>)", "CRockerSwitch", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CRockerSwitch*>(v)->getStyle(), 2); }},
        {R"(<CRockerSwitch2 heightofoneimage="20" background="1" style="1"/>)", "CRockerSwitch", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CRockerSwitch*>(v)->getHeightOfOneImage(), 20); }},
        {R"(<CMovieBitmap background="1"/>)", "CMovieBitmap", true, nullptr},
        {R"(<CMovieBitmap2 subpixmaps="3" heightofoneimage="20" background="1"/>)", "CMovieBitmap", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CMovieBitmap*>(v)->getNumSubPixmaps(), 3); }},
        {R"(<CMovieButton background="1"/>)", "CMovieButton", true, nullptr},
        {R"(<CMovieButton2 heightofoneimage="30" background="1"/>)", "CMovieButton", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CMovieButton*>(v)->getHeightOfOneImage(), 30); }},
        {R"(<CAutoAnimation background="1"/>)", "CAutoAnimation", true, nullptr},
        {R"(<CAutoAnimation2 subpixmaps="3" heightofoneimage="20" background="1"/>)", "CAutoAnimation", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CAutoAnimation*>(v)->getNumSubPixmaps(), 3); }},
        {R"(<CSlider width="100" height="10" minpos="2" maxpos="80" handle="2" background="1" style="9"/>)",
            "CSlider", true,
            [&](CView* v) {
                auto* s = dynamic_cast<CSlider*>(v);
                EXPECT_EQ(s->getHandle(), handle());
                // The position comes back as written in the XML, without the x="5" that the loop
                // adds to the element.
                EXPECT_EQ(s->getMinPos(), 2);
                // Only the two bits of 9 (8 and 1) are compared, so other style bits may be set as
                // well.
                EXPECT_EQ(s->getStyle() & 9, 9);
            }},
        {R"(<CSlider2 width="100" height="10" offsetx="3" offsety="1" rangehandle="90" handle="2" style="9"/>)",
            "CSlider", true,
            [](CView* v) {
                auto* s = dynamic_cast<CSlider*>(v);
                EXPECT_EQ(s->getOffsetHandle(), CPoint(3, 1));
                EXPECT_EQ(s->getRangeHandle(), 90);
            }},
        {R"(<CVerticalSlider width="10" height="100" minpos="0" maxpos="90" handle="2" style="66"/>)",
            "CVerticalSlider", true, nullptr},
        {R"(<CVerticalSlider2 width="10" height="100" rangehandle="90" handle="2" style="66"/>)", "CVerticalSlider",
            true, nullptr},
        {R"(<CHorizontalSlider width="100" height="10" minpos="0" maxpos="90" handle="2"/>)", "CHorizontalSlider", true,
            nullptr},
        {R"(<CHorizontalSlider2 width="100" height="10" rangehandle="90" handle="2"/>)", "CHorizontalSlider", true,
            nullptr},
        {R"(<ckickbutton background="1"/>)", "CKickButton", true, nullptr},
        {R"(<CKickButton2 heightofoneimage="30" background="1"/>)", "CKickButton", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CKickButton*>(v)->getHeightOfOneImage(), 30); }},
        {R"(<CSplashScreen background="1" dleft="50" dtop="40" dright="10" dbottom="5"/>)", "CSplashScreen", true,
            [](CView* v) { EXPECT_EQ(dynamic_cast<CSplashScreen*>(v)->getDisplayRect(), CRect(10, 5, 50, 40)); }},
        {R"(<CVuMeter on="1" off="2" nbled="12" style="2"/>)", "CVuMeter", false,
            [](CView* v) {
                EXPECT_EQ(dynamic_cast<CVuMeter*>(v)->getNbLed(), 12);
                EXPECT_EQ(dynamic_cast<CVuMeter*>(v)->getStyle(), 2);
            }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        // The insertion goes in at the first space, right after the element name: <CKnob
        // background="1" .../> becomes <CKnob x="5" y="6" tag="kSynthMode" background="1" .../>. A
        // row therefore needs at least one attribute; without a space, find returns npos and
        // insert throws.
        std::string element = row.xml;
        // Place and tag every row the same way.
        element.insert(element.find(' '), R"( x="5" y="6" tag="kSynthMode")");
        // Drops what earlier rows may have left, so the check below speaks for this row alone.
        editor.asked.clear();
        editor.openWith("<ui>" + element + "</ui>");
        EXPECT_TRUE(editor.asked.empty()) << "went to the custom hook";
        // A failed ASSERT ends the whole test, not just this row; going on would ask for a view
        // that may not exist.
        ASSERT_EQ(editor.getFrame()->getNbViews(), 1);
        CView* view = editor.getFrame()->getView(0);
        EXPECT_TRUE(view->isTypeOf(row.className));
        EXPECT_EQ(view->getViewRect().left, 5);
        EXPECT_EQ(view->getViewRect().top, 6);
        auto* control = dynamic_cast<CControl*>(view);
        ASSERT_NE(control, nullptr);
        // Display-only elements such as CParamDisplay, CTextLabel and CVuMeter must have no
        // listener, and their tag is not checked although the loop wrote one.
        EXPECT_EQ(control->getListener(), row.listens ? &editor : nullptr);
        if (row.listens) {
            // kSynthMode is registered as tag 1.
            EXPECT_EQ(control->getTag(), 1);
        }
        // An empty std::function tests false; calling one would throw std::bad_function_call.
        if (row.check) {
            row.check(view);
        }
        // Each row starts from a closed editor, so the count of one view holds for the next row
        // too.
        editor.close();
    }
}

// Nests a button in a knob, which cannot hold children, next to a sibling button that is valid.
// The nested one must be reported and dropped without losing the knob or the sibling.
TEST_F(ToolkitElements, AContainerHoldsItsChildrenAndAKnobDoesNot)
{
    ::testing::internal::CaptureStderr();
    editor.openWith(R"(<ui><CGViewContainer width="100" height="100" background="1">
            <CKnob tag="kBypass"><CKickButton tag="kSynthMode"/></CKnob><CKickButton tag="kSysexRcv"/>
        </CGViewContainer></ui>)");
    // Ends the capture begun before openWith, so the message is in the string and later output
    // goes to stderr again.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("XML is wrong!"), std::string::npos);
    // Three control elements are in the XML, but only the knob and the outer button count. This is
    // an ASSERT because the lines below index both controls.
    ASSERT_EQ(editor.getNumControls(), 2);
    EXPECT_TRUE(editor.getControl(0)->isTypeOf("CKnob"));
    EXPECT_TRUE(editor.getControl(1)->isTypeOf("CKickButton"));
    // Tag 3 is kSysexRcv, which proves that this is the outer button; the nested one would carry
    // kSynthMode, tag 1.
    EXPECT_EQ(editor.getControlTag(1), 3);
    auto* container = dynamic_cast<CGViewContainer*>(editor.getFrame()->getView(0));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getBackground(), VGEditor::getDIB(1));
    // No tag on containers.
    EXPECT_EQ(dynamic_cast<CControl*>(container), nullptr);
}

} // namespace
