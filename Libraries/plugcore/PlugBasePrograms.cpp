// Programs, A/B slots, edit gestures and undo/redo of the plug-in core.
#include "PlugBase.h"

#include <algorithm>
#include <cstdio>

namespace {

bool isSnapshotMarker(int64_t id) { return id == kUndoPresetSnapshot || id == kUndoStateSnapshot; }

} // namespace

// Bounds are taken from the vector itself. Callers treat nullptr as "nothing to do", so an index
// from the host needs no check of its own.
PlugProgram* PlugBase::getProgramRecord(VstInt32 program)
{
    return program >= 0 && program < static_cast<VstInt32>(programs.size()) ? &programs[program] : nullptr;
}

PlugProgram* PlugBase::getAbSlotRecord(VstInt32 slot)
{
    return slot >= 0 && slot < static_cast<VstInt32>(abSlots.size()) ? &abSlots[slot] : nullptr;
}

void PlugBase::hostBeginEdit(VstInt32 index)
{
    // beginEdit passes snapshot markers through here too; the check keeps ids that are not
    // parameters from the host.
    if (isParameter(index))
        AudioEffectX::beginEdit(index);
}

void PlugBase::hostEndEdit(VstInt32 index)
{
    if (isParameter(index))
        AudioEffectX::endEdit(index);
}

// The begin and end calls let the host see one complete gesture. Nothing goes onto the undo stack,
// which is why undo replay and program changes use this and not editParameter.
void PlugBase::applyAsHostEdit(VstInt32 index, float normalized)
{
    hostBeginEdit(index);
    setParameterAutomated(index, normalized);
    hostEndEdit(index);
}

// --- Programs ---------------------------------------------------------------------------------

void PlugBase::setProgram(VstInt32 program)
{
    PlugProgram* record = getProgramRecord(program);
    if (!record)
        return;
    // The old state is kept because it decides below whether the A/B parameter is set.
    const bool wasApplying = applyingProgram.exchange(true, std::memory_order_relaxed);
    // Stored before the values are applied, so code reacting to them already sees the new program
    // number.
    curProgram.store(program, std::memory_order_relaxed);
    hostVendorSpecific(kProgramChangeSelector, program, nullptr, 0.0f);
    const VstInt32 ab = getAbParameter();
    for (VstInt32 i = 0; i < numParams; ++i) {
        // An ordinary program change leaves the A/B selection as it is; a bank load, which raises
        // the flag beforehand, sets it as well.
        if (i == ab && !wasApplying)
            continue;
        const float value = roundTrip(i, record->values[i]);
        // Written back so that the record and the live parameter hold the same number.
        record->values[i] = value;
        applyAsHostEdit(i, value);
    }
    setApplyingProgram(false);
    parametersChanged(true);
    updateDisplay();
}

void PlugBase::setProgramName(const char* name) { setProgramNameAt(name, getProgram()); }

void PlugBase::getProgramName(char* text)
{
    const PlugProgram* record = getProgramRecord(getProgram());
    // snprintf cuts a long name to the host's limit and still ends it with a zero.
    std::snprintf(text, kVstMaxProgNameLen, "%s", record ? record->name : "");
}

bool PlugBase::getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text)
{
    const PlugProgram* record = getProgramRecord(index);
    if (!record)
        return false;
    std::snprintf(text, kVstMaxProgNameLen, "%s", record->name);
    return true;
}

void PlugBase::setProgramNameAt(const char* name, VstInt32 program)
{
    if (PlugProgram* record = getProgramRecord(program))
        record->setName(name);
}

// Changes the number only: no values are applied and the host is not told, unlike setProgram.
void PlugBase::setCurrentProgramIndex(VstInt32 program)
{
    if (getProgramRecord(program))
        curProgram.store(program, std::memory_order_relaxed);
}

// --- A/B slots --------------------------------------------------------------------------------

void PlugBase::selectAbSlot(VstInt32 slot)
{
    PlugProgram* record = getAbSlotRecord(slot);
    if (!record)
        return;
    setApplyingProgram(true);
    currentAbSlot.store(slot, std::memory_order_relaxed);
    for (VstInt32 i = 0; i < numParams; ++i)
        record->values[i] = roundTrip(i, record->values[i]);
    const VstInt32 ab = getAbParameter();
    for (VstInt32 i = 0; i < numParams; ++i) {
        // storeAbSlot copies the A/B parameter along with the rest, so the stored value may point
        // to another slot than the one being selected.
        if (i == ab)
            continue;
        // With automation on, the host sees each value as a gesture it can record; otherwise only
        // the plug-in's own setter runs.
        if (automateAbRecall)
            applyAsHostEdit(i, record->values[i]);
        else
            setParameter(i, record->values[i]);
    }
    // The editor is updated in a second pass, from the live values and not from the record, so it
    // shows what the setters really left.
    if (editor) {
        for (VstInt32 i = 0; i < numParams; ++i)
            if (i != ab)
                editor->setParameter(i, params[i].normalized);
    }
    setApplyingProgram(false);
    parametersChanged(true);
    updateDisplay();
}

void PlugBase::storeAbSlot(VstInt32 slot)
{
    if (PlugProgram* record = getAbSlotRecord(slot)) {
        for (VstInt32 i = 0; i < numParams; ++i)
            record->values[i] = params[i].normalized.load();
    }
}

VstInt32 PlugBase::getAbSlot() { return currentAbSlot.load(std::memory_order_relaxed); }

// -1 stands for "no A/B parameter"; it equals no loop index, so the comparisons in setProgram and
// selectAbSlot then skip nothing.
void PlugBase::setAbParameter(VstInt32 index) { abParameter.store(isParameter(index) ? index : -1); }

void PlugBase::setAbSlotAutomated(VstInt32 slot)
{
    const VstInt32 ab = getAbParameter();
    setParameterAutomated(ab, plainToNormalized(ab, static_cast<float>(slot)));
}

// --- Edits and undo ---------------------------------------------------------------------------

float PlugBase::currentUndoValue(VstInt32 index)
{
    // The A/B parameter's undo value comes from the selected slot and not from its stored
    // parameter value.
    if (index == getAbParameter())
        return plainToNormalized(index, static_cast<float>(getAbSlot()));
    return params[index].normalized;
}

bool PlugBase::beginEdit(VstInt32 index)
{
    if (isSnapshotMarker(index))
        undoStack.push_back({index, 0.0f});
    else if (isParameter(index))
        undoStack.push_back({index, currentUndoValue(index)});
    hostBeginEdit(index);
    return isParameter(index);
}

bool PlugBase::endEdit(VstInt32 index)
{
    if (isSnapshotMarker(index)) {
        redoStack.clear();
    } else if (isParameter(index)) {
        // Searched from the newest entry, which is the one beginEdit pushed for this gesture.
        // Begun at 0.25 and ended at 0.5, the entry stays with 0.25; ended at 0.25 again, it is
        // removed and the redo history survives.
        auto entry = std::find_if(undoStack.rbegin(), undoStack.rend(),
                                  [index](const UndoEntry& e) { return e.id == index; });
        if (entry != undoStack.rend() && entry->value == currentUndoValue(index))
            undoStack.erase(std::next(entry).base()); // the edit changed nothing
        else if (!replayingUndo)
            redoStack.clear();
    }
    parametersChanged(true);
    hostEndEdit(index);
    return isParameter(index);
}

void PlugBase::editParameter(VstInt32 index, float normalized, bool noUndo)
{
    // Skips beginEdit and endEdit altogether, so neither stack changes.
    if (noUndo) {
        applyAsHostEdit(index, normalized);
        return;
    }
    beginEdit(index);
    setParameterAutomated(index, normalized);
    endEdit(index);
}

void PlugBase::editParameterPlain(VstInt32 index, float plain, bool noUndo)
{
    editParameter(index, plainToNormalized(index, plain), noUndo);
}

void PlugBase::editParameterGrouped(VstInt32 index, float normalized, bool noUndo)
{
    // Leaves start marker, entry and end marker on the stack. If the value did not change or
    // noUndo is set, no entry remains and endUndoGroup removes the start marker too.
    beginUndoGroup();
    editParameter(index, normalized, noUndo);
    endUndoGroup();
}

void PlugBase::editParameterPlainGrouped(VstInt32 index, float plain, bool noUndo)
{
    editParameterGrouped(index, plainToNormalized(index, plain), noUndo);
}

void PlugBase::beginUndoGroup() { undoStack.push_back({kUndoGroupStart, 0.0f}); }

void PlugBase::endUndoGroup()
{
    // A start marker on top means that nothing was recorded since the group was opened, or that it
    // was all withdrawn by endEdit.
    if (!undoStack.empty() && undoStack.back().id == kUndoGroupStart)
        undoStack.pop_back(); // an empty group leaves no trace
    else
        undoStack.push_back({kUndoGroupEnd, 0.0f});
}

void PlugBase::undo() { stepUndoHistory(false); }

void PlugBase::redo() { stepUndoHistory(true); }

bool PlugBase::canUndo() { return !undoStack.empty(); }

bool PlugBase::canRedo() { return !redoStack.empty(); }

void PlugBase::clearUndoHistory()
{
    undoStack.clear();
    redoStack.clear();
}

bool PlugBase::dropOldestSnapshotMarker()
{
    const auto marker = std::find_if(undoStack.begin(), undoStack.end(),
                                     [](const UndoEntry& e) { return isSnapshotMarker(e.id); });
    if (marker == undoStack.end())
        return false;
    // Removes just the marker; the entries around it keep their order, and the redo stack is not
    // touched.
    undoStack.erase(marker);
    return true;
}

// Moves entries from one stack to the other, replaying each: one entry, or everything from a
// group's closing marker to its opening one (nested groups included). Each moved entry takes
// the value it replaces, so the step can be taken back.
void PlugBase::stepUndoHistory(bool redo)
{
    std::vector<UndoEntry>& from = redo ? redoStack : undoStack;
    std::vector<UndoEntry>& to = redo ? undoStack : redoStack;
    if (from.empty())
        return;
    // Undo meets a group from its end and redo from its start, so the two markers swap roles.
    const int64_t opensGroup = redo ? kUndoGroupStart : kUndoGroupEnd;
    const int64_t closesGroup = redo ? kUndoGroupEnd : kUndoGroupStart;
    // Keeps an endEdit that arrives during the replay from clearing the redo stack while entries
    // are being moved.
    replayingUndo = true;
    bool setParameters = false;
    int depth = 0;
    do {
        const UndoEntry entry = from.back();
        from.pop_back();
        // Checked on the 64-bit id, before it is narrowed to an index.
        const bool parameter = entry.id >= 0 && entry.id < numParams;
        const auto index = static_cast<VstInt32>(entry.id);
        // The current value must be read before the old one is applied. Undoing {3, 0.25} while
        // parameter 3 is at 0.5 puts {3, 0.5} on the redo stack and then sets 0.25.
        to.push_back({entry.id, parameter ? currentUndoValue(index) : 0.0f});
        if (isSnapshotMarker(entry.id)) {
            if (editor)
                editor->setParameter(index, redo ? 1.0f : 0.0f);
        } else if (parameter) {
            applyAsHostEdit(index, entry.value);
            setParameters = true;
        }
        // Undoing start, 3, end pops the end marker (depth 1), then 3, then the start marker
        // (depth 0), and stops. The redo stack now has the start marker on top, so redo restores
        // the original order. A single entry leaves depth at 0 and ends the loop after one pass.
        if (entry.id == opensGroup)
            ++depth;
        else if (entry.id == closesGroup && depth > 0)
            --depth;
    } while (depth > 0 && !from.empty());
    replayingUndo = false;
    // Once for the whole step, however many parameters the group held, and not for markers alone.
    if (setParameters)
        updateDisplay();
}
