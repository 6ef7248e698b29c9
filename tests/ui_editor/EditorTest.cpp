// The editor base: opening and closing, the control and tag lists, highlights, frame callbacks,
// keys, the frame factory hook and the shared caches.
#include <fstream>
#include <iterator>

#include "CGFrame.h"
#include "CRecordingDrawContext.h"
#include "EditorFixture.h"
#include "iControlWrapper.h"
#include "TrueTypeFont.h"
#include "nPage.h"

using namespace editortest;

namespace {

class Editor : public ::testing::Test {
protected:
    // The layouts below name their tags, so the names must be known before a layout is built.
    // Counting up from kBypass=0 gives kSynthMode 1, kSynthVolume 2 and kSysexRcv 3, the numbers
    // the tests compare with.
    void SetUp() override { registerTestTags(); }

    // Editors are locals of the tests and keep a pointer to this effect, which as a fixture member
    // outlives them. Its constructor also clears the recorded host calls, so each test starts with
    // an empty record.
    RecordingEffect effect;
    appkit::ScriptedServices services;
};

TEST_F(Editor, OpensWithAnEmptyFrameWhenTheLayoutIsMissing)
{
    // This folder is empty and replaces the bundle's resources, which makes the lookup of ui.xml
    // fail. It has to exist before the editor is opened.
    ResourcesFolder resources;
    TestEditor editor(&effect, 300, 200);
    ::testing::internal::CaptureStderr();
    // A missing layout is no failure to open: the result is true and the frame has the size given
    // to the editor, only without views.
    ASSERT_TRUE(editor.openWithLayout(nullptr, "ui"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Layout resource ui.xml not found"), std::string::npos);
    EXPECT_TRUE(editor.isEditorOpen());
    ASSERT_NE(editor.getFrame(), nullptr);
    EXPECT_EQ(editor.getFrame()->getNbViews(), 0);
    EXPECT_EQ(editor.getFrame()->getWidth(), 300);
    EXPECT_EQ(editor.getFrame()->getHeight(), 200);
    // Drops stay off until a subclass turns them on.
    EXPECT_FALSE(editor.getFrame()->isDropActive());
    EXPECT_EQ(editor.getKnobMode(), 2);
    EXPECT_EQ(editor.getNumControls(), 0);
    // A tag that no control has reads as -1.
    for (int32_t tag : {-1, 0, 1, 500})
        EXPECT_EQ(editor.getControlValue(tag), -1.0f);
    // The hook for a finished layout is not called when there was nothing to build.
    EXPECT_EQ(editor.layoutsBuilt, 0);
}

TEST_F(Editor, LoadsTheLayoutResourceOfTheBundle)
{
    ResourcesFolder resources;
    // The value of x has no quotes, and the element is still read.
    resources.write("ui.xml", R"(<ui><Probe x=1 tag="kSynthVolume"/><Probe tag="kBypass"/></ui>)");
    TestEditor editor(&effect);
    editor.openWithLayout(nullptr, "ui");
    ASSERT_EQ(editor.getNumControls(), 2);
    // The control list follows the order of the layout, not that of the tags: kSynthVolume (2)
    // comes before kBypass (0).
    EXPECT_EQ(editor.getControlTag(0), 2);
    EXPECT_EQ(editor.getControlTag(1), 0);

    char* data = nullptr;
    // A start value other than 0 lets the test see that the call sets the length, also when it
    // fails.
    size_t length = 99;
    EXPECT_EQ(VGEditor::loadBundleResource("ui", "xml", data, length), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, std::strlen(data));
    // A zero byte that is not counted in length follows the data, so it can be used as a C string.
    EXPECT_EQ(data[length], 0);
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(data);
    // The pointer still holds the freed address at this point. A failing load has to overwrite it
    // with null and the length with 0, or a caller might free it twice.
    EXPECT_NE(VGEditor::loadBundleResource("absent", "xml", data, length), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
}

TEST_F(Editor, SetParameterReachesEveryControlWithTheTag)
{
    TestEditor editor(&effect);
    editor.openWith(R"(<ui><Probe tag="kSynthMode"/><Probe tag="kBypass"/><Probe tag="kSynthMode"/>
        <CGViewContainer><Probe tag="kSynthMode"/></CGViewContainer></ui>)");
    // Controls may be dirty from being built. Clearing the flag first means that a set flag below
    // can only come from setParameter.
    for (int32_t i = 0; i < editor.getNumControls(); ++i)
        editor.getControl(i)->setDirty(false);

    editor.setParameter(1, 0.75f);
    int set = 0;
    for (int32_t i = 0; i < editor.getNumControls(); ++i) {
        CControl* c = editor.getControl(i);
        if (c->getTag() == 1) {
            ++set;
            EXPECT_EQ(c->getValue(), 0.75f);
            EXPECT_TRUE(c->isDirty());
        } else {
            EXPECT_EQ(c->getValue(), 0.f);
            EXPECT_FALSE(c->isDirty());
        }
    }
    // The three are list entries 0, 2 and 3. The last sits inside the container, so the update
    // reaches nested controls as well as direct children of the frame.
    EXPECT_EQ(set, 3);
    EXPECT_EQ(editor.getControlValue(1), 0.75f);

    // A tag nobody has changes nothing.
    editor.setParameter(77, 0.5f);
    for (int32_t i = 0; i < editor.getNumControls(); ++i)
        EXPECT_NE(editor.getControl(i)->getValue(), 0.5f);

    // Without a frame nothing happens.
    editor.close();
    // A host may change parameters while no window is open, so this call has to be harmless after
    // close.
    editor.setParameter(1, 0.1f);
    EXPECT_EQ(editor.getControl(0), nullptr);
}

TEST_F(Editor, NextControlWithTagWalksTheSharedTag)
{
    TestEditor editor(&effect);
    editor.openWith(R"(<ui><Probe tag="kSynthMode"/><Probe tag="kBypass"/><Probe tag="kSynthMode"/><Probe/>
        <Probe tag="kSynthMode"/></ui>)");
    std::vector<int32_t> visited;
    // A search begins after the index passed in, so -1 starts at the front. Each result is fed
    // back in until -1 says there are no more.
    for (int32_t i = editor.nextControlWithTag(1, -1); i != -1; i = editor.nextControlWithTag(1, i))
        visited.push_back(i);
    // Entry 1 has tag 0 and entry 3 has no tag, which leaves 0, 2 and 4.
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 2, 4}));
    EXPECT_EQ(editor.nextControlWithTag(3, -1), -1);
    EXPECT_EQ(editor.nextControlWithTag(1, 4), -1);
    // A start index beyond the end of the list ends the search like a normal miss.
    EXPECT_EQ(editor.nextControlWithTag(1, 1000), -1);

    EXPECT_EQ(editor.getControlTag(-1), -1);
    // An index outside the list gives -1, just as an untagged control does, so the answer alone
    // does not tell the two apart.
    EXPECT_EQ(editor.getControlTag(5), -1);
    EXPECT_EQ(editor.getControlTag(3), -1);  // the untagged probe

    // Outside the list getControl answers the frame's direct child, when that is a control.
    EXPECT_EQ(editor.getControl(-1), nullptr);
    // The frame has five direct children, 0 to 4, so neither of these indexes finds one.
    EXPECT_EQ(editor.getControl(5), nullptr);
}

TEST_F(Editor, ATagListRebuildFollowsChangedTags)
{
    TestEditor editor(&effect);
    editor.openWith(R"(<ui><Probe tag="kSynthMode"/><Probe tag="kBypass"/></ui>)");
    // The tag is changed on the control itself, which does not update the editor's tag list.
    // Searches by tag miss the new tag until rebuildTagList is called.
    editor.getControl(1)->setTag(9);
    EXPECT_EQ(editor.nextControlWithTag(9, -1), -1);
    editor.rebuildTagList();
    EXPECT_EQ(editor.nextControlWithTag(9, -1), 1);
    EXPECT_EQ(editor.getNumControls(), 2);
}

// A page factory for the layout: "Page" elements with "val" as page number.
class PageEditor : public TestEditor {
public:
    using TestEditor::TestEditor;
    // Only "Page" is made here. Other names go to the base class, which also means that pages do
    // not appear in its asked list.
    CView* createCustomView(const char* name, const CRect& r, CControlListener* l, int32_t tag, CFrame* f,
        const CPoint& o, const CPoint& h, const LayoutAttributes& a) override
    {
        if (layoutNamesEqual(name, "Page"))
            return new nPage(r, f, tag, getAttrInt(a, "val"));
        return TestEditor::createCustomView(name, r, l, tag, f, o, h, a);
    }
};

TEST_F(Editor, PagesAreListedThroughWrappers)
{
    PageEditor editor(&effect);
    editor.openWith(R"(<ui><Probe tag="kSysexRcv"/>
        <Page x="10" y="20" width="100" height="50" tag="kSysexRcv" val="0"><Probe tag="kBypass"/></Page>
        <Page x="10" y="20" width="100" height="50" tag="kSysexRcv" val="1"/></ui>)");
    // Probe, page 0 (wrapped), the probe inside it, page 1 (wrapped).
    ASSERT_EQ(editor.getNumControls(), 4);
    // A page is not a control itself, so the control list holds a wrapper in its place. The page
    // is reached through getWrapped.
    auto* wrapper = dynamic_cast<iControlWrapper*>(editor.getControl(1));
    ASSERT_NE(wrapper, nullptr);
    auto* page = dynamic_cast<nPage*>(wrapper->getWrapped());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(wrapper->isTypeOf("iControlWrapper"));
    // The wrapper reports the rectangle of the page: x 10 plus width 100 gives 110, and y 20 plus
    // height 50 gives 70.
    EXPECT_EQ(wrapper->getViewRect(), CRect(10, 20, 110, 70));
    EXPECT_EQ(wrapper->getTag(), 3);
    EXPECT_EQ(editor.getControlTag(1), 3);
    EXPECT_EQ(editor.getControlTag(2), 0);
    EXPECT_EQ(wrapper->getListener(), nullptr);

    // The shared tag switches the pages.
    editor.setParameter(3, 1.0f);
    EXPECT_EQ(wrapper->getValue(), 1.0f);
    // The value 1.0 selects page number 1. The page with val 0 hides and the one with val 1 shows,
    // as both share tag 3 and get the same value.
    EXPECT_TRUE(page->isHidden());
    auto* second = dynamic_cast<nPage*>(dynamic_cast<iControlWrapper*>(editor.getControl(3))->getWrapped());
    EXPECT_FALSE(second->isHidden());
    // The plain probe with the same tag gets the value too, so one tag can drive a selector and
    // its pages together.
    EXPECT_EQ(editor.getControl(0)->getValue(), 1.0f);

    // A copy wraps the same page.
    CView* copy = wrapper->newCopy();
    EXPECT_EQ(dynamic_cast<iControlWrapper*>(copy)->getWrapped(), wrapper->getWrapped());
    // newCopy returns an object that the caller owns; dropping it here leaves the page to the
    // tree.
    copy->forget();
}

TEST_F(Editor, HighlightsSurviveARebuiltTree)
{
    TestEditor editor(&effect);
    const std::string xml = R"(<ui><Probe tag="kSynthVolume"/><Probe tag="kBypass"/><Probe tag="kSynthVolume"/></ui>)";
    editor.openWith(xml);
    // The first argument is the tag and the last picks the colour, so both probes with tag 2 are
    // lit while the one with tag 0 is not.
    editor.setControlHighlight(2, true, 2);
    EXPECT_TRUE(editor.probe(0)->isHighlighted());
    EXPECT_EQ(editor.probe(0)->getHighlightColour(), 0xff00ff00u);
    EXPECT_TRUE(editor.probe(0)->isDirty());
    EXPECT_FALSE(editor.probe(1)->isHighlighted());

    // New controls with the tag after the tree is built again.
    editor.close();
    editor.openWith(xml);
    // These are new objects that nobody has highlighted. The editor remembers the state by tag
    // across close and applies it to the controls it builds.
    EXPECT_TRUE(editor.probe(0)->isHighlighted());
    EXPECT_TRUE(editor.probe(2)->isHighlighted());
    EXPECT_EQ(editor.probe(2)->getHighlightColour(), 0xff00ff00u);

    // Off removes it for good.
    editor.setControlHighlight(2, false, 2);
    EXPECT_FALSE(editor.probe(0)->isHighlighted());
    editor.close();
    editor.openWith(xml);
    // Switching off also clears what the editor remembers; otherwise the rebuilt probe would light
    // up again.
    EXPECT_FALSE(editor.probe(0)->isHighlighted());
}

TEST_F(Editor, HighlightAndMarkerColours)
{
    TestEditor editor(&effect);
    editor.openWith(R"(<ui><Probe tag="kBypass"/></ui>)");
    // Indexes 0 to 3 have a colour each. The ones tried outside that range, -1, 4 and -9, all fall
    // back to 0xff000000.
    const std::pair<int32_t, uint32_t> highlights[] = {{-1, 0xff000000u}, {0, 0xff0000ffu}, {1, 0xffff0000u},
        {2, 0xff00ff00u}, {3, 0xff00ffffu}, {4, 0xff000000u}, {-9, 0xff000000u}};
    for (auto [index, colour] : highlights) {
        editor.setControlHighlight(0, true, index);
        EXPECT_EQ(editor.probe(0)->getHighlightColour(), colour) << index;
    }
    // Kinds 0 and 2 share one colour, 1 and 3 the other. The marker is kept apart from the
    // highlight, with its own flag and colour on the control.
    const std::pair<int32_t, uint32_t> markers[] = {{0, 0xffffff00u}, {1, 0xffff00ffu}, {2, 0xffffff00u}, {3, 0xffff00ffu}};
    for (auto [kind, colour] : markers) {
        editor.setControlMarker(0, true, kind);
        EXPECT_TRUE(editor.probe(0)->isThickHighlighted());
        EXPECT_EQ(editor.probe(0)->getThickHighlightColour(), colour) << kind;
    }
    editor.setControlMarker(0, false, 0);
    EXPECT_FALSE(editor.probe(0)->isThickHighlighted());
}

TEST_F(Editor, ControlChangesBecomeAutomatedParameterChanges)
{
    TestEditor editor(&effect);
    editor.openWith(R"(<ui><Probe tag="kSynthVolume"/></ui>)");
    CControl* probe = editor.getControl(0);
    probe->setValue(0.3f);
    // setValue only stores the number. The parameter changes when the control's listener is told,
    // and the effect then gets tag 2 as the index.
    probe->getListener()->valueChanged(probe);
    ASSERT_EQ(effect.set.size(), 1u);
    EXPECT_EQ(effect.set[0].first, 2);
    EXPECT_FLOAT_EQ(effect.set[0].second, 0.3f);
    ASSERT_FALSE(hostCalls().empty());
    // The host hears of the change as well, which lets it record automation.
    EXPECT_EQ(hostCalls().back().opcode, audioMasterAutomate);

    // A stack-made tag update is handled as if a control had changed.
    CTagUpdate update(500, 1.0f);
    editor.valueChanged(&update);
    // No control in this layout has tag 500. The change reaches the effect all the same, so code
    // without a control can send one this way.
    EXPECT_EQ(effect.set.back(), (std::pair<VstInt32, float>{500, 1.0f}));
    EXPECT_TRUE(update.isTypeOf("CTagUpdate"));
    EXPECT_TRUE(update.isTypeOf("CControl"));
    CView* copy = update.newCopy();
    EXPECT_TRUE(copy->isTypeOf("CTagUpdate"));
    EXPECT_EQ(dynamic_cast<CControl*>(copy)->getTag(), 500);
    // The copy lives on the heap and is released by its count. The original is on the stack and
    // must not be.
    copy->forget();
}

TEST_F(Editor, TextsAndValuesComeFromThePlugIn)
{
    TestEditor editor(&effect);
    char text[64];
    // This editor is never opened: texts and values come from the effect and need no frame.
    editor.getDisplayTextDefault(2, text, sizeof(text));
    EXPECT_STREQ(text, "d2");
    // The caller's buffer bounds the text.
    char small[2];
    editor.getDisplayText(2, small, sizeof small, 0, -1);
    // Two bytes hold one character and the terminating zero, so "d2" is cut to "d".
    EXPECT_STREQ(small, "d");
    editor.getTagName(3, text);
    EXPECT_STREQ(text, "n3");
    editor.getTagLabel(1, text);
    EXPECT_STREQ(text, "l1");
    // The effect answers 0.25 times the index, so tag 2 gives 0.5.
    EXPECT_FLOAT_EQ(editor.getTagValue(2), 0.5f);
    editor.setValueFromText(1, " 0.625xyz");
    editor.setValueFromText(1, "nonsense");
    editor.setValueFromText(1, nullptr);
    // Of the three calls only two reach the effect. Blanks in front and letters behind the number
    // are ignored, a text without a number counts as 0, and a null text sets nothing.
    ASSERT_EQ(effect.set.size(), 2u);
    EXPECT_FLOAT_EQ(effect.set[0].second, 0.625f);
    EXPECT_FLOAT_EQ(effect.set[1].second, 0.0f);
    EXPECT_EQ(editor.getZoom(), 1.0f);
    EXPECT_EQ(editor.reservedHook(), 0);
}

TEST_F(Editor, TagAtPointIsTheDeepestControl)
{
    TestEditor editor(&effect);
    editor.openWith(R"(<ui><Probe x="0" y="0" width="20" height="20" tag="kBypass"/>
        <CGViewContainer x="100" y="100" width="50" height="50"><Probe x="10" y="10" width="10" height="10" tag="kSysexRcv"/></CGViewContainer></ui>)");
    int32_t tag = -1;
    editor.getTagAtPoint(5, 5, tag);
    EXPECT_EQ(tag, 0);
    tag = -1;
    // The inner probe is placed relative to its container: 100 + 10 makes it span 110 to 120 in
    // the frame, so 115 hits it.
    editor.getTagAtPoint(115, 115, tag);
    EXPECT_EQ(tag, 3);
    // The value 42 is not a tag in this layout. It shows that a miss leaves the argument alone
    // instead of writing -1, so callers have to set a default first.
    tag = 42;
    editor.getTagAtPoint(101, 101, tag);  // the container, no control
    EXPECT_EQ(tag, 42);
    editor.getTagAtPoint(400, 300, tag);  // the frame's background
    EXPECT_EQ(tag, 42);
    editor.close();
    editor.getTagAtPoint(5, 5, tag);
    EXPECT_EQ(tag, 42);
}

class RecordingCallback : public iVSTFrameCallbackInterface {
public:
    int32_t frameCallback(int32_t code, int32_t value) override
    {
        calls.push_back({code, value});
        return answer;
    }
    void getTagAtPoint(int32_t, int32_t, int32_t& tag) override { tag = -1; }
    std::vector<std::pair<int32_t, int32_t>> calls;
    int32_t answer = 0;
};

TEST_F(Editor, FrameCallbacksGoToTheHostOrSizeTheWindow)
{
    // The callback is declared outside the block because the editor still calls it from its
    // destructor.
    RecordingCallback host;
    {
        TestEditor editor(&effect, 480, 370);
        // Without a host callback code 1 sizes the host window to the zoomed design size.
        hostCalls().clear();
        EXPECT_EQ(editor.frameCallback(1, 0), 0);
        ASSERT_EQ(hostCalls().size(), 1u);
        EXPECT_EQ(hostCalls()[0].opcode, audioMasterSizeWindow);
        // The size travels as index for the width and value for the height.
        EXPECT_EQ(hostCalls()[0].index, 480);
        EXPECT_EQ(hostCalls()[0].value, 370);
        editor.frameCallback(0, 5);
        editor.frameCallback(3, 0);
        // Without a callback, codes 0 and 3 make no call to the host, so the count stays at the
        // one from code 1.
        EXPECT_EQ(hostCalls().size(), 1u);

        // With one everything goes there, answered as it answers.
        editor.setHostCallback(&host);
        host.answer = 7;
        EXPECT_EQ(editor.frameCallback(0, 12), 7);
        editor.openWith("<ui/>");
        editor.applyEditorSize();
        // With a callback set, the size change goes there as code 1 and no longer asks the host to
        // size its window.
        EXPECT_EQ(hostCalls().size(), 1u);
    }
    // The destructor reports code 2.
    const std::vector<std::pair<int32_t, int32_t>> expected{{0, 12}, {1, 0}, {2, 0}};
    EXPECT_EQ(host.calls, expected);
}

// A frame whose size is twice what it is asked for, as a zooming frame would be.
class DoublingFrame : public CGFrame {
public:
    using CGFrame::CGFrame;
    // Only a call to setSize doubles; the rectangle passed to the constructor is taken as it is.
    bool setSize(CCoord w, CCoord h) override { return CGFrame::setSize(2 * w, 2 * h); }
};

CFrame* makeDoublingFrame(VGEditor* editor, const CRect& r, void* window, bool nsView)
{
    // The editor is passed twice, once as the frame's editor and once as its callback.
    return new DoublingFrame(r, window, editor, nsView, editor);
}

TEST_F(Editor, TheReportedRectangleFollowsTheFrameUntilClose)
{
    TestEditor editor(&effect, 300, 200);
    ERect* r = nullptr;
    // Before there is a frame the rectangle comes from the size given to the constructor.
    ASSERT_TRUE(editor.getRect(&r));
    EXPECT_EQ(r->right - r->left, 300);
    EXPECT_EQ(r->bottom - r->top, 200);

    VGEditor::setFrameFactoryHook(makeDoublingFrame);
    VGEditor::setFrameHooksEnabled(true);
    editor.openWith("<ui/>");
    // The hook and its switch are static and shared by all editors. They are needed only while the
    // frame is being made, so both are reset at once and cannot affect a later test.
    VGEditor::setFrameHooksEnabled(false);
    VGEditor::setFrameFactoryHook(nullptr);
    ASSERT_NE(dynamic_cast<DoublingFrame*>(editor.getFrame()), nullptr);
    editor.applyEditorSize();
    editor.getRect(&r);
    // The editor asked for 300 by 200 and the frame made itself 600 by 400. The rectangle reports
    // what the frame has, not what was asked for.
    EXPECT_EQ(r->right - r->left, 600);
    EXPECT_EQ(r->bottom - r->top, 400);

    editor.close();
    EXPECT_FALSE(editor.isEditorOpen());
    EXPECT_EQ(editor.getFrame(), nullptr);
    editor.getRect(&r);
    // With the frame gone the answer returns to the design size, so the doubled size does not
    // carry over to the next opening.
    EXPECT_EQ(r->right - r->left, 300);
    EXPECT_EQ(r->bottom - r->top, 200);
}

TEST_F(Editor, TheFrameFactoryHookIsUsedOnlyWhileEnabled)
{
    TestEditor editor(&effect);
    VGEditor::setFrameFactoryHook(makeDoublingFrame);
    CFrame* plain = editor.createFrame(CRect(0, 0, 10, 10), nullptr);
    // The hook is installed but not switched on, so the frame is a plain CGFrame.
    EXPECT_EQ(dynamic_cast<DoublingFrame*>(plain), nullptr);
    auto* cg = dynamic_cast<CGFrame*>(plain);
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->getFrameCallback(), &editor);
    EXPECT_EQ(cg->getEditor(), &editor);
    // createFrame was called directly and the editor does not keep this frame, so the test
    // releases it.
    plain->forget();

    VGEditor::setFrameHooksEnabled(true);
    CFrame* hooked = editor.createFrame(CRect(0, 0, 10, 10), nullptr);
    EXPECT_NE(dynamic_cast<DoublingFrame*>(hooked), nullptr);
    hooked->forget();

    // The bitmap hook answers only while enabled.
    VGEditor::setBitmapDrawHook([](CDIB*, CDrawContext*, const CRect&, const CPoint&) { return true; });
    EXPECT_NE(VGEditor::getActiveBitmapDrawHook(), nullptr);
    VGEditor::setFrameHooksEnabled(false);
    // One switch governs both hooks. The function is still installed here, but the getter hides it
    // while the switch is off.
    EXPECT_EQ(VGEditor::getActiveBitmapDrawHook(), nullptr);
    VGEditor::setBitmapDrawHook(nullptr);
    VGEditor::setFrameFactoryHook(nullptr);

    editor.openWithPlatformType(nullptr, true);
    EXPECT_TRUE(editor.getIsNSView());
}

class FocusProbe : public CView {
public:
    // Both probes accept the focus, so Tab would have somewhere to go if the editor passed it to
    // the frame.
    explicit FocusProbe(const CRect& r) : CView(r) { setWantsFocus(true); }
    int32_t onKeyDown(VstKeyCode& key) override { return key.character == 'a' ? kKeyHandled : kKeyNotHandled; }
};

TEST_F(Editor, TheTabKeyIsNeverTaken)
{
    TestEditor editor(&effect);
    editor.openWith("<ui/>");
    auto* first = new FocusProbe(CRect(0, 0, 10, 10));
    auto* second = new FocusProbe(CRect(20, 0, 30, 10));
    editor.getFrame()->addView(first);
    editor.getFrame()->addView(second);
    editor.getFrame()->setFocusView(first);

    VstKeyCode tab{0, VKEY_TAB, 0};
    EXPECT_FALSE(editor.onKeyDown(tab));
    EXPECT_FALSE(editor.onKeyUp(tab));
    // The frame by itself would move the focus on Tab. The editor refuses the key before that, so
    // the host can use it.
    EXPECT_EQ(editor.getFrame()->getFocusView(), first);
    VstKeyCode a{'a', 0, 0};
    // Other keys go to the view with the focus, and its answer decides the result.
    EXPECT_TRUE(editor.onKeyDown(a));
}

TEST_F(Editor, AnEditorDestroyedWhileOpenFreesItsViews)
{
    // The counter lasts for the whole process, so the test compares with its value at the start
    // and not with 0.
    const int before = liveProbes();
    {
        TestEditor editor(&effect);
        editor.openWith(R"(<ui><Probe/><ProbeBox><Probe/></ProbeBox></ui>)");
        // The three are two probes and the box around one of them.
        EXPECT_EQ(liveProbes(), before + 3);
    }
    EXPECT_EQ(liveProbes(), before);
}

TEST_F(Editor, OpeningAgainWithoutACloseFreesTheFirstFrame)
{
    const int before = liveProbes();
    TestEditor editor(&effect);
    editor.openWith(R"(<ui><Probe/><Probe/></ui>)");
    editor.openWith(R"(<ui><Probe tag="kSysexRcv"/></ui>)");
    // The two probes of the first tree are freed by the second open, which leaves just the new
    // one.
    EXPECT_EQ(liveProbes(), before + 1);
    ASSERT_EQ(editor.getNumControls(), 1);
    EXPECT_EQ(editor.getControlTag(0), 3);
    editor.close();
    EXPECT_EQ(liveProbes(), before);
}

TEST_F(Editor, TheLastEditorReleasesTheSharedCaches)
{
    ResourcesFolder resources;
    resources.writeBitmap(7, 4, 3, 0xff102030u);
    auto first = std::make_unique<TestEditor>(&effect);
    auto second = std::make_unique<TestEditor>(&effect);
    // The count covers the whole process, so it is compared with itself later on.
    const int32_t editors = VGEditor::getLiveEditorCount();

    CDIB* bitmap = VGEditor::getDIB(7);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(bitmap->getHeight(), 3);
    // A second request returns the same object, and getBitmap shares that entry too, so the cache
    // still counts one bitmap.
    EXPECT_EQ(VGEditor::getDIB(7), bitmap);
    EXPECT_EQ(VGEditor::getBitmap(7), bitmap);
    EXPECT_EQ(VGEditor::getDIB(0), nullptr);
    EXPECT_EQ(VGEditor::getCachedBitmapCount(), 1u);
    // Views release what they took; the cache's own references keep the bitmap.
    bitmap->remember();
    bitmap->forget();
    // The pair above cancels out, so the 2 is what the cache itself holds. Callers of getDIB get
    // no reference of their own and must take one to keep the bitmap.
    EXPECT_EQ(bitmap->getNbReference(), 2);
    // A holder of its own outlives the cache.
    bitmap->remember();

    // One editor is still alive, so the cache keeps its entry and hands out the same object.
    first.reset();
    EXPECT_EQ(VGEditor::getLiveEditorCount(), editors - 1);
    EXPECT_EQ(VGEditor::getCachedBitmapCount(), 1u);
    EXPECT_EQ(VGEditor::getDIB(7), bitmap);

    second.reset();
    EXPECT_EQ(VGEditor::getCachedBitmapCount(), 0u);
    EXPECT_EQ(VGEditor::getCachedFontCount(), 0u);
    // The count was 3 with the test's own reference. The cache gives up its two with the last
    // editor, which leaves 1 and keeps the bitmap usable until the forget below.
    EXPECT_EQ(bitmap->getNbReference(), 1);
    EXPECT_EQ(bitmap->getWidth(), 4);
    bitmap->forget();
}

TEST_F(Editor, AMissingBitmapIsReportedAndDrawsNothing)
{
    ResourcesFolder resources;
    TestEditor editor(&effect);
    ::testing::internal::CaptureStderr();
    editor.openWith(R"(<ui><CGViewContainer width="20" height="20" background="99"/></ui>)");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("99"), std::string::npos) << err;
    auto* container = dynamic_cast<CGViewContainer*>(editor.getFrame()->getView(0));
    ASSERT_NE(container, nullptr);
    // The container gets a bitmap object even though number 99 has no file. Code that draws a
    // background therefore has to look at isLoaded and not only test for null.
    ASSERT_NE(container->getBackground(), nullptr);
    EXPECT_FALSE(container->getBackground()->isLoaded());
    CRecordingDrawContext context(editor.getFrame());
    // Drawing the frame with the unloaded background must get through without a fault.
    editor.getFrame()->draw(&context);
    editor.close();
}

} // namespace

namespace {

TEST_F(Editor, FontsAreCachedByExactNameUntilTheLastEditorGoes)
{
    const char* debianFont = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
    std::ifstream in(debianFont, std::ios::binary);
    // The test needs a real font from the system and is skipped, not failed, where it is not
    // installed.
    if (!in)
        GTEST_SKIP() << debianFont << " is missing (Debian fonts-open-sans)";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ResourcesFolder resources;
    // getFont takes the name without its extension and looks for a file ending in .TTF.
    resources.write("OpenSans-Regular.TTF", bytes);
    resources.write("Empty.TTF", "");
    resources.write("Garbage.TTF", "this is not a font");

    {
        TestEditor editor(&effect);
        TrueTypeFont* font = VGEditor::getFont("OpenSans-Regular");
        ASSERT_NE(font, nullptr);
        EXPECT_GT(font->ascender(), 0);
        // The second call returns the cached object, so callers share one font and do not own it.
        EXPECT_EQ(VGEditor::getFont("OpenSans-Regular"), font);
        // Names are exact; missing, empty and unreadable resources give null and stay uncached.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(VGEditor::getFont("opensans-regular"), nullptr);
        EXPECT_EQ(VGEditor::getFont("Missing"), nullptr);
        EXPECT_EQ(VGEditor::getFont("Missing"), nullptr);
        EXPECT_EQ(VGEditor::getFont("Empty"), nullptr);
        EXPECT_EQ(VGEditor::getFont("Garbage"), nullptr);
        EXPECT_EQ(VGEditor::getFont(nullptr), nullptr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // "Missing" was asked for twice but is reported once. An empty file reads as not found,
        // while one with unusable bytes has a message of its own, and a null name gives none.
        EXPECT_EQ(err,
            "Font resource opensans-regular.TTF not found\n"
            "Font resource Missing.TTF not found\n"
            "Font resource Empty.TTF not found\n"
            "Font resource Garbage.TTF is not a font this reader can use\n");
        EXPECT_EQ(VGEditor::getCachedFontCount(), 1u);
    }
    // The editor was the last one, so its end empties the cache, and the font pointer from the
    // block must not be used after it.
    EXPECT_EQ(VGEditor::getCachedFontCount(), 0u);
}

} // namespace
