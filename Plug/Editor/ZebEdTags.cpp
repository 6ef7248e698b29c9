// What the editor does with a control's change: its own GUI tags (setup, UI mode, undo and redo,
// resizing, MIDI learn, presets, the tooltip bar), every other tag as an automated parameter
// change, and the preset snapshots that make preset loads undoable through the plug's history.
#include "ZebEd.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "CButtons.h"
#include "CFrame.h"
#include "ControlInterfaces.h"
#include "Menus.h"
#include "ParamCurve.h"
#include "Plug.h"
#include "ZebGlobalPreferences.h"

// A tag within the editor's own range goes to handleEditorTag first. Tags outside that range, and
// those it declines with false, go on to the plug as automation, after fromDisplayValue has turned
// the control's shown value into the parameter's.
void ZebEd::valueChanged(CControl* control)
{
    if (!control)
        return;
    // The plug is marked before the tag is looked at, so the editor's own controls mark it dirty
    // as well as the parameters.
    markPlugDirty();
    const int32_t tag = control->getTag();
    const float value = control->getValue();
    // The test relies on kGUISetup being the lowest and kGUIDisableTooltips the highest of the
    // editor's tags; a new editor tag must be numbered between them to reach the switch.
    if (tag >= kGUISetup && tag <= kGUIDisableTooltips && handleEditorTag(control, tag, value))
        return;
    if (plug)
        plug->setParameterAutomated(tag, fromDisplayValue(tag, value));
}

bool ZebEd::handleEditorTag(CControl* control, int32_t tag, float value)
{
    switch (tag) {
    case kGUISetup: {
        // A kick button whose value already equals the panel's state is consumed without a toggle.
        // With the panel hidden, shown is 0: a value of 1 opens it, and a following 0 would be
        // ignored only if the panel were still hidden. Controls of other types toggle on every
        // change.
        const float shown = setupShown ? 1.0f : 0.0f;
        if (dynamic_cast<CKickButton*>(control) && value == shown)
            return true;
        setParameter(kGUISetup, setupShown ? 0.0f : 1.0f);
        return true;
    }
    case kGUIMode:
        // Converting NaN or infinity to an integer is undefined in C++, so such values become mode
        // 0; 2.7 becomes 2.
        requestedUiMode = int64_t(std::isfinite(value) ? std::trunc(value) : 0.0f);
        return true;
    case kGUIAbout:
        setParameter(kGUISetup, 1.0f);
        return true;
    case kGUIPrefsChange:
        if (plug)
            plug->globalPreferencesChanged();
        return true;
    case kGUIResize:
        resizeByDragging();
        return true;
    case kGUIResizeY:
        // The value is a change in height, not a height: 400 with a value of -25 gives 375. The
        // layout itself is left to whoever picks up relayoutRequested.
        freeHeight = wholePart(double(freeHeight) + double(value));
        relayoutRequested = true;
        return true;
    case kGUIUndo:
    case kGUIRedo:
        // A value of 0, such as a button's release, performs no step, yet the buttons are
        // refreshed either way.
        if (value != 0.0f && plug) {
            if (tag == kGUIUndo)
                plug->undo();
            else
                plug->redo();
        }
        updateUndoRedoButtons();
        return true;
    case kGUIMIDILearn:
        midiLearnMenuChoice(value);
        return true;
    case kGUIPresetMenu:
        choosePresetMenuEntry(control, value);
        return true;
    case kDefaultPresetFolderMenu:
        chooseDefaultPresetFolder(value);
        return true;
    case kGUISave:
        if (value == 1.0f)
            savePresetWithDialog(getPresetExtension(), getPresetTypeName(), false);
        return true;
    case kGUILoad:
        if (value == 1.0f)
            loadPresetWithDialog(getPresetExtension(), getPresetTypeName(), false);
        return true;
    case kGUIDisableTooltips:
        disableTooltips();
        return true;
    default:
        return false;
    }
}

void ZebEd::disableTooltips()
{
    // The qualified call runs the base class's setParameter directly, not an override in this
    // class.
    VGEditor::setParameter(kGUIDisableTooltips, 0.0f);
    ZebGlobalPreferences& prefs = ZebGlobalPreferences::getInstance();
    prefs.setString("Mouseover Help", "Off");
    // The preference is stored by name above, but the queue takes an item index, so the name is
    // looked up, ignoring case, and the search ends at the first match.
    for (int item = 0; item < prefs.getNumItems(); ++item)
        if (const char* name = prefs.getItemName(item); name && strcasecmp(name, "Mouseover Help") == 0) {
            queuePreferenceValue(item, 0.0f);
            break;
        }
    tooltipsOn = false;
    relayoutRequested = true;
}

void ZebEd::resizeByDragging()
{
    if (!frame)
        return;
    CPoint mouse;
    frame->getCurrentMouseLocation(mouse);
    const bool openGL = isOpenGLFrame();
    const float content = openGL ? frameContentScale() : 1.0f;
    const double s = openGL ? double(frameScaleFactor()) * content * content : 1.0;
    const int32_t base = int32_t(baseWidth);
    // Only the mouse's x decides; a point left of the editor gives the smallest zoom.
    freeWidth = wholePart(mouse.x * s);
    // Without a frame scale, a base width of 800 and a mouse x of 1200 ask for zoom 1.5. A base of
    // 0 would divide by zero, so it takes kMinZoom.
    setZoomValue(base > 0 ? float(freeWidth) / float(base) : kMinZoom);
    if (openGL)
        setFrameScale(fitZoomToScreen() / (content > 0.0f ? content : 1.0f));
    // The zoom is read back after the calls above, so the width follows the zoom in force and not
    // the raw mouse position.
    const float z = zoom.load();
    freeWidth = int32_t(float(base) * z);
    const int32_t h = int32_t(baseHeight + (tooltipsOn ? tooltipBarHeight : 0.0f));
    rect.left = 0;
    rect.top = 0;
    // With OpenGL the rectangle holds zoomed sizes, otherwise the unzoomed base: 800 at zoom 1.5
    // gives 1200 or 800.
    rect.right = VstInt16(openGL ? freeWidth : base);
    rect.bottom = VstInt16(openGL ? int32_t(float(h) * z) : h);
    resizePending = true;
}

// ---- snapshots -------------------------------------------------------------------------------

ZebEd::PresetSnapshot ZebEd::takeSnapshot(bool isPreset, int32_t menuIndex, const std::string& folderPath)
{
    PresetSnapshot snapshot;
    snapshot.isPreset = isPreset;
    snapshot.menuIndex = menuIndex;
    snapshot.folderPath = folderPath;
    if (plug) {
        void* data = nullptr;
        const VstInt32 size = plug->getChunk(&data, isPreset);
        if (data && size > 0) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            // The bytes are copied, so the snapshot does not depend on the plug's buffer staying
            // valid. With no plug or no data the chunk stays empty, which restorePresetSnapshot
            // takes as nothing to set.
            snapshot.chunk.assign(bytes, bytes + size);
        }
    }
    return snapshot;
}

void ZebEd::pushUndoSnapshot(PresetSnapshot snapshot)
{
    // New snapshots go to the back, so the front is the oldest and one erase is enough to return
    // to the limit.
    undoSnapshots.push_back(std::move(snapshot));
    if (undoSnapshots.size() > kMaxUndoSnapshots) {
        // The plug's oldest marker goes with the oldest snapshot, so that every marker the plug
        // hands back still finds its own snapshot.
        undoSnapshots.erase(undoSnapshots.begin());
        if (plug)
            plug->dropOldestSnapshotMarker();
    }
}

void ZebEd::finishPresetLoad()
{
    if (plug) {
        // The begin and end calls enclose no value change; the pair only passes the snapshot tag
        // through the plug's edit calls.
        plug->beginEdit(kUndoStateSnapshot);
        plug->endEdit(kUndoStateSnapshot);
    }
    // After a new load the redo snapshots no longer follow from the current state, so they are
    // dropped before the buttons are refreshed.
    redoSnapshots.clear();
    updateUndoRedoButtons();
}

// Undo and redo are one exchange: the newest entry leaves one stack, the present state goes onto
// the other, and the entry is then applied. An empty stack or a missing plug leaves both stacks
// untouched.
void ZebEd::restorePresetSnapshot(bool isPreset, bool redo)
{
    std::vector<PresetSnapshot>& source = redo ? redoSnapshots : undoSnapshots;
    if (source.empty() || !plug)
        return;
    PresetSnapshot entry = std::move(source.back());
    source.pop_back();
    // The present state must be captured before setChunk overwrites it, or the opposite step would
    // have nothing to return to.
    PresetSnapshot current =
        takeSnapshot(isPreset, currentPresetIndex, currentPresetMenu ? currentPresetMenu->getFolderPath() : "");
    if (redo)
        pushUndoSnapshot(std::move(current));
    else
        redoSnapshots.push_back(std::move(current));

    // The flag stays up across both setChunk and onPresetChanged, so code run by either can tell a
    // restore from a user's edit.
    loadingPreset = true;
    if (!entry.chunk.empty())
        plug->setChunk(entry.chunk.data(), VstInt32(entry.chunk.size()), entry.isPreset);
    // An entry without a folder or with a negative index restores only the sound data, and the
    // current menu position stays as it is.
    if (presetMenu && !entry.folderPath.empty() && entry.menuIndex >= 0) {
        currentPresetMenu = findPresetMenuFor(entry.folderPath);
        currentPresetIndex = entry.menuIndex;
        currentPresetFolder = currentPresetMenu ? currentPresetMenu->getFolderPath() : "";
        onPresetChanged();
    }
    loadingPreset = false;
}
