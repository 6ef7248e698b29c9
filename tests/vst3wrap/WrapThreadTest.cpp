// The wrapper between the host's audio thread and its main thread (run under ThreadSanitizer).
#include "WrapFixture.h"

#include <atomic>
#include <thread>

namespace {

using vst3host::EventList;
using vst3host::ParameterChanges;

// Both tests here use a block size of 64, the same number that SetUp passes to setup, both for the
// AudioBlock and for run().
class WrapThreads : public WrapTest {
protected:
    void SetUp() override
    {
        make();
        setup(48000, 64);
    }
};

// The interleaving is what matters here. The two threads touch the same parameters without any
// lock in the test, and summing the values just keeps the reads in use.
TEST_F(WrapThreads, MainThreadReadsAndSetsWhileTheAudioThreadProcesses)
{
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        ParameterChanges changes;
        AudioBlock block({}, {2}, 64);
        for (int i = 0; !stop.load(); ++i) {
            // Each round starts from an empty list, so a block carries one change for each of the
            // two parameters, with values from 0 to 0.99 or 0.98.
            changes.clear();
            changes.add(2, 0, (i % 100) / 100.0);
            changes.add(VST3Wrap::kControllerId + 1, 0, (i % 50) / 50.0);
            ProcessData data = block.data(nullptr, &changes);
            wrap->process(data);
        }
    });
    double sum = 0;
    for (int i = 0; i < 2000; ++i) {
        sum += wrap->getParamNormalized(2) + wrap->getParamNormalized(VST3Wrap::kControllerId + 1);
        // The value steps through 0, 0.5 and 1 while the audio thread changes the same parameter.
        wrap->setParamNormalized(VST3Wrap::kControllerId + 1, (i % 3) / 2.0);
        wrap->setParamNormalized(3, (i % 2) ? 1.0 : 0.0);
        ParameterInfo info{};
        wrap->getParameterInfo(i % 135, info);
    }
    // The flag must be set before the join, because the audio loop has no other way to end.
    stop = true;
    audio.join();
    EXPECT_GE(sum, 0.0);
}

TEST_F(WrapThreads, EventsSentFromAnotherThreadArriveInOrder)
{
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        for (int i = 0; i < 100; ++i) {
            VstMidiEvent cc{};
            cc.type = kVstMidiType;
            cc.midiData[0] = static_cast<char>(0xB0);
            cc.midiData[1] = 1;
            cc.midiData[2] = static_cast<char>(i);
            VstEvents list{};
            list.numEvents = 1;
            list.events[0] = reinterpret_cast<VstEvent*>(&cc);
            plug->sendVstEventsToHost(&list);
        }
        sent = true;
    });
    std::vector<int> values;
    while (values.size() < 100) {
        // The flag is read before the block runs. If it was already set and the block still brings
        // nothing, no event can follow. Read after the block, it could hide events sent in
        // between.
        const bool done = sent.load();
        EventList out;
        ASSERT_EQ(run(64, nullptr, nullptr, &out), kResultOk);
        for (const Event& e : out.events())
            values.push_back(e.midiCCOut.value);
        // A lost event ends the loop here and fails the size check below, instead of looping
        // forever.
        if (done && out.events().empty())
            break;
    }
    sender.join();
    ASSERT_EQ(values.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(values[static_cast<size_t>(i)], i);
}

} // namespace
