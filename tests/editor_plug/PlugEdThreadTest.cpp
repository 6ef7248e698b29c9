// The program window against the audio thread: SysEx renames the scale and changes the channels in
// use while the window refreshes its texts and steps its channel selector; failed messages stamp
// the error time while the status line reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../orv/StandIn.h"
#include "PlugEdWindow.h"
#include "ControlInterfaces.h"
#include "CTextEdit.h"
#include "OrvLibrary.h"
#include "Plug.h"
#include "PlugEd.h"
#include "ScriptedServices.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A non-real-time scale/octave dump (1-byte form) naming the main scale (16 characters).
Bytes namedDump(const std::string& name, unsigned char value)
{
    // Seven header bytes, 16 name bytes, 12 equal tuning values and two closing bytes make 37
    // bytes. In this form 0x40 leaves a note untuned and one step is one cent, so the 0x48 and
    // 0x38 used below mean 8 cents up and 8 cents down on all twelve notes.
    Bytes bytes = {0xF0, 0x7E, 0x00, 0x08, 0x05, 0x00, 0x03};
    // A name shorter than 16 characters makes at() throw, and characters past the sixteenth are
    // dropped.
    for (size_t i = 0; i < 16; ++i)
        bytes.push_back(static_cast<unsigned char>(name.at(i)));
    bytes.insert(bytes.end(), 12, value);
    bytes.push_back(0x00);
    bytes.push_back(0xF7);
    return bytes;
}

// Real-time scale/octave messages: channel 3 in the 1-byte form, all channels in the 2-byte form.
Bytes toChannelThree()
{
    // The last three header bytes are the channel mask, with channels 1 to 7 in the final one.
    // 0x04 has only bit 2 set, which is channel 3.
    Bytes bytes = {0xF0, 0x7F, 0x00, 0x08, 0x08, 0x00, 0x00, 0x04};
    bytes.insert(bytes.end(), 12, 0x50);
    bytes.push_back(0xF7);
    return bytes;
}
Bytes toAllChannels()
{
    // The mask bytes 0x03, 0x7F, 0x7F set 2 + 7 + 7 = 16 bits, one for each MIDI channel. Each
    // note then takes two 7-bit halves, and 0x40, 0x00 gives 0x2000, the centre of the 14-bit
    // range.
    Bytes bytes = {0xF0, 0x7F, 0x00, 0x08, 0x09, 0x03, 0x7F, 0x7F};
    for (int i = 0; i < 12; ++i) {
        bytes.push_back(0x40);
        bytes.push_back(0x00);
    }
    bytes.push_back(0xF7);
    return bytes;
}

// The audio thread reads the clock to stamp a failed message while the test moves it on.
class SharedClock final : public appkit::Clock {
public:
    uint64_t milliseconds() override { return now.load(); }
    int64_t wallSeconds() override { return 0; }
    // Atomic because both threads use it. Starting well above zero keeps a time stamp taken from
    // it different from 0.
    std::atomic<uint64_t> now{10000};
};

class PlugEdThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before anything that can skip or fail, because TearDown runs even then and
        // must have a clock to put back.
        previousClock = appkit::setClock(&clock);
        folder = std::filesystem::path(QUINTARA_TEST_OUTPUT_DIR) / "work"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A skip leaves SetUp at once, so plug and editor stay null and the test body does not
        // run.
        if (!plugedwindow::writeResources(folder))
            GTEST_SKIP() << plugedwindow::kFontPath << " is missing (Debian fonts-open-sans)";
        OrvLibrary::load(plugedwindow::kStandInPath);
        standIn = std::make_unique<StandIn>(ORV_STANDIN_PATH);
        // The factory must be in place before the plug is asked for its editor, or the cast to
        // PlugEd below has nothing to find.
        Plug::setEditorFactory(makePlugEd);
        // No host callback: the recording host is for one thread only.
        plug = std::make_unique<Plug>(nullptr);
        plug->setSampleRate(44100.0f);
        plug->setParameter(Plug::kSysexRcv, 1.0f);
        editor = dynamic_cast<PlugEd*>(plug->getEditorLink());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->open(nullptr));
        refresh();
    }
    void TearDown() override
    {
        // The editor is null after a skipped or failed SetUp. Otherwise it closes while its plug
        // still exists. The clock is put back last, so that closing and destroying still run on
        // the shared one.
        if (editor)
            editor->close();
        plug.reset();
        Plug::setEditorFactory(nullptr);
        OrvLibrary::close();
        cf::setResourcesFolderOverride("");
        appkit::setClock(previousClock);
    }

    void refresh()
    {
        clock.now += 100;
        editor->idle();
        editor->doIdleStuff();
    }
    std::string text(int32_t tag)
    {
        // Zeroed so that a call that writes nothing reads as an empty string.
        char buffer[256] = {};
        editor->getDisplayText(tag, buffer, sizeof buffer, 0, -1);
        return buffer;
    }
    std::string shown(int32_t tag)
    {
        // The search starts after index -1, thus at the first control, and a negative result means
        // none was found. The fallback text makes a missing control fail a comparison instead of
        // passing as an empty text.
        const int32_t index = editor->nextControlWithTag(tag, -1);
        auto* field = index >= 0 ? dynamic_cast<CTextEdit*>(editor->getControl(index)) : nullptr;
        return field ? field->getText() : std::string("(no text control)");
    }
    // The audio thread's SysEx and render.
    void sendSysex(const Bytes& message)
    {
        // The event takes a non-const pointer, so the constant message is copied. The copy and
        // both event structs live on this stack frame and only have to last through processEvents;
        // the render of 32 frames follows on the same thread.
        Bytes copy = message;
        VstMidiSysexEvent event{};
        event.type = kVstSysExType;
        event.byteSize = sizeof(VstMidiSysexEvent);
        event.dumpBytes = static_cast<VstInt32>(copy.size());
        event.sysexDump = reinterpret_cast<char*>(copy.data());
        VstEvents events{};
        events.numEvents = 1;
        events.events[0] = reinterpret_cast<VstEvent*>(&event);
        plug->processEvents(&events);
        float left[32] = {}, right[32] = {};
        float* outputs[] = {left, right};
        plug->processReplacing(nullptr, outputs, 32);
    }
    std::string write(const std::string& name, const std::string& body)
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(folder / name, std::ios::binary) << body;
        return (folder / name).string();
    }

    appkit::ScriptedServices services;
    SharedClock clock;
    appkit::Clock* previousClock = nullptr;
    std::filesystem::path folder;
    std::unique_ptr<StandIn> standIn;
    std::unique_ptr<Plug> plug;
    PlugEd* editor = nullptr;
};

TEST_F(PlugEdThreadTest, TheWindowShowsWholeTextsWhileSysexRewritesTheScales)
{
    const std::string maps = write("map_2.kbm", "! map_2.kbm\n0\n0\n127\n62\n69\n440.0\n12\n");
    write("map_5.kbm", "! map_5.kbm\n0\n0\n127\n64\n69\n432.0\n12\n");

    std::atomic<bool> stop{false};
    // The lambda captures by reference, so the thread must be joined before this scope ends. The
    // checks below are EXPECT and not ASSERT for that reason: an early return would destroy a
    // running thread and end the process.
    std::thread audio([&] {
        const Bytes alpha = namedDump("Alpha scale name", 0x48);
        const Bytes bravo = namedDump("Bravo scale name", 0x38);
        const Bytes three = toChannelThree();
        const Bytes all = toAllChannels();
        // Even rounds alternate the two names and odd rounds select channel 3, except that rounds
        // 3, 35, 67 and so on switch all channels on. The channels in use thus keep growing and
        // shrinking under the window's selector.
        for (int i = 0; !stop.load(); ++i)
            sendSysex(i % 4 == 0 ? alpha : i % 4 == 1 ? three : i % 4 == 2 ? bravo : (i % 32 == 3 ? all : three));
    });
    // The mapping file is imported again in rounds 0, 50, up to 350, so a change from this thread
    // also meets the SysEx.
    for (int i = 0; i < 400; ++i) {
        if (i % 50 == 0) {
            EXPECT_TRUE(PlugEd::importFileByExtension(*plug, maps));
        }
        CTagUpdate step(PlugEd::kDisplayChannelMenu, i % 3 == 0 ? -1.0f : -2.0f);
        editor->valueChanged(&step);
        refresh();
        // A text caught halfway through a rewrite, such as the start of one name with the end of
        // the other, equals none of the accepted names. The rfind at position 0 accepts whatever
        // begins with that prefix.
        const std::string name = shown(PlugEd::kScaleName);
        EXPECT_TRUE(name == "Alpha scale name" || name == "Bravo scale name" || name.rfind("MTS Scale/Octave", 0) == 0
            || name == "12-TET") << name;
        EXPECT_FALSE(text(PlugEd::kScaleDescription).empty() && text(PlugEd::kScaleName).empty());
    }
    stop = true;
    audio.join();

    // With the audio thread joined, nothing can change the texts between these refreshes and the
    // comparison, so exact equality can be demanded.
    refresh();
    refresh();
    for (int32_t tag = PlugEd::kDisplayChannelMenu; tag <= PlugEd::kRefNote; ++tag)
        EXPECT_EQ(shown(tag), text(tag)) << tag;
    // Channel 0 is accepted whatever the mask. Others count from 1, so channel 3 needs bit 2, the
    // mask value 4.
    const int channel = editor->getDisplayChannel();
    EXPECT_TRUE(channel == 0 || (plug->getMultiChannelMask() >> (channel - 1)) & 1) << channel;
}

TEST_F(PlugEdThreadTest, FailedMessagesOnTheAudioThreadReachTheStatusLine)
{
    const Bytes truncated = {0xF0, 0x7E, 0x00, 0x08, 0x01, 0x00};
    // Here the audio thread sets the flag when its 200 messages are done, and the window loop runs
    // until then.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        for (int i = 0; i < 200; ++i)
            sendSysex(truncated);
        stop = true;
    });
    while (!stop.load())
        editor->updateConnectionInfo();
    audio.join();
    // The loop may have made its last update before the final message arrived, so one more is
    // needed after the join. The clock has not moved since SetUp, so the error has not aged.
    editor->updateConnectionInfo();
    EXPECT_TRUE(editor->isShowingError());
    EXPECT_EQ(editor->getStatusText(), PlugEd::kErrorText);
    EXPECT_NE(editor->getSysexErrorTime(), 0);
}

} // namespace
