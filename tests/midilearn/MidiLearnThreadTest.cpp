// The map between the audio threads of several instances and the editor's main thread.
#include "MidiLearnMap.h"

#include "MidiEvents.h"
#include "PreferenceFixture.h"

#include "../plugcore/TestPlug.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class MidiLearnThreadTest : public PreferenceFixture {
protected:
    std::vector<int> storedTable()
    {
        std::vector<int> table;
        // Text that does not parse gives a null array, which the loop and cJSON_Delete() both
        // accept. The result is then an empty vector, which cannot equal the kNumControllers
        // entries of tableOf().
        cJSON* array = cJSON_Parse(stored(MidiLearnMap::kPreferenceKey).c_str());
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, array)
            table.push_back(item->valueint);
        cJSON_Delete(array);
        return table;
    }
    std::vector<int> tableOf(const MidiLearnMap& map)
    {
        std::vector<int> table;
        for (int cc = 0; cc < MidiLearnMap::kNumControllers; ++cc)
            table.push_back(map.parameterForController(cc));
        return table;
    }

    // Uses the application id that stored() reads, so what the map saves shows up in
    // storedTable().
    GlobalPreferences prefs{kApp};
};

// Two instances see a controller at the same moment: one of them takes the learn.
TEST_F(MidiLearnThreadTest, ALearnCompletesOnceAcrossInstances)
{
    MidiLearnMap map(prefs);
    TestPlug first{threeParams()};
    TestPlug second{threeParams()};
    for (int round = 0; round < 200; ++round) {
        map.startLearning(1);
        std::atomic<int> ready{0};
        auto play = [&](TestPlug& plug, int cc) {
            EventList events{controlChange(cc, 64)};
            ready.fetch_add(1);
            // Spins until both threads have their events built, so that the two handle() calls
            // start as close together as possible.
            while (ready.load() < 2) {
            }
            map.handle(events.get(), plug);
        };
        std::thread a(play, std::ref(first), 10);
        std::thread b(play, std::ref(second), 20);
        a.join();
        b.join();
        const bool tenBound = map.parameterForController(10) == 1;
        const bool twentyBound = map.parameterForController(20) == 1;
        // Unequal flags mean exactly one binding: this fails when both controllers were taken and
        // also when neither was.
        ASSERT_NE(tenBound, twentyBound) << "round " << round;
        ASSERT_FALSE(map.isLearning());
        map.forgetParameter(1);
    }
}

// The editor learns, cancels and unlearns while the audio thread plays controllers and completes
// learns.
TEST_F(MidiLearnThreadTest, TheEditorAndTheAudioThreadShareTheMap)
{
    MidiLearnMap map(prefs);
    TestPlug plug{threeParams()};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        int cc = 0;
        while (!stop.load()) {
            EventList events{controlChange(cc, cc), controlChange((cc + 64) % 128, 127)};
            map.handle(events.get(), plug);
            cc = (cc + 1) % 128;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        const int param = i % 3;
        // The periods 3 and 4 share no factor, so within 12 steps each action meets each
        // parameter. At i = 3, parameter 0 gets controller 21.
        switch (i % 4) {
        case 0: map.startLearning(param); break;
        case 1: map.cancelLearning(); break;
        case 2: map.forgetParameter(param); break;
        default: map.assign(param, (i * 7) % 128); break;
        }
        // The audio thread may finish a learn at any moment, so only an upper bound holds: no
        // parameter above 2 is ever learned.
        EXPECT_LE(map.learningParameter(), 2);
    }
    // The thread must have ended before the comparison, or a learn it completes could change the
    // map between the two reads.
    stop.store(true);
    audio.join();
    EXPECT_EQ(storedTable(), tableOf(map));
}

// Saves from two threads overlap; whichever lands last must hold both threads' changes.
TEST_F(MidiLearnThreadTest, OverlappingSavesStoreTheNewestTable)
{
    MidiLearnMap map(prefs);
    for (int round = 0; round < 300; ++round) {
        std::atomic<int> ready{0};
        auto bind = [&](int param, int firstCc) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            // Thread a binds controllers 0 to 19 and thread b 64 to 83, so the two never claim the
            // same one.
            for (int k = 0; k < 20; ++k)
                map.assign(param, firstCc + k);
        };
        std::thread a(bind, 0, 0);
        std::thread b(bind, 1, 64);
        a.join();
        b.join();
        ASSERT_EQ(storedTable(), tableOf(map)) << "round " << round;
    }
}

} // namespace
