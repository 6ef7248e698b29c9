/*
 * Checks how a ScaleDefinition is written as a cJSON tree and read back, both straight from the
 * tree and through printed text. The reading tests pass short JSON texts to fromText, which reads
 * them over a default scale, so a value that is absent or of the wrong type shows what reading
 * falls back to. The writing tests compare printed text, partly with literals and partly with a
 * second, plainer writer kept here. Reading does not refresh the frequency table, so a test that
 * checks the frequencies of new values calls computeFrequencies first.
 */
#include "ScaleDefinition.h"

#include "JsonNumber.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

JsonPtr parse(const std::string& text)
{
    // Text that cJSON can't parse gives null, which leaves the pointer empty; a caller that goes
    // on to use the tree checks it first.
    return JsonPtr(cJSON_Parse(text.c_str()), cJSON_Delete);
}

std::string print(const cJSON* item)
{
    // cJSON allocates the printed text with its own hooks, so it has to go back through cJSON_free
    // and not delete.
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(item), cJSON_free);
    // A failed print gives null, from which a std::string must not be built; it becomes the empty
    // string instead.
    return text ? text.get() : "";
}

// Like print(), but with cJSON's tabs and line breaks, which the format tests match literally.
std::string printFormatted(const cJSON* item)
{
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(item), cJSON_free);
    return text ? text.get() : "";
}

// object printed nested in depth objects ("n" in "n" ... in the root); depth 0 prints it alone.
std::string printedAtDepth(JsonPtr object, int depth)
{
    // Ownership leaves the smart pointer here, because each owner made below takes over the item
    // added to it. Only the outermost object may be deleted, and root does that.
    cJSON* item = object.release();
    // Wraps from the inside out: at depth 2 the object becomes "n" of a first owner and that owner
    // "n" of a second, so the object's own keys print two tabs further in.
    for (int d = 0; d < depth; ++d) {
        cJSON* owner = cJSON_CreateObject();
        cJSON_AddItemToObject(owner, "n", item);
        item = owner;
    }
    JsonPtr root(item, cJSON_Delete);
    return printFormatted(root.get());
}

// The scale object with an item for every value, the way toJSON built it before its arrays were
// written as text.
cJSON* itemByItemJSON(const ScaleDefinition& scale)
{
    // The caller owns the returned tree. Keys must be added in the order toJSON writes them, since
    // the two are compared as whole printed texts.
    cJSON* object = cJSON_CreateObject();
    // Takes a double so that int fields can go through it too; a 32-bit int converts without loss.
    // Using the framework's number items gives this text the framework's number format.
    auto number = [](double value) { return plugcore::createJsonNumber(value); };
    cJSON_AddItemToObject(object, "tonickey", number(scale.tonicKey));
    cJSON_AddItemToObject(object, "refkey", number(scale.refKey));
    cJSON_AddItemToObject(object, "reffreq", number(scale.refFreq));
    cJSON_AddItemToObject(object, "octsize", number(scale.octSize));
    cJSON_AddItemToObject(object, "octscale", number(scale.octScale));
    cJSON_AddItemToObject(object, "octscalediv", number(scale.octScaleDiv));
    cJSON_AddItemToObject(object, "mapsize", number(scale.mapSize));
    cJSON_AddStringToObject(object, "name", scale.name.c_str());
    cJSON_AddStringToObject(object, "description", scale.description.c_str());
    // The array already belongs to object; the returned pointer is only borrowed for filling it.
    cJSON* mapping = cJSON_AddArrayToObject(object, "mapping");
    for (int degree : scale.mapping)
        cJSON_AddItemToArray(mapping, number(degree));
    cJSON* steps = cJSON_AddArrayToObject(object, "steps");
    for (const ScaleStep& step : scale.steps) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddItemToObject(item, "num", number(step.num));
        cJSON_AddItemToObject(item, "den", number(step.den));
        cJSON_AddStringToObject(item, "name", step.name.c_str());
        cJSON_AddItemToObject(item, "col", number(step.col));
        cJSON_AddItemToArray(steps, item);
    }
    return object;
}

// A scale read from JSON text, starting from the default.
ScaleDefinition fromText(const std::string& text)
{
    // The result keeps default values wherever the text says nothing, and its frequencies are not
    // recomputed here.
    ScaleDefinition scale;
    JsonPtr json = parse(text);
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void. After a
    // failed parse the next line passes null, which changes nothing, so the default scale is
    // returned.
    EXPECT_NE(json, nullptr) << text;
    scale.fromJSON(json.get());
    return scale;
}

void expectNearRel(double actual, double expected, const char* what, int index = -1)
{
    // The tolerance scales with the expected value: for 440 it is 4.4e-7. This leaves room for the
    // digits lost in printed numbers, such as 1.4142135623730951 cut to ten decimals. An expected
    // 0 has tolerance 0 and must match exactly.
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-9) << what << " " << index;
}

// Integers, names and the mapping must be equal; ratios and frequencies only nearly so, as they
// may have passed through decimal text. Both scales need computed frequencies before the call.
void expectSameScale(const ScaleDefinition& a, const ScaleDefinition& b)
{
    EXPECT_EQ(a.tonicKey, b.tonicKey);
    EXPECT_EQ(a.refKey, b.refKey);
    EXPECT_EQ(a.octSize, b.octSize);
    EXPECT_EQ(a.mapSize, b.mapSize);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.mapping, b.mapping);
    expectNearRel(a.refFreq, b.refFreq, "refFreq");
    expectNearRel(a.octScale, b.octScale, "octScale");
    expectNearRel(a.octScaleDiv, b.octScaleDiv, "octScaleDiv");
    expectNearRel(a.tonicFreq, b.tonicFreq, "tonicFreq");
    // The loop below indexes both vectors with one counter, so unequal sizes have to stop here.
    // The ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(a.steps.size(), b.steps.size());
    for (std::size_t i = 0; i < a.steps.size(); ++i) {
        expectNearRel(a.steps[i].num, b.steps[i].num, "step num", static_cast<int>(i));
        expectNearRel(a.steps[i].den, b.steps[i].den, "step den", static_cast<int>(i));
        EXPECT_EQ(a.steps[i].name, b.steps[i].name) << i;
        EXPECT_EQ(a.steps[i].col, b.steps[i].col) << i;
    }
    for (int n = 0; n < 128; ++n)
        expectNearRel(a.freqs[n], b.freqs[n], "freq", n);
}

// Everything differs from the default: just ratios, a 3/1 period, a 7-key map with a hole.
ScaleDefinition unusualScale()
{
    ScaleDefinition scale;
    // The quotes here and the line break in the description have to be escaped in JSON text, while
    // the last character is two UTF-8 bytes.
    scale.name = "Just \"tritave\" \xC3\xA9";
    scale.description = "line one\nline two";
    scale.tonicKey = 61;
    scale.refKey = 69;
    scale.refFreq = 440.5;
    scale.octSize = 8;
    scale.mapSize = 7;
    scale.octScale = 3;
    scale.octScaleDiv = 1;
    const double ratios[7][2] = {{9, 8}, {5, 4}, {4, 3}, {3, 2}, {5, 3}, {15, 8}, {2, 1}};
    // Steps 0 to 6 take the ratios with a name and colour each, and steps 7 to 10 are reset to
    // blank ones. Step 1, for example, becomes 5/4, "d2", 0x123456.
    for (int k = 0; k < 11; ++k)
        scale.steps[k] = k < 7 ? ScaleStep{ratios[k][0], ratios[k][1], "d" + std::to_string(k + 1), 0x123456 * k}
                               : ScaleStep{};
    // Replaces the 3/2 just set with a value that has no short decimal form, so the text round
    // trip has to cope with rounding.
    scale.steps[3] = ScaleStep{1.4142135623730951, 1, "root two", 0xff00ff};
    // An entry of -1 marks an unmapped key. Degree 7 is skipped to at the end, so the map can't be
    // mistaken for the identity.
    const int map[7] = {0, 1, -1, 3, 4, 5, 7};
    for (int j = 0; j < 7; ++j)
        scale.mapping[j] = map[j];
    // Lies beyond mapSize 7, yet has to survive the round trip, because all 128 entries are stored
    // and compared.
    scale.mapping[100] = -1;
    // Has to come last, since it derives freqs and tonicFreq from the values set above.
    scale.computeFrequencies();
    return scale;
}

} // namespace

TEST(ScaleJson, RoundTripsInMemoryAndThroughText)
{
    for (const ScaleDefinition& original : {ScaleDefinition(), unusualScale()}) {
        // toJSON hands over a raw tree, which the caller must delete.
        JsonPtr json(original.toJSON(), cJSON_Delete);
        ASSERT_NE(json, nullptr);

        ScaleDefinition direct; // a target with stale content that must not survive
        direct.tonicKey = 3;
        // The original has a blank name this far up, so a reader that only touched the leading
        // steps would leave "stale" behind and fail the comparison.
        direct.steps[20].name = "stale";
        direct.fromJSON(json.get());
        // expectSameScale compares freqs and tonicFreq too, and these still belong to the old
        // content until recomputed.
        direct.computeFrequencies();
        expectSameScale(direct, original);

        ScaleDefinition viaText = fromText(print(json.get()));
        viaText.computeFrequencies();
        expectSameScale(viaText, original);
    }
}

TEST(ScaleJson, WritesKeysInOrderWithTheFrameworkNumberFormat)
{
    ScaleDefinition scale;
    // The argument is the depth at which the object will be printed; 0 means it is the root.
    JsonPtr json(scale.toJSON(0), cJSON_Delete);
    ASSERT_NE(json, nullptr);
    const char* keys[] = {"tonickey", "refkey", "reffreq", "octsize", "octscale", "octscalediv",
                          "mapsize", "name", "description", "mapping", "steps"};
    // cJSON keeps children as a linked list in the order they were added, so following next checks
    // the order as well as the presence of the keys.
    const cJSON* child = json->child;
    for (const char* key : keys) {
        ASSERT_NE(child, nullptr) << key;
        EXPECT_STREQ(child->string, key);
        child = child->next;
    }
    // After the last expected key the list has to end, which rules out an extra key.
    EXPECT_EQ(child, nullptr);

    const std::string text = printFormatted(json.get());
    // The sizes are counted after printing and parsing, so they hold for the document as a reader
    // gets it, whatever form the arrays have inside the tree.
    JsonPtr parsed = parse(text);
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(parsed.get(), "mapping")), 128);
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(parsed.get(), "steps")), 2047);
    // Numbers are expected with up to ten decimals. Only the first 200 characters go into the
    // failure message, as the full text holds 2047 steps.
    EXPECT_NE(text.find("\t\"reffreq\":\t261.6255653006,\n"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find("\t\"mapping\":\t[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,"), std::string::npos);
    EXPECT_NE(text.find("\t\"steps\":\t[{\n\t\t\t\"num\":\t1.0594630944,\n\t\t\t\"den\":\t1,\n"
                        "\t\t\t\"name\":\t\"C#\",\n\t\t\t\"col\":\t0\n\t\t}, {\n"),
              std::string::npos);
    // The match runs through the closing brace of the document, so it proves that the final step
    // is a blank one and that steps is the last key. The colour 16777215 is 0xffffff.
    EXPECT_NE(text.find("{\n\t\t\t\"num\":\t1,\n\t\t\t\"den\":\t1,\n\t\t\t\"name\":\t\"\",\n"
                        "\t\t\t\"col\":\t16777215\n\t\t}]\n}"),
              std::string::npos);
}

// The arrays are written as text; the document must read as if every value were an item of its
// own, as documents always did: the same formatted print at every depth.
TEST(ScaleJson, WrittenArraysPrintAsItemByItemArrays)
{
    ScaleDefinition allBytes = unusualScale();
    // One byte value per step name, from 1 to 255: control characters, the quote and the backslash
    // need escaping, and a lone byte from 128 up is not valid UTF-8. Zero is left out because it
    // would end the text.
    for (int byte = 1; byte < 256; ++byte)
        allBytes.steps[static_cast<std::size_t>(byte)].name = std::string("b") + static_cast<char>(byte);
    // The length 7 is needed to get the zero byte and "off" into the string at all; without it the
    // constructor would stop after "cut".
    allBytes.steps[300].name = std::string("cut\0off", 7); // a text ends at its zero byte
    // A very large and a very small number and a negative colour, to compare the number format at
    // its extremes.
    allBytes.steps[301] = {3e12, 1.5e-7, "", -5};
    // Shortens the list from 2047, so the writer has to follow the vector's size and not a
    // constant.
    allBytes.steps.resize(400);

    for (const ScaleDefinition& scale : {ScaleDefinition(), unusualScale(), allBytes}) {
        // Array text carries its own tabs, so toJSON must know how deep the object will hang. A
        // wrong depth would show as shifted indentation in the comparison below.
        for (int depth = 0; depth <= 3; ++depth) {
            JsonPtr written(scale.toJSON(depth), cJSON_Delete);
            JsonPtr itemByItem(itemByItemJSON(scale), cJSON_Delete);
            EXPECT_EQ(printedAtDepth(std::move(written), depth), printedAtDepth(std::move(itemByItem), depth))
                << scale.name << " at depth " << depth;
        }
    }
}

TEST(ScaleJson, MissingKeys)
{
    ScaleDefinition before = unusualScale();
    ScaleDefinition scale = before;
    JsonPtr empty = parse("{}");
    scale.fromJSON(empty.get());
    // Without "mapsize" the period size is used: 8 here, not the 7 the scale had before. The
    // mapping also falls back, to each key's own index.
    EXPECT_EQ(scale.mapSize, before.octSize);
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(scale.mapping[i], i);
    // These two are the only fields an empty object changes. Once they are put back the rest must
    // match, including the frequencies, which reading left alone.
    scale.mapSize = before.mapSize;
    scale.mapping = before.mapping;
    expectSameScale(scale, before);

    // Null and non-objects change nothing at all.
    JsonPtr number = parse("5");
    scale.fromJSON(nullptr);
    scale.fromJSON(number.get());
    expectSameScale(scale, before);

    // The fallback uses the "octsize" read from the same document, 7, and not the default scale's.
    EXPECT_EQ(fromText(R"({"octsize": 7})").mapSize, 7);
    // Top-level keys are matched in any letter case.
    EXPECT_EQ(fromText(R"({"OctSize": 9, "MAPSIZE": 5})").octSize, 9);
    EXPECT_EQ(fromText(R"({"OctSize": 9, "MAPSIZE": 5})").mapSize, 5);
}

TEST(ScaleJson, ArrayLengths)
{
    // The values run from 1000 to 1199, so each tells its index. Only the first 128 fit: entry 127
    // is 1127, and the other 72 are dropped.
    std::string longMapping = R"({"mapping": [)";
    for (int i = 0; i < 200; ++i)
        longMapping += std::to_string(i + 1000) + (i < 199 ? "," : "]}");
    ScaleDefinition scale = fromText(longMapping);
    EXPECT_EQ(scale.mapping[0], 1000);
    EXPECT_EQ(scale.mapping[127], 1127);

    scale = fromText(R"({"mapping": [5, 4, 3, 2, 1, 0, -1, 7, 8, 9, 10, 11]})");
    EXPECT_EQ(scale.mapping[0], 5);
    EXPECT_EQ(scale.mapping[6], -1);
    EXPECT_EQ(scale.mapping[11], 11);
    // Entries past the end of a short array take their own index.
    EXPECT_EQ(scale.mapping[12], 12);

    scale = fromText(R"({"steps": [{"num": 3, "den": 2, "name": "fifth", "col": 255},
        {"num": 5}, {}, {}, {}, {}, {}, {}, {}, {}, {"den": 7}]})");
    // The step list keeps its 2047 entries however few the document has.
    ASSERT_EQ(scale.steps.size(), 2047u);
    EXPECT_EQ(scale.steps[0].num, 3);
    EXPECT_EQ(scale.steps[0].den, 2);
    EXPECT_EQ(scale.steps[0].name, "fifth");
    EXPECT_EQ(scale.steps[0].col, 255);
    EXPECT_EQ(scale.steps[1].num, 5);
    // Keys a step lacks come from a blank ScaleStep: ratio 1/1, no name, colour 0xffffff.
    EXPECT_EQ(scale.steps[1].den, 1);
    EXPECT_EQ(scale.steps[1].name, "");
    EXPECT_EQ(scale.steps[1].col, 0xffffff);
    EXPECT_EQ(scale.steps[10].den, 7);
    for (std::size_t i = 11; i < 2047; ++i)
        ASSERT_EQ(scale.steps[i].num, 1.0) << i;

    // Step i gets num i + 2, so the last one kept, 2046, must hold 2048; the three steps after it
    // are dropped.
    std::string longSteps = R"({"steps": [)";
    for (int i = 0; i < 2050; ++i)
        longSteps += std::string(R"({"num": )") + std::to_string(i + 2) + (i < 2049 ? "}," : "}]}");
    scale = fromText(longSteps);
    ASSERT_EQ(scale.steps.size(), 2047u);
    EXPECT_EQ(scale.steps[2046].num, 2048);
}

// A step's keys are found as cJSON's lookup finds them: in any case and order, the first of
// equal keys counting even when its value is of the wrong type.
TEST(ScaleJson, StepKeys)
{
    struct Case {
        const char* step;
        double num, den;
        const char* name;
        int col;
    };
    // In the fifth row the first "num" holds text, so num is the blank step's 1, and the 4 that
    // follows is not looked at. The name is empty there although the default scale's step 0 is
    // "C#": a step in the document replaces the old one whole.
    const Case cases[] = {
        {R"({"num": 3, "den": 2, "name": "x", "col": 5})", 3, 2, "x", 5},
        {R"({"NUM": 3, "Den": 2, "NaMe": "x", "COL": 5})", 3, 2, "x", 5},
        {R"({"col": 5, "name": "x", "den": 2, "num": 3})", 3, 2, "x", 5},
        {R"({"num": 3, "NUM": 4, "name": "x", "Name": "y"})", 3, 1, "x", 0xffffff},
        {R"({"num": "x", "num": 4, "col": null, "col": 7})", 1, 1, "", 0xffffff},
        {R"({"nu": 3, "numb": 4, "num ": 5, "n@m": 6, "dén": 7, "Col\u0000x": 8})", 1, 1, "", 8}, // keys end at a zero
        {R"({"extra": {"num": 9}, "den": 8})", 1, 8, "", 0xffffff},
    };
    for (const Case& c : cases) {
        const ScaleDefinition scale = fromText(std::string(R"({"steps": [)") + c.step + "]}");
        EXPECT_EQ(scale.steps[0].num, c.num) << c.step;
        EXPECT_EQ(scale.steps[0].den, c.den) << c.step;
        EXPECT_EQ(scale.steps[0].name, c.name) << c.step;
        EXPECT_EQ(scale.steps[0].col, c.col) << c.step;
    }
}

TEST(ScaleJson, NumbersSaturateAtTheIntRange)
{
    // 1e999 is past the range of double and parses as infinity. Converting such values straight to
    // int is undefined in C++, so they have to be clamped first.
    ScaleDefinition scale = fromText(R"({"tonickey": 1e300, "refkey": -1e300, "octsize": 1e999,
        "mapsize": -1e999, "mapping": [1e20, -1e20, 2.9, -2.9], "steps": [{"col": 1e12}],
        "reffreq": 1e999})");
    EXPECT_EQ(scale.tonicKey, INT_MAX);
    EXPECT_EQ(scale.refKey, INT_MIN);
    EXPECT_EQ(scale.octSize, INT_MAX);
    EXPECT_EQ(scale.mapSize, INT_MIN);
    EXPECT_EQ(scale.mapping[0], INT_MAX);
    EXPECT_EQ(scale.mapping[1], INT_MIN);
    EXPECT_EQ(scale.mapping[2], 2);
    // Fractions are cut towards zero; rounding down would give -3.
    EXPECT_EQ(scale.mapping[3], -2);
    EXPECT_EQ(scale.steps[0].col, INT_MAX);
    // A double field has no int range to clamp to, so infinity is stored, and computeFrequencies
    // has to deal with it.
    EXPECT_TRUE(std::isinf(scale.refFreq));
}

TEST(ScaleJson, ValuesOfTheWrongTypeCountAsMissing)
{
    const ScaleDefinition fresh;
    ScaleDefinition scale = fromText(R"({"tonickey": "x", "refkey": null, "reffreq": true, "octsize": [3],
        "octscale": {}, "mapsize": "x", "name": 5, "description": false,
        "mapping": [3, "x", null, 7]})");
    EXPECT_EQ(scale.tonicKey, fresh.tonicKey);
    EXPECT_EQ(scale.refKey, fresh.refKey);
    EXPECT_EQ(scale.refFreq, fresh.refFreq);
    EXPECT_EQ(scale.octSize, fresh.octSize);
    EXPECT_EQ(scale.octScale, fresh.octScale);
    EXPECT_EQ(scale.mapSize, fresh.octSize); // as if "mapsize" were missing, never 0
    EXPECT_EQ(scale.name, fresh.name);
    EXPECT_EQ(scale.description, fresh.description);
    EXPECT_EQ(scale.mapping[0], 3);
    // An entry of the wrong type falls back to its own index, while its neighbours 3 and 7 are
    // still read.
    EXPECT_EQ(scale.mapping[1], 1);
    EXPECT_EQ(scale.mapping[2], 2);
    EXPECT_EQ(scale.mapping[3], 7);

    scale = fromText(R"({"steps": [{"num": "x", "den": null, "name": 3, "col": "red"}, 7]})");
    EXPECT_EQ(scale.steps[0].num, 1.0);
    EXPECT_EQ(scale.steps[0].den, 1.0);
    EXPECT_EQ(scale.steps[0].name, "");
    EXPECT_EQ(scale.steps[0].col, 0xffffff);
    EXPECT_EQ(scale.steps[1].num, 1.0); // a step that is not an object is a filler

    scale = ScaleDefinition();
    // Differs from the index 5, so the reset of the mapping can be seen below.
    scale.mapping[5] = -1;
    JsonPtr wrongArrays = parse(R"({"steps": 5, "mapping": "x"})");
    scale.fromJSON(wrongArrays.get());
    EXPECT_EQ(scale.steps[0].name, "C#"); // steps left as they were
    EXPECT_EQ(scale.mapping[5], 5);       // mapping reset as when missing
}

TEST(ScaleJson, HostileStatesNeverBreakTheFrequencies)
{
    const ScaleDefinition fresh;
    // Sizes, degrees and keys at and beyond their limits, and ratios that divide by zero or
    // overflow. Degrees 2046 to 2048 straddle the end of the 2047 steps.
    const char* texts[] = {
        R"({"mapsize": 0})",
        R"({"mapsize": -3})",
        R"({"mapsize": 1e12})",
        R"({"mapsize": "x", "octsize": 0})",
        R"({"mapsize": 4000, "octsize": 4000})",
        R"({"mapping": [-7, 3000, 1e30, -1e30, 2047, 2048]})",
        R"({"tonickey": 1e30, "refkey": -1e30})",
        R"({"tonickey": -1e30, "refkey": 1e30, "mapsize": 1})",
        R"({"octscale": 0})",
        R"({"octscale": -1e999, "octscalediv": 0})",
        R"({"octscale": 1e300, "octscalediv": 1e-300})",
        R"({"reffreq": -5})",
        R"({"reffreq": 1e999})",
        R"({"steps": [{"num": 0, "den": 0}, {"num": 1e999}, {"num": -3, "den": 1e-300}], "mapping": [1, 2, 3]})",
        R"({"steps": [], "mapping": [2046, 2047, 2048]})",
    };
    for (const char* text : texts) {
        ScaleDefinition scale = fromText(text);
        scale.computeFrequencies();
        for (int n = 0; n < 128; ++n)
            ASSERT_FALSE(std::isnan(scale.freqs[n])) << text << ", key " << n;
        EXPECT_FALSE(std::isnan(scale.tonicFreq)) << text;
    }
    // Period and reference frequency fall back to the default table.
    for (const char* text : {R"({"octscale": 0})", R"({"reffreq": -5})", R"({"reffreq": 1e999})"}) {
        ScaleDefinition scale = fromText(text);
        scale.computeFrequencies();
        // Equality is exact, because with the bad value replaced nothing differs from a fresh
        // scale, whose table is filled on construction.
        EXPECT_EQ(scale.freqs, fresh.freqs) << text;
    }
}
