// Text edits on the platform text field: opening, typing through the frame, committing,
// cancelling, tabbing on, and the live state the OpenGL frame draws.
#include <gtest/gtest.h>

#include "ScriptedServices.h"
#include "ToolkitTestSupport.h"

namespace {

// Opens text edits by clicking on them, types through the frame and ends the edit in several ways,
// then compares the control, the scripted platform field and the listener. A click gives a control
// the focus and opens one field over it, and keys sent to the frame end up in that field. Return,
// Tab, a loss of focus or the field's own end bring the text back into the control, while Escape
// leaves the old text. The listener sees a begin and an end around each edit, with a value change
// between them if the text was taken over.
class TextEditTest : public ::testing::Test {
protected:
    TextEditTest() : frame(new CFrame(CRect(0, 0, 400, 300), nullptr, &editor))
    {
        first = new CTextEdit(CRect(10, 10, 110, 30), &listener, 1, "12.5");
        second = new CTextEdit(CRect(10, 40, 110, 60), &listener, 2, "abc");
        frame->addView(first);
        frame->addView(second);
    }
    ~TextEditTest() override { frame->forget(); }

    void click(CCoord x, CCoord y)
    {
        CPoint p(x, y);
        frame->onMouseDown(p, kLButton);
    }
    void press(unsigned char virt, unsigned char modifier = 0)
    {
        VstKeyCode k{0, virt, modifier};
        frame->onKeyDown(k);
    }
    void type(const char* text)
    {
        // Each byte goes out as a key of its own with virtual code 0, so the texts here must be
        // plain ASCII.
        for (const char* c = text; *c; ++c) {
            VstKeyCode k{*c, 0, 0};
            frame->onKeyDown(k);
        }
    }

    // Declared first, so the scripted services exist before the frame and its controls are built,
    // and outlive them.
    appkit::ScriptedServices services;
    RecordingEditor editor;
    RecordingListener listener;
    CFrame* frame;
    CTextEdit* first;
    CTextEdit* second;
};

TEST_F(TextEditTest, ClickOpensTheFieldOverTheControl)
{
    click(20, 20);
    ASSERT_TRUE(first->isEditing());
    ASSERT_EQ(services.textFields.opened.size(), 1u);
    EXPECT_EQ(services.textFields.opened[0].text, "12.5");
    // The field gets the control's rectangle unchanged, because the control sits directly in the
    // frame.
    EXPECT_EQ(services.textFields.opened[0].rect, (appkit::Rect{10, 10, 110, 30}));
    EXPECT_EQ(frame->getFocusView(), first);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 1"}));
}

TEST_F(TextEditTest, ReturnCommitsTheTypedText)
{
    click(20, 20);
    type("7");  // replaces the selected text
    char live[256];
    int start = -1, end = -1;
    ASSERT_TRUE(first->getLiveEditState(live, &start, &end));
    EXPECT_STREQ(live, "7");
    // Start and end are equal when nothing is selected: the caret stands after the one typed
    // character.
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1);
    press(VKEY_RETURN);
    EXPECT_FALSE(first->isEditing());
    // Once the edit is over there is no live state and the call answers false, here with null for
    // both positions.
    EXPECT_FALSE(first->getLiveEditState(live, nullptr, nullptr));
    EXPECT_EQ(first->getText(), "7");
    EXPECT_TRUE(first->wasCommitted());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_EQ(services.textFields.closedCount, 1);
    // The change arrives inside the begin and end pair. Its numbers are tag 1 and value 0: the new
    // text is in getText, not in the control's value.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 1", "valueChanged 1 0", "endEdit 1"}));
}

TEST_F(TextEditTest, EscapeKeepsTheOldText)
{
    click(20, 20);
    type("99");
    press(VKEY_ESCAPE);
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(first->getText(), "12.5");
    EXPECT_FALSE(first->wasCommitted());
    // A cancelled edit still sends its endEdit, so the gesture is closed, but no valueChanged, as
    // the text stays the same.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 1", "endEdit 1"}));
}

TEST_F(TextEditTest, TabMovesOnAndStartsAnEditOnTheNextField)
{
    click(20, 20);
    type("1");
    // Tab commits like Return and then moves the focus, which opens the next field.
    press(VKEY_TAB);
    EXPECT_EQ(first->getText(), "1");
    EXPECT_FALSE(first->isEditing());
    EXPECT_TRUE(second->isEditing());
    EXPECT_EQ(frame->getFocusView(), second);
    // the old field ends before the new one begins
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"beginEdit 1", "valueChanged 1 0", "endEdit 1", "beginEdit 2"}));
    press(VKEY_TAB, MODIFIER_SHIFT);  // back again
    EXPECT_TRUE(first->isEditing());
    EXPECT_FALSE(second->isEditing());
}

TEST_F(TextEditTest, AClickElsewhereEndsTheEditWithTheTypedText)
{
    click(20, 20);
    type("3");
    // No view lies at (300,250), and the press there takes the focus away. Losing the focus keeps
    // the typed text, unlike Escape.
    click(300, 250);
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(first->getText(), "3");
    EXPECT_EQ(first->getEndReason(), appkit::TextFieldEnd::FocusLost);
}

TEST_F(TextEditTest, TheFieldMayEndTheEditOnItsOwn)
{
    click(20, 20);
    services.textFields.current()->type("8");
    // The end reaches the control from inside the field's own function, so the field object must
    // last until that call returns. The control still takes over the text and gives up the focus.
    services.textFields.current()->end(appkit::TextFieldEnd::Enter);  // the field closes from its own call
    EXPECT_FALSE(first->isEditing());
    EXPECT_EQ(first->getText(), "8");
    EXPECT_EQ(frame->getFocusView(), nullptr);
    click(20, 20);  // opens a new field; the old one is gone by now
    // Still one: the second click opens a new field and does not close the first one again.
    EXPECT_EQ(services.textFields.closedCount, 1);
    EXPECT_TRUE(first->isEditing());
}

TEST_F(TextEditTest, RemovingAnOpenTextEditClosesItsField)
{
    click(20, 20);
    // Afterwards the test asks the services and the frame, not the removed control.
    frame->removeView(first);
    EXPECT_EQ(services.textFields.current(), nullptr);
    EXPECT_EQ(frame->getFocusView(), nullptr);
}

TEST_F(TextEditTest, TextsAreCutOnACharacterBoundary)
{
    std::string longText(254, 'a');
    // 254 + 2 makes 256 bytes. A cut after byte 255 would leave half of the two-byte character, so
    // the whole character is dropped and 254 bytes remain.
    longText += "\xC3\xA9";  // an e with acute accent: bytes 255 and 256 would not fit
    first->setText(longText.c_str());
    EXPECT_EQ(first->getText(), std::string(254, 'a'));
    char out[CTextEdit::kTextSize];
    first->getText(out);
    EXPECT_EQ(std::string(out), std::string(254, 'a'));

    click(20, 20);
    // The text is put straight into the field and so does not pass the control's own limit. It is
    // 260 bytes long and selected to its end, so the reported end has to be pulled back to the 254
    // bytes that are copied out.
    services.textFields.current()->setText(longText + "more");  // all of it selected
    char live[CTextEdit::kTextSize];
    int start = 0, end = 0;
    ASSERT_TRUE(first->getLiveEditState(live, &start, &end));
    EXPECT_EQ(std::string(live), std::string(254, 'a'));
    EXPECT_LE(end, 254);
}

TEST_F(TextEditTest, DrawingShowsTheLiveTextWhileEditing)
{
    click(20, 20);
    type("42");
    CRecordingDrawContext context(frame);
    first->draw(&context);
    auto texts = context.opsOfKind("textrect");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "42");
    // After typing nothing is selected, and the one line drawn is the caret.
    EXPECT_EQ(context.opsOfKind("line").size(), 1u);  // the caret
}

} // namespace
