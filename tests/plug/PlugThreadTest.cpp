// The audio thread (SysEx, notes, automated bypass, render) against the main thread (state loads,
// imports, pushes, reads of the tuning): nobody sees a half-written tuning and the audio thread
// never waits.
#include "PlugTestSupport.h"

#include "../cf/TestSupport.h"

#include <condition_variable>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// A one-shot signal between the two threads.
class Signal {
public:
    void raise()
    {
        std::lock_guard lock(mutex);
        raised = true;
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return raised; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool raised = false;
};

// Holds the tunings on the main thread: the editor refresh at the end of a push runs under the
// tuning lock, and this editor waits there until released.
class BlockingEditor : public FakeEditor {
public:
    void setParameter(VstInt32 tag, float value) override
    {
        FakeEditor::setParameter(tag, value);
        if (std::this_thread::get_id() == mainThread && armed.exchange(false)) {
            locked.raise();
            release.wait();
        }
    }
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> armed{false};
    Signal locked;
    Signal release;
};

class PlugThreadTest : public PlugTest {
protected:
    // The fixture's plug gives up its place to one that owns a blocking editor and no host
    // callback (whose recorder is for one thread only).
    void makeBlockingPlug()
    {
        plug.reset();
        standIn.reset();
        Plug::setEditorFactory([](Plug&) -> PlugEditorLink* { return new BlockingEditor; });
        plug = std::make_unique<Plug>(nullptr);
        Plug::setEditorFactory([](Plug&) -> PlugEditorLink* { return new FakeEditor; });
        plug->setSampleRate(kSampleRate);
        plug->setParameter(Plug::kSysexRcv, 1.0f);
    }
    BlockingEditor& blockingEditor() { return static_cast<BlockingEditor&>(editor()); }

    // Runs work on the main thread while it holds the tunings, and audio meanwhile on another thread.
    void whileTuningsHeld(const std::function<void()>& audio)
    {
        blockingEditor().armed = true;
        std::thread audioThread([&] {
            blockingEditor().locked.wait();
            audio();
            blockingEditor().release.raise();
        });
        plug->sendTuningToLibrary(true);
        audioThread.join();
    }
};

TEST_F(PlugThreadTest, SysexMeetingHeldTuningsWaitsForTheNextBlock)
{
    makeBlockingPlug();
    whileTuningsHeld([&] {
        sendSysex(bulkDump("Deferred", equalWords(1)));
        render(64); // still held: the message keeps waiting, and nothing blocks
    });
    EXPECT_EQ(plug->getScale(-1).name, "12-TET");

    render(64);
    EXPECT_EQ(plug->getScale(-1).name, "Deferred");
    EXPECT_STREQ(standIn.model().scaleName, "Deferred");
    EXPECT_EQ(editor().sysexErrorTime.load(), 0);
}

TEST_F(PlugThreadTest, DeferredMessagesKeepTheirOrder)
{
    makeBlockingPlug();
    whileTuningsHeld([&] {
        sendSysex(bulkDump("First", equalWords(1)));
        sendSysex(singleNote({{69, frequencyWord(69)}}));
        sendSysex(scaleOctave1Byte(0x0002, filled(70))); // channel 2
    });
    render(64);
    EXPECT_EQ(plug->getScale(-1).name, "MTS Single Note Tuning Change");
    EXPECT_NEAR(plug->getScale(-1).freqs[60], wordFrequency(61), 1e-9);
    EXPECT_EQ(plug->getMultiChannelMask(), 0x0002);
}

TEST_F(PlugThreadTest, SysexBeyondThePendingRoomIsLostWithAnError)
{
    makeBlockingPlug();
    const Bytes dump = bulkDump("Many", equalWords(1));
    const size_t fitting = Plug::kPendingSysexSize / (dump.size() + 2);
    whileTuningsHeld([&] {
        for (size_t i = 0; i <= fitting; ++i) {
            editor().ticks = static_cast<int64_t>(100 + i);
            sendSysex(dump);
        }
    });
    EXPECT_EQ(editor().sysexErrorTime.load(), static_cast<int64_t>(100 + fitting));
    render(64);
    EXPECT_EQ(plug->getScale(-1).name, "Many");
}

TEST_F(PlugThreadTest, BypassMeetingHeldTuningsIsPushedByTheHolder)
{
    makeBlockingPlug();
    loadState(*plug, R"({"scale": {"name": "Held"}})");
    whileTuningsHeld([&] { plug->setParameter(Plug::kBypass, 1.0f); });
    // The main thread's release did the push; no block has run since.
    EXPECT_STREQ(standIn.model().scaleName, "12-TET");
    EXPECT_TRUE(standIn.model().masterBypassed);

    whileTuningsHeld([&] { plug->setParameter(Plug::kBypass, 0.0f); });
    EXPECT_STREQ(standIn.model().scaleName, "Held");
}

// Both threads at full speed. Each writer leaves a tuning whose fields belong together; a reader
// that saw one half-written would find a name with the wrong sizes.
TEST_F(PlugThreadTest, WritersOnBothThreadsNeverShowAHalfWrittenTuning)
{
    makeBlockingPlug();
    testsupport::TempFolder folder;
    std::ofstream(folder / "seven.scl") << "! seven.scl\nSeven\n 7\n!\n 9/8\n 5/4\n 4/3\n 3/2\n 5/3\n 15/8\n 2/1\n";
    const std::string scale = folder / "seven.scl";

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        const Bytes dump = bulkDump("Dump", equalWords(2));
        const Bytes twoByte = scaleOctave2Byte(0xffff, filled(0x1000));
        const Bytes toChannel = scaleOctave1Byte(0x0100, filled(20));
        for (int i = 0; !stop.load(); ++i) {
            sendSysex(i % 3 == 0 ? dump : i % 3 == 1 ? twoByte : toChannel);
            sendMidi(0x90, static_cast<unsigned char>(40 + i % 40), 90);
            sendMidi(0x80, static_cast<unsigned char>(40 + (i + 20) % 40), 0);
            if (i % 50 == 0)
                plug->setParameter(Plug::kBypass, (i / 50) % 2 ? 1.0f : 0.0f);
            render(32);
        }
    });

    auto consistent = [](const ScaleDefinition& s) {
        if (s.name == "Dump")
            return s.octSize == 127 && s.mapSize == 127 && s.tonicKey == 0;
        if (s.name == "State" || s.name == "seven.scl")
            return s.octSize == 7 && s.mapSize == 7 && s.tonicKey == 60;
        if (s.name == "MTS Scale/Octave Tuning 2-Byte Form" || s.name == "MTS Scale/Octave Tuning 1-Byte Form")
            return s.octSize == 12 && s.mapSize == 12 && s.tonicKey == 60;
        return s.name == "12-TET";
    };
    // Bursts of reads between the main thread's writes, while the audio thread goes on writing.
    int inconsistent = 0;
    for (int i = 0; i < 40; ++i) {
        for (int read = 0; read < 50; ++read)
            inconsistent += !consistent(plug->getScale(read % 2 ? 8 : -1));
        switch (i % 4) {
        case 0: loadState(*plug, R"({"scale": {"name": "State", "octsize": 7, "mapsize": 7, "tonickey": 60}})"); break;
        case 1: EXPECT_EQ(plug->importTuningFile(scale.c_str()), 1); break;
        case 2: cJSON_Delete(plug->createStateJson(false)); break;
        default: plug->sendTuningToLibrary(false); break;
        }
        char text[256];
        plug->getValueText(Plug::kScaleName, text, false, -1);
    }
    EXPECT_EQ(inconsistent, 0);
    stop = true;
    audio.join();

}

} // namespace
