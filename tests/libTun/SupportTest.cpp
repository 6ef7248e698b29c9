/*
 * Runs the parsing helpers through tables of literal inputs and expected results: line reading,
 * error text, string and number conversion, name lookup and channel ranges. The line-reading tests
 * that need a file go through a fixture, which writes exact bytes to a temporary file and drains a
 * CStringParser over it. The other tests call the helpers directly and share no state. Many rows
 * pin down what a failing call leaves in its output arguments, because callers can see those
 * values.
 */
#include "TUN_Error.h"
#include "TUN_MIDIChannelRange.h"
#include "TUN_Names.h"
#include "TUN_StrUtil.h"
#include "TUN_StringParser.h"
#include "TunTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <climits>
#include <utility>
#include <vector>

using namespace TUN;

namespace {

using Lines = std::vector<std::pair<std::string, long>>;

class LineReader : public tuntest::TempFolder {
protected:
    // Collects each line with the number reported for it. The file is rewritten on every call, so
    // one test can run many inputs in turn.
    Lines readAllLines(const std::string& bytes)
    {
        CStringParser parser(write("lines.txt", bytes));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function
        // returns Lines.
        EXPECT_TRUE(parser.isOpen());
        Lines lines;
        // No row expects -2, so the -1 wanted for an empty file proves that readLine set the
        // number itself.
        long number = -2;
        while (parser.readLine(number))
            lines.emplace_back(parser.line(), number);
        // The failing last call also sets the number, so it is kept for the tests to check.
        m_endNumber = number;
        return lines;
    }
    long m_endNumber = 0;
};

} // namespace

TEST_F(LineReader, CountsOnTheFirstBreakCharacterSeen)
{
    struct Case { const char* what; std::string bytes; Lines lines; long end; };
    // The number is the count of breaks seen so far minus one, where only the kind of break met
    // first counts. In "a\r\nb" that is the CR: "a" gets 0, the LF yields an empty line still at
    // 0, and "b" stays at 0 because no further CR follows. Text before any break has -1.
    const Case cases[] = {
        {"line feeds", "a\nb\n", {{"a", 0}, {"b", 1}}, 1},
        {"CR LF: the LF gives an empty line", "a\r\nb", {{"a", 0}, {"", 0}, {"b", 0}}, 0},
        {"carriage returns", "a\rb\r", {{"a", 0}, {"b", 1}}, 1},
        {"zero byte breaks a line", std::string("a\0b\0", 4), {{"a", 0}, {"b", 1}}, 1},
        {"last line without break keeps the number", "a\nb\nc", {{"a", 0}, {"b", 1}, {"c", 1}}, 1},
        {"single line without break", "abc", {{"abc", -1}}, -1},
        {"lines are trimmed", "  \t x y \r\n", {{"x y", 0}, {"", 0}}, 0},
        {"0xFF is data, not the end", "a\xff" "b\nc\n", {{"a\xff" "b", 0}, {"c", 1}}, 1},
        {"empty file", "", {}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readAllLines(c.bytes), c.lines) << c.what;
        EXPECT_EQ(m_endNumber, c.end) << c.what;
    }
}

TEST_F(LineReader, ReadsLinesLongerThanOneBufferChunk)
{
    const std::string longLine(200000, 'x');
    const Lines lines = readAllLines(longLine + "\nend\n");
    // ASSERT, since the next checks index both entries.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, longLine);
    EXPECT_EQ(lines[1], (std::pair<std::string, long>("end", 1)));
}

TEST(LineReaderMissingFile, IsNotOpenAndHasNoLines)
{
    CStringParser parser("/nonexistent/folder/file.tun");
    EXPECT_FALSE(parser.isOpen());
    // Starts at a value other than -1 to show that a failed read overwrites it.
    long number = 5;
    EXPECT_FALSE(parser.readLine(number));
    EXPECT_EQ(number, -1);
}

TEST(ErrorRecord, PrefixesLineNumbersOrAppends)
{
    CErrBase err;
    // The result tells whether the record is free of errors, not whether this call added one: an
    // empty message gives true here but false further down, while an earlier error is still held.
    EXPECT_TRUE(err.setError(""));
    EXPECT_FALSE(err.setError("Error opening the file.", -1));
    EXPECT_EQ(err.getError(), "Error opening the file.");
    // With line number -1 the message is appended as it stands, so the caller supplies the
    // separating space.
    EXPECT_FALSE(err.setError(" More.", -1));
    EXPECT_EQ(err.getError(), "Error opening the file. More.");
    // A real line number replaces the collected text instead of extending it.
    EXPECT_FALSE(err.setError("Syntax error", 4));
    EXPECT_EQ(err.getError(), "Line 4: Syntax error");
    EXPECT_FALSE(err.setError("", 7)); // no message: the text stays
    EXPECT_EQ(err.getError(), "Line 4: Syntax error");
    err.clearError();
    EXPECT_TRUE(err.setError("", 3));
}

TEST(StringTools, TrimSplitKeysAndWrappers)
{
    std::string s = "  \tx y \r";
    trim(s);
    EXPECT_EQ(s, "x y");
    s = " \t\r\n\v\f";
    trim(s);
    EXPECT_EQ(s, "");
    s = " a\tb c\n";
    removeWhiteSpace(s);
    EXPECT_EQ(s, "abc");

    // The old entry must vanish: split replaces the contents of the vector.
    std::vector<std::string> parts{"old"};
    // With both flags set, pieces are trimmed before empty ones are dropped, so the lone blank
    // between the commas disappears too. With both off, the blank and the empty piece after the
    // last comma survive.
    split(" a , ,b,", ',', parts, true, true);
    EXPECT_EQ(parts, (std::vector<std::string>{"a", "b"}));
    split(" a , ,b,", ',', parts, false, false);
    EXPECT_EQ(parts, (std::vector<std::string>{" a ", " ", "b", ""}));

    std::string key, value;
    // The first equals sign separates key and value, so the one inside the quotes stays in the
    // value. The key comes back trimmed and in lower case, while the value keeps its quotes.
    EXPECT_TRUE(getKeyAndValue("  Note 5 = \"a=b\" ", key, value));
    EXPECT_EQ(key, "note 5");
    EXPECT_EQ(value, "\"a=b\"");
    EXPECT_TRUE(getKeyAndValue("_x=", key, value));
    EXPECT_EQ(value, "");
    // A key may not start with a digit or be empty, though an empty value is accepted above.
    EXPECT_FALSE(getKeyAndValue("5x = 1", key, value));
    EXPECT_FALSE(getKeyAndValue("= 1", key, value));
    EXPECT_FALSE(getKeyAndValue("no equals", key, value));

    std::string header = "[ Scale Begin ]";
    EXPECT_TRUE(unwrapSectionHeader(header));
    EXPECT_EQ(header, "scale begin");
    header = "[]";
    EXPECT_TRUE(unwrapSectionHeader(header));
    EXPECT_EQ(header, "");
    // One character cannot serve as both opening and closing bracket. The single quote mark at the
    // end of this test fails likewise.
    header = "[";
    EXPECT_FALSE(unwrapSectionHeader(header));
    std::string block = "(60, 440)";
    EXPECT_TRUE(unwrapParameterBlock(block));
    EXPECT_EQ(block, "60, 440");
    // The text holds a backslash and a t; unwrapping also resolves escapes, which leaves a real
    // tab.
    std::string quoted = "\"a\\tb\"";
    EXPECT_TRUE(unwrapQuotedString(quoted));
    EXPECT_EQ(quoted, "a\tb");
    quoted = "\"";
    EXPECT_FALSE(unwrapQuotedString(quoted));
}

TEST(StringTools, EscapesRoundTripAndHexStaysInsideTheText)
{
    struct Case { std::string escaped; std::string plain; };
    // A hex escape takes its digits from the text that is there: \x041 is 0x41, an A. An unknown
    // escape such as \q just loses its backslash.
    const Case unescapes[] = {
        {"a\\tb", "a\tb"},
        {"\\x041", "A"},
        {"\\a\\b\\f\\n\\r\\t\\v", "\a\b\f\n\r\t\v"},
        {std::string("\\0", 2), std::string(1, '\0')},
        {"\\q\\\\\\\"", "q\\\""},
        {"\\x4", "\x04"},        // fewer than three digits at the end of the text
        {"\\x", "x"},            // no digit at all
        {"\\x4g", "\x04g"},      // stops at a non-hex character
        {"end\\", "end\\"},      // a lone backslash at the end stays
    };
    for (const Case& c : unescapes)
        EXPECT_EQ(unescape(c.escaped), c.plain) << c.escaped;

    EXPECT_EQ(escape("\x05"), "\\x005");
    EXPECT_EQ(escape("\""), "\\\"");
    // Where char is signed, 0xFF is negative; it must still come out as 0FF and not sign-extended.
    EXPECT_EQ(escape("\xff"), "\\x0FF");
    // The explicit length of 11 is needed because the text starts with a zero byte, which would
    // otherwise end it.
    EXPECT_EQ(escape(std::string("\0\a\b\t\n\v\f\r'?\\", 11)), "\\0\\a\\b\\t\\n\\v\\f\\r\\'\\?\\\\");

    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);
    EXPECT_EQ(unescape(escape(all)), all);
    EXPECT_EQ(quote("a\"b"), "\"a\\\"b\"");
    EXPECT_EQ(bracket("Info"), "[Info]");
}

TEST(StringTools, NumbersReadAndWriteWithoutLocale)
{
    struct IntCase { const char* text; bool ok; long value; size_t end; };
    // Numbers too large for a long are clamped and still count as success, with all their digits
    // consumed. On failure the position does not move.
    const IntCase ints[] = {
        {"42", true, 42, 2},
        {"  -17x", true, -17, 5},
        {"+5", true, 5, 2},
        {"99999999999999999999999", true, LONG_MAX, 23},
        {"-99999999999999999999999", true, LONG_MIN, 24},
        {"-9223372036854775808", true, LONG_MIN, 20},
        {"9223372036854775808", true, LONG_MAX, 19},
        {"x1", false, 0, 0},
        {"-", false, 0, 0},
        {"+-1", false, 0, 0},
    };
    for (const IntCase& c : ints) {
        // The position goes in as the start index and comes out at the first unread character: "
        // -17x" gives 5, the index of the x.
        size_t pos = 0;
        long value = 0;
        EXPECT_EQ(readInteger(c.text, pos, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }

    struct FloatCase { const char* text; bool ok; double value; size_t end; };
    // Unlike integers, an overflowing value such as 1e999 is refused. Hex is not understood:
    // "0x10" reads as 0 and stops at the x.
    const FloatCase floats[] = {
        {"1.5", true, 1.5, 3},
        {" -.5/2", true, -0.5, 4},
        {"+3e2", true, 300.0, 4},
        {"5.", true, 5.0, 2},
        {"3/2", true, 3.0, 1},
        {"1,5", true, 1.0, 1}, // a comma is never a decimal point
        {"inf", false, 0, 0},
        {"nan", false, 0, 0},
        {"1e999", false, 0, 0},
        {".", false, 0, 0},
        {"0x10", true, 0.0, 1},
    };
    for (const FloatCase& c : floats) {
        size_t pos = 0;
        double value = 0;
        EXPECT_EQ(readFloat(c.text, pos, value), c.ok) << c.text;
        // Exact comparison works because every expected value has an exact binary form.
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(pos, c.end) << c.text;
    }

    EXPECT_EQ(intToText(-255), "-255");
    EXPECT_EQ(intToText(255, 16), "FF");
    EXPECT_EQ(intToText(35, 36), "Z");
    EXPECT_EQ(intToText(5, 2), "101");
    EXPECT_EQ(floatToText(1.5), "1.5");
    EXPECT_EQ(floatToText(440), "440");
    // Up to 20 significant digits are written and trailing zeros dropped. A double needs 17 to
    // survive the trip through text, as the check with 2^(1/12) below confirms.
    EXPECT_EQ(floatToText(1.0 / 3.0), "0.33333333333333331483");
    EXPECT_EQ(floatToText(1e-30), "1.0000000000000000833e-30");
    double back = 0;
    EXPECT_TRUE(parseFloat(floatToText(std::exp2(1.0 / 12.0)), back));
    EXPECT_EQ(back, std::exp2(1.0 / 12.0));
}

TEST(StringTools, DatesAndNameCharacters)
{
    EXPECT_TRUE(isDate("2009-02-28"));
    EXPECT_FALSE(isDate("2009-2-28"));
    EXPECT_FALSE(isDate("2009/02/28"));
    std::string date = "kept";
    EXPECT_TRUE(makeDate(9, 2, 3, date));
    EXPECT_EQ(date, "0009-02-03");
    // Five digits do not fit the four-digit year. A refused date leaves the earlier text in place,
    // which the last comparison checks.
    EXPECT_FALSE(makeDate(10000, 1, 1, date));
    EXPECT_FALSE(makeDate(2000, 13, 1, date));
    EXPECT_FALSE(makeDate(2000, 1, 32, date));
    EXPECT_EQ(date, "0009-02-03");
    EXPECT_TRUE(isNameChar('_'));
    EXPECT_TRUE(isNameChar('z'));
    EXPECT_FALSE(isNameChar('5'));
}

TEST(PitchHelpers, CentsAndMidiNotes)
{
    EXPECT_NEAR(centsBetween(880, 440), 1200.0, 1e-9);
    EXPECT_NEAR(ratioToCents(1.5), 701.955000865, 1e-8);
    EXPECT_DOUBLE_EQ(centsToFreq(1200, 220), 440.0);
    EXPECT_DOUBLE_EQ(centsToRatio(-1200), 0.5);
    EXPECT_TRUE(tuntest::near(440.0, midiNoteFreq(69), 1e-12));
    // Note numbers are clamped to 0..127, so 200 below gives 127 * 100 = 12700 cents.
    EXPECT_EQ(midiNoteFreq(-5), kMidiNote0Freq);
    EXPECT_EQ(midiNoteFreq(500), midiNoteFreq(127));
    EXPECT_EQ(defaultCents(200), 12700.0);
}

TEST(NameTables, LookUpSectionsAndNumberedKeys)
{
    EXPECT_EQ(sectionName(kSecFunctionalTuning), "Functional Tuning");
    EXPECT_EQ(sectionName(-1), "");
    EXPECT_EQ(sectionName(kNumSections), "");
    EXPECT_EQ(keyName(kKeyMIDIChannels), "MIDIChannels");
    // Lookups are given lower-case text, the form that unwrapSectionHeader and getKeyAndValue
    // return.
    EXPECT_EQ(sectionIndex("exact tuning"), kSecExactTuning);
    EXPECT_EQ(sectionIndex("something else"), kSecNone);

    struct Case { const char* key; int index; long note; };
    // A numbered key needs a number from 0 to 127, and the space before it is optional.
    const Case cases[] = {
        {"note 69", kKeyNote, 69}, {"note69", kKeyNote, 69}, {"note 127", kKeyNote, 127},
        {"note 128", -1, 0}, {"note", -1, 0}, {"note -1", -1, 0}, {"note x", -1, 0},
        {"keyboard 5", kKeyKeyboard, 5}, {"basefreq", kKeyBaseFreq, 0}, {"alldata", kKeyAllData, 0},
        {"unknown", -1, 0},
    };
    for (const Case& c : cases) {
        long note = 0;
        EXPECT_EQ(keyIndex(c.key, note), c.index) << c.key;
        // For other keys and failed lookups the note is left unchecked.
        if (c.index == kKeyNote || c.index == kKeyKeyboard) {
            EXPECT_EQ(note, c.note) << c.key;
        }
    }
}

TEST(ChannelRange, TextForms)
{
    struct Case { const char* text; bool ok; long first; long last; };
    const Case cases[] = {
        {"5", true, 5, 5}, {" 1 - 16 ", true, 1, 16}, {"65535", true, 65535, 65535},
        {"0", false, 0, 0}, {"65536", false, 0, 0}, {"5-3", false, 0, 0}, {"-3", false, 0, 0},
        {"1-", false, 0, 0}, {"a", false, 0, 0}, {"1-2-3", false, 0, 0}, {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // No row uses 7-9, so finding it afterwards proves that a failed parse changed nothing.
        // Valid channels run from 1 to 65535, and the first may not exceed the last.
        CMIDIChannelRange range(7, 9);
        EXPECT_EQ(range.fromText(c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(range, CMIDIChannelRange(c.first, c.last)) << c.text;
        } else {
            EXPECT_EQ(range, CMIDIChannelRange(7, 9)) << c.text;
        }
    }
    EXPECT_EQ(CMIDIChannelRange(3, 3).toText(), "3");
    EXPECT_EQ(CMIDIChannelRange(3, 10).toText(), "3-10");
    EXPECT_TRUE(CMIDIChannelRange(3, 10).contains(10));
    EXPECT_FALSE(CMIDIChannelRange(3, 10).contains(2));
}
