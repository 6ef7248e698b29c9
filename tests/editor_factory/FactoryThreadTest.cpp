// The factory's rows and the preferences panel drawn on a drawing thread (holding the view-tree
// lock, as the display link does) while the main thread changes them: label colours, resizes,
// values from the refresh, the panel's scrolling.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "FactoryFixture.h"
#include "ZebComposite.h"
#include "ZebPreferences.h"

using namespace factorytest;

namespace {

class TreeLock : public CFrame::ViewTreeLock {
public:
    void lock() override { mutex.lock(); }
    void unlock() override { mutex.unlock(); }

private:
    std::mutex mutex;
};

template <class T>
T* firstOf(CFrame* frame)
{
    for (int32_t i = 0; i < frame->getNbViews(); ++i)
        if (auto* view = dynamic_cast<T*>(frame->getView(i)))
            return view;
    return nullptr;
}

TEST_F(EditorCase, RowsAndPanelDrawnWhileTheMainThreadChangesThem)
{
    appkit::setClock(nullptr);  // the monotonic clock: the scripted one belongs to the main thread
    open(R"(<Preferences x="0" y="0" width="560" height="60" pages="Help\nMouse" numPages="2"/>
            <ControlText x="0" y="100" width="200" height="20" tag="kSynthMode" label="Mode"/>
            <ZebSelectorButtonStripFS2 x="0" y="130" width="150" height="20" tag="kSynthMode" numButtons="3"
                text="A\nB\nC"/>)");
    auto* panel = firstOf<ZebPreferences>(frame());
    auto* row = firstOf<nZebControlText>(frame());
    auto* strip = firstOf<ZebSelectorButtonStrip>(frame());
    ASSERT_TRUE(panel && row && strip);
    TreeLock lock;
    frame()->setViewTreeLock(&lock);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread display([&] {
        controltest::FakeGLContext context(CRect(0, 0, 480, 370), 1, 1);
        while (!stop.load()) {
            frame()->lockViewTree();
            frame()->drawRect(&context, CRect(0, 0, 480, 370));
            frame()->unlockViewTree();
            context.ops.clear();
            frames.fetch_add(1);
            std::this_thread::yield();
        }
    });

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        row->setLabelColour(i % 2 ? 0xff4ca0dfu : 0xff808080u);
        row->setViewSize(CRect(0, 100, 200 + i % 3 * 20, 120));
        strip->setValue(float(i % 3));
        strip->setViewSize(CRect(0, 130, 150 + i % 2 * 30, 150));
        panel->onWheel(CPoint(300, 30), kMouseWheelAxisY, i % 4 < 2 ? -1.0f : 1.0f, 0);
        editor->queuePreferenceValue(kWheel, float(i % 3));
        editor->idle();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop = true;
    display.join();
    EXPECT_GT(frames.load(), 0);
    editor->close();  // the frame goes while its lock lives
}

} // namespace
