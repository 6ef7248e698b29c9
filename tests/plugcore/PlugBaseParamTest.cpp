/*
 * Builds plugs from small parameter tables and checks how values are stored, converted, reported
 * and shown as text. A parameter exists as a normalized value from 0 to 1, as a plain value in its
 * own range and as an entry in the current program, and setting it has to keep the three in step.
 * From there a change goes on to the editor and, if automated, to the host. The recording host and
 * editor keep what reaches them, and tests clear the host after construction so that only the
 * calls under test are counted.
 */
#include "TestPlug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

TEST(PlugBaseConstruction, TableDefaultsReachRecordsAndPrograms)
{
    std::vector<PlugParam> table = threeParams();
    // With the square curve the normalized value is the square root of the plain one: 0.12589255
    // becomes about 0.3548.
    table.push_back(makeParam("Synth Level", kCurveSquare, 0.0f, 1.0f, 0.12589255f));
    TestPlug plug(table, nullptr, 2);

    EXPECT_NEAR(plug.getParameterDefault(3), 0.3548, 1e-4); // square root of the -18 dB level
    EXPECT_EQ(plug.tableEntry(3).normalized, plug.getParameterDefault(3));
    // The second of three choices is stored as 1/3, not 1/2, because each choice takes an equal
    // third of the range.
    EXPECT_FLOAT_EQ(plug.getParameterDefault(1), 1.0f / 3.0f);
    for (VstInt32 i = 0; i < 4; ++i) {
        EXPECT_EQ(plug.getParameter(i), plug.getParameterDefault(i));
        EXPECT_EQ(plug.getParameterPlain(i), plug.tableEntry(i).value);
        // Both programs start with the defaults, not just the current one.
        for (VstInt32 p = 0; p < 2; ++p)
            EXPECT_EQ(plug.getProgramRecord(p)->values[i], plug.getParameterDefault(i));
    }
    char name[kVstMaxProgNameLen];
    ASSERT_TRUE(plug.getProgramNameIndexed(0, 1, name));
    EXPECT_STREQ(name, "None");
    EXPECT_EQ(plug.getProgram(), 0);

    const AEffect* record = plug.getAeffect();
    EXPECT_EQ(record->uniqueID, fourCharCode("ZQNT"));
    EXPECT_EQ(record->numInputs, 2);
    EXPECT_EQ(record->numOutputs, 2);
    EXPECT_EQ(record->flags, effFlagsCanReplacing | effFlagsCanDoubleReplacing | effFlagsCanMono);
}

TEST(PlugBaseConstruction, HostFlagsComeFromTheProductString)
{
    struct Case {
        const char* product;
        bool waveLab, live;
    };
    // The name is also found inside a longer string with a version number. Other products and an
    // empty string set neither flag.
    const Case cases[] = {{"WaveLab 11", true, false}, {"Ableton Live 11", false, true},
                          {"Live", false, true},       {"Cubase", false, false},
                          {"", false, false}};
    for (const Case& c : cases) {
        RecordingHost host;
        // The product is filled in before the plug is built, so the constructor already sees the
        // right answer. Each case needs a host and a plug of its own.
        host.product = c.product;
        TestPlug plug(threeParams(), RecordingHost::callback);
        EXPECT_EQ(plug.isHostWaveLab(), c.waveLab) << c.product;
        EXPECT_EQ(plug.isHostLive(), c.live) << c.product;
    }
}

TEST(PlugBaseParams, IndicesOutsideTheTableGetNeutralAnswers)
{
    RecordingHost host;
    TestPlug plug(threeParams(), RecordingHost::callback);
    auto* editor = new RecordingEditor(&plug);
    plug.setEditor(editor);
    host.clear();

    // Tries the index just below the table, the first one past its three entries, one far outside
    // and a four-character code, which as a number is far larger still.
    for (VstInt32 index : {-1, 3, 500, fourCharCode("prog")}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(plug.getParameter(index), 0.0f);
        EXPECT_EQ(plug.getParameterDefault(index), 0.0f);
        EXPECT_EQ(plug.plainToNormalized(index, 1.0f), 0.0f);
        EXPECT_EQ(plug.normalizedToPlain(index, 1.0f), 0.0f);
        EXPECT_EQ(plug.getParameterNormalized(index), 0.0f);
        EXPECT_EQ(plug.getParameterPlain(index), 0.0f);
        EXPECT_EQ(plug.getParameterCurve(index), -1);
        EXPECT_EQ(plug.getParameterMin(index), 0.0f);
        EXPECT_EQ(plug.getParameterMax(index), 1.0f);
        EXPECT_EQ(plug.getParameterNumSteps(index), 0);
        EXPECT_EQ(plug.getParameterStepSize(index), 1);
        EXPECT_EQ(plug.getParameterUnit(index), 0);
        // Without a parameter there are no steps to convert, so the value comes back unchanged.
        EXPECT_EQ(plug.convertForHost(index, true, 0.3f), 0.3f);
        // The marker tells a buffer that was left alone from one that was emptied.
        char text[kVstMaxParamStrLen] = "untouched";
        plug.getParameterName(index, text);
        plug.getValueText(index, text, false, -1);
        plug.formatValueText(index, text, false, -1, 0.5f);
        EXPECT_STREQ(text, "untouched");

        // Not a parameter: nothing is stored, no hook runs, nothing reaches the editor or host.
        plug.setParameterAutomated(index, 0.5f);
    }
    EXPECT_TRUE(editor->updates.empty());
    EXPECT_TRUE(plug.changes.empty());
    EXPECT_TRUE(host.calls.empty());
}

TEST(PlugBaseParams, SetParameterStoresEverywhereAndTellsTheEditor)
{
    TestPlug plug(threeParams());
    auto* editor = new RecordingEditor(&plug);
    plug.setEditor(editor);

    plug.setParameter(1, 1.0f);
    EXPECT_EQ(plug.getParameter(1), 1.0f);
    EXPECT_EQ(plug.getParameterPlain(1), 2.0f);
    EXPECT_EQ(plug.getProgramRecord(0)->values[1], 1.0f);
    ASSERT_EQ(editor->updates.size(), 1u);
    EXPECT_EQ(editor->updates[0], std::make_pair(1, 1.0f));

    // Out-of-range values are clamped, so value and plain keep describing one setting.
    plug.setParameter(0, 7.0f);
    EXPECT_EQ(plug.getParameter(0), 1.0f);
    // Not-a-number fails every ordinary comparison, so a clamp made of simple comparisons could
    // let it through. It has to end as 0, and the plain value with it.
    plug.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(plug.getParameter(0), 0.0f);
    EXPECT_EQ(plug.getParameterPlain(0), 0.0f);
}

TEST(PlugBaseParams, FirstSetAfterResumeForcesARefresh)
{
    TestPlug plug(threeParams());
    plug.setParameter(0, 0.1f);
    plug.setParameter(0, 0.2f);
    plug.setParameter(2, 1.0f);
    EXPECT_EQ(plug.changes, (std::vector<bool>{true, false, true}));
    plug.changes.clear();
    // resume reports a forced refresh itself and arms the next one, so the first set after it
    // reports true although the same parameter was set before. The set after that is back to
    // false.
    plug.resume();
    plug.setParameter(0, 0.3f);
    plug.setParameter(0, 0.4f);
    EXPECT_EQ(plug.changes, (std::vector<bool>{true, true, false})); // resume's own, then the sets
}

TEST(PlugBaseParams, AutomatedSetTellsTheHost)
{
    RecordingHost host;
    TestPlug plug(threeParams(), RecordingHost::callback);
    host.clear();
    plug.setParameterAutomated(2, 1.0f);
    // Has to hold before the first call is looked at. The host hears once, with the index and the
    // normalized value, and the last check shows that the value was stored as well.
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls[0].index, 2);
    EXPECT_EQ(host.calls[0].opt, 1.0f);
    EXPECT_EQ(plug.getParameterPlain(2), 1.0f);
}

TEST(PlugBaseParams, NamesAndLabels)
{
    TestPlug plug(threeParams());
    char text[kVstMaxParamStrLen] = "";
    plug.getParameterName(1, text);
    EXPECT_STREQ(text, "Mode");
    std::strcpy(text, "kept");
    plug.getParameterLabel(1, text); // hosts get no unit label
    EXPECT_STREQ(text, "kept");
    plug.getParameterDisplay(1, text);
    EXPECT_STREQ(text, "Sine");
}

TEST(PlugBaseParams, SteppedHostValuesAreEvenlySpaced)
{
    // Three tables have more than one value, and "Flat" has equal limits, so a division by the
    // width of its range would divide by zero.
    TestPlug plug({makeParam("Mode", kCurveInteger, 0, 2, 1), makeParam("Semis", kCurveStep12, 0, 24, 0),
                   makeParam("Level", kCurveLinear, 0, 1, 0), makeParam("Flat", kCurveInteger, 3, 3, 3)});
    // The plug stores choice k of three at k/3, while the host sees k/2, so that the last choice
    // reaches 1. Stored 1/3 becomes 0.5 for the host. Both 2/3 and 1 mean the last choice and give
    // 1.
    const float normalized[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    const float host[] = {0.0f, 0.5f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(plug.convertForHost(0, true, normalized[i]), host[i]) << i;
        // The way back can't tell 2/3 from 1, since both reached the host as 1. The comparison is
        // therefore made on plain values, where both are 2.
        EXPECT_EQ(plug.normalizedToPlain(0, plug.convertForHost(0, false, host[i])), plug.normalizedToPlain(0, normalized[i]));
    }
    EXPECT_FLOAT_EQ(plug.convertForHost(1, true, plug.plainToNormalized(1, 12)), 0.5f);
    EXPECT_EQ(plug.normalizedToPlain(1, plug.convertForHost(1, false, 0.5f)), 12.0f);
    EXPECT_EQ(plug.convertForHost(2, true, 0.3f), 0.3f); // continuous: unchanged
    EXPECT_EQ(plug.convertForHost(3, true, 0.3f), 0.0f); // no width: no division by zero
    // Counts the values and not the gaps between them: 0, 12 and 24 make three.
    EXPECT_EQ(plug.getParameterNumSteps(1), 3);
    EXPECT_EQ(plug.getParameterStepSize(1), 12);
}

TEST(PlugBaseValueText, TextsByCurveLabelAndPrecision)
{
    struct Case {
        PlugParam param;
        float plain;
        // A precision of -1 leaves the number of decimals to the plug, and zero or more fixes it.
        VstInt32 precision;
        const char* text;
    };
    // A label with slashes lists the choices. A switch names the on state first, whereas an
    // integer starts with its lowest value, so in a range from 1 to 3 the value 1 is "A". If
    // choices and values differ in number, as with three choices for 0 to 3, the label is simply
    // appended. Hertz change to kilohertz only above 1000 in size, so 1000 stays "1000 Hz" and
    // -1500 becomes "-1.5 kHz".
    const Case cases[] = {
        {makeParam("Sw", kCurveSwitch, 0, 1, 0, "On/Off"), 0, -1, "Off"},
        {makeParam("Sw", kCurveSwitch, 0, 1, 0, "On/Off"), 1, -1, "On"},
        {makeParam("St", kCurveStep6, 0, 24, 0, "st"), 12, -1, "12 st"},
        {makeParam("St", kCurveStep12, -24, 24, 0, "st"), -12, -1, "-12 st"},
        {makeParam("Int", kCurveInteger, 0, 2, 0), 1, -1, "1"},
        {makeParam("Int", kCurveInteger, 0, 2, 0, "x"), 1, -1, "1x"},
        {makeParam("Int", kCurveInteger, 0, 2, 0, "Off/Sine/Saw"), 0, -1, "Off"},
        {makeParam("Int", kCurveInteger, 0, 2, 0, "Off/Sine/Saw"), 1, -1, "Sine"},
        {makeParam("Int", kCurveInteger, 0, 2, 0, "Off/Sine/Saw"), 2, -1, "Saw"},
        {makeParam("Int", kCurveInteger, 1, 3, 1, "A/B/C"), 1, -1, "A"},
        {makeParam("Int", kCurveInteger, 0, 3, 0, "A/B/C"), 2, -1, "2A/B/C"}, // not one choice per value
        {makeParam("Int", kCurveInteger, 0, 2, 0, "a//c"), 1, -1, ""},        // empty choices keep their place
        {makeParam("Int", kCurveInteger, 0, 2, 0, "a//c"), 2, -1, "c"},
        {makeParam("F", kCurveLinear, 0, 2000, 0, "Hz"), 1000, -1, "1000 Hz"},
        {makeParam("F", kCurveLinear, 0, 2000, 0, "Hz"), 1000, 2, "1000.00 Hz"},
        {makeParam("F", kCurveLinear, 0, 2000, 0, "Hz"), 1500, -1, "1.5 kHz"},
        {makeParam("F", kCurveLinear, 0, 2000, 0, "Hz"), 1500, 3, "1.500 kHz"},
        {makeParam("F", kCurveLinear, -2000, 0, 0, "Hz"), -1500, -1, "-1.5 kHz"},
        {makeParam("G", kCurveLinear, -60, 0, 0, "dB"), -6, -1, "-6.00 dB"},
        {makeParam("G", kCurveLinear, -60, 0, 0, "dB"), -6, 0, "-6 dB"},
        {makeParam("P", kCurveLinear, 0, 100, 0, "%"), 50, -1, "50 %"},
        {makeParam("P", kCurveLinear, 0, 100, 0, "%"), 50, 1, "50.0 %"},
        {makeParam("T", kCurveLinear, 0, 2000, 0, "ms"), 12.5f, -1, "12.50 ms"},
        {makeParam("T", kCurveLinear, 0, 2000, 0, "ms"), 1000, -1, "1000 ms"},
        {makeParam("T", kCurveLinear, 0, 2000, 0, "ms"), 1000, 1, "1000.0 ms"},
        {makeParam("T", kCurveSquare, 0, 1, 0), 0.25f, -1, "0.25 "},
    };
    for (const Case& c : cases) {
        TestPlug plug({c.param});
        char text[kVstMaxParamStrLen] = "";
        // Takes the value to show as an argument in normalized form, so the parameter itself stays
        // at its default.
        plug.formatValueText(0, text, false, c.precision, plug.plainToNormalized(0, c.plain));
        EXPECT_STREQ(text, c.text) << "label '" << c.param.label << "' plain " << c.plain << " precision "
                                   << c.precision;
    }
}

TEST(PlugBaseValueText, TextsStayInsideTheirBuffer)
{
    // Label, number and 40 decimals together are far too long: 3e38 alone has 39 digits before the
    // point. The text has to be cut.
    const std::string label(31, 'u');
    TestPlug plug({makeParam("Huge", kCurveLinear, 0, 3e38f, 0, label.c_str()),
                   makeParam("Huge", kCurveInteger, -2e9f, 2e9f, 0, label.c_str())});
    // The 16 extra bytes catch a write past the allowed length. They are filled with '#', so a
    // single byte too many would replace the mark that is checked at the end.
    char text[kVstMaxParamStrLen + 16];
    for (VstInt32 index : {0, 1}) {
        std::memset(text, '#', sizeof(text));
        plug.formatValueText(index, text, false, 40, 1.0f);
        EXPECT_LT(std::strlen(text), static_cast<size_t>(kVstMaxParamStrLen)) << index;
        EXPECT_EQ(text[kVstMaxParamStrLen], '#') << index;
    }
}

TEST(PlugBaseValueText, CurrentValueTextFollowsTheParameter)
{
    TestPlug plug(threeParams());
    char text[kVstMaxParamStrLen] = "";
    // getValueText takes no value and shows the parameter's current one, so that has to be set
    // first. Plain 2 is the third choice, "Saw".
    plug.setParameter(1, plug.plainToNormalized(1, 2));
    plug.getValueText(1, text, false, -1);
    EXPECT_STREQ(text, "Saw");
    plug.getParameterDisplay(2, text);
    EXPECT_STREQ(text, "Off");
}
