/*
 * Connects the plain function pointers of the effect record to virtual calls on the C++ object
 * behind it. The constructor fills the record and stores the object in it; each entry function
 * recovers that object and forwards its arguments. Host opcodes reach the dispatcher, which first
 * tries those for the effect itself and then those that need an editor. Calls in the other
 * direction go through callHost, which hands the same record to the host.
 */
#include "AudioEffect.h"

namespace {

// The cast from void* is valid because the constructor stores an AudioEffect pointer there;
// storing a pointer of another type would break every entry.
AudioEffect* effectOf(AEffect* e) { return static_cast<AudioEffect*>(e->object); }

// The call is virtual, so a subclass's dispatcher sees the opcode before the base does.
VstIntPtr dispatchEntry(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return effectOf(e)->dispatcher(opcode, index, value, ptr, opt);
}

void processEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    effectOf(e)->process(inputs, outputs, frames);
}

void processReplacingEntry(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    effectOf(e)->processReplacing(inputs, outputs, frames);
}

void processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs, VstInt32 frames)
{
    effectOf(e)->processDoubleReplacing(inputs, outputs, frames);
}

void setParameterEntry(AEffect* e, VstInt32 index, float value) { effectOf(e)->setParameter(index, value); }

float getParameterEntry(AEffect* e, VstInt32 index) { return effectOf(e)->getParameter(index); }

} // namespace

// The empty braces zero the record, so flags, uniqueID, initialDelay and user start at 0.
AudioEffect::AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams), cEffect{}
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 2;
    cEffect.numOutputs = 2;
    cEffect.version = 1;
    cEffect.object = this;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

// Runs after the subclass parts of the effect are gone, so an editor destroyed here must not use
// them.
AudioEffect::~AudioEffect() { delete editor; }

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    auto* text = static_cast<char*>(ptr);
    switch (opcode) {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram: setProgram(static_cast<VstInt32>(value)); return 0;
    case effGetProgram: return getProgram();
    case effSetProgramName:
        if (text)
            setProgramName(text);
        return 0;
    case effGetProgramName:
        if (text)
            getProgramName(text);
        return 0;
    case effGetParamLabel:
        if (text)
            getParameterLabel(index, text);
        return 0;
    case effGetParamDisplay:
        if (text)
            getParameterDisplay(index, text);
        return 0;
    case effGetParamName:
        if (text)
            getParameterName(index, text);
        return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effGetChunk: return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk: return ptr ? setChunk(ptr, static_cast<VstInt32>(value), index != 0) : 0;
    default: break;
    }

    // Without an editor the remaining opcodes answer 0, as unknown ones do.
    if (!editor)
        return 0;
    switch (opcode) {
    case effEditGetRect: return ptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen: return editor->open(ptr);
    case effEditClose: editor->close(); return 0;
    case effEditIdle: editor->idle(); return 0;
    case effEditKeyDown:
    case effEditKeyUp: {
        // The modifier bits travel as a float: opt 3.0 becomes 3, which is MODIFIER_SHIFT plus
        // MODIFIER_ALTERNATE.
        VstKeyCode key{index, static_cast<unsigned char>(value), static_cast<unsigned char>(opt)};
        return opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
    }
    case effSetEditKnobMode: return editor->setKnobMode(static_cast<VstInt32>(value));
    default: return 0;
    }
}

void AudioEffect::setProgram(VstInt32 program)
{
    // An out-of-range program leaves the current one: with 16 programs, 0 to 15 are taken, -1 and
    // 16 ignored.
    if (program >= 0 && program < numPrograms)
        curProgram.store(program, std::memory_order_relaxed);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    // Set first, so that a host reading the parameter during the callback can already get the new
    // value.
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    // Only the pointer changes; an editor attached before is not deleted. Null detaches the editor
    // and clears the flag.
    editor = newEditor;
    setFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // A result of 0 can mean either no callback or a host that answered 0.
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}
