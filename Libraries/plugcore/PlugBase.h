#pragma once
// The framework's plug-in core on the classic effect base: parameter records and value curves,
// value texts, programs and A/B slots, undo and redo of parameter edits, the processing entry
// points, the host-facing answers and a row of hooks with neutral defaults.
//
// Threads: setParameter and the processing entry points run on the host's audio thread as well
// as on the main thread; parameter values, the current program and slot and the flags they read
// are atomic. Programs, A/B slots and the undo stacks are changed on the main thread only.
// Text outputs write at most the buffer sizes of AEffect.h (kVstMaxParamStrLen for parameter
// texts, kVstMaxProgNameLen for program names, kVstMaxVendorStrLen for the vendor).
#include "AudioEffectX.h"
#include "PlugParam.h"
#include "ModuleServices.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// The first base holds the process-wide services (idle timer, tag registry, preferences) until
// the instance is wholly destroyed, whenever the host releases it.
class PlugBase : private cf::ServiceHold, public AudioEffectX {
public:
    // hostVendorSpecific selector that tells the host the plug-in changed its program.
    static constexpr VstInt32 kProgramChangeSelector = fourCharCode("prch");

    // paramTable: the plug-in's static table of numParams records; its `normalized` fields are
    // (re)written here from the default plain values. numAbSlots may be 0.
    PlugBase(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams, VstInt32 uniqueId,
             PlugParam* paramTable, VstInt32 numAbSlots);
    ~PlugBase() override;

    // --- The effect base's operations -------------------------------------------------------
    // The editor-idle opcode answers 0 and does nothing: the idle timer drives the editor.
    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    // Stores a parameter's value in the live record, the current program and the current A/B
    // slot, then parametersChanged (first set since resume) and the editor. Setting the A/B
    // parameter to another slot selects that slot. Indices that are not parameters are ignored;
    // the value is clamped to [0, 1].
    void setParameter(VstInt32 index, float normalized) override;
    float getParameter(VstInt32 index) override;
    // setParameter, then the host's automate call for a parameter index.
    void setParameterAutomated(VstInt32 index, float normalized) override;
    void getParameterName(VstInt32 index, char* text) override;
    // Writes nothing: hosts receive no unit label.
    void getParameterLabel(VstInt32 index, char* text) override;
    // getValueText (index, text, false, -1).
    void getParameterDisplay(VstInt32 index, char* text) override;

    // Applies a program: tells the host ('prch'), then every stored value passed through its
    // curve both ways, each as a host edit gesture around an automated set; last the host's
    // display update, since the host may not have taken the edits.
    void setProgram(VstInt32 program) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* text) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;

    // Edit gestures of the editor: record undo entries, then tell the host. Indices
    // kUndoPresetSnapshot and kUndoStateSnapshot are the editor's snapshot markers.
    bool beginEdit(VstInt32 index) override;
    bool endEdit(VstInt32 index) override;

    void resume() override;
    // Rates that are not positive and finite are ignored.
    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;
    void process(float** inputs, float** outputs, VstInt32 sampleFrames) override;

    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    bool getVendorString(char* text) override; // "Kestrune"
    bool getProductString(char* text) override; // nothing, false
    bool getEffectName(char* text) override;    // getProductString
    VstInt32 getPlugCategory() override;        // kPlugCategEffect

    // --- Parameters (index out of range: the neutral answer given) --------------------------
    virtual float getParameterDefault(VstInt32 index);     // 0
    virtual void setProgramNameAt(const char* name, VstInt32 program);
    virtual float plainToNormalized(VstInt32 index, float plain);      // 0
    virtual float normalizedToPlain(VstInt32 index, float normalized); // 0
    virtual float getParameterNormalized(VstInt32 index);  // 0
    virtual float getParameterPlain(VstInt32 index);       // 0
    // Value text of a tag; the base writes one for parameter indices only. Plug-ins override it
    // for their own tags. text: kVstMaxParamStrLen bytes.
    virtual void getValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision);
    // Value text of a normalized value (precision < 0: the label's default); the base ignores
    // flag. Writes nothing for a tag that is not a parameter.
    virtual void formatValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision, float normalized);
    virtual int64_t getParameterCurve(VstInt32 index);     // -1
    virtual float getParameterMin(VstInt32 index);         // 0
    virtual float getParameterMax(VstInt32 index);         // 1
    virtual VstInt32 getParameterNumSteps(VstInt32 index); // 0
    virtual VstInt32 getParameterStepSize(VstInt32 index); // 1
    // For kCurveInteger, kCurveStep6 and kCurveStep12: toHost turns a normalized value into one
    // spaced evenly over the steps, !toHost turns it back. Other curves: value unchanged.
    virtual float convertForHost(VstInt32 index, bool toHost, float value);
    virtual VstInt32 getParameterUnit(VstInt32 index);     // 0

    // --- Hooks ------------------------------------------------------------------------------
    virtual void updateLatency() {}
    // Path of the plug-in's default preset file; none by default.
    virtual const char* getDefaultPresetPath() { return nullptr; }

    // --- Programs and A/B slots -------------------------------------------------------------
    virtual void selectAbSlot(VstInt32 slot);
    virtual void storeAbSlot(VstInt32 slot);
    virtual VstInt32 getAbSlot();
    // Sets the current program number without applying it; out of range does nothing.
    virtual void setCurrentProgramIndex(VstInt32 program);
    // The parameter whose plain value selects the A/B slot; -1 (or any non-parameter) for none.
    virtual void setAbParameter(VstInt32 index);
    virtual void setAbSlotAutomated(VstInt32 slot);

    // Every idle-timer tick, on the main thread.
    virtual void timerIdle() {}
    // What the idle timer calls: the host's idle (masterIdle), then timerIdle.
    void idleTick();

    // --- Edits and undo (the editor calls these) --------------------------------------------
    // Without noUndo: beginEdit, automated set, endEdit; with it: the host's gesture only.
    virtual void editParameterPlain(VstInt32 index, float plain, bool noUndo = false);
    virtual void editParameterPlainGrouped(VstInt32 index, float plain, bool noUndo = false);
    virtual void editParameter(VstInt32 index, float normalized, bool noUndo = false);
    virtual void editParameterGrouped(VstInt32 index, float normalized, bool noUndo = false);
    // Groups nest; undo and redo step over a whole outermost group.
    virtual void beginUndoGroup();
    virtual void endUndoGroup();
    virtual void undo();
    virtual void redo();
    virtual bool canUndo();
    virtual bool canRedo();
    virtual void clearUndoHistory();
    // Removes the oldest snapshot marker from the undo stack (the editor keeps a bounded number of
    // snapshots and lets its oldest go with it); false when the stack holds none.
    virtual bool dropOldestSnapshotMarker();

    // --- Host hooks -------------------------------------------------------------------------
    // Gain reduction of a channel for the host's meter; -1 for no meter.
    virtual float getGainReduction(VstInt32 channel) { return -1.0f; }
    virtual bool supportsSurround() { return false; }
    virtual void setChannelNames(const std::vector<ChannelName>& names);
    virtual void offlineModeChanged(bool offline) {}
    // Follows the host's process level (offline or not); offlineModeChanged on a change.
    virtual void updateOfflineMode();
    virtual void setTrackName(const char* name) {}
    virtual VstInt32 getNumUnits();
    // nullptr for a unit at or past getNumUnits.
    virtual const char* getUnitName(VstInt32 unit);
    virtual void setHostedByVST3Wrap(bool hosted) { hostedByVST3Wrap = hosted; }
    // After parameter, program, chunk, sample-rate and resume changes, on the thread that made
    // the change; force when everything must be re-read.
    virtual void parametersChanged(bool force) {}
    // One undo (redo false) or redo step: a single entry or a whole group; a step that set
    // parameters ends with the host's display update.
    virtual void stepUndoHistory(bool redo);
    // The render; accumulate 0 replaces the outputs, 1 adds to them.
    virtual void processFloat(float** inputs, float** outputs, VstInt32 sampleFrames, double accumulate) = 0;
    virtual void processDouble(double** inputs, double** outputs, VstInt32 sampleFrames, double accumulate) = 0;

    // --- State for the framework's other parts ----------------------------------------------
    VstInt32 getNumParams() const { return numParams; }
    VstInt32 getNumPrograms() const { return numPrograms; }
    VstInt32 getNumAbSlots() const { return numAbSlots; }
    VstInt32 getAbParameter() const { return abParameter.load(std::memory_order_relaxed); }
    bool isParameter(VstInt32 index) const { return index >= 0 && index < numParams; }
    bool isApplyingProgram() const { return applyingProgram.load(std::memory_order_relaxed); }
    void setApplyingProgram(bool applying) { applyingProgram.store(applying, std::memory_order_relaxed); }
    void setAutomateAbRecall(bool automate) { automateAbRecall = automate; }
    int64_t getSamplesProcessed() const { return samplesProcessed.load(std::memory_order_relaxed); }
    bool isOffline() const { return offline.load(std::memory_order_relaxed); }
    bool isHostedByVST3Wrap() const { return hostedByVST3Wrap; }
    bool isHostWaveLab() const { return hostIsWaveLab; }
    bool isHostLive() const { return hostIsLive; }
    const std::vector<ChannelName>& getChannelNames() const { return channelNames; }
    const std::vector<UndoEntry>& getUndoStack() const { return undoStack; }
    const std::vector<UndoEntry>& getRedoStack() const { return redoStack; }
    // nullptr for a program or slot that does not exist.
    PlugProgram* getProgramRecord(VstInt32 program);
    PlugProgram* getAbSlotRecord(VstInt32 slot);
    const PlugParam* getParamTable() const { return paramTable; }

protected:
    // The host's begin / end edit, for parameter indices only.
    void hostBeginEdit(VstInt32 index);
    void hostEndEdit(VstInt32 index);
    // Host begin edit, automated set, host end edit.
    void applyAsHostEdit(VstInt32 index, float normalized);
    // The value an undo entry of this parameter restores to now.
    float currentUndoValue(VstInt32 index);
    // A stored value passed through its curve both ways, so that it is an exact step.
    float roundTrip(VstInt32 index, float normalized);

    std::vector<PlugParam> params;
    PlugParam* paramTable;
    std::vector<PlugProgram> programs;
    std::vector<PlugProgram> abSlots;
    std::atomic<VstInt32> currentAbSlot{0};
    VstInt32 numAbSlots;
    std::atomic<bool> applyingProgram{false};
    std::atomic<VstInt32> abParameter{-1};
    bool automateAbRecall = true;
    bool replayingUndo = false;
    std::atomic<int64_t> samplesProcessed{0};
    std::vector<UndoEntry> undoStack;
    std::vector<UndoEntry> redoStack;
    std::vector<ChannelName> channelNames;
    std::atomic<bool> offline{false};
    std::vector<std::string> unitNames;
    bool hostIsWaveLab = false;
    bool hostIsLive = false;
    bool hostedByVST3Wrap = false;
    std::unique_ptr<std::atomic<bool>[]> parameterSetOnce; // set since the last resume

private:
    void storeValue(VstInt32 index, float normalized);
    void notifyEditor(VstInt32 index, float normalized);
};
