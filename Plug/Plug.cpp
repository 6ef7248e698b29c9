// Construction, parameters, host answers, value texts and the per-block render of the plug.
#include "Plug.h"

#include "Bundle.h"
#include "FileHelpers.h"
#include "MidiLearnMap.h"
#include "OrvLibrary.h"
#include "ParamNameRegistry.h"
#include "PlugIdleTimer.h"
#include "ZebGlobalPreferences.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Null until setEditorFactory is called; a plug constructed before that has no editor.
PlugEditorFactory editorFactory = nullptr;

// The scale texts the editor asks for fit this many bytes with the terminator.
constexpr size_t kScaleTextSize = 256;
// Host time information the library wants: nanoseconds, musical and cycle position.
constexpr VstInt32 kLibraryTimeInfoFlags = kVstNanosValid | kVstPpqPosValid | kVstCyclePosValid;

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// "C3 (60)": key 60 is C3.
void formatKey(char* text, size_t size, int key)
{
    // The remainder of a negative key is negative in C++, so 12 is added and the remainder taken
    // again: key -1 gives -1, then 11, which stays inside kNoteNames.
    const int pitchClass = ((key % 12) + 12) % 12;
    std::snprintf(text, size, "%s%d (%d)", kNoteNames[pitchClass], key / 12 - 2, key);
}

// The tag list of the parameter-name registry: parameter indices 0-3 and editor tags 500-535.
const char* const kTagNames =
    "kBypass=0, kSynthMode, kSynthVolume, kSysexRcv, kNumParams, kNumPrograms=1, kGUISetup=500, kGUIMode, "
    "kGUIAbout, kGUISetupPage, kGUIPrefsChange, kGUIUIPrefsChange, kGUIResize, kGUIResizeY, kGUIUndo, kGUIRedo, "
    "kGUIMIDILearn, kGUIPresetPage, kGUIABMenu, kGUIABMenuAlt, kGUICopyTo, kGUIPresetMenu, "
    "kDefaultPresetFolderMenu, kGUIPresetPrev, kGUIPresetNext, kGUIPresetName, kGUISave, kGUILoad, "
    "kGUIDisableTooltips, kGUITooltips, kHideTooltips, kGUIScaleBoxHighlight, kGUIDisplayChannelMenu, "
    "kDisplayChannelMenu, kScaleName, kScaleDescription, kScaleSteps, kMapSize, kMapStart, kRefNote, "
    "kRenitializeOrvane, kGUIFrame,";

} // namespace

// "Synth Level" defaults to -18 dB: the single-precision value of 10^(-18/20).
PlugParam Plug::paramTable[kNumParams] = {
    {"Bypass", "On/Off", 0.0f, 0.0f, 1.0f, kCurveSwitch, 0.0f, 0},
    {"Synth Mode", "", 1.0f, 0.0f, 2.0f, kCurveInteger, 0.0f, 0},
    {"Synth Level", "", 0.12589255f, 0.0f, 1.0f, kCurveSquare, 0.0f, 0},
    {"Sysex Receive", "On/Off", 0.0f, 0.0f, 1.0f, kCurveSwitch, 0.0f, 0},
};

AudioEffect* createEffectInstance(audioMasterCallback audioMaster) { return new Plug(audioMaster); }

void Plug::setEditorFactory(PlugEditorFactory factory) { editorFactory = factory; }

// The order matters: the editor exists before the preferences are applied to it, the default
// tuning exists before it is sent, and the idle timer learns of the plug last, when the rest is
// set up.
Plug::Plug(audioMasterCallback audioMaster)
    : PlugBaseJSON(audioMaster, kNumPrograms, kNumParams, kUniqueId, paramTable, 0)
{
    plugcore::setVendorName(kVendor);
    setNumInputs(0);
    isSynth(true);
    ParamNameRegistry::addNames(kTagNames);
    ZebGlobalPreferences& preferences = ZebGlobalPreferences::getInstance();
    MidiLearnMap::instance(); // loaded here, not on the audio thread
    synth.setRelease(1.0);

    if (editorFactory) {
        editorLink.reset(editorFactory(*this));
        if (editorLink)
            setEditor(editorLink->effectEditor());
    }

    // The bundled defaults go in before globalPreferencesChanged, so that the editor is given
    // preferences that already include them.
    std::string defaults;
    if (cf::readResource("defaults", "json", defaults))
        preferences.applyDefaults(defaults.c_str());

    globalPreferencesChanged();
    postConstruct();

    defaultTuning(); // made now, so that no bypass on the audio thread builds it
    // True when the master role is free or the library is absent; in both cases this instance
    // becomes its own master.
    if (ORV_HasMaster()) {
        takeMasterRole();
        sendDefaultTuningToLibrary();
    }
    resume();
    PlugIdleTimer::registerPlug(this);
}

Plug::~Plug()
{
    // The base class lets go of the effect editor before editorLink, through which it was
    // obtained, is destroyed.
    setEditor(nullptr);
    editorLink.reset();
    PlugIdleTimer::unregisterPlug(this);
    // A bypass push left for later must not follow the library's reset.
    pushPending.store(false, std::memory_order_release);
    // The default tuning is sent while this instance is still registered as master; deregistering
    // comes after it.
    if (isMasterInstance()) {
        sendDefaultTuningToLibrary();
        ORV_DeregisterMaster();
    }
    leaveMasterRole();
}

void Plug::resume()
{
    globalPreferencesChanged();
    PlugBaseJSON::resume();
}

void Plug::setSampleRate(float rate)
{
    // Written as a negation so that NaN is refused too, since every comparison with NaN is false.
    // A refused rate leaves both the synth and the base class at their former rate.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    synth.setSampleRate(rate);
    PlugBaseJSON::setSampleRate(rate);
}

bool Plug::setBypass(bool on)
{
    // The host's bypass goes through the kBypass parameter, so there is one bypass state, which
    // parametersChanged reads.
    setParameter(kBypass, on ? 1.0f : 0.0f);
    return true;
}

bool Plug::getVendorString(char* text)
{
    std::snprintf(text, kVstMaxVendorStrLen, "%s", kVendor);
    return true;
}

bool Plug::getProductString(char* text)
{
    std::snprintf(text, kVstMaxProductStrLen, "%s", kProduct);
    return true;
}

VstInt32 Plug::getVendorVersion() { return kVersion; }

VstIntPtr Plug::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    // Both the index and one of the three codes must match; all other requests go to the base
    // class.
    if (index == kVendorCode &&
        (value == fourCharCode("pitc") || value == fourCharCode("aftt") || value == fourCharCode("ctrl")))
        return 1;
    return PlugBaseJSON::vendorSpecific(index, value, ptr, opt);
}

// Matches whole strings, case included. In the VST convention 0 means "don't know", as opposed to
// -1 for a plain no.
VstInt32 Plug::canDo(const char* text)
{
    static const char* const kCanDo[] = {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents",
                                         "receiveVstTimeInfo", "bypass"};
    if (!text)
        return 0;
    for (const char* can : kCanDo)
        if (std::strcmp(text, can) == 0)
            return 1;
    return 0;
}

void Plug::formatValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision, float normalized)
{
    // The plain value is a linear gain: 1 reads "0.0 dB" and 0.5 reads "-6.0 dB". Zero is handled
    // apart because its logarithm is not finite.
    if (tag == kSynthVolume) {
        const double level = normalizedToPlain(tag, normalized);
        if (level == 0.0)
            std::snprintf(text, kVstMaxParamStrLen, "-inf dB");
        else
            std::snprintf(text, kVstMaxParamStrLen, "%.1f dB", 20.0 * std::log10(level));
    } else if (tag == kSynthMode) {
        static const char* const kModes[] = {"OFF", "SINE", "SAW"};
        const int mode = wholePart(normalizedToPlain(tag, normalized));
        // A mode outside the table leaves text as the caller passed it, as does a tag that is no
        // parameter.
        if (mode >= 0 && mode <= 2)
            std::snprintf(text, kVstMaxParamStrLen, "%s", kModes[mode]);
    } else if (isParameter(tag)) {
        PlugBaseJSON::formatValueText(tag, text, flag, precision, normalized);
    }
}

// The scale texts (tags 528-533) show the scale of the editor's display channel and need
// kScaleTextSize bytes; the parameter texts kVstMaxParamStrLen.
void Plug::getValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision)
{
    if (isParameter(tag)) {
        formatValueText(tag, text, flag, precision, getParameter(tag));
        return;
    }
    if (tag < kDisplayChannelMenu || tag > kRefNote)
        return;
    // From here on 0 stands for the main scale and 1 to kNumChannels for a channel's own scale;
    // without an editor, or with a channel out of range, the main scale is shown.
    int channel = editorLink ? editorLink->getDisplayChannel() : 0;
    if (channel < 1 || channel > kNumChannels)
        channel = 0;
    if (tag == kDisplayChannelMenu) {
        if (channel)
            std::snprintf(text, kScaleTextSize, "%d", channel);
        else
            std::snprintf(text, kScaleTextSize, "Default");
        return;
    }
    // Relies on tag order: the steps, map and reference tags follow kScaleSteps and read "-" here,
    // while name and description come before it and are still shown.
    if (tag >= kScaleSteps && isMtsBulkOrSingle()) {
        std::snprintf(text, kScaleTextSize, "-");
        return;
    }

    // Held until the text is written, because scale is a reference into the shared tunings and not
    // a copy.
    std::lock_guard lock(tuningMutex);
    const ScaleDefinition& scale = channel ? channelScales[channel - 1] : mainScale;
    switch (tag) {
    // At most 254 bytes of the name are used, which fits kScaleTextSize with the terminator.
    case kScaleName: std::snprintf(text, kScaleTextSize, "%.254s", scale.name.c_str()); break;
    case kScaleDescription: std::snprintf(text, kScaleTextSize, "%.254s", scale.description.c_str()); break;
    case kScaleSteps: std::snprintf(text, kScaleTextSize, "%d", scale.octSize); break;
    case kMapSize: std::snprintf(text, kScaleTextSize, "%d", scale.mapSize); break;
    case kMapStart: formatKey(text, kScaleTextSize, scale.tonicKey); break;
    case kRefNote: {
        char key[64];
        formatKey(key, sizeof key, scale.refKey);
        const double f = scale.refFreq;
        // No decimals when the frequency, rounded to hundredths, is whole. 440 compares 44000 with
        // 44000 and gives "A3 (69) = 440Hz"; 261.6256 compares 26163 with 26200 and gives
        // "261.63Hz".
        const int decimals = std::round(100.0 * f) == 100.0 * std::round(f) ? 0 : 2;
        std::snprintf(text, kScaleTextSize, "%s = %.*fHz", key, decimals, f);
        break;
    }
    default: break;
    }
}

void Plug::updateLatency()
{
    // The host is told through ioChanged only when the delay really changes, not on every idle
    // call.
    if (cEffect.initialDelay != 0) {
        setInitialDelay(0);
        ioChanged();
    }
}

const char* Plug::getDefaultPresetPath() { return defaultPresetPath; }

void Plug::timerIdle()
{
    updateLatency();
    // Takes the lock without try_to_lock, unlike the audio path, so a pending push is also carried
    // out when no blocks are being rendered.
    if (pushPending.load(std::memory_order_acquire)) {
        TuningLock lock(*this); // pushes on release
    }
}

void Plug::globalPreferencesChanged()
{
    if (editorLink)
        editorLink->applyUIPreferences();
}

void Plug::parametersChanged(bool force)
{
    const bool bypass = getParameterPlain(kBypass) != 0.0f;
    // The exchange lets exactly one caller see each change, so the fade and the push are started
    // once even if two threads report the same new state.
    if (bypassed.exchange(bypass, std::memory_order_acq_rel) != bypass) {
        fade.setBypassed(bypass);
        // Done here when the tunings are free, else by whoever holds them.
        pushPending.store(true, std::memory_order_release);
        // If the lock is taken, pushPending stays set, and serviceDeferredWork or timerIdle can
        // still pick it up.
        TuningLock lock(*this, std::try_to_lock); // pushes on release
    }
    if (isMasterInstance())
        ORV_SetMasterBypassed(bypass);

    // The parameter counts OFF, SINE, SAW as 0, 1, 2; the synth is given -1, 0, 1.
    synth.setMode(wholePart(getParameterPlain(kSynthMode)) - 1);
    synth.setLevel(getParameterPlain(kSynthVolume));
}

// Deferred SysEx and a deferred bypass push, at the start of each block.
void Plug::serviceDeferredWork()
{
    flushPendingSysex();
    if (pushPending.load(std::memory_order_acquire)) {
        TuningLock lock(*this, std::try_to_lock); // pushes on release
    }
}

// Deferred work and the time information come before the check of the buffers, so they also happen
// in a call with no outputs or no frames.
template <typename Sample>
void Plug::render(Sample** outputs, VstInt32 frames)
{
    serviceDeferredWork();
    if (isMasterInstance())
        if (const VstTimeInfo* info = getTimeInfo(kLibraryTimeInfoFlags))
            ORV_SupplyTimeInfo(info, sizeof(VstTimeInfo));
    if (!outputs || frames <= 0)
        return;
    // if constexpr drops the other branch for each sample type, which is needed because its calls
    // would not accept these pointers. The fade works in place on what the synth has just written,
    // so it must come second.
    if constexpr (std::is_same_v<Sample, float>) {
        synth.renderFloat(outputs, frames);
        fade.processFloat(outputs, cEffect.numOutputs, frames);
    } else {
        synth.renderDouble(outputs, frames);
        fade.processDouble(outputs, cEffect.numOutputs, frames);
    }
}

// inputs and accumulate are not used: the plug declares no inputs.
void Plug::processFloat(float** inputs, float** outputs, VstInt32 sampleFrames, double accumulate)
{
    render(outputs, sampleFrames);
}

void Plug::processDouble(double** inputs, double** outputs, VstInt32 sampleFrames, double accumulate)
{
    render(outputs, sampleFrames);
}

// Returns a copy, so the caller can use it after the lock is gone. The channel counts from 0 here,
// while getValueText counts from 1; anything out of range, such as -1, gives the main scale.
ScaleDefinition Plug::getScale(int channel) const
{
    std::lock_guard lock(tuningMutex);
    return channel >= 0 && channel < kNumChannels ? channelScales[channel] : mainScale;
}
