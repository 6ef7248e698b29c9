// The port menu's fitted text crosses to a drawing thread: the main thread changes the value while
// another thread draws, and every drawn text is one the main thread made whole.
#include <atomic>
#include <set>
#include <thread>

#include "CRecordingDrawContext.h"
#include "MidiPortSelect.h"
#include "PeripheryFixture.h"

using namespace controltest;

namespace {
class TwoPorts : public MidiPortProvider {
public:
    int getNumPorts() override { return 2; }
    bool getPortName(int index, std::string& name) override
    {
        name = index == 0 ? "Keyboard Port Number One" : "Pads";
        return true;
    }
};
} // namespace

TEST(MidiPortSelectThreads, TheDrawTakesWholeTexts)
{
    ControlBench bench;
    TwoPorts ports;
    auto* menu = bench.attach(new MidiPortSelectMenu(CRect(0, 0, 60, 20), &bench.listener, 3, fakeFont(), 0, 10, 0,
        "None", nullptr, &ports));
    std::atomic<bool> stop{false};
    std::atomic<int> draws{0};
    std::thread drawer([&] {
        CRecordingDrawContext context(CRect(0, 0, 100, 20));
        while (!stop.load()) {
            menu->draw(&context);
            ++draws;
        }
    });
    for (int i = 0; i < 2000 || draws.load() < 200; ++i)
        menu->setValue(float(i % 4 == 1 ? 3 : i % 4));
    menu->setValue(3);
    stop.store(true);
    drawer.join();
    const std::set<std::string> allowed = {"None", "Keyboard Po\xE2\x80\xA6", "Pads"};
    for (const std::string& text : bench.text.texts())
        EXPECT_TRUE(allowed.count(text)) << text;
    EXPECT_FALSE(bench.text.texts().empty());
    EXPECT_EQ(menu->getFittedText(), "Pads") << "value 3: the second port";
}
