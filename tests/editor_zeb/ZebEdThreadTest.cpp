// The OpenGL road's three threads at once: the audio thread writes the tag cache, the display
// thread runs the refresh while it holds the view-tree lock, and the main thread's timer changes
// the view tree (relayouts, tooltips, preset menu, MIDI-learn marks, table settings) under the
// same lock, while the display thread's drawing rebuilds a table's rows.
#include "ZebEdFixture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace zebtest;

namespace {

class TreeLock : public CFrame::ViewTreeLock {
public:
    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

private:
    std::mutex mutex;
};

} // namespace

TEST_F(ZebEdTest, RefreshOnTheDisplayThreadMeetsTheAudioAndMainThreads)
{
    appkit::setClock(nullptr); // the monotonic clock: the scripted one is the main thread's
    setPreference("Slider Tooltips", "On");
    editor->openGL = true;
    open(kLayout);
    TreeLock lock;
    frame()->setViewTreeLock(&lock);
    refresh();
    TipTable* table = this->table(2);
    ASSERT_NE(table, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> audioWrites{0};
    std::thread audio([&] {
        for (int i = 0; !stop.load(); ++i) {
            plug->setParameter(i % Plug::kNumParams, float(i % 100) / 100.0f);
            editor->setParameter(600 + i % 100, float(i));
            audioWrites.fetch_add(1);
        }
    });
    std::thread display([&] {
        for (int n = 0; !stop.load(); ++n) {
            frame()->lockViewTree();
            editor->doIdleStuff();
            if (n % 5 == 0) { // as a draw rebuilds the rows
                table->setRowCount(1 + n % 3);
                table->refresh(false, true);
            }
            frame()->unlockViewTree();
            std::this_thread::yield();
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        if (i % 2)
            moveMouse(255 + i % 130, 252 + i % 55); // over the table's cells
        else
            moveMouse(20 + i % 100, 100 + i % 120);
        if (i % 17 == 0) {
            setPreference("MouseWheel Sensitivity", i % 2 ? "Broad" : "Fine");
            setPreference("Hide Mouse", i % 2 ? "On" : "Off");
            plug->globalPreferencesChanged();
        }
        if (i % 7 == 0)
            editor->loadUIState(nullptr, false); // a relayout
        if (i % 11 == 0)
            editor->queuePreferenceValue(kItemGain, float(i % 10) / 10.0f);
        if (i % 13 == 0)
            editor->setParameter(ZebEd::kGUISetup, float(i % 2));
        editor->idle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    audio.join();
    display.join();

    EXPECT_GT(audioWrites.load(), 0);
    EXPECT_GT(editor->refreshes, 0);
    EXPECT_GT(editor->relayouts, 1);

    // What the audio thread wrote last is what the next refresh shows.
    for (int p = 0; p < Plug::kNumParams; ++p)
        plug->setParameter(p, 0.25f);
    editor->applied.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    displayRefresh();
    int seen = 0;
    for (const auto& [tag, value] : editor->applied)
        if (tag >= 0 && tag < Plug::kNumParams) {
            EXPECT_FLOAT_EQ(value, 0.25f) << tag;
            ++seen;
        }
    EXPECT_EQ(seen, Plug::kNumParams);
    frame()->setViewTreeLock(nullptr);
}
