/*
 * Checks how CSCL_Import reads Scala scale files and keyboard maps. Each test writes a text to a
 * temporary file through importScl or importKbm and then compares the getters or the exact error
 * message. One importer serves all imports of a test, so a later import has to replace what an
 * earlier one left, and a map of size 0 depends on the scale imported before it. Line numbers in
 * the messages count from 0.
 */
#include "TUN_SCL_Import.h"
#include "TUN_StrUtil.h"
#include "TunTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace TUN;

namespace {

class SclImport : public tuntest::TempFolder {
protected:
    bool importScl(const std::string& text) { return m_scl.ImportScl(write("scale.scl", text)); }
    bool importKbm(const std::string& text) { return m_scl.ImportKbm(write("map.kbm", text)); }
    CSCL_Import m_scl;
};

struct ErrorCase {
    const char* what;
    std::string text;
    const char* error;
};

} // namespace

TEST_F(SclImport, ScaleMessagesCarryTheirLine)
{
    // A missing number reads like a zero: "5/" gives the same message as "5/0", and "hello" the
    // same as "0/1". With too few pitches, the line named is the last one in the file.
    const ErrorCase cases[] = {
        {"empty file", "", "No data in file."},
        {"description only", "! comment\ndesc\n", "Line 1: No data in file."},
        {"count 0", "desc\n0\n", "Line 1: Scale size not allowed. Must be within [1;2047]."},
        {"count 3000", "desc\n3000\n", "Line 1: Scale size not allowed. Must be within [1;2047]."},
        {"count not a number", "desc\nabc\n", "Line 1: Scale size not allowed. Must be within [1;2047]."},
        {"too many pitches", "desc\n2\n3/2\n2/1\n5/4\n", "Line 4: End of file expected, but further data found."},
        {"zero denominator", "desc\n2\n5/0\n", "Line 2: Division by zero."},
        {"denominator missing", "desc\n2\n5/\n", "Line 2: Division by zero."},
        {"too few pitches", "desc\n2\n3/2\n", "Line 2: Less tuning entries found than expected."},
        {"negative numerator", "desc\n1\n-3/2\n", "Line 2: Ratio not allowed. Numerator and denominator must be positive."},
        {"negative denominator", "desc\n1\n3/-2\n", "Line 2: Ratio not allowed. Numerator and denominator must be positive."},
        {"zero ratio", "desc\n1\n0/1\n", "Line 2: Ratio not allowed. Numerator and denominator must be positive."},
        {"no number", "desc\n1\nhello\n", "Line 2: Ratio not allowed. Numerator and denominator must be positive."},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_FALSE(importScl(c.text)) << c.what;
        EXPECT_EQ(m_scl.getError(), c.error) << c.what;
    }
    // No line has been read when the file cannot be opened, so this message has no line prefix.
    EXPECT_FALSE(m_scl.ImportScl(path("missing.scl")));
    EXPECT_EQ(m_scl.getError(), "Error opening the file.");
}

TEST_F(SclImport, PitchLinesInCentsAndRatios)
{
    // A decimal point makes an entry cents; without one it is a ratio, and a bare 2 means 2/1.
    // Text after the number is ignored.
    ASSERT_TRUE(importScl("! test.scl\n!\nMixed pitches\n 6\n!\n100.0\n-50.5 cents\n3/2\n 2\n81/64 Pythagorean\n"
                          "3 / 2 ! spaced\n"))
        << m_scl.getError();
    EXPECT_EQ(m_scl.getDescription(), "Mixed pitches");
    ASSERT_EQ(m_scl.getNoteCount(), 6);
    struct Entry { double num; double den; };
    // Entry 0 is the unison 1/1, which the file does not list, so six pitches fill entries 1 to 6.
    // Cents are stored as a numerator over 1: 100.0 becomes 2^(100/1200).
    const Entry expected[] = {
        {1, 1}, {std::exp2(100.0 / 1200), 1}, {std::exp2(-50.5 / 1200), 1}, {3, 2}, {2, 1}, {81, 64}, {3, 2},
    };
    for (long i = 0; i <= 6; ++i) {
        EXPECT_DOUBLE_EQ(m_scl.getNum(i), expected[i].num) << i;
        EXPECT_EQ(m_scl.getDen(i), expected[i].den) << i;
    }
    // An index outside the scale gives 1, the unison, instead of failing.
    EXPECT_EQ(m_scl.getNum(-1), 1.0);
    EXPECT_EQ(m_scl.getNum(5000), 1.0);
}

TEST_F(SclImport, DescriptionLineRules)
{
    // An empty description line is a comment, so the count is the first data line.
    ASSERT_TRUE(importScl("\n1\n2/1\n"));
    EXPECT_EQ(m_scl.getDescription(), "Equal tempered (Default)");
    // Only the first data line may be the description; a count with trailing text is still read.
    ASSERT_TRUE(importScl("12 tone\n1 note\n2/1\n"));
    EXPECT_EQ(m_scl.getDescription(), "12 tone");
    EXPECT_EQ(m_scl.getNoteCount(), 1);
    // A 0xFF byte is data: it neither ends the file nor the description.
    ASSERT_TRUE(importScl("caf\xff\n1\n2/1\n")) << m_scl.getError();
    EXPECT_EQ(m_scl.getDescription(), "caf\xff");
    // Carriage-return-line-feed files read the same.
    ASSERT_TRUE(importScl("CRLF\r\n2\r\n3/2\r\n2/1\r\n"));
    EXPECT_EQ(m_scl.getNum(2), 2.0);
}

TEST_F(SclImport, LargestScale)
{
    // 2047 is the largest count accepted. Entry i is i cents, so a value in the wrong slot would
    // show.
    std::string text = "big\n2047\n";
    for (int i = 1; i <= 2047; ++i)
        text += std::to_string(i) + ".0\n";
    ASSERT_TRUE(importScl(text)) << m_scl.getError();
    EXPECT_EQ(m_scl.getNoteCount(), 2047);
    EXPECT_DOUBLE_EQ(m_scl.getNum(2047), std::exp2(2047.0 / 1200));
}

TEST_F(SclImport, MapHeaderClampsAndEntries)
{
    // The header order is map size, first, last, middle and reference note, reference frequency,
    // formal octave. Values out of range are clamped: -5 and 300 become 0 and 127, 0 Hz becomes
    // 0.001, and 5000 becomes 2047.
    ASSERT_TRUE(importKbm("! map\n12\n-5\n300\n61\n62\n0\n5000\n0\nx\nX\n2\n3000\n-4\n")) << m_scl.getError();
    EXPECT_EQ(m_scl.getMapSize(), 12);
    EXPECT_EQ(m_scl.getFirstNote(), 0);
    EXPECT_EQ(m_scl.getLastNote(), 127);
    EXPECT_EQ(m_scl.getMiddleNote(), 61);
    EXPECT_EQ(m_scl.getRefNote(), 62);
    EXPECT_EQ(m_scl.getRefFreq(), 0.001);
    EXPECT_EQ(m_scl.getFormalOctave(), 2047);
    // An x in either case means unmapped and is held as -1. 3000 is cut to 2047 and -4 raised to
    // 0, and the six entries the file does not give are unmapped as well.
    const long expected[] = {0, -1, -1, 2, 2047, 0, -1, -1, -1, -1, -1, -1};
    for (long i = 0; i < 12; ++i)
        EXPECT_EQ(m_scl.getKeyMapEntry(i), expected[i]) << i;
    EXPECT_EQ(m_scl.getKeyMapEntry(12), 12); // past the map size: the default
    EXPECT_EQ(m_scl.getKeyMapEntry(128), -1);

    // A size of 200 is cut to 128, and as no entries follow, even the last key is unmapped.
    ASSERT_TRUE(importKbm("200\n0\n127\n60\n60\n1e9\n12\n"));
    EXPECT_EQ(m_scl.getMapSize(), 128);
    EXPECT_EQ(m_scl.getRefFreq(), 100000.0);
    EXPECT_EQ(m_scl.getKeyMapEntry(127), -1);
}

TEST_F(SclImport, FullSizeMapIsAccepted)
{
    // The entries count down from 127 to 0, so the two ends show both the order and that the last
    // slot is filled.
    std::string text = "128\n0\n127\n0\n69\n440.0\n128\n";
    for (int i = 0; i < 128; ++i)
        text += std::to_string(127 - i) + "\n";
    ASSERT_TRUE(importKbm(text)) << m_scl.getError();
    EXPECT_EQ(m_scl.getMapSize(), 128);
    EXPECT_EQ(m_scl.getKeyMapEntry(0), 127);
    EXPECT_EQ(m_scl.getKeyMapEntry(127), 0);
    EXPECT_EQ(m_scl.getFormalOctave(), 128);
}

TEST_F(SclImport, MapSizeZeroFollowsTheScale)
{
    // The scale has to be imported first: a map of size 0 takes its size and formal octave from
    // it, so the 3 in the map file gives way to 7 and the keys map one to one.
    ASSERT_TRUE(importScl("seven\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n"));
    ASSERT_TRUE(importKbm("0\n0\n127\n60\n69\n440\n3\n"));
    EXPECT_EQ(m_scl.getMapSize(), 7);
    EXPECT_EQ(m_scl.getFormalOctave(), 7);
    for (long i = 0; i < 7; ++i)
        EXPECT_EQ(m_scl.getKeyMapEntry(i), i);

    std::string big = "big\n300\n";
    // The trailing point makes each entry cents: "4." is 4 cents, where "4" would be the ratio
    // 4/1.
    for (int i = 1; i <= 300; ++i)
        big += std::to_string(i * 4) + ".\n";
    ASSERT_TRUE(importScl(big));
    ASSERT_TRUE(importKbm("0\n0\n127\n60\n69\n440\n3\n"));
    // The map stops at 128 keys, but the formal octave still covers all 300 notes of the scale.
    EXPECT_EQ(m_scl.getMapSize(), 128);
    EXPECT_EQ(m_scl.getFormalOctave(), 300);
}

TEST_F(SclImport, MapMessagesCarryTheirLine)
{
    // Equal first and last notes are refused, not only reversed ones, and that message names no
    // line.
    const ErrorCase cases[] = {
        {"five header values", "12\n0\n127\n60\n60\n", "Line 4: Premature end of file."},
        {"first not below last", "12\n60\n60\n60\n60\n440\n12\n", "Setting out of range. Last note exceeds First note."},
        {"extra entry", "2\n0\n127\n60\n60\n440\n2\n0\n1\n2\n", "Line 9: End of file expected, but additional data found."},
        {"data after a size-0 map", "0\n0\n127\n60\n60\n440\n12\n5\n", "Line 7: End of file expected, but additional data found."},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_FALSE(importKbm(c.text)) << c.what;
        EXPECT_EQ(m_scl.getError(), c.error) << c.what;
    }
    EXPECT_FALSE(m_scl.ImportKbm(path("missing.kbm")));
    EXPECT_EQ(m_scl.getError(), "Error opening the file.");
}

TEST_F(SclImport, MapKeepsTheHeaderReadBeforeAnError)
{
    // The file ends before the seventh header value, the formal octave. The import fails, yet the
    // values read up to there remain in the importer.
    EXPECT_FALSE(importKbm("12\n0\n127\n64\n65\n300.5\n"));
    EXPECT_EQ(m_scl.getMiddleNote(), 64);
    EXPECT_EQ(m_scl.getRefNote(), 65);
    EXPECT_EQ(m_scl.getRefFreq(), 300.5);
    EXPECT_EQ(m_scl.getFormalOctave(), 12); // the default
    // A later map starts again from the defaults.
    EXPECT_FALSE(importKbm("12\n"));
    EXPECT_EQ(m_scl.getMiddleNote(), 60);
    EXPECT_EQ(m_scl.getRefFreq(), 261.6255653005986);
}

TEST_F(SclImport, ShortMapLeavesTheRestUnmapped)
{
    // Ten entries for a size of 12 are accepted, although one entry too many is an error.
    ASSERT_TRUE(importKbm("12\n0\n127\n60\n60\n261.6255653005986\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n"));
    EXPECT_EQ(m_scl.getKeyMapEntry(9), 9);
    EXPECT_EQ(m_scl.getKeyMapEntry(10), -1);
    EXPECT_EQ(m_scl.getKeyMapEntry(11), -1);
}
