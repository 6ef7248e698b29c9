// The framework's root frame with real toolkit controls: a wheel burst over a knob in a
// container reaches the host as one gesture; losing the focus closes an open text field after
// the editor heard of it.
#include <gtest/gtest.h>

#include <algorithm>

#include "AEffGUIEditor.h"
#include "CGFrame.h"
#include "CGViewContainer.h"
#include "CKnob.h"
#include "CTextEdit.h"
#include "ScriptedServices.h"
#include "iVSTFrameCallbackInterface.h"

namespace {

// The host's side of the editor: edit gestures by tag, and the frame callbacks.
class HostEditor : public AEffGUIEditor, public iVSTFrameCallbackInterface, public CControlListener {
public:
    HostEditor() : AEffGUIEditor(nullptr) {}
    void beginEdit(int32_t index) override { log.push_back("host begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { log.push_back("host end " + std::to_string(index)); }
    int32_t frameCallback(int32_t code, int32_t value) override
    {
        auto* edit = frame ? dynamic_cast<CTextEdit*>(frame->getFocusView()) : nullptr;
        log.push_back("callback " + std::to_string(code) + " " + std::to_string(value)
            + (edit && edit->isEditing() ? " (field open)" : ""));
        return 0;
    }
    void getTagAtPoint(int32_t, int32_t, int32_t&) override {}
    void valueChanged(CControl* c) override { log.push_back("value " + std::to_string(c->getTag())); }
    void controlBeginEdit(CControl* c) override { log.push_back("begin " + std::to_string(c->getTag())); }
    void controlEndEdit(CControl* c) override { log.push_back("end " + std::to_string(c->getTag())); }
    std::vector<std::string> log;
};

class FrameWithControls : public ::testing::Test {
protected:
    FrameWithControls()
    {
        cgFrame = new CGFrame(CRect(0, 0, 300, 200), nullptr, &editor, false, &editor);
        editor.setFrame(cgFrame);
        auto* box = new CGViewContainer(CRect(100, 50, 250, 150), cgFrame);
        knob = new CKnob(CRect(10, 10, 50, 50), &editor, 3, nullptr, nullptr);
        box->addView(knob);
        cgFrame->addView(box);
        edit = new CTextEdit(CRect(0, 0, 80, 20), &editor, 4, "440");
        cgFrame->addView(edit);
    }
    ~FrameWithControls() override
    {
        editor.setFrame(nullptr);
        cgFrame->forget();
    }
    void idleFor(uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; t += 10) {
            services.clock.advance(10);
            editor.idle();
        }
    }

    appkit::ScriptedServices services;
    HostEditor editor;
    CGFrame* cgFrame;
    CKnob* knob;
    CTextEdit* edit;
};

TEST_F(FrameWithControls, AWheelBurstOverANestedKnobIsOneGestureAtTheHost)
{
    for (int i = 0; i < 10; ++i) {
        knob->setValue(0.05f * float(i));  // every step a new value (the idle redraws the last)
        EXPECT_TRUE(cgFrame->onWheel(CPoint(130, 80), kMouseWheelAxisY, 1.f, 0));
        idleFor(20);
    }
    EXPECT_EQ(editor.log.front(), "begin 3");
    EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "value 3"), 10);
    EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "host end 3"), 0);
    idleFor(250);
    EXPECT_EQ(std::count(editor.log.begin(), editor.log.end(), "host begin 3"), 1);
    EXPECT_EQ(editor.log.back(), "end 3");
    EXPECT_EQ(editor.log[editor.log.size() - 2], "host end 3");

    // Outside every view the wheel reaches nothing and starts no gesture.
    editor.log.clear();
    EXPECT_FALSE(cgFrame->onWheel(CPoint(290, 190), kMouseWheelAxisY, 1.f, 0));
    idleFor(300);
    EXPECT_TRUE(editor.log.empty());
}

TEST_F(FrameWithControls, LosingTheFocusTellsTheEditorThenClosesTheField)
{
    CPoint p(10, 10);
    cgFrame->onMouseDown(p, kLButton);  // opens the field
    ASSERT_TRUE(edit->isEditing());
    services.textFields.current()->type("432");
    editor.log.clear();

    EXPECT_EQ(cgFrame->notify(nullptr, kMsgLooseFocus), 1);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(edit->getText(), "432");
    EXPECT_EQ(cgFrame->getFocusView(), nullptr);
    EXPECT_EQ(editor.log, (std::vector<std::string>{"callback 3 0 (field open)", "value 4", "host end 4", "end 4"}));
}

} // namespace
