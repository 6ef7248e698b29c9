/*
 * Turns what reaches a view, a control listener or the frame's editor into short strings that a
 * test can compare as a list. A probe writes each event to its own list and, if it was given a
 * shared log, there too with its name in front, so a test can look at one view or at the order
 * among several. What the recorders answer is held in public fields, which a test sets before it
 * sends the event. The shared log belongs to the test and must outlive the probes.
 */
#pragma once
// Small views and listeners that record what reaches them.
#include <string>
#include <vector>

#include "vstgui.h"

// A control that records every event with its local point and answers as told.
class ProbeView : public CControl {
public:
    // With a null log, events go to the probe's own list alone. The pointer is kept and not freed
    // here.
    ProbeView(const CRect& r, const char* name, std::vector<std::string>* log = nullptr)
        : CControl(r), name(name), log(log)
    {
    }

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override
    {
        record("down", where);
        lastButtons = buttons;
        return downAnswer;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override
    {
        record("up", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override
    {
        record("moved", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState&) override
    {
        record("entered", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState&) override
    {
        record("exited", where);
        return kMouseEventHandled;
    }
    using CControl::onWheel;
    // The using line keeps the base class's other onWheel forms callable on a probe, as this
    // override would otherwise hide them.
    bool onWheel(const CPoint& where, const float& distance, const CButtonState&) override
    {
        record("wheel", where);
        lastDistance = distance;
        return wheelAnswer;
    }
    // A key has no point, so record is not used. The two lists differ here: 'a' gives "key 97" in
    // events, but the shared log gets the name and "key" without the code.
    int32_t onKeyDown(VstKeyCode& key) override
    {
        events.push_back("key " + std::to_string(key.character));
        if (log)
            log->push_back(name + " key");
        return keyAnswer;
    }
    void looseFocus() override
    {
        events.push_back("looseFocus");
        if (log)
            log->push_back(name + " looseFocus");
    }
    int32_t onDragEnter(CDragContainer*, const CPoint& where) override
    {
        record("dragEnter", where);
        return dragAnswer;
    }
    void onDragLeave(CDragContainer*, const CPoint& where) override { record("dragLeave", where); }
    int32_t onDragMove(CDragContainer*, const CPoint& where) override
    {
        record("dragMove", where);
        return dragAnswer;
    }
    bool onDrop(CDragContainer*, const CPoint& where) override
    {
        record("drop", where);
        return true;
    }
    // Drawing leaves no entry, so the lists hold routed events alone. The dirty mark is cleared
    // because the view has now been drawn.
    void draw(CDrawContext* context) override
    {
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }

    void record(const char* what, const CPoint& p)
    {
        // The conversion to int cuts off fractions, so 45.7 is recorded as 45. For p2 the result
        // is "down 45,45" in events and "p2 down 45,45" in the log.
        std::string s = std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        events.push_back(s);
        if (log)
            log->push_back(name + " " + s);
    }

    std::string name;
    std::vector<std::string>* log;
    std::vector<std::string> events;
    CMouseEventResult downAnswer = kMouseEventHandled;
    bool wheelAnswer = true;
    int32_t keyAnswer = kKeyHandled;
    // Differs from 0, so a test can tell a probe's answer from a drag that reached no view.
    int32_t dragAnswer = 2;
    CButtonState lastButtons = 0;
    float lastDistance = 0;
    CColor colour{0xFF0000FFu};
};

// Records the listener calls of controls as "valueChanged tag value" and so on.
class RecordingListener : public CControlListener {
public:
    void valueChanged(CControl* c) override { calls.push_back("valueChanged " + describe(c)); }
    int32_t controlModifierClicked(CControl* c, CButtonState buttons) override
    {
        calls.push_back("modifierClicked " + std::to_string(c->getTag()) + " " + std::to_string(buttons));
        // With the default 0 the click goes on to the control; a nonzero value makes the listener
        // take it.
        return modifierAnswer;
    }
    void controlBeginEdit(CControl* c) override { calls.push_back("beginEdit " + std::to_string(c->getTag())); }
    void controlEndEdit(CControl* c) override { calls.push_back("endEdit " + std::to_string(c->getTag())); }

    static std::string describe(CControl* c)
    {
        char text[64];
        // %g writes a float without trailing zeros, so a control with tag 1 and value 0 gives "1
        // 0". Output longer than the buffer would be cut, not written past it.
        std::snprintf(text, sizeof text, "%d %g", c->getTag(), double(c->getValue()));
        return text;
    }

    std::vector<std::string> calls;
    int32_t modifierAnswer = 0;
};

// Records the frame's edit calls.
class RecordingEditor : public VSTGUIEditorInterface {
public:
    void doIdleStuff() override { ++idles; }
    void beginEdit(int32_t index) override { calls.push_back("begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { calls.push_back("end " + std::to_string(index)); }
    // Begins and ends share one list, so their order and pairing can be checked together.
    std::vector<std::string> calls;
    int idles = 0;
};
