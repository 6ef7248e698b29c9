// The program window on a real plug and the stand-in shared library: the scale texts, the status
// line, drops on the scale box, the import dialog, the channel selector and the SysEx error.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../orv/StandIn.h"
#include "../vst2/RecordingHost.h"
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

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";
constexpr std::array<const char*, 1> kStandInPath = {ORV_STANDIN_PATH};

constexpr const char* kLayout = R"(<layout>
  <CGViewContainer x="0" y="0" width="480" height="418">
    <ScaleBox x="8" y="40" width="464" height="196" tag="kGUIScaleBoxHighlight" stroke="0x162e40" fill="0x0b1720" flags="3" radius="6">
      <TextDisplay x="12" y="8" width="440" height="20" text="DROP A TUNING FILE HERE" fontsize="12" col="0x808080"/>
      <TextParam x="12" y="32" width="440" height="26" tag="kScaleName" align="1"/>
      <TextParam x="12" y="60" width="440" height="22" tag="kScaleDescription" align="1"/>
      <TextParam x="160" y="96" width="290" height="20" tag="kScaleSteps" align="0"/>
      <TextParam x="160" y="118" width="290" height="20" tag="kMapSize" align="0"/>
      <TextParam x="160" y="140" width="290" height="20" tag="kMapStart" align="0"/>
      <TextParam x="160" y="162" width="290" height="20" tag="kRefNote" align="0"/>
    </ScaleBox>
    <DynamicMenu x="160" y="244" width="120" height="22" tag="kDisplayChannelMenu" buildMenuTag="kGUIDisplayChannelMenu"/>
    <ConnectionInfoText x="8" y="334" width="464" height="24"/>
  </CGViewContainer>
</layout>)";

// A drag of (type, data) items, as the frame hands it to views.
class TestDrag : public CDragContainer {
public:
    explicit TestDrag(std::vector<std::pair<int32_t, std::string>> items) : items(std::move(items)) {}
    void* first(int32_t& size, int32_t& type) override
    {
        at = 0;
        return next(size, type);
    }
    void* next(int32_t& size, int32_t& type) override
    {
        if (at >= items.size()) {
            size = 0;
            type = kDragTypeError;
            return nullptr;
        }
        auto& item = items[at++];
        size = int32_t(item.second.size());
        type = item.first;
        return item.second.data();
    }
    int32_t getType(int32_t index) const override
    {
        return index >= 0 && size_t(index) < items.size() ? items[size_t(index)].first : kDragTypeError;
    }
    int32_t getCount() const override { return int32_t(items.size()); }

private:
    std::vector<std::pair<int32_t, std::string>> items;
    size_t at = 0;
};

class PlugEdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(kFontPath, std::ios::binary);
        const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (font.empty())
            GTEST_SKIP() << kFontPath << " is missing (Debian fonts-open-sans)";
        folder = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "work"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "res");
        write("res/ui.xml", kLayout);
        write("res/Montserrat-Bold.TTF", font);
        write("res/OpenSans-Regular.TTF", font);
        write("res/uisettings.json", R"({"Misc": {"Item": {"value": 3}}})");
        cf::setResourcesFolderOverride((folder / "res").string());
        OrvLibrary::load(kStandInPath);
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
    void refresh(uint64_t ms = 100)
    {
        services.clock.advance(ms);
        editor->idle();
        editor->doIdleStuff();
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

} // namespace
