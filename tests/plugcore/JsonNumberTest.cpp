/*
 * Pins the exact text a double gets in JSON, then checks that cJSON can carry that text and give
 * the value back. Formatting is tested alone first, then through items that are added to an
 * object, printed, parsed and read. The readers return false and leave their output argument as it
 * was when an item is absent or not a number, so a caller can preset a default.
 */
#include "JsonNumber.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>
#include <memory>

using plugcore::formatJsonNumber;

// Wholeness is judged at the precision written and comes before the size check. 2.0 + 1e-13 would
// show only zeros in ten decimals, so it becomes "2"; 2.5e9 + 0.5 keeps its fraction and is too
// large for plain decimals, so it takes the exponent form.
TEST(JsonNumber, FormatsByMagnitudeAndWholeness)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-440.0, "-440"},
        {2147483647.0, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648"},           // whole, past 32 bits: %.0f
        {1e20, "100000000000000000000"},
        {1e60, "1.000000e+60"},                 // not below 1e60: %e
        {0.5, "0.5000000000"},
        {261.6255653005986, "261.6255653006"},
        {-0.125, "-0.1250000000"},
        {1e-7, "1.000000e-07"},
        {2.5e9, "2500000000"},                  // whole, so %.0f wins over %e
        {2.5e9 + 0.5, "2.500000e+09"},
        {2.0 + 1e-13, "2"},                     // reads back as 2: written as 2
        {-3.0 - 4e-12, "-3"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatJsonNumber(c.value), c.text) << "value " << c.value;
}

TEST(JsonNumber, TextIsStableAcrossReadAndWrite)
{
    const double values[] = {2.0 + 1e-13, 1.0 / 3.0, -7.00000000004, 0.1};
    for (double value : values) {
        // 1.0 / 3.0 is cut to 0.3333333333, which reads back as a different double but must print
        // the same ten decimals.
        const std::string first = formatJsonNumber(value);
        const std::string again = formatJsonNumber(std::stod(first));
        EXPECT_EQ(again, first) << "value " << value;
    }
}

TEST(JsonNumber, IgnoresCommaDecimalLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the returned string, so it is copied before the locale
    // changes.
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale installed";
    // EXPECT rather than ASSERT, because a failure must still reach the restore below: the locale
    // belongs to the whole process.
    EXPECT_EQ(formatJsonNumber(0.25), "0.2500000000");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(JsonNumber, RawItemsPrintAndParseBack)
{
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_CreateObject(), cJSON_Delete);
    ASSERT_TRUE(plugcore::addJsonNumber(root.get(), "f", 432.1));
    ASSERT_TRUE(plugcore::addJsonNumber(root.get(), "n", 12));
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(root.get()), cJSON_free);
    EXPECT_STREQ(text.get(), "{\"f\":432.1000000000,\"n\":12}");

    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> back(cJSON_Parse(text.get()), cJSON_Delete);
    double f = 0;
    // Once parsed, "f" is an ordinary number item instead of raw text, so this covers the reader's
    // other input form.
    ASSERT_TRUE(plugcore::readJsonNumber(cJSON_GetObjectItem(back.get(), "f"), f));
    EXPECT_DOUBLE_EQ(f, 432.1);
    double untouched = 7;
    EXPECT_FALSE(plugcore::readJsonNumber(cJSON_GetObjectItem(back.get(), "missing"), untouched));
    EXPECT_EQ(untouched, 7);
}

TEST(JsonNumber, ReadsRawItemsAndSaturatesInts)
{
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> raw(plugcore::createJsonNumber(0.25), cJSON_Delete);
    double d = 0;
    ASSERT_TRUE(plugcore::readJsonNumber(raw.get(), d));
    EXPECT_EQ(d, 0.25);

    struct Case { double value; int expected; };
    // Fractions are cut toward zero and values beyond int stop at its ends; a plain cast of 1e300
    // would be undefined.
    const Case cases[] = {{3.9, 3}, {-3.9, -3}, {1e300, INT_MAX}, {-1e300, INT_MIN}};
    for (const Case& c : cases) {
        std::unique_ptr<cJSON, decltype(&cJSON_Delete)> item(cJSON_CreateNumber(c.value), cJSON_Delete);
        int i = 0;
        ASSERT_TRUE(plugcore::readJsonInt(item.get(), i));
        EXPECT_EQ(i, c.expected) << c.value;
    }
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> text(cJSON_CreateString("12"), cJSON_Delete);
    int untouched = 5;
    EXPECT_FALSE(plugcore::readJsonInt(text.get(), untouched));
    EXPECT_EQ(untouched, 5);
    // A leading number is not enough: the whole raw text has to be numeric.
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> bad(cJSON_CreateRaw("12abc"), cJSON_Delete);
    EXPECT_FALSE(plugcore::readJsonNumber(bad.get(), d));
}
