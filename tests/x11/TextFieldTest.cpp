// The desktop text field: editing keys on stb_textedit, UTF-8 offsets, clipboard, limits and ends.
#include "TextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using x11p::EditField;
using x11p::LocalClipboard;

class Client : public appkit::TextFieldClient {
public:
    void textFieldChanged() override { ++changes; }
    void textFieldEnded(appkit::TextFieldEnd how) override { ends.push_back(how); }
    int changes = 0;
    std::vector<appkit::TextFieldEnd> ends;
};

// Keys that type text carry the code point in `character` and leave `virt` zero; virtualKey()
// below does the reverse.
VstKeyCode character(char32_t c, unsigned char modifiers = 0)
{
    return {VstInt32(c), 0, modifiers};
}

VstKeyCode virtualKey(unsigned char virt, unsigned char modifiers = 0)
{
    return {0, virt, modifiers};
}

class TextFieldTest : public testing::Test {
protected:
    EditField& open(const std::string& text)
    {
        appkit::TextFieldRequest request;
        request.text = text;
        field = std::make_unique<EditField>(request, &client, &clipboard);
        return *field;
    }
    // One key per code point: a char32_t string keeps the emoji whole, where UTF-16 would split it
    // into two units.
    void type(const std::u32string& text)
    {
        for (char32_t c : text)
            field->handleKey(character(c));
    }
    std::pair<int, int> selection() const
    {
        int start = -1, end = -1;
        field->getSelection(start, end);
        return {start, end};
    }

    // Declared before the field, so both outlive it on destruction; the field is given pointers to
    // them.
    Client client;
    LocalClipboard clipboard;
    std::unique_ptr<EditField> field;
};

TEST_F(TextFieldTest, OpensWithEverythingSelectedAndTypingReplacesIt)
{
    open("440.0");
    EXPECT_EQ(selection(), std::make_pair(0, 5));
    type(U"3é");
    EXPECT_EQ(field->getText(), "3é");
    EXPECT_EQ(selection(), std::make_pair(3, 3)); // byte offsets: é is two bytes
    EXPECT_EQ(client.changes, 2);
}

TEST_F(TextFieldTest, EditingKeysWorkOnWholeCharacters)
{
    open("");
    // The characters take 1, 2, 3, 4 and 1 bytes, 11 in all. Left goes from 11 to 10, and
    // Backspace then removes the four bytes of the emoji from offset 6.
    type(U"aé€😀b");
    const int length = int(field->getText().size());
    field->handleKey(virtualKey(VKEY_LEFT));
    field->handleKey(virtualKey(VKEY_BACK)); // the emoji goes whole
    EXPECT_EQ(field->getText(), "aé€b");
    field->handleKey(virtualKey(VKEY_HOME));
    field->handleKey(virtualKey(VKEY_RIGHT, MODIFIER_SHIFT));
    field->handleKey(virtualKey(VKEY_RIGHT, MODIFIER_SHIFT));
    EXPECT_EQ(selection(), std::make_pair(0, 3));
    field->handleKey(virtualKey(VKEY_DELETE));
    EXPECT_EQ(field->getText(), "€b");
    field->handleKey(virtualKey(VKEY_END));
    EXPECT_EQ(field->caret(), int(field->getText().size()));
    // In a single line Up goes to the start and Down to the end; with Shift, Down selects the 3 +
    // 1 bytes of €b.
    field->handleKey(virtualKey(VKEY_UP));
    EXPECT_EQ(field->caret(), 0);
    field->handleKey(virtualKey(VKEY_DOWN, MODIFIER_SHIFT));
    EXPECT_EQ(selection(), std::make_pair(0, 4));
    EXPECT_GT(length, 0);
}

TEST_F(TextFieldTest, WordMovesWithControl)
{
    open("");
    // The words start at 0, 4 and 8, and the caret stands at 13 after typing. Each Control+Left
    // goes back to the start of a word, 8 and then 4.
    type(U"one two three");
    field->handleKey(virtualKey(VKEY_LEFT, MODIFIER_CONTROL));
    EXPECT_EQ(field->caret(), 8);
    field->handleKey(virtualKey(VKEY_LEFT, MODIFIER_CONTROL | MODIFIER_SHIFT));
    EXPECT_EQ(selection(), std::make_pair(4, 8));
}

TEST_F(TextFieldTest, ClipboardShortcuts)
{
    open("copy me");
    field->handleKey(character('c', MODIFIER_CONTROL));
    std::string copied;
    ASSERT_TRUE(clipboard.getText(copied));
    EXPECT_EQ(copied, "copy me");
    // Ends the selection; otherwise the space would replace the copied text. The paste then gives
    // 7 + 1 + 7 = 15 bytes.
    field->handleKey(virtualKey(VKEY_END));
    field->handleKey(character(' '));
    field->handleKey(character('v', MODIFIER_CONTROL));
    EXPECT_EQ(field->getText(), "copy me copy me");
    field->handleKey(character('a', MODIFIER_COMMAND));
    EXPECT_EQ(selection(), std::make_pair(0, 15));
    field->handleKey(character('x', MODIFIER_CONTROL));
    EXPECT_EQ(field->getText(), "");
    ASSERT_TRUE(clipboard.getText(copied));
    EXPECT_EQ(copied, "copy me copy me");
    // Pasted line breaks and tabs become spaces; other control characters go.
    clipboard.setText("a\r\nb\tc\x01" "d\n");
    // The field is empty after the cut. The pair \r\n becomes one space, not two, \x01 disappears,
    // and the final line break leaves the trailing space.
    field->handleKey(character('v', MODIFIER_CONTROL));
    EXPECT_EQ(field->getText(), "a b cd ");
}

TEST_F(TextFieldTest, UndoAndRedo)
{
    open("");
    type(U"ab");
    field->handleKey(virtualKey(VKEY_BACK));
    EXPECT_EQ(field->getText(), "a");
    field->handleKey(character('z', MODIFIER_CONTROL));
    EXPECT_EQ(field->getText(), "ab");
    // Shift makes the character arrive as a capital, so redo has to accept Z as well as Control+Y.
    field->handleKey(character('Z', MODIFIER_CONTROL | MODIFIER_SHIFT));
    EXPECT_EQ(field->getText(), "a");
    field->handleKey(character('z', MODIFIER_CONTROL));
    field->handleKey(character('y', MODIFIER_CONTROL));
    EXPECT_EQ(field->getText(), "a");
}

TEST_F(TextFieldTest, TheTextNeverGrowsPastWhatTheTextEditKeeps)
{
    open(std::string(300, 'x'));
    EXPECT_EQ(field->getText().size(), EditField::kMaxBytes);
    // Opening selected everything, so without this Backspace would empty the field instead of
    // freeing one byte.
    field->handleKey(virtualKey(VKEY_END));
    field->handleKey(virtualKey(VKEY_BACK));
    type(U"€"); // three bytes do not fit in the one left
    EXPECT_EQ(field->getText().size(), EditField::kMaxBytes - 1);
    type(U"y");
    EXPECT_EQ(field->getText().size(), EditField::kMaxBytes);
    // A paste over a selection takes what fits and keeps the rest of the text.
    field->setSelection(0, 10);
    // Replacing ten selected bytes frees ten, so ten of the twenty p's go in and the field is full
    // again.
    clipboard.setText(std::string(20, 'p'));
    field->handleKey(character('v', MODIFIER_CONTROL));
    EXPECT_EQ(field->getText().size(), EditField::kMaxBytes);
    EXPECT_EQ(field->getText().substr(0, 10), std::string(10, 'p'));
}

TEST_F(TextFieldTest, SelectionsSnapToCharacterBoundaries)
{
    // é occupies bytes 1 and 2 and € bytes 3 to 5, so offsets inside them move down: 2 to 1 and 4
    // to 3.
    open("aé€");
    field->setSelection(2, 4); // inside é and inside €
    EXPECT_EQ(selection(), std::make_pair(1, 3));
    field->setSelection(99, 0); // reversed, end past the text
    EXPECT_EQ(selection(), std::make_pair(0, 6));
    field->setText("new");
    EXPECT_EQ(selection(), std::make_pair(0, 3));
}

TEST_F(TextFieldTest, MalformedUtf8BecomesReplacementCharacters)
{
    // Each invalid byte yields its own U+FFFD: two for the overlong C0 AF, three for the surrogate
    // ED A0 80, four for F4 90 80 80, which lies above U+10FFFF. The literal is split because b
    // and c are hexadecimal digits and would extend the \xAF and \x80 escapes.
    open(std::string("a\xC0\xAF" "b\xED\xA0\x80" "c\xF4\x90\x80\x80", 12));
    EXPECT_EQ(field->getText(), "a\uFFFD\uFFFDb\uFFFD\uFFFD\uFFFDc\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST_F(TextFieldTest, EndingKeysGoToTheClientAndEditNothing)
{
    open("x");
    struct Case {
        VstKeyCode key;
        appkit::TextFieldEnd end;
    } cases[] = {
        {virtualKey(VKEY_RETURN), appkit::TextFieldEnd::Return},
        {virtualKey(VKEY_ENTER), appkit::TextFieldEnd::Enter},
        {virtualKey(VKEY_TAB), appkit::TextFieldEnd::Tab},
        {virtualKey(VKEY_TAB, MODIFIER_SHIFT), appkit::TextFieldEnd::BackTab},
        {virtualKey(VKEY_ESCAPE), appkit::TextFieldEnd::Escape},
    };
    // The same field takes all five keys: an ending key is reported to the client and leaves the
    // field open, so closing it is the client's part.
    for (const Case& c : cases)
        EXPECT_TRUE(field->handleKey(c.key));
    ASSERT_EQ(client.ends.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(client.ends[i], cases[i].end);
    EXPECT_EQ(field->getText(), "x");
    EXPECT_EQ(client.changes, 0);
}

TEST_F(TextFieldTest, KeysItDoesNotUseAreLeftToTheEditor)
{
    open("x");
    EXPECT_FALSE(field->handleKey(virtualKey(VKEY_F5)));
    EXPECT_FALSE(field->handleKey(character('q', MODIFIER_CONTROL)));
    EXPECT_FALSE(field->handleKey(character(0x7F)));
    // The key has both a character and a virtual code, yet types one digit, which replaces the
    // selected x.
    EXPECT_TRUE(field->handleKey({'7', VKEY_NUMPAD7, 0})); // the keypad types its digits
    EXPECT_EQ(field->getText(), "7");
    EXPECT_TRUE(field->handleKey({0, VKEY_SPACE, 0}));
    EXPECT_EQ(field->getText(), "7 ");
}

TEST(TextFieldService, FieldsFindTheirClipboardThroughTheResolver)
{
    LocalClipboard clipboard;
    void* asked = nullptr;
    // The resolver maps a parent window to its clipboard. The marker's address is merely compared,
    // so it needs no real window.
    x11p::EditFieldService service([&](void* parent) -> x11p::Clipboard* {
        asked = parent;
        return &clipboard;
    });
    Client client;
    appkit::TextFieldRequest request;
    request.text = "abc";
    int marker = 0;
    request.parentWindow = &marker;
    auto field = service.open(request, &client);
    EXPECT_EQ(asked, &marker);
    field->handleKey(character('c', MODIFIER_CONTROL));
    std::string copied;
    EXPECT_TRUE(clipboard.getText(copied));
    EXPECT_EQ(copied, "abc");
}

} // namespace
