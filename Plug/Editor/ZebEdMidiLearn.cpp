// The editor's side of MIDI learn: the popup of a right-clicked control, its choices, the blink of
// the controls being learned and the marks of bound controls. The binding itself is the
// process-wide map's, completed on the audio thread by the next controller message.
#include "ZebEd.h"

#include <algorithm>
#include <cstdio>

#include "CFrame.h"
#include "COptionMenu.h"
#include "ControlMixins.h"
#include "MidiLearnMap.h"
#include "Plug.h"
#include "iControlWrapper.h"

namespace {

// The learnable part of a collected control (for a page wrapper, of the wrapped view).
nCanMIDILearn* learnableOf(CControl* control)
{
    if (auto* wrapper = dynamic_cast<iControlWrapper*>(control))
        return dynamic_cast<nCanMIDILearn*>(wrapper->getWrapped());
    return dynamic_cast<nCanMIDILearn*>(control);
}

} // namespace

int32_t ZebEd::controlModifierClicked(CControl* control, CButtonState buttons)
{
    if (!frame || !learnMenu || !control)
        return 0;
    if (!(buttons & kRButton) && !((buttons & kLButton) && (buttons & kApple)))
        return 0;
    clickedTag = control->getTag();
    // Only the plug's parameters can be bound to a controller.
    if (clickedTag < 0 || clickedTag > kMaxLearnTag || !plug || !plug->isParameter(clickedTag))
        return 0;
    auto* learnable = dynamic_cast<nCanMIDILearn*>(control);
    if (!learnable)
        return 0;
    fillMidiLearnMenu(learnMenu, learnable, clickedTag);
    popupMenuAtMouse(learnMenu);
    return 1;
}

void ZebEd::fillMidiLearnMenu(COptionMenu* menu, nCanMIDILearn* control, int32_t tag)
{
    if (!menu)
        return;
    menu->removeAllEntry();
    MidiLearnMap& map = MidiLearnMap::instance();
    const bool learning = map.isLearning();
    const int cc = map.findController(tag);
    if (learning && std::find(learningControls.begin(), learningControls.end(), control) != learningControls.end()) {
        menu->addEntry("Cancel MIDI Learn");
        learnMenuMode = 1;
    } else if (cc != MidiLearnMap::kNone) {
        char text[64];
        std::snprintf(text, sizeof(text), "Mapped to MIDI CC#%d", cc);
        menu->addEntry(text);
        menu->addSeparator();
        menu->addEntry("Relearn MIDI CC...");
        menu->addEntry("Unlearn MIDI CC");
        learnMenuMode = 2;
    } else {
        menu->addEntry("Learn MIDI CC...");
        learnMenuMode = 0;
    }
}

void ZebEd::popupMenuAtMouse(COptionMenu* menu)
{
    if (!frame || !menu)
        return;
    CPoint where;
    frame->getCurrentMouseLocation(where);
    menu->setViewSize(CRect(where.x, where.y, where.x, where.y));
    menu->onMouseDown(where, kLButton);
}

void ZebEd::midiLearnMenuChoice(float value)
{
    MidiLearnMap& map = MidiLearnMap::instance();
    if (map.isLearning()) {
        setMidiLearnBlink(false);
        learningControls.clear();
    }
    auto startLearning = [&] {
        learnTag = clickedTag;
        collectMidiLearnControls(clickedTag);
        map.startLearning(clickedTag);
    };
    const int32_t choice = int32_t(value);
    switch (learnMenuMode) {
    case 0:
        startLearning();
        break;
    case 1:
        learnTag = -1;
        map.cancelLearning();
        updateMidiLearnIndicators();
        break;
    case 2:
        if (choice == 2) {
            startLearning();
        } else if (choice == 3) {
            map.forgetParameter(clickedTag);
            updateMidiLearnIndicators();
        }
        break;
    default:
        break;
    }
}

void ZebEd::collectMidiLearnControls(int32_t tag)
{
    for (int32_t i = nextControlWithTag(tag, -1); i >= 0; i = nextControlWithTag(tag, i))
        if (nCanMIDILearn* learnable = learnableOf(controls[size_t(i)]))
            if (std::find(learningControls.begin(), learningControls.end(), learnable) == learningControls.end())
                learningControls.push_back(learnable);
}

void ZebEd::setMidiLearnBlink(bool on)
{
    for (nCanMIDILearn* control : learningControls)
        control->setMIDILearned(on);
}

void ZebEd::updateMidiLearnIndicators()
{
    const MidiLearnMap& map = MidiLearnMap::instance();
    for (size_t i = 0; i < controls.size() && i < tags.size(); ++i)
        if (nCanMIDILearn* learnable = learnableOf(controls[i])) {
            // Tags that are no parameter are never bound (the map's free entries hold -1 too).
            const int32_t tag = tags[i];
            const bool bound = plug && plug->isParameter(tag) && map.findController(tag) != MidiLearnMap::kNone;
            learnable->setMIDILearned(bound);
        }
}
