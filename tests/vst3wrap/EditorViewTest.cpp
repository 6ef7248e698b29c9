// The editor view: which views createView makes, attaching to a host window (and every way a host
// can fail to offer what that needs), removal and the destructor of a view never removed, resizing
// from both sides, the host's content scale, keys, parameter lookup, the run loop's handlers and
// the idle timer on the host's loop, and an editor destroyed under an open view.
#include "EditorViewFakes.h"
#include "WrapFixture.h"

#include "PlugIdleTimer.h"
#include "RunLoop.h"
#include "VST3WrapEditorView.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstplugview.h"

#include "Bundle.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

using namespace viewtest;

namespace {

void* const kParent = reinterpret_cast<void*>(uintptr_t{0x2a00001});

class EditorViewTest : public WrapTest {
protected:
    void SetUp() override
    {
        // A folder per test: CTest runs the cases in parallel processes, and one rewriting a
        // shared layout file while another reads it would hand that one an empty layout.
        resources = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "editor-view-resources"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(resources);
        std::ofstream(resources / "ui.xml") << kTestLayout;
        cf::setResourcesFolderOverride(resources.string());
        vst3wrap::setEditorWindowFactory(&windows);
        make();
        editor = new ViewTestEditor(plug);
        plug->setEditor(editor); // the plug-in owns it
        PlugIdleTimer::registerPlug(plug);
    }
    void TearDown() override
    {
        releaseView();
        if (plug)
            PlugIdleTimer::unregisterPlug(plug);
        WrapTest::TearDown();
        vst3wrap::setEditorWindowFactory(nullptr);
        cf::setResourcesFolderOverride("");
        EXPECT_EQ(frame.references(), 0) << "the view kept references to the host's frame";
        EXPECT_EQ(frame.timers.size(), 0u);
        EXPECT_EQ(frame.descriptors.size(), 0u);
        EXPECT_EQ(frame.unknownUnregistrations, 0);
        EXPECT_EQ(windows.log.made, windows.log.destroyed);
    }

    IPlugView* createView(FIDString name = Vst::ViewType::kEditor) { return wrap->createView(name); }

    // A view with the frame set, attached to the host window.
    tresult open()
    {
        if (!view)
            view = createView();
        if (!view)
            return kInternalError;
        view->setFrame(&frame);
        return view->attached(kParent, kPlatformTypeX11EmbedWindowID);
    }
    void releaseView()
    {
        if (view) {
            view->release();
            view = nullptr;
        }
    }
    FakeWindow* window() const { return windows.log.live; }

    // Nothing of an attach is left: editor closed, window gone, the host's loop empty.
    void expectNothingOpen()
    {
        EXPECT_FALSE(editor->isEditorOpen());
        EXPECT_EQ(editor->getFrame(), nullptr);
        EXPECT_EQ(editor->getHostCallback(), nullptr);
        EXPECT_EQ(window(), nullptr);
        EXPECT_EQ(frame.timers.size(), 0u);
        EXPECT_EQ(frame.descriptors.size(), 0u);
        EXPECT_EQ(PlugIdleTimer::activeHostTimer(), nullptr);
        EXPECT_EQ(wrap->getAttachedView(), nullptr);
    }

    std::filesystem::path resources;
    FakeWindowFactory windows;
    FakePlugFrame frame;
    ViewTestEditor* editor = nullptr;
    IPlugView* view = nullptr;
};

} // namespace

TEST_F(EditorViewTest, CreateViewAnswersOnlyForTheEditorAndWhileNoViewIsAttached)
{
    for (FIDString name : {static_cast<FIDString>(nullptr), "", "Editor", "editor2", "other"})
        EXPECT_EQ(createView(name), nullptr) << (name ? name : "null");

    // A second view may exist; not while one is attached.
    IPlugView* spare = createView();
    ASSERT_NE(spare, nullptr);
    spare->release();
    ASSERT_EQ(open(), kResultTrue);
    EXPECT_EQ(wrap->getAttachedView(), static_cast<Vst::EditorView*>(static_cast<VST3WrapEditorView*>(view)));
    EXPECT_EQ(createView(), nullptr);
    view->removed();
    IPlugView* next = createView();
    ASSERT_NE(next, nullptr);
    next->release();

    // A plug-in without a framework editor has no view.
    releaseView();
    plug->setEditor(nullptr);
    EXPECT_EQ(createView(), nullptr);
    struct PlainEditor : AEffEditor {
        using AEffEditor::AEffEditor;
    };
    plug->setEditor(new PlainEditor(plug));
    EXPECT_EQ(createView(), nullptr);
    delete plug->getEditor();
    plug->setEditor(editor);
}

TEST_F(EditorViewTest, PlatformTypes)
{
    view = createView();
    ASSERT_NE(view, nullptr);
    const struct {
        FIDString type;
        tresult supported;
    } cases[] = {
        {kPlatformTypeX11EmbedWindowID, kResultTrue}, {kPlatformTypeNSView, kResultTrue},
        {kPlatformTypeHIView, kResultTrue},           {kPlatformTypeHWND, kNotImplemented},
        {kPlatformTypeUIView, kNotImplemented},       {"", kNotImplemented},
        {nullptr, kNotImplemented},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view->isPlatformTypeSupported(c.type), c.supported) << (c.type ? c.type : "null");
}

TEST_F(EditorViewTest, AttachOpensTheEditorInAChildOfTheHostWindow)
{
    view = createView();
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultTrue);
    EXPECT_EQ(size, ViewRect(0, 0, 200, 100));

    ASSERT_EQ(open(), kResultTrue);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->parent, reinterpret_cast<uintptr_t>(kParent));
    EXPECT_TRUE(editor->isEditorOpen());
    EXPECT_EQ(editor->openedIn, window()->systemWindow());
    ASSERT_NE(editor->getFrame(), nullptr);
    EXPECT_EQ(window()->frame, editor->getFrame());
    EXPECT_EQ(editor->getHostCallback(), static_cast<iVSTFrameCallbackInterface*>(static_cast<VST3WrapEditorView*>(view)));
    // The host is asked for the editor's size.
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0], ViewRect(0, 0, 200, 100));
    EXPECT_EQ(window()->width, 200);
    EXPECT_EQ(window()->height, 100);
    // The display connection and two timers (events read ahead, the idle timer) on the host's loop.
    ASSERT_EQ(frame.descriptors.size(), 1u);
    EXPECT_EQ(frame.descriptors[0].fd, windows.log.descriptor);
    ASSERT_EQ(frame.timers.size(), 2u);
    for (const auto& t : frame.timers)
        EXPECT_EQ(t.interval, 10u);
    EXPECT_NE(PlugIdleTimer::activeHostTimer(), nullptr);

    // A second attach of the same view changes nothing.
    EXPECT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(windows.log.made, 1);
}

TEST_F(EditorViewTest, AttachRefusesCleanlyWhatItCannotOpen)
{
    struct Case {
        const char* what;
        FIDString type = kPlatformTypeX11EmbedWindowID;
        void* parent = kParent;
        bool setFrame = true;
        bool runLoop = true;
        bool factory = true;
        bool windowRefused = false;
        bool descriptorsRefused = false;
        bool timersRefused = false;
        bool editorRefuses = false;
    };
    const Case cases[] = {
        {.what = "a macOS view type", .type = kPlatformTypeNSView},
        {.what = "the other macOS type", .type = kPlatformTypeHIView},
        {.what = "a type never supported", .type = kPlatformTypeHWND},
        {.what = "no type", .type = nullptr},
        {.what = "no parent", .parent = nullptr},
        {.what = "no plug frame", .setFrame = false},
        {.what = "a frame without a run loop", .runLoop = false},
        {.what = "no window layer", .factory = false},
        {.what = "no window", .windowRefused = true},
        {.what = "descriptor refused", .descriptorsRefused = true},
        {.what = "timer refused", .timersRefused = true},
        {.what = "the editor does not open", .editorRefuses = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.offerRunLoop = c.runLoop;
        frame.refuseDescriptors = c.descriptorsRefused;
        frame.refuseTimers = c.timersRefused;
        windows.log.refuse = c.windowRefused;
        editor->refuseOpen = c.editorRefuses;
        vst3wrap::setEditorWindowFactory(c.factory ? &windows : nullptr);
        view = createView();
        ASSERT_NE(view, nullptr);
        if (c.setFrame)
            view->setFrame(&frame);
        EXPECT_EQ(view->attached(c.parent, c.type), kResultFalse);
        expectNothingOpen();
        EXPECT_TRUE(frame.resizes.empty());
        EXPECT_EQ(frame.references(), 0);
        // Keys, sizes and removal stay harmless.
        EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
        ViewRect r(0, 0, 300, 200);
        EXPECT_EQ(view->onSize(&r), kResultOk);
        EXPECT_EQ(view->removed(), kResultOk);
        view->setFrame(nullptr);
        releaseView();
        expectNothingOpen();
    }
    frame.offerRunLoop = true;
    frame.refuseDescriptors = frame.refuseTimers = windows.log.refuse = editor->refuseOpen = false;
    vst3wrap::setEditorWindowFactory(&windows);
    EXPECT_EQ(open(), kResultTrue); // and afterwards it opens
}

TEST_F(EditorViewTest, RemovedClosesEverythingAndAttachOpensAgain)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(open(), kResultTrue);
        EXPECT_TRUE(editor->isEditorOpen());
        EXPECT_GT(frame.references(), 0); // the run loop, while attached
        EXPECT_EQ(view->removed(), kResultOk);
        expectNothingOpen();
        EXPECT_EQ(frame.references(), 0);
        EXPECT_EQ(windows.log.framesLeftAtDestruction, 0) << "the window was destroyed still pointing at a frame";
    }
    EXPECT_EQ(editor->opens, 3);
    EXPECT_EQ(editor->closes, 3);
    // A removal without attach is harmless.
    EXPECT_EQ(view->removed(), kResultOk);
    EXPECT_EQ(editor->closes, 3);
}

TEST_F(EditorViewTest, ReleasedWithoutRemovedStillCloses)
{
    ASSERT_EQ(open(), kResultTrue);
    releaseView(); // the host never called removed
    expectNothingOpen();
    EXPECT_EQ(editor->closes, 1);
    EXPECT_EQ(frame.references(), 0);
    // The editor takes a new view.
    EXPECT_EQ(open(), kResultTrue);
}

TEST_F(EditorViewTest, TwoViewsOfOneEditor)
{
    IPlugView* first = createView();
    IPlugView* second = createView();
    ASSERT_TRUE(first && second);
    first->setFrame(&frame);
    second->setFrame(&frame);
    ASSERT_EQ(first->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(second->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(windows.log.made, 1);
    // The idle one going does not touch the other's editor.
    second->release();
    EXPECT_TRUE(editor->isEditorOpen());
    EXPECT_EQ(editor->closes, 0);
    first->removed();
    first->release();
    expectNothingOpen();
}

TEST_F(EditorViewTest, SizesFromTheEditorAndFromTheHost)
{
    ASSERT_EQ(open(), kResultTrue);
    FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
    ASSERT_TRUE(scale);

    // Host content scale 2, then the editor reports a size change: twice its size is asked for.
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), kResultOk);
    EXPECT_EQ(editor->zoom, 2.0f); // a value, not a step
    editor->applyEditorSize();
    ASSERT_EQ(frame.resizes.size(), 2u);
    EXPECT_EQ(frame.resizes.back(), ViewRect(0, 0, 400, 200));
    EXPECT_EQ(window()->width, 400);
    EXPECT_EQ(window()->height, 200);
    ViewRect now;
    view->getSize(&now);
    EXPECT_EQ(now, ViewRect(0, 0, 400, 200));

    // Factors that are no positive number change nothing.
    for (float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(scale->setContentScaleFactor(bad), kResultFalse);
    EXPECT_EQ(editor->zoom, 2.0f);

    // A host that grants another size through onSize: the view and window take the host's.
    frame.onResize = [](IPlugView* v, ViewRect*) {
        ViewRect granted(0, 0, 300, 150);
        v->onSize(&granted);
        return kResultTrue;
    };
    editor->applyEditorSize();
    view->getSize(&now);
    EXPECT_EQ(now, ViewRect(0, 0, 300, 150));
    EXPECT_EQ(window()->width, 300);
    EXPECT_EQ(window()->height, 150);

    // The host does not resize the view; a size to check comes back as the view's own.
    EXPECT_EQ(view->canResize(), kResultFalse);
    ViewRect wanted(10, 20, 999, 999);
    EXPECT_EQ(view->checkSizeConstraint(&wanted), kResultFalse);
    EXPECT_EQ(wanted, ViewRect(10, 20, 310, 170));
    EXPECT_EQ(view->checkSizeConstraint(nullptr), kResultFalse);

    // onSize from the host: stored, and the window follows.
    ViewRect host(0, 0, 640, 480);
    EXPECT_EQ(view->onSize(&host), kResultOk);
    EXPECT_EQ(window()->width, 640);
    EXPECT_EQ(window()->height, 480);
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);

    // Back to content scale 1: the layout's own size.
    frame.onResize = nullptr;
    EXPECT_EQ(scale->setContentScaleFactor(1.0f), kResultOk);
    editor->applyEditorSize();
    EXPECT_EQ(frame.resizes.back(), ViewRect(0, 0, 200, 100));
}

TEST_F(EditorViewTest, AZoomedEditorThatReportsItsRealSizeIsNotZoomedTwice)
{
    ASSERT_EQ(open(), kResultTrue);
    FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
    ASSERT_TRUE(scale);
    for (float factor : {2.0f, 1.5f, 1.0f, 3.0f}) {
        SCOPED_TRACE(factor);
        EXPECT_EQ(scale->setContentScaleFactor(factor), kResultOk);
        editor->applyEditorSize(); // reports the frame's zoomed size
        ERect* reported = nullptr;
        ASSERT_TRUE(editor->getRect(&reported));
        const ViewRect zoomed(0, 0, int32(200 * factor), int32(100 * factor));
        EXPECT_EQ(reported->right - reported->left, zoomed.getWidth());
        EXPECT_EQ(frame.resizes.back(), zoomed);
        EXPECT_EQ(window()->width, zoomed.getWidth());
        EXPECT_EQ(window()->height, zoomed.getHeight());
    }
}

TEST_F(EditorViewTest, ContentScaleBeforeAttachIsTheEditorsZoomWhenItOpens)
{
    view = createView();
    FUnknownPtr<IPlugViewContentScaleSupport> scale(view);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultOk);
    EXPECT_EQ(editor->zoom, 1.0f); // closed: nothing to zoom yet
    ASSERT_EQ(open(), kResultTrue);
    EXPECT_EQ(editor->zoom, 1.5f);
    editor->applyEditorSize();
    EXPECT_EQ(frame.resizes.back(), ViewRect(0, 0, 300, 150));

    // Every new frame starts at zoom 1: a reopened editor gets the host's scale again.
    EXPECT_EQ(view->removed(), kResultOk);
    editor->zoom = 1.0f;
    ASSERT_EQ(view->attached(kParent, kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(editor->zoom, 1.5f);
    editor->applyEditorSize();
    EXPECT_EQ(frame.resizes.back(), ViewRect(0, 0, 300, 150));
}

TEST_F(EditorViewTest, KeysFromTheHost)
{
    view = createView();
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse); // nothing open
    ASSERT_EQ(open(), kResultTrue);
    KeyProbe* probe = editor->probe;
    ASSERT_NE(probe, nullptr);

    const struct {
        char16 key;
        int16 code;
        int16 modifiers;
        tresult answer;
        bool reachesProbe;
    } cases[] = {
        {'a', 0, 0, kResultTrue, true},
        {'A', 0, 1 /* shift */, kResultTrue, true},
        {0, VKEY_UP, 4 /* command */, kResultTrue, true},
        {0, VKEY_ESCAPE, 0, kResultFalse, true}, // the probe leaves it
        {0, VKEY_TAB, 0, kResultFalse, false},   // the editor never takes tab
        {0x20AC, 0, 0, kResultTrue, true},       // a character beyond Latin-1
        {0, 300, 0, kResultTrue, true},          // no such key: a key without a virtual code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        probe->keys.clear();
        EXPECT_EQ(view->onKeyDown(c.key, c.code, c.modifiers), c.answer);
        ASSERT_EQ(probe->keys.size(), c.reachesProbe ? 1u : 0u);
        if (!c.reachesProbe)
            continue;
        EXPECT_EQ(probe->keys[0].character, c.key);
        EXPECT_EQ(probe->keys[0].virt, c.code <= 255 ? c.code : 0);
        EXPECT_EQ(probe->keys[0].modifier, c.modifiers);
    }
    EXPECT_EQ(view->onKeyUp('a', 0, 0), kResultTrue);
    ASSERT_EQ(probe->ups.size(), 1u);
    EXPECT_EQ(probe->ups[0].character, 'a');
    EXPECT_EQ(view->onKeyUp(0, VKEY_TAB, 0), kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), kResultFalse);
}

TEST_F(EditorViewTest, FindParameterUnderThePoint)
{
    view = createView();
    FUnknownPtr<Vst::IParameterFinder> finder(view);
    ASSERT_TRUE(finder);
    Vst::ParamID id = 99;
    EXPECT_EQ(finder->findParameter(20, 20, id), kResultFalse); // nothing open
    EXPECT_EQ(id, Vst::kNoParamId);
    ASSERT_EQ(open(), kResultTrue);
    EXPECT_EQ(finder->findParameter(20, 20, id), kResultOk);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(finder->findParameter(180, 90, id), kResultFalse);
    EXPECT_EQ(id, Vst::kNoParamId);

    // Zoomed, the host's point is in window pixels: the button (10, 10, 50, 30) lies at
    // (20, 20, 100, 60) at zoom 2, the key probe (100, 50, 120, 70) at (200, 100, 240, 140).
    FUnknownPtr<IPlugViewContentScaleSupport>(view)->setContentScaleFactor(2.0f);
    editor->applyEditorSize();
    const struct {
        int32 x, y;
        tresult answer;
        Vst::ParamID id;
    } zoomed[] = {
        {20, 20, kResultOk, 0},        // the button's top-left corner
        {98, 58, kResultOk, 0},        // its bottom-right, inside
        {12, 12, kResultFalse, Vst::kNoParamId},  // inside the button only unzoomed
        {102, 62, kResultFalse, Vst::kNoParamId}, // just beyond it
        {210, 110, kResultOk, 7},      // the key probe, found only at the zoomed place
    };
    for (const auto& c : zoomed) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        id = 99;
        EXPECT_EQ(finder->findParameter(c.x, c.y, id), c.answer);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(EditorViewTest, EventsAndIdleRunFromTheHostsLoop)
{
    ASSERT_EQ(open(), kResultTrue);
    FakeWindow* w = window();
    frame.fireDescriptors();
    EXPECT_EQ(w->dispatches, 1);
    EXPECT_EQ(w->ticks, 0);

    // Both timers: the view's takes events read ahead, the idle timer gives the plug-in and its
    // editor their idle.
    const int idlesBefore = editor->idles;
    frame.fireTimers();
    EXPECT_EQ(w->dispatches, 2);
    EXPECT_EQ(w->ticks, 1);
    EXPECT_EQ(editor->idles, idlesBefore + 1);
    EXPECT_EQ(cf::RunLoop::current().pump(cf::absoluteTimeGetCurrent() + 10), 0); // not on the stand-in

    // While the window waits in a loop of its own (a menu), its hook keeps the idle going.
    ASSERT_TRUE(w->idleHook);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w->idleHook();
    EXPECT_EQ(editor->idles, idlesBefore + 2);

    view->removed();
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), nullptr);
    EXPECT_EQ(cf::RunLoop::current().pump(cf::absoluteTimeGetCurrent() + 20), 1); // back on the stand-in
}

TEST_F(EditorViewTest, AClickReachesTheHostAsAnEdit)
{
    ASSERT_EQ(open(), kResultTrue);
    handler.clear();
    // What a window does with a press over the button: hand it to the frame during dispatch.
    windows.log.onDispatch = [](FakeWindow& w) {
        ASSERT_NE(w.frame, nullptr);
        CPoint where(20, 20);
        w.frame->onMouseDown(where, kLButton);
        w.frame->onMouseUp(where, kLButton);
    };
    frame.fireDescriptors();
    windows.log.onDispatch = nullptr;
    std::vector<vst3host::ComponentHandler::Edit> edits = handler.edits();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, vst3host::ComponentHandler::Kind::Begin);
    EXPECT_EQ(edits[1].kind, vst3host::ComponentHandler::Kind::Perform);
    EXPECT_EQ(edits[1].id, 0u);
    EXPECT_EQ(edits[1].value, 1.0);
    EXPECT_EQ(edits[2].kind, vst3host::ComponentHandler::Kind::End);
}

TEST_F(EditorViewTest, TheHostClosesTheViewFromInsideOneOfItsEvents)
{
    ASSERT_EQ(open(), kResultTrue);
    // removed, and the host's last reference, while the window is still handing out an event.
    windows.log.onDispatch = [this](FakeWindow& w) {
        view->removed();
        EXPECT_EQ(windows.log.live, &w) << "the window went while its dispatch was running";
        EXPECT_NE(w.frame, nullptr) << "the frame went while its event was being handled";
        view->setFrame(nullptr);
        releaseView();
        EXPECT_EQ(windows.log.live, &w);
    };
    frame.fireDescriptors();
    windows.log.onDispatch = nullptr;
    expectNothingOpen();
    EXPECT_EQ(editor->closes, 1);
    EXPECT_EQ(windows.log.framesLeftAtDestruction, 0);
    // And a view closed from inside a dispatch opens again.
    EXPECT_EQ(open(), kResultTrue);
}

TEST_F(EditorViewTest, TheEditorDestroyedUnderAnOpenView)
{
    ASSERT_EQ(open(), kResultTrue);
    plug->setEditor(nullptr);
    delete editor; // reports code 2 to the view first
    editor = nullptr;
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(frame.timers.size(), 0u);
    EXPECT_EQ(frame.descriptors.size(), 0u);
    EXPECT_EQ(PlugIdleTimer::activeHostTimer(), nullptr);
    EXPECT_EQ(windows.log.framesLeftAtDestruction, 0);
    // The view asks nothing of the editor afterwards.
    EXPECT_EQ(view->onKeyDown('a', 0, 0), kResultFalse);
    Vst::ParamID id = 0;
    EXPECT_EQ(FUnknownPtr<Vst::IParameterFinder>(view)->findParameter(20, 20, id), kResultFalse);
    FUnknownPtr<IPlugViewContentScaleSupport>(view)->setContentScaleFactor(2.0f);
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(nullptr);
    releaseView();
}
