// The program window on a real plug and the stand-in shared library: the scale texts, the status
// line, drops on the scale box, the import dialog, the channel selector and the SysEx error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ItemDrag.h"
#include "../orv/StandIn.h"
#include "PlugEdWindow.h"
#include "../vst2/RecordingHost.h"
#include <cJSON.h>

#include "Alerts.h"
#include "Bundle.h"
#include "CDIB.h"
#include "CDIBDrawContext.h"
#include "ControlInterfaces.h"
#include "CDragContainer.h"
#include "CFrame.h"
#include "Labels.h"
#include "OrvLibrary.h"
#include "PngIO.h"
#include "Plug.h"
#include "PlugEd.h"
#include "ScaleBox.h"
#include "ScriptedServices.h"
#include "CTextEdit.h"
#include "ValueText.h"
#include "nPage.h"

namespace {


using TestDrag = testsupport::ItemDrag;

class PlugEdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "work"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        if (!plugedwindow::writeResources(folder))
            GTEST_SKIP() << plugedwindow::kFontPath << " is missing (Debian fonts-open-sans)";
        OrvLibrary::load(plugedwindow::kStandInPath);
        standIn = std::make_unique<StandIn>(ORV_STANDIN_PATH);
        Plug::setEditorFactory(makePlugEd);
        plug = std::make_unique<Plug>(&RecordingHost::callback);
        plug->setSampleRate(44100.0f);
        editor = dynamic_cast<PlugEd*>(plug->getEditorLink());
        ASSERT_NE(editor, nullptr);
        services.clock.set(10000);
        ASSERT_TRUE(editor->open(nullptr));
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
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    std::string text(int32_t tag)
    {
        char buffer[256] = {};
        editor->getDisplayText(tag, buffer, sizeof buffer, 0, -1);
        return buffer;
    }
    // One refresh of the window, the clock a step further.
    void refresh(uint64_t ms = 100, PlugEd* on = nullptr)
    {
        services.clock.advance(ms);
        PlugEd* ed = on ? on : editor;
        ed->idle();
        ed->doIdleStuff();
    }
    std::vector<std::string> shownAlerts()
    {
        Alerts::instance().showPending();
        std::vector<std::string> texts;
        for (auto& shown : services.alerts.shown)
            texts.push_back(shown.text);
        services.alerts.shown.clear();
        return texts;
    }
    std::string scl(const std::string& name, const std::string& body)
    {
        write(name, body);
        return (folder / name).string();
    }

    // The window as a user meets it: the first control with a tag, its text, and mouse events at
    // its centre, sent through the frame.
    CControl* control(int32_t tag, PlugEd* on = nullptr)
    {
        PlugEd* ed = on ? on : editor;
        const int32_t index = ed->nextControlWithTag(tag, -1);
        return index >= 0 ? ed->getControl(index) : nullptr;
    }
    std::string shown(int32_t tag)
    {
        auto* field = dynamic_cast<CTextEdit*>(control(tag));
        return field ? field->getText() : std::string("(no text control)");
    }
    static CPoint centreOf(CView* view)
    {
        const CRect& r = view->getViewRect();
        CPoint where((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        view->localToFrame(where);
        return where;
    }
    void click(int32_t tag, PlugEd* on = nullptr)
    {
        CControl* target = control(tag, on);
        ASSERT_NE(target, nullptr) << tag;
        CFrame* frame = (on ? on : editor)->getFrame();
        CPoint where = centreOf(target);
        frame->onMouseMoved(where, 0);
        frame->onMouseDown(where, kLButton);
        frame->onMouseUp(where, 0);
    }
    void wheel(int32_t tag, float distance)
    {
        CControl* target = control(tag);
        ASSERT_NE(target, nullptr) << tag;
        CPoint where = centreOf(target);
        editor->getFrame()->onMouseMoved(where, 0);
        editor->getFrame()->onWheel(where, kMouseWheelAxisY, distance, 0);
        refresh();
        refresh();
    }
    // The channel menu's entries as the popup was asked to show them, the last time it opened.
    std::vector<std::string> lastMenuTitles()
    {
        std::vector<std::string> titles;
        if (!services.popup.opened.empty())
            for (const auto& item : services.popup.opened.back().items)
                titles.push_back(item.title);
        return titles;
    }
    // The texts of tags 527, 532 and 533 as the controls show them; each must agree with the
    // plug's text of the tag.
    std::vector<std::string> shownScale()
    {
        std::vector<std::string> texts;
        for (int32_t tag : {527, 532, 533}) {
            EXPECT_EQ(shown(tag), text(tag)) << tag;
            texts.push_back(shown(tag));
        }
        return texts;
    }
    // Maps for channels 2 and 5 (map_2.kbm, map_5.kbm), imported as the user picks map_2.kbm.
    void importChannelMaps()
    {
        const std::string two = scl("map_2.kbm", "! map_2.kbm\n0\n0\n127\n62\n69\n440.0\n12\n");
        scl("map_5.kbm", "! map_5.kbm\n0\n0\n127\n64\n69\n432.0\n12\n");
        ASSERT_TRUE(PlugEd::importFileByExtension(*plug, two));
        ASSERT_EQ(plug->getMultiChannelMask(), 0x0012);
        refresh();
        refresh();
    }
    // The pages of tag 535 that are visible, by page number.
    std::vector<long> visibleStatusPages(PlugEd* on = nullptr)
    {
        std::vector<long> pages;
        collectPages((on ? on : editor)->getFrame(), pages);
        return pages;
    }
    static void collectPages(CViewContainer* container, std::vector<long>& pages)
    {
        for (int32_t i = 0; i < container->getNbViews(); ++i) {
            CView* view = container->getView(i);
            if (auto* page = dynamic_cast<nPage*>(view); page && page->getTag() == ZebEd::kGUIFrame && page->isVisible())
                pages.push_back(page->getPageNumber());
            if (auto* inner = dynamic_cast<CViewContainer*>(view))
                collectPages(inner, pages);
        }
    }

    appkit::ScriptedServices services;
    std::filesystem::path folder;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<Plug> plug;
    PlugEd* editor = nullptr;
};

constexpr const char* kPentatonic = "! p.scl\nFive of twelve\n5\n!\n200.0\n400.0\n700.0\n900.0\n2/1\n";

TEST_F(PlugEdTest, TheTextsOfTheShownScale)
{
    EXPECT_EQ(text(527), "Default");
    EXPECT_EQ(text(528), "12-TET");
    EXPECT_EQ(text(530), "12");
    EXPECT_EQ(text(531), "12");
    EXPECT_EQ(text(532), "C3 (60)");
    EXPECT_EQ(text(533), "C3 (60) = 261.63Hz");
}

TEST_F(PlugEdTest, TheStatusLineCountsClients)
{
    EXPECT_EQ(editor->getStatusText(), "0 CLIENTS CONNECTED");
    standIn->setClients(1, 0);
    refresh();
    EXPECT_EQ(editor->getStatusText(), "1 CLIENT CONNECTED");
    standIn->setClients(1, 2);
    refresh();
    EXPECT_EQ(editor->getStatusText(), "3 CLIENTS CONNECTED");
}

TEST_F(PlugEdTest, AFailedSysexShowsTheErrorForThreeSeconds)
{
    const std::vector<unsigned char> truncated = {0xF0, 0x7E, 0x00, 0x08, 0x01, 0x00};
    plug->parseMtsSysex(truncated.data(), int(truncated.size()));
    ASSERT_NE(editor->getSysexErrorTime(), 0);
    refresh();
    EXPECT_EQ(editor->getStatusText(), PlugEd::kErrorText);
    EXPECT_EQ(editor->getConnectionInfoText()->getTextColour(), PlugEd::kErrorColour);
    refresh(2500);
    EXPECT_EQ(editor->getStatusText(), PlugEd::kErrorText);
    refresh(1000);
    EXPECT_EQ(editor->getStatusText(), "0 CLIENTS CONNECTED");
    EXPECT_EQ(editor->getSysexErrorTime(), 0);
}

TEST_F(PlugEdTest, ADroppedScaleFileChangesTheScaleTexts)
{
    ScaleBox* box = editor->getScaleBox();
    ASSERT_NE(box, nullptr);
    const std::string path = scl("p.scl", kPentatonic);
    TestDrag drag({{kDragTypeFile, path}});
    EXPECT_EQ(box->onDragEnter(&drag, CPoint(20, 60)), 2);
    EXPECT_EQ(box->getStrokeColour(), PlugEd::kScaleBoxHighlight);
    EXPECT_EQ(box->onDragMove(&drag, CPoint(22, 60)), 2);
    EXPECT_TRUE(box->onDrop(&drag, CPoint(22, 60)));
    EXPECT_EQ(box->getStrokeColour(), PlugEd::kScaleBoxStroke);
    EXPECT_EQ(text(529), "Five of twelve");
    EXPECT_EQ(text(530), "5");
    EXPECT_TRUE(shownAlerts().empty());
}

TEST_F(PlugEdTest, RefusedDropsAreRefused)
{
    ScaleBox* box = editor->getScaleBox();
    ASSERT_NE(box, nullptr);
    const std::string a = scl("a.scl", kPentatonic), b = scl("b.scl", kPentatonic);
    const std::string txt = scl("a.txt", kPentatonic);
    const std::vector<std::vector<std::pair<int32_t, std::string>>> cases = {
        {{kDragTypeFile, a}, {kDragTypeFile, b}},  // two files
        {{kDragTypeFile, txt}},                    // no tuning file
        {{kDragTypeUnicodeText, a}},               // a text item naming a file is no file
    };
    for (const auto& items : cases) {
        TestDrag drag(items);
        EXPECT_EQ(box->onDragEnter(&drag, CPoint(20, 60)), 0);
        EXPECT_EQ(box->getStrokeColour(), PlugEd::kScaleBoxStroke);
        EXPECT_EQ(box->onDragMove(&drag, CPoint(20, 60)), 0);
        EXPECT_FALSE(box->onDrop(&drag, CPoint(20, 60)));
        EXPECT_EQ(text(530), "12");
    }
    // One tuning file among files of other types is taken, in any case of its extension.
    const std::string upper = scl("c.SCL", kPentatonic);
    TestDrag mixed({{kDragTypeFile, txt}, {kDragTypeFile, upper}});
    EXPECT_EQ(box->onDragEnter(&mixed, CPoint(20, 60)), 2);
    box->onDragLeave(&mixed, CPoint(0, 0));
    EXPECT_EQ(box->getStrokeColour(), PlugEd::kScaleBoxStroke);
    EXPECT_FALSE(box->onDrop(&mixed, CPoint(0, 0)));
}

TEST_F(PlugEdTest, ImportGoesByExtension)
{
    // A broken ".scl" is not handed to the keyboard-map import and is not reported as loaded.
    const std::string broken = scl("broken.scl", "! broken\nBroken\nnot a number\n");
    EXPECT_FALSE(PlugEd::importFileByExtension(*plug, broken));
    EXPECT_EQ(shownAlerts().back(), "Couldn't load file.");
    EXPECT_FALSE(PlugEd::importFileByExtension(*plug, (folder / "missing.syx").string()));
    EXPECT_EQ(shownAlerts(), std::vector<std::string>{"Couldn't open file"});

    // The import button with a scripted dialog: a file without a known extension, then a scale.
    const std::string plain = scl("scale", kPentatonic);
    services.fileDialog.queuePaths({plain});
    CTagUpdate click(ZebEd::kGUILoad, 1.0f);
    editor->valueChanged(&click);
    EXPECT_EQ(shownAlerts(), std::vector<std::string>{"File type not recognised."});
    services.fileDialog.queuePaths({scl("p.scl", kPentatonic)});
    editor->valueChanged(&click);
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_EQ(text(530), "5");
}

TEST_F(PlugEdTest, TheWindowDrawsInSoftware)
{
    CFrame* frame = editor->getFrame();
    ASSERT_NE(frame, nullptr);
    CDIB* pixels = new CDIB(480, 418, false);
    auto* context = new CDIBDrawContext(pixels, VGEditor::getFont("Montserrat-Bold"), frame);
    frame->drawRect(context, CRect(0, 0, 480, 418));
    EXPECT_TRUE(writePNG(*pixels, QUINTARA_TEST_OUTPUT_DIR "/program_window.png"));
    // The box's fill inside it (0x0b1720 as 0xAARRGGBB).
    EXPECT_EQ(pixels->getPixel(30, 220) & 0xffffffu, 0x0b1720u);
    context->forget();
    pixels->forget();
}

// ---- the channel selector ----------------------------------------------------------------------

using Shown = std::vector<std::string>; // texts of 527, 532 and 533
const Shown kMainShown = {"Default", "C3 (60)", "C3 (60) = 261.63Hz"};
const Shown kTwoShown = {"2", "D3 (62)", "A3 (69) = 440Hz"};
const Shown kFiveShown = {"5", "E3 (64)", "A3 (69) = 432Hz"};
constexpr uint32_t kSelectorColour = 0xff8bafc6u;
constexpr uint32_t kGreyColour = 0xff808080u;

uint32_t textColour(CControl* control)
{
    uint32_t number = 0, unit = 0;
    if (auto* text = dynamic_cast<CTTText*>(control))
        text->stateColours(number, unit);
    return number;
}

// Real-time scale/octave messages: 1-byte form for a channel set (ff gg hh), 2-byte for all.
std::vector<unsigned char> scaleOctave1Byte(unsigned char ff, unsigned char gg, unsigned char hh)
{
    std::vector<unsigned char> bytes = {0xF0, 0x7F, 0x00, 0x08, 0x08, ff, gg, hh};
    bytes.insert(bytes.end(), 12, 0x50);
    bytes.push_back(0xF7);
    return bytes;
}
std::vector<unsigned char> scaleOctave2ByteAllChannels()
{
    std::vector<unsigned char> bytes = {0xF0, 0x7F, 0x00, 0x08, 0x09, 0x03, 0x7F, 0x7F};
    for (int i = 0; i < 12; ++i) {
        bytes.push_back(0x40);
        bytes.push_back(0x00);
    }
    bytes.push_back(0xF7);
    return bytes;
}

TEST_F(PlugEdTest, WithoutChannelScalesTheSelectorDoesNothing)
{
    for (int32_t tag = 527; tag <= 533; ++tag)
        EXPECT_EQ(textColour(control(tag)), kGreyColour) << tag;
    click(527);
    EXPECT_TRUE(services.popup.opened.empty());
    wheel(527, -1.0f);
    wheel(527, 1.0f);
    EXPECT_EQ(shownScale(), kMainShown);
    // A channel sent by the plug (a display refresh) is not taken either.
    editor->setParameter(527, 3.0f);
    refresh();
    refresh();
    EXPECT_EQ(editor->getDisplayChannel(), 0);
    EXPECT_EQ(shownScale(), kMainShown);
}

TEST_F(PlugEdTest, TheChannelMenuListsDefaultAndTheChannelsInUse)
{
    importChannelMaps();
    EXPECT_EQ(textColour(control(527)), kSelectorColour);
    EXPECT_EQ(shownScale(), kMainShown);

    const std::vector<std::pair<std::vector<int>, Shown>> choices = {
        {{2}, kFiveShown},
        {{1}, kTwoShown},
        {{7}, kTwoShown},  // no such entry: no choice
        {{0}, kMainShown},
        {{}, kMainShown},  // menu dismissed
        {{2}, kFiveShown},
    };
    for (const auto& [path, expected] : choices) {
        if (path.empty())
            services.popup.queueCancel();
        else
            services.popup.queueChoice(path);
        const size_t opened = services.popup.opened.size();
        click(527);
        ASSERT_EQ(services.popup.opened.size(), opened + 1);
        EXPECT_EQ(lastMenuTitles(), (std::vector<std::string>{"Default", "2", "5"}));
        refresh();
        refresh();
        EXPECT_EQ(shownScale(), expected) << (path.empty() ? -1 : path[0]);
    }
    // Every text of the scale box follows the shown channel.
    EXPECT_EQ(shown(528), plug->getScale(4).name);
    EXPECT_EQ(shown(530), "12");
    EXPECT_EQ(shown(531), "12");
}

TEST_F(PlugEdTest, TheWheelStepsThroughTheChannelsInUse)
{
    importChannelMaps();
    // Down: the next channel in use, and no further than the last.
    for (const Shown& expected : {kTwoShown, kFiveShown, kFiveShown}) {
        wheel(527, -1.0f);
        EXPECT_EQ(shownScale(), expected);
    }
    // Up: the previous one, down to Default.
    for (const Shown& expected : {kTwoShown, kMainShown, kMainShown}) {
        wheel(527, 1.0f);
        EXPECT_EQ(shownScale(), expected);
    }
}

TEST_F(PlugEdTest, AReopenedWindowShowsTheChannelItShowed)
{
    importChannelMaps();
    wheel(527, -1.0f);
    wheel(527, -1.0f);
    ASSERT_EQ(shownScale(), kFiveShown);
    for (int i = 0; i < 3; ++i) {
        editor->close();
        ASSERT_TRUE(editor->open(nullptr));
        refresh();
        refresh();
        EXPECT_EQ(shownScale(), kFiveShown) << i;
        for (int32_t tag = 528; tag <= 533; ++tag)
            EXPECT_EQ(shown(tag), text(tag)) << tag;
    }
    // The wheel works in the reopened window.
    wheel(527, 1.0f);
    EXPECT_EQ(shownScale(), kTwoShown);
}

TEST_F(PlugEdTest, AChannelNotInUseIsNeverShown)
{
    importChannelMaps();
    // The plug hands the editor a channel to show (its display refresh); one not in use is Default.
    const std::pair<float, Shown> cases[] = {
        {5.0f, kFiveShown}, {3.0f, kMainShown}, {2.0f, kTwoShown}, {17.0f, kMainShown},
        {5.0f, kFiveShown}, {-1.0f, kMainShown}, {5.0f, kFiveShown}, {0.0f, kMainShown},
    };
    for (const auto& [value, expected] : cases) {
        editor->setParameter(527, value);
        refresh();
        refresh();
        EXPECT_EQ(shownScale(), expected) << value;
    }
}

TEST_F(PlugEdTest, TheShownChannelGoesBackToDefaultWhenItStopsBeingInUse)
{
    importChannelMaps();
    wheel(527, -1.0f);
    wheel(527, -1.0f);
    ASSERT_EQ(shownScale(), kFiveShown);

    // A scale/octave message for channel 3 adds a channel and leaves the shown one alone.
    const auto three = scaleOctave1Byte(0x00, 0x00, 0x04);
    plug->parseMtsSysex(three.data(), int(three.size()));
    refresh();
    refresh();
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0016);
    EXPECT_EQ(shownScale(), kFiveShown);
    click(527);
    EXPECT_EQ(lastMenuTitles(), (std::vector<std::string>{"Default", "2", "3", "5"}));

    // A scale/octave message for all channels in the 2-byte form: every channel plays the main
    // scale again, and the window shows it.
    const auto all = scaleOctave2ByteAllChannels();
    plug->parseMtsSysex(all.data(), int(all.size()));
    refresh();
    refresh();
    EXPECT_EQ(plug->getMultiChannelMask(), 0);
    EXPECT_EQ(editor->getDisplayChannel(), 0);
    EXPECT_EQ(shown(527), "Default");
    EXPECT_EQ(shown(528), plug->getScale(-1).name);
    EXPECT_EQ(textColour(control(527)), kGreyColour);
    const size_t opened = services.popup.opened.size();
    click(527);
    wheel(527, -1.0f);
    EXPECT_EQ(services.popup.opened.size(), opened);
    EXPECT_EQ(shown(527), "Default");

    // A new import shows the main scale, even when the shown channel stays in use.
    importChannelMaps();
    wheel(527, -1.0f);
    ASSERT_EQ(shownScale(), kTwoShown);
    importChannelMaps();
    EXPECT_EQ(shownScale(), kMainShown);
}

// ---- the window's part of the state -------------------------------------------------------------

std::vector<unsigned char> chunkOf(Plug& plug)
{
    void* data = nullptr;
    const VstInt32 size = plug.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
}

void setChunk(Plug& plug, std::vector<unsigned char> chunk)
{
    plug.setChunk(chunk.data(), VstInt32(chunk.size()), false);
}

// The plug's state document with its "settings" object changed by edit (a JSON chunk).
std::vector<unsigned char> stateWithSettings(Plug& plug, const char* settingsJson)
{
    cJSON* root = plug.createStateJson(false);
    cJSON_DeleteItemFromObject(root, "settings");
    cJSON_AddItemToObject(root, "settings", cJSON_Parse(settingsJson));
    char* printed = cJSON_PrintUnformatted(root);
    std::vector<unsigned char> chunk(printed, printed + std::strlen(printed) + 1);
    cJSON_free(printed);
    cJSON_Delete(root);
    return chunk;
}

cJSON* settingsOf(Plug& plug)
{
    cJSON* root = plug.createStateJson(false);
    cJSON* settings = cJSON_DetachItemFromObject(root, "settings");
    cJSON_Delete(root);
    return settings;
}

TEST_F(PlugEdTest, TheWindowStateTravelsWithThePlugState)
{
    importChannelMaps();
    // A window of an earlier session: zoom 2 and a changed UI setting.
    setChunk(*plug, stateWithSettings(*plug, R"({"uimode": 0, "zoomState": 1, "freeWidth": 960,
        "freeHeight": 836, "uiprefs": {"Misc": {"Item": {"value": 7}}}})"));
    refresh();
    refresh();
    ASSERT_EQ(editor->getZoomValue(), 2.0f);
    ASSERT_EQ(editor->getUIPrefValue("Misc", "Item"), 7);
    services.popup.queueChoice({2});
    click(527);
    refresh();
    refresh();
    ASSERT_EQ(shownScale(), kFiveShown);
    const std::vector<unsigned char> saved = chunkOf(*plug);
    cJSON* before = settingsOf(*plug);
    ASSERT_NE(before, nullptr);

    // Into a fresh plug and window, the state set before the window opens and after.
    for (bool openFirst : {false, true}) {
        editor->close();
        plug.reset();
        plug = std::make_unique<Plug>(&RecordingHost::callback);
        plug->setSampleRate(44100.0f);
        editor = dynamic_cast<PlugEd*>(plug->getEditorLink());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getUIPrefValue("Misc", "Item"), 3);
        if (openFirst) {
            editor->open(nullptr);
            refresh();
        }
        setChunk(*plug, saved);
        if (!openFirst)
            editor->open(nullptr);
        refresh();
        refresh();
        EXPECT_EQ(plug->getMultiChannelMask(), 0x0012) << openFirst;
        EXPECT_EQ(editor->getDisplayChannel(), 5) << openFirst;
        EXPECT_EQ(shownScale(), kFiveShown) << openFirst;
        EXPECT_EQ(editor->getZoomValue(), 2.0f) << openFirst;
        EXPECT_EQ(editor->getFreeWidth(), 960) << openFirst;
        EXPECT_EQ(editor->getZoomState(), 1) << openFirst;
        EXPECT_EQ(editor->getUIPrefValue("Misc", "Item"), 7) << openFirst;
        cJSON* after = settingsOf(*plug);
        EXPECT_TRUE(cJSON_Compare(before, after, true)) << openFirst;
        cJSON_Delete(after);
    }
    cJSON_Delete(before);
}

TEST_F(PlugEdTest, AStateWithoutAChannelInUseShowsDefault)
{
    importChannelMaps();
    auto showFive = [this] {
        editor->setParameter(527, 5.0f);
        refresh();
        refresh();
        ASSERT_EQ(shownScale(), kFiveShown);
    };
    for (const char* settings : {R"({"displayChannel": 3})", R"({"displayChannel": 17})",
             R"({"displayChannel": -4})", R"({"displayChannel": 1e300})", R"({"displayChannel": "5"})",
             R"({})", R"(null)"}) {
        showFive();
        setChunk(*plug, stateWithSettings(*plug, settings));
        refresh();
        refresh();
        EXPECT_EQ(editor->getDisplayChannel(), 0) << settings;
        EXPECT_EQ(shownScale(), kMainShown) << settings;
    }
    // A state without channel scales never shows a channel, whatever it saved.
    showFive();
    cJSON* root = plug->createStateJson(false);
    cJSON_DeleteItemFromObject(root, "multiChannelScales");
    char* printed = cJSON_PrintUnformatted(root);
    setChunk(*plug, std::vector<unsigned char>(printed, printed + std::strlen(printed) + 1));
    cJSON_free(printed);
    cJSON_Delete(root);
    refresh();
    refresh();
    EXPECT_EQ(plug->getMultiChannelMask(), 0);
    EXPECT_EQ(shownScale(), kMainShown);
}

// ---- the master status pages ------------------------------------------------------------------

// A second instance in this process: the first one holds the master role.
struct SecondInstance {
    SecondInstance()
    {
        plug = std::make_unique<Plug>(&RecordingHost::callback);
        plug->setSampleRate(44100.0f);
        editor = dynamic_cast<PlugEd*>(plug->getEditorLink());
    }
    ~SecondInstance()
    {
        if (editor)
            editor->close();
    }
    std::unique_ptr<Plug> plug;
    PlugEd* editor = nullptr;
};

TEST_F(PlugEdTest, TheStatusPagesShowTheMasterRole)
{
    EXPECT_EQ(visibleStatusPages(), std::vector<long>{0});
    EXPECT_EQ(editor->getStatusText(), "0 CLIENTS CONNECTED");
    for (bool ipc : {false, true}) {
        standIn->setIPC(ipc);
        SecondInstance second;
        ASSERT_NE(second.editor, nullptr);
        ASSERT_FALSE(second.plug->isMasterInstance());
        ASSERT_TRUE(second.editor->open(nullptr));
        refresh(100, second.editor);
        EXPECT_EQ(visibleStatusPages(second.editor), std::vector<long>{ipc ? 2 : 1}) << ipc;
        // A non-master never writes the status line.
        standIn->setClients(2, 1);
        refresh(100, second.editor);
        EXPECT_EQ(second.editor->getStatusText(), "") << ipc;
        standIn->setClients(0, 0);
    }
    EXPECT_EQ(visibleStatusPages(), std::vector<long>{0});
}

TEST_F(PlugEdTest, ReinitialiseResetsTheLibraryAndTakesTheMasterRole)
{
    standIn->setIPC(true);
    SecondInstance second;
    ASSERT_NE(second.editor, nullptr);
    // The second instance keeps a tuning of its own while it is no master.
    ASSERT_EQ(second.plug->importTuningFile(scl("p.scl", kPentatonic).c_str()), 1);
    ASSERT_TRUE(second.editor->open(nullptr));
    refresh(100, second.editor);
    ASSERT_EQ(visibleStatusPages(second.editor), std::vector<long>{2});
    standIn->setClients(1, 0);

    const size_t calls = standIn->log().size();
    click(PlugEd::kRenitializeOrvane, second.editor);
    const std::vector<std::string> names = standIn->calledNames();
    ASSERT_GT(names.size(), calls);
    EXPECT_EQ(names[calls], "ORV_Reinitialize");
    EXPECT_TRUE(second.plug->isMasterInstance());
    EXPECT_FALSE(plug->isMasterInstance());
    EXPECT_TRUE(standIn->model().hasMaster);
    EXPECT_EQ(std::string(standIn->model().scaleName), second.plug->getScale(-1).name);
    EXPECT_EQ(std::count(names.begin() + long(calls), names.end(), "ORV_Reinitialize"), 1);

    refresh(100, second.editor);
    EXPECT_EQ(visibleStatusPages(second.editor), std::vector<long>{0});
    EXPECT_EQ(second.editor->getStatusText(), "1 CLIENT CONNECTED");
    // The instance that lost the role no longer counts clients.
    standIn->setClients(3, 0);
    refresh();
    EXPECT_EQ(editor->getStatusText(), "0 CLIENTS CONNECTED");
}

} // namespace
