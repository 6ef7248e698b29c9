// The one-line edit model behind the default and scripted text fields.
#include <gtest/gtest.h>

#include "TextEditModel.h"

namespace {

using appkit::TextEditModel;
using appkit::TextFieldEnd;

// Carries a whole code point in one key: 0xE9 is a single key press although the text then grows
// by two bytes.
VstKeyCode character(char32_t c) { return {int32_t(c), 0, 0}; }
VstKeyCode virtualKey(unsigned char v, unsigned char modifier = 0) { return {0, v, modifier}; }

// One row of the table: the state before the key, the key, and the state after it. Selection
// positions are byte offsets into the UTF-8 text, not character counts.
struct KeyCase {
    const char* name;
    std::string text;
    int selStart, selEnd;
    VstKeyCode key;
    std::string expectedText;
    int expectedStart, expectedEnd;
};

TEST(TextEditModel, KeysEditTheTextAndMoveTheSelection)
{
    const std::string e = "\xC3\xA9";  // two bytes
    const KeyCase cases[] = {
        {"typing replaces the selection", "abc", 0, 3, character('x'), "x", 1, 1},
        {"typing at the caret", "ab", 1, 1, character('x'), "axb", 2, 2},
        {"a non-ASCII character", "", 0, 0, character(0xE9), e, 2, 2},
        {"backspace removes a whole character", "a" + e, 3, 3, virtualKey(VKEY_BACK), "a", 1, 1},
        {"backspace at the start", "ab", 0, 0, virtualKey(VKEY_BACK), "ab", 0, 0},
        {"delete removes the selection", "abcd", 1, 3, virtualKey(VKEY_DELETE), "ad", 1, 1},
        {"delete a whole character", e + "b", 0, 0, virtualKey(VKEY_DELETE), "b", 0, 0},
        {"left over a whole character", "a" + e, 3, 3, virtualKey(VKEY_LEFT), "a" + e, 1, 1},
        {"left collapses a selection", "abcd", 1, 3, virtualKey(VKEY_LEFT), "abcd", 1, 1},
        {"right collapses a selection", "abcd", 1, 3, virtualKey(VKEY_RIGHT), "abcd", 3, 3},
        {"shift right extends", "abcd", 1, 1, virtualKey(VKEY_RIGHT, MODIFIER_SHIFT), "abcd", 1, 2},
        {"home", "abcd", 2, 2, virtualKey(VKEY_HOME), "abcd", 0, 0},
        {"shift end", "abcd", 1, 1, virtualKey(VKEY_END, MODIFIER_SHIFT), "abcd", 1, 4},
        {"space", "ab", 2, 2, virtualKey(VKEY_SPACE), "ab ", 3, 3},
        {"control characters are ignored", "ab", 2, 2, character(7), "ab", 2, 2},
        {"command shortcuts are no text", "ab", 2, 2, {'c', 0, MODIFIER_COMMAND}, "ab", 2, 2},
    };
    for (const KeyCase& c : cases) {
        TextEditModel model(c.text);
        // Must come before the key, because a new model has its whole text selected.
        model.setSelection(c.selStart, c.selEnd);
        // The result is not looked at here; ignored keys are recognised by an unchanged text and
        // selection.
        model.handleKey(c.key);
        EXPECT_EQ(model.text(), c.expectedText) << c.name;
        EXPECT_EQ(model.selectionStart(), c.expectedStart) << c.name;
        EXPECT_EQ(model.selectionEnd(), c.expectedEnd) << c.name;
    }
}

TEST(TextEditModel, LeavingKeysReportHowTheFieldWasLeft)
{
    struct Case {
        VstKeyCode key;
        TextFieldEnd how;
    };
    for (Case c : {Case{virtualKey(VKEY_RETURN), TextFieldEnd::Return}, Case{virtualKey(VKEY_ENTER), TextFieldEnd::Enter},
             Case{virtualKey(VKEY_TAB), TextFieldEnd::Tab}, Case{virtualKey(VKEY_TAB, MODIFIER_SHIFT), TextFieldEnd::BackTab},
             Case{virtualKey(VKEY_ESCAPE), TextFieldEnd::Escape}}) {
        TextEditModel model("x");
        // Starts with a value that no case expects, so a model that leaves how unset fails the
        // comparison.
        TextFieldEnd how = TextFieldEnd::FocusLost;
        bool ended = false;
        // The model returns false for a leaving key and reports it through how and ended, while
        // handleKey of the default text field returns true for Return.
        EXPECT_FALSE(model.handleKey(c.key, &how, &ended));
        EXPECT_TRUE(ended);
        EXPECT_EQ(how, c.how);
        EXPECT_EQ(model.text(), "x");
    }
}

// The bytes are 'a' at 0, the two-byte character at 1 and 2, and 'z' at 3, so the valid positions
// are 0, 1, 3 and 4.
TEST(TextEditModel, SelectionsSnapToCharacterBoundaries)
{
    TextEditModel model("a\xC3\xA9z");
    EXPECT_EQ(model.selectionStart(), 0);  // a new text is all selected
    EXPECT_EQ(model.selectionEnd(), 4);
    // Offset 2 moves back to 1, and 99 is clamped to the length, 4.
    model.setSelection(2, 99);  // inside the two-byte character; past the end
    EXPECT_EQ(model.selectionStart(), 1);
    EXPECT_EQ(model.selectionEnd(), 4);
    // The ends are swapped into order, so start is never behind end: (3, 0) becomes 0 to 3.
    model.setSelection(3, 0);  // reversed
    EXPECT_EQ(model.selectionStart(), 0);
    EXPECT_EQ(model.selectionEnd(), 3);
}

// The euro sign fills bytes 2 to 4. Limits of 3 and 4 would cut it and fall back to 2; a limit of
// 5 keeps it, and one of 10 is capped at the text length.
TEST(Utf8, PrefixesEndOnCharacterBoundaries)
{
    const std::string text = "ab\xE2\x82\xAC";  // a, b, euro sign (3 bytes)
    EXPECT_EQ(appkit::utf8PrefixLength(text, 10), 5u);
    EXPECT_EQ(appkit::utf8PrefixLength(text, 5), 5u);
    EXPECT_EQ(appkit::utf8PrefixLength(text, 4), 2u);
    EXPECT_EQ(appkit::utf8PrefixLength(text, 3), 2u);
    EXPECT_EQ(appkit::utf8PrefixLength(text, 2), 2u);
    EXPECT_EQ(appkit::encodeUtf8(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(appkit::encodeUtf8(0x1F600), "\xF0\x9F\x98\x80");
    // Surrogates and values above 0x10FFFF are no characters, so both are encoded as the
    // replacement character U+FFFD.
    EXPECT_EQ(appkit::encodeUtf8(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(appkit::encodeUtf8(0x110000), "\xEF\xBF\xBD");
}

} // namespace
