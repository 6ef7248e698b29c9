// The shipped window layout (resources/ui.xml) built on a real plug: every element name builds a
// view (the builder skips unknown names silently, with their children), every tag and element the
// window's code looks up is there, and a click on each control reaches it: no page, overlay or
// transparent view lies over it after the first relayout. Also the tooltip bar drawn zoomed.
#include <gtest/gtest.h>

#include <filesystem>
#include <typeinfo>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../orv/StandIn.h"
#include "../vst2/RecordingHost.h"
#include "PlugEdWindow.h"

#include "Bundle.h"
#include "CDIB.h"
#include "CFrame.h"
#include "CGLContextInterface.h"
#include "CRecordingDrawContext.h"
#include "Labels.h"
#include "Menus.h"
#include "NameTexts.h"
#include "OrvLibrary.h"
#include "Panels.h"
#include "Plug.h"
#include "PlugEd.h"
#include "PreferenceStore.h"
#include "ScaleBox.h"
#include "ScriptedServices.h"
#include "StrokedButtons.h"
#include "ZebGlobalPreferences.h"
#include "ZebPreferences.h"
#include "iControlWrapper.h"
#include "nPage.h"

namespace {

const std::filesystem::path kShipped = QUINTARA_RESOURCES_DIR;

// The window with a note of every element whose name nothing built: the builder asks
// createCustomView for each name the toolkit does not know and skips the element on a null answer.
class RecordingPlugEd : public PlugEd {
public:
    using PlugEd::PlugEd;
    CView* createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
        CFrame* frame, const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes) override
    {
        CView* view = PlugEd::createCustomView(name, rect, listener, tag, frame, offset, handleOffset, attributes);
        if (!view)
            skipped.push_back(name ? name : "(null)");
        return view;
    }
    std::vector<std::string> skipped;
};

// The view a collected control stands for (the wrapped page for a page's wrapper).
CView* viewOf(CControl* control)
{
    if (auto* wrapper = dynamic_cast<iControlWrapper*>(control))
        return dynamic_cast<CView*>(wrapper->getWrapped());
    return control;
}

long pageNumberOf(const CView* view)
{
    auto* page = dynamic_cast<const nPage*>(view);
    return page ? page->getPageNumber() : -1;
}

// True when view lies inside a page of tag with the page number (any page for -1).
bool insidePage(const CView* view, int32_t tag, long number)
{
    for (const CView* up = view->getParentView(); up; up = up->getParentView())
        if (auto* page = dynamic_cast<const nPage*>(up); page && page->getTag() == tag)
            if (number < 0 || page->getPageNumber() == number)
                return true;
    return false;
}

bool shownOnScreen(const CView* view)
{
    for (; view; view = view->getParentView())
        if (!view->isVisible())
            return false;
    return true;
}

template <class T>
bool is(const CView* view)
{
    return dynamic_cast<const T*>(view) != nullptr;
}

class PlugEdLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "layout"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (!plugedwindow::writeResources(folder))
            GTEST_SKIP() << plugedwindow::kFontPath << " is missing (Debian fonts-open-sans)";
        // The shipped layout, schema and UI settings in place of the fixture's.
        for (const char* name : {"ui.xml", "defaults.json", "uisettings.json"})
            std::filesystem::copy_file(kShipped / name, folder / "res" / name,
                std::filesystem::copy_options::overwrite_existing);
        previousStore = cf::installPreferenceStore(&store);
        storeInstalled = true;
        ZebGlobalPreferences::getInstance().load();

        OrvLibrary::load(plugedwindow::kStandInPath);
        standIn = std::make_unique<StandIn>(ORV_STANDIN_PATH);
        Plug::setEditorFactory([](Plug& p) -> PlugEditorLink* { return new RecordingPlugEd(&p); });
        plug = std::make_unique<Plug>(&RecordingHost::callback);
        plug->setSampleRate(44100.0f);
        editor = dynamic_cast<RecordingPlugEd*>(plug->getEditorLink());
        ASSERT_NE(editor, nullptr);
        services.clock.set(10000);
        ::testing::internal::CaptureStderr();
        const bool opened = editor->open(nullptr);
        builderMessages = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened);
        refresh();
    }
    void TearDown() override
    {
        if (editor)
            editor->close();
        plug.reset();
        Plug::setEditorFactory(nullptr);
        OrvLibrary::close();
        cf::setResourcesFolderOverride("");
        if (storeInstalled)
            cf::installPreferenceStore(previousStore);
    }

    void refresh()
    {
        services.clock.advance(100);
        editor->idle();
        editor->doIdleStuff();
    }

    // The views of the collected controls with the tag, in collection order.
    std::vector<CView*> viewsWithTag(int32_t tag)
    {
        std::vector<CView*> views;
        for (int32_t i = editor->nextControlWithTag(tag, -1); i >= 0; i = editor->nextControlWithTag(tag, i))
            if (CView* view = viewOf(editor->getControl(i)))
                views.push_back(view);
        return views;
    }

    // A click at the target's centre lands on the target or on a view inside it.
    void expectReached(CView* target)
    {
        const CRect& r = target->getViewRect();
        CPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        target->localToFrame(centre);
        const CView* hit = editor->getFrame()->getViewAt(centre, true);
        bool reached = false;
        for (const CView* up = hit; up && !reached; up = up->getParentView())
            reached = up == target;
        std::ostringstream onTop;
        if (hit) {
            const CRect& area = hit->getViewRect();
            CPoint corner(area.left, area.top);
            hit->localToFrame(corner);
            auto* control = dynamic_cast<const CControl*>(hit);
            onTop << typeid(*hit).name() << " of tag " << (control ? control->getTag() : -1) << " at (" << corner.x
                  << ", " << corner.y << "), " << area.width() << " x " << area.height();
        }
        EXPECT_TRUE(reached) << "the click at (" << centre.x << ", " << centre.y << ") reaches " << (hit ? onTop.str() : "nothing");
    }

    appkit::ScriptedServices services;
    cf::MemoryPreferenceStore store;
    cf::PreferenceStore* previousStore = nullptr;
    bool storeInstalled = false;
    std::filesystem::path folder;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<Plug> plug;
    RecordingPlugEd* editor = nullptr;
    std::string builderMessages;
};

TEST_F(PlugEdLayoutTest, EveryElementNameBuildsAView)
{
    EXPECT_TRUE(editor->skipped.empty()) << "skipped with their children: " << ::testing::PrintToString(editor->skipped);
    // Children under a view that is no container are dropped with a message.
    EXPECT_EQ(builderMessages.find("XML is wrong"), std::string::npos) << builderMessages;
}

// What the window's code finds by tag: the tag, what the view must be, and the page it must
// lie on (tag -1: anywhere).
struct Wanted {
    const char* what;
    int32_t tag;
    bool (*fits)(const CView*);
    int32_t pageTag = -1;
    long pageNumber = -1;
};

const Wanted kWanted[] = {
    {"master page", ZebEd::kGUIFrame, [](const CView* v) { return pageNumberOf(v) == 0; }},
    {"no-IPC page", ZebEd::kGUIFrame, [](const CView* v) { return pageNumberOf(v) == 1; }},
    {"IPC page", ZebEd::kGUIFrame, [](const CView* v) { return pageNumberOf(v) == 2; }},
    {"reinitialise (no IPC)", PlugEd::kRenitializeOrvane, is<CControl>, ZebEd::kGUIFrame, 1},
    {"reinitialise (IPC)", PlugEd::kRenitializeOrvane, is<CControl>, ZebEd::kGUIFrame, 2},
    {"scale box", PlugEd::kGUIScaleBoxHighlight, is<ScaleBox>},
    {"scale name", PlugEd::kScaleName, is<CNameTTText>, PlugEd::kGUIScaleBoxHighlight},
    {"scale description", PlugEd::kScaleDescription, is<CNameTTText>, PlugEd::kGUIScaleBoxHighlight},
    {"scale steps", PlugEd::kScaleSteps, is<CNameTTText>, PlugEd::kGUIScaleBoxHighlight},
    {"map size", PlugEd::kMapSize, is<CNameTTText>, PlugEd::kGUIScaleBoxHighlight},
    {"map start", PlugEd::kMapStart, is<CNameTTText>, PlugEd::kGUIScaleBoxHighlight},
    {"reference", PlugEd::kRefNote, is<CNameTTText>, PlugEd::kGUIScaleBoxHighlight},
    {"channel menu", PlugEd::kDisplayChannelMenu,
        [](const CView* v) {
            auto* menu = dynamic_cast<const DynamicMenu*>(v);
            return menu && menu->getBuildMenuTag() == PlugEd::kGUIDisplayChannelMenu;
        }},
    {"import", ZebEd::kGUILoad, is<CControl>},
    {"bypass", 0, is<nBypassButton>},
    {"bypass overlay", 0, is<nBypassOverlay>},
    {"synth mode", 1, is<CControl>},
    {"synth level", 2, is<CControl>},
    {"sysex receive", 3, is<CControl>},
    {"setup button", ZebEd::kGUISetup, [](const CView* v) { return is<CControl>(v) && !is<nDarken>(v); }},
    {"setup darkening", ZebEd::kGUISetup, is<nDarken>},
    {"setup page", ZebEd::kGUISetupPage, is<CView>, ZebEd::kGUISetup},
    {"preferences", ZebEd::kGUIPrefsChange, is<ZebPreferences>, ZebEd::kGUISetup},
    {"resize box", ZebEd::kGUIResize, is<nResizeBox>},
    {"undo", ZebEd::kGUIUndo, is<CControl>},
    {"redo", ZebEd::kGUIRedo, is<CControl>},
    {"preset menu", ZebEd::kGUIPresetMenu, is<CPresetSubMenu>},
    {"hide tooltip bar", ZebEd::kGUIDisableTooltips, is<CControl>},
    {"tooltip bar", ZebEd::kHideTooltips, is<nToolTips>},
};

TEST_F(PlugEdLayoutTest, EveryLookedUpTagIsInTheWindow)
{
    for (const Wanted& wanted : kWanted) {
        bool found = false;
        for (CView* view : viewsWithTag(wanted.tag))
            found = found
                || (wanted.fits(view) && (wanted.pageTag < 0 || insidePage(view, wanted.pageTag, wanted.pageNumber)));
        EXPECT_TRUE(found) << wanted.what << " (tag " << wanted.tag << ")";
    }
    // The relayout sizes the first view of tag 535 to the window: it must be the master page.
    const std::vector<CView*> pages = viewsWithTag(ZebEd::kGUIFrame);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pageNumberOf(pages.front()), 0);

    // The views the factory and the window remember by element name.
    EXPECT_NE(editor->getConnectionInfoText(), nullptr) << "ConnectionInfoText";
    if (editor->getConnectionInfoText()) {
        EXPECT_TRUE(insidePage(editor->getConnectionInfoText(), ZebEd::kGUIFrame, 0)) << "status line on the master page";
    }
    EXPECT_NE(editor->getHoverTooltipView(), nullptr) << "MouseoverTooltip";
    EXPECT_NE(editor->getSliderTooltipView(), nullptr) << "SliderTooltip";
    EXPECT_NE(editor->getTooltipTextView(), nullptr) << "ToolTips";
    EXPECT_NE(editor->getScaleBox(), nullptr) << "ScaleBox";
}

// A control that takes clicks, the view among those of its tag, and the tag value that shows it
// (tag -1: as the window opens).
struct Clickable {
    const char* what;
    int32_t tag;
    bool (*fits)(const CView*);
    int32_t showTag = -1;
    float showValue = 0;
};

bool anyControl(const CView* v) { return is<CControl>(v); }

const Clickable kClickable[] = {
    {"bypass", 0, is<nBypassButton>},
    {"synth mode", 1, anyControl},
    {"synth level", 2, anyControl},
    {"sysex receive", 3, anyControl},
    {"setup", ZebEd::kGUISetup, [](const CView* v) { return !is<nDarken>(v) && !insidePage(v, ZebEd::kGUISetup, -1); }},
    {"resize box", ZebEd::kGUIResize, anyControl},
    {"undo", ZebEd::kGUIUndo, anyControl},
    {"redo", ZebEd::kGUIRedo, anyControl},
    {"preset menu", ZebEd::kGUIPresetMenu, anyControl},
    {"import", ZebEd::kGUILoad, anyControl},
    {"hide tooltip bar", ZebEd::kGUIDisableTooltips, anyControl},
    {"channel menu", PlugEd::kDisplayChannelMenu, is<DynamicMenu>},
    {"reinitialise (no IPC)", PlugEd::kRenitializeOrvane, anyControl, ZebEd::kGUIFrame, 1},
    {"reinitialise (IPC)", PlugEd::kRenitializeOrvane, anyControl, ZebEd::kGUIFrame, 2},
    {"setup close", ZebEd::kGUISetup, [](const CView* v) { return insidePage(v, ZebEd::kGUISetup, 1); },
        ZebEd::kGUISetup, 1},
    {"preferences", ZebEd::kGUIPrefsChange, is<ZebPreferences>, ZebEd::kGUISetup, 1},
};

TEST_F(PlugEdLayoutTest, AClickAtEachControlsCentreReachesIt)
{
    EXPECT_TRUE(editor->areTooltipsOn()) << "the shipped defaults show the tooltip bar";
    for (const Clickable& c : kClickable) {
        SCOPED_TRACE(c.what);
        if (c.showTag >= 0) {
            editor->setParameter(c.showTag, c.showValue);
            refresh();
            refresh();
        }
        CView* target = nullptr;
        for (CView* view : viewsWithTag(c.tag))
            if (!target && c.fits(view) && shownOnScreen(view))
                target = view;
        if (!target) {
            ADD_FAILURE() << "no shown control with tag " << c.tag;
        } else {
            expectReached(target);
        }
        if (c.showTag >= 0) {
            editor->setParameter(c.showTag, 0);
            refresh();
            refresh();
        }
    }
}

// A recording context that answers as an OpenGL one: drawing scale (the zoom) and backing scale.
class ScaledContext : public CRecordingDrawContext, public CGLContextInterface {
public:
    ScaledContext(float drawing, float backing) : CRecordingDrawContext(CRect(0, 0, 480, 418)), s(drawing), b(backing) {}
    float getDrawingScale() const override { return s; }
    float getBackingScale() const override { return b; }
    void drawStringWithFont(const char*, const CPoint&, const TrueTypeFont*, uint32_t, int, float) override {}
    void drawBitmapTexture(CDIB*, const CRect&, const CPoint&, uint8_t, float, float) override {}
    void releaseTexture(CDIB*) override {}

private:
    float s, b;
};

TEST_F(PlugEdLayoutTest, TheTooltipBarsDiscHasThePixelsOfTheZoom)
{
    auto* bar = dynamic_cast<nToolTips*>(editor->getTooltipTextView());
    ASSERT_NE(bar, nullptr);
    bar->setText("Click and drag to resize the UI.");
    // Drawing scale, backing scale: the 20-point disc bitmap has that many pixels per point.
    const struct {
        float drawing, backing;
    } cases[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1.5f, 1}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "zoom " << c.drawing << ", backing " << c.backing);
        ScaledContext context(c.drawing, c.backing);
        bar->draw(&context);
        const auto bitmaps = context.opsOfKind("bitmap");
        ASSERT_EQ(bitmaps.size(), 1u);
        EXPECT_EQ(bitmaps[0].rect.width(), 19);
        auto* disc = dynamic_cast<const CDIB*>(bitmaps[0].bitmap);
        ASSERT_NE(disc, nullptr);
        const float density = c.drawing * c.backing;
        EXPECT_FLOAT_EQ(disc->scale, density);
        EXPECT_EQ(disc->getWidth(), int(20 * density));
    }
}

} // namespace
