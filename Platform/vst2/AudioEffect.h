#pragma once
// The effect base class: the effect record, the dispatcher that turns host opcodes into
// virtual calls, programs and parameters by index, chunks, and the host callback.
#include "AEffEditor.h"
#include "AEffect.h"

#include <atomic>

class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;
    // Deletes an editor that is still attached.
    virtual ~AudioEffect();

    // Every host opcode of AEffectOpcodes ends in the virtual operation of its name;
    // an opcode not listed there answers 0.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setProgram(VstInt32 program);
    virtual VstInt32 getProgram() { return curProgram.load(std::memory_order_relaxed); }
    virtual void setProgramName(const char* name) {}
    // text: kVstMaxProgNameLen bytes.
    virtual void getProgramName(char* text) { *text = 0; }

    virtual void setParameter(VstInt32 index, float value) {}
    virtual float getParameter(VstInt32 index) { return 0.0f; }
    // setParameter, then tells the host that the user changed the value.
    virtual void setParameterAutomated(VstInt32 index, float value);
    // text: kVstMaxParamStrLen bytes each.
    virtual void getParameterLabel(VstInt32 index, char* text) { *text = 0; }
    virtual void getParameterDisplay(VstInt32 index, char* text) { *text = 0; }
    virtual void getParameterName(VstInt32 index, char* text) { *text = 0; }

    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }

    // *data stays owned by the effect; answers the size in bytes.
    virtual VstInt32 getChunk(void** data, bool isPreset)
    {
        *data = nullptr;
        return 0;
    }
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) { return 0; }

    // Replaces the outputs; every effect renders.
    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) {}
    // Adds to the outputs.
    virtual void process(float** inputs, float** outputs, VstInt32 sampleFrames) {}

    AEffect* getAeffect() { return &cEffect; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }
    // The effect owns its editor from here on.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

protected:
    void setFlag(VstInt32 flag, bool state);
    // The host callback, or 0 when there is none.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    // Read by the audio thread while the main thread changes programs.
    std::atomic<VstInt32> curProgram{0};
    AEffect cEffect;
};

// The plug-in's factory function: every plug-in defines it, its host wrapper calls it.
AudioEffect* createEffectInstance(audioMasterCallback audioMaster);
