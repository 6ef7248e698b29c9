#include "MidiLearnMap.h"

#include "MidiEvents.h"
#include "PreferenceFixture.h"
#include "ZebGlobalPreferences.h"

#include "../plugcore/TestPlug.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Table = std::vector<int>;

Table unbound()
{
    return Table(MidiLearnMap::kNumControllers, MidiLearnMap::kNone);
}

Table tableOf(const MidiLearnMap& map)
{
    Table table;
    for (int cc = 0; cc < MidiLearnMap::kNumControllers; ++cc)
        table.push_back(map.parameterForController(cc));
    return table;
}

// A stored "MIDIMap" text as a table; empty when it is no array of 128 numbers.
Table parseStored(const std::string& text)
{
    Table table;
    cJSON* array = cJSON_Parse(text.c_str());
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array)
        table.push_back(item->valueint);
    cJSON_Delete(array);
    return table.size() == MidiLearnMap::kNumControllers ? table : Table{};
}

std::string jsonArray(const Table& table)
{
    std::string text = "[";
    for (int entry : table)
        text += std::to_string(entry) + ",";
    text.back() = ']';
    return text;
}

using Automation = std::vector<std::pair<VstInt32, float>>;

// Records what it is asked to set, before the core filters it.
class AutomationPlug : public TestPlug {
public:
    using TestPlug::TestPlug;
    void setParameterAutomated(VstInt32 index, float normalized) override
    {
        automated.emplace_back(index, normalized);
        TestPlug::setParameterAutomated(index, normalized);
    }
    Automation automated;
};

// A map on fresh preferences and a three-parameter plug whose host records the automation.
class MidiLearnMapTest : public PreferenceFixture {
protected:
    Table storedTable() { return parseStored(stored(MidiLearnMap::kPreferenceKey)); }
    const Automation& automation() const { return plug.automated; }
    void clearAutomation() { plug.automated.clear(); }

    GlobalPreferences prefs{kApp};
    RecordingHost host;
    AutomationPlug plug{threeParams(), RecordingHost::callback};
};

TEST_F(MidiLearnMapTest, StoredMapsLoadInControllerOrder)
{
    Table full = unbound();
    full[0] = 2;
    full[127] = 0;
    Table shortMap = unbound();
    shortMap[0] = 1;
    shortMap[1] = -1;
    shortMap[2] = 2;
    Table mixed = unbound();
    mixed[5] = 1;
    mixed[6] = 7; // kept: whether it names a parameter is the plug's to judge
    std::string tooLong = jsonArray(Table(130, 1));
    struct Case {
        const char* what;
        std::string text;
        Table expected;
    };
    for (const Case& c : {
             Case{"full", jsonArray(full), full},
             Case{"short", "[1,-1,2]", shortMap},
             Case{"long", tooLong, Table(MidiLearnMap::kNumControllers, 1)},
             Case{"entries out of range", R"([-5,1.5,1e12,"2",null,1,7,[3],-2147483649])", mixed},
             Case{"corrupt", "[1,2", unbound()},
             Case{"no array", R"({"0":1})", unbound()},
             Case{"empty", "", unbound()},
             Case{"over 4096 bytes", "[1" + std::string(5000, ' ') + "]", unbound()},
         }) {
        SCOPED_TRACE(c.what);
        setStored(MidiLearnMap::kPreferenceKey, c.text);
        MidiLearnMap map(prefs);
        EXPECT_EQ(tableOf(map), c.expected);
        EXPECT_EQ(stored(MidiLearnMap::kPreferenceKey), c.text); // loading writes nothing
    }
}

TEST_F(MidiLearnMapTest, LearningBindsTheNextControllerAndStoresTheMapAtOnce)
{
    MidiLearnMap map(prefs);
    map.assign(2, 3);
    map.startLearning(2);
    EXPECT_TRUE(map.isLearning());
    EXPECT_EQ(map.learningParameter(), 2);

    EventList events{midiEvent(0x90, 60, 100), controlChange(7, 64, 5)};
    map.handle(events.get(), plug);

    EXPECT_FALSE(map.isLearning());
    Table expected = unbound();
    expected[7] = 2; // CC 3 lost its binding to parameter 2
    EXPECT_EQ(tableOf(map), expected);
    EXPECT_EQ(storedTable(), expected);
    EXPECT_EQ(map.findController(2), 7);
    // The learning controller's value already moves the parameter.
    EXPECT_EQ(automation(), (Automation{{2, 0.5f}}));
    EXPECT_FLOAT_EQ(plug.getParameter(2), 0.5f);
    ASSERT_EQ(host.callsOf(audioMasterAutomate).size(), 1u);
    EXPECT_EQ(host.callsOf(audioMasterAutomate)[0].index, 2);

    MidiLearnMap reloaded(prefs);
    EXPECT_EQ(tableOf(reloaded), expected);
}

TEST_F(MidiLearnMapTest, UnlearningAndCancellingLeaveNoBinding)
{
    MidiLearnMap map(prefs);
    map.assign(1, 20);
    map.assign(0, 21);
    map.assign(2, 30 + MidiLearnMap::kNumControllers); // controller numbers are taken mod 128
    EXPECT_EQ(map.findController(2), 30);
    map.assign(2, -1);
    EXPECT_EQ(map.findController(2), 127);
    map.forgetParameter(1);
    map.forgetParameter(2);
    EXPECT_EQ(map.findController(1), MidiLearnMap::kNone);
    EXPECT_EQ(map.findController(0), 21);
    Table expected = unbound();
    expected[21] = 0;
    EXPECT_EQ(storedTable(), expected);

    map.startLearning(1);
    map.cancelLearning();
    EventList events{controlChange(30, 10)};
    map.handle(events.get(), plug);
    EXPECT_EQ(tableOf(map), expected);
    EXPECT_TRUE(automation().empty());
}

TEST_F(MidiLearnMapTest, ControllerValuesBecomeAutomatedChanges)
{
    struct Case {
        int value;
        float normalized;
    };
    for (const Case& c : {Case{0, 0.0f}, Case{1, 1.0f / 128.0f}, Case{64, 0.5f}, Case{65, 0.5f + 0.5f / 63.0f},
                          Case{127, 1.0f}})
        EXPECT_FLOAT_EQ(MidiLearnMap::controllerToNormalized(c.value), c.normalized) << c.value;

    MidiLearnMap map(prefs);
    map.assign(0, 1);
    map.assign(1, 2);
    // Any channel, both MIDI records; other messages and other event types are passed over.
    VstEvent sysex{};
    sysex.type = kVstSysExType;
    EventList events{controlChange(1, 127, 15),
                     controlChange(2, 64, 0, kFrameworkMidiType),
                     midiEvent(0xE0, 1, 127), // pitch bend
                     midiEvent(0xA0, 1, 127), // poly pressure on key 1
                     sysex,
                     controlChange(1, 0)};
    map.handle(events.get(), plug);
    EXPECT_EQ(automation(), (Automation{{0, 1.0f}, {1, 0.5f}, {0, 0.0f}}));

    clearAutomation();
    map.setEnabled(false);
    map.startLearning(2);
    EventList more{controlChange(5, 127)};
    map.handle(more.get(), plug);
    EXPECT_EQ(map.parameterForController(5), 2); // learning goes on while disabled
    EXPECT_TRUE(automation().empty());
}

// The stored map and the MIDI bytes come from outside: nothing that is not a parameter of the
// plug or not a data byte may reach the plug or index the table.
TEST_F(MidiLearnMapTest, EntriesAndBytesOutOfRangeAreIgnored)
{
    Table stored = unbound();
    stored[0] = 3; // the plug has parameters 0..2
    stored[1] = 1000;
    stored[2] = 1;
    setStored(MidiLearnMap::kPreferenceKey, jsonArray(stored));
    MidiLearnMap map(prefs);
    EventList outOfRange{controlChange(0, 10), controlChange(1, 10)};
    map.handle(outOfRange.get(), plug);
    EXPECT_TRUE(automation().empty());

    map.startLearning(1);
    EventList malformed{controlChange(0x80, 10), controlChange(0xFF, 10), controlChange(2, 0x80)};
    map.handle(malformed.get(), plug);
    EXPECT_TRUE(automation().empty());
    EXPECT_EQ(map.learningParameter(), 1); // still waiting for a good controller
    EventList good{controlChange(0, 10)};
    map.handle(good.get(), plug);
    EXPECT_EQ(map.parameterForController(0), 1);
    EXPECT_EQ(map.parameterForController(2), MidiLearnMap::kNone);
    EXPECT_EQ(automation(), (Automation{{1, 10.0f / 128.0f}}));

    // A learn for something that is no parameter of the plug ends without a binding.
    for (int param : {3, -7}) {
        clearAutomation();
        map.startLearning(param);
        EventList events{controlChange(40, 64)};
        map.handle(events.get(), plug);
        EXPECT_FALSE(map.isLearning());
        EXPECT_EQ(map.parameterForController(40), MidiLearnMap::kNone);
        EXPECT_TRUE(automation().empty());
    }
    EXPECT_EQ(map.parameterForController(-1), MidiLearnMap::kNone);
    EXPECT_EQ(map.parameterForController(128), MidiLearnMap::kNone);
    map.handle(nullptr, plug);
}

// The program's map reads and writes through the program's preferences.
TEST_F(MidiLearnMapTest, TheProcessWideMapUsesTheProgramPreferences)
{
    setStored(MidiLearnMap::kPreferenceKey, "[-1,2]");
    MidiLearnMap& map = MidiLearnMap::instance();
    EXPECT_EQ(&map, &MidiLearnMap::instance());
    EXPECT_EQ(map.parameterForController(1), 2);
    map.startLearning(0);
    EventList events{controlChange(9, 127)};
    MidiLearnMap::handleEvents(events.get(), plug);
    EXPECT_EQ(storedTable()[9], 0);
    EXPECT_EQ(automation(), (Automation{{0, 1.0f}}));
}

} // namespace
