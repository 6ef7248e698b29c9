/*
 * Turns note events into a sum of sines and keeps the level and the tuning table in atomics that
 * audio processing and the state calls share. initialize() fills the table and declares the buses
 * and the parameter, and setupProcessing() supplies the sample rate that noteOn() divides by.
 * process() takes parameter changes first, clears the output, then alternates render() and
 * handleEvent() so that notes start and stop at their sample. A voice works out its step when it
 * starts, so retuning is heard from the next note on.
 */
#include "FixtureEffect.h"
#include "FixtureView.h"

#include "ModuleEntry.h"
#include "MtsTuning.h"
#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string>

namespace qfixture {

namespace {

// Written little-endian, so the stream starts with the bytes 53 58 46 51.
constexpr int32 kStateMagic = 0x51465853; // 'QFXS'
// setState() accepts only this number, so a change to the layout of the state needs a new one.
constexpr int32 kStateVersion = 1;

// Returns the first line of the resource file. A missing file or an empty line gives a title that
// stands out in the host's parameter list.
std::string parameterTitle()
{
    std::ifstream file(vst3module::resourcePath(kTitleResource));
    std::string title;
    if (!file || !std::getline(file, title) || title.empty())
        return "Missing Resource";
    return title;
}

} // namespace

const FUID FixtureEffect::cid(0x51465831, 0x8A2B4C3D, 0x9E0F1A2B, 0x3C4D5E6F);

FUnknown* FixtureEffect::create(void*)
{
    // The effect inherits FUnknown through several interfaces, so the conversion has to name one
    // of them. The caller receives the new object's first reference.
    return static_cast<Vst::IAudioProcessor*>(new FixtureEffect);
}

tresult PLUGIN_API FixtureEffect::initialize(FUnknown* context)
{
    tresult result = SingleComponentEffect::initialize(context);
    if (result != kResultOk)
        return result;
    // The table starts out as zeros, and a note at 0 Hz would be silent, so it is filled before
    // any processing can happen.
    std::array<double, 128> tuning = vst3host::equalTemperament();
    for (int note = 0; note < 128; ++note)
        frequencies[note].store(tuning[note]);
    addAudioOutput(STR16("Stereo Out"), Vst::SpeakerArr::kStereo);
    addEventInput(STR16("MIDI In"), 1);
    UString128 title;
    title.fromAscii(parameterTitle().c_str());
    parameters.addParameter(title, STR16(""), 0, kDefaultLevel, Vst::ParameterInfo::kCanAutomate, kLevelId);
    return kResultOk;
}

tresult PLUGIN_API FixtureEffect::setActive(TBool)
{
    // Runs on activation and on deactivation alike, so no note sounds on into the next run. Level
    // and tuning stay as they are.
    voices.fill(Voice{});
    return kResultOk;
}

tresult PLUGIN_API FixtureEffect::setupProcessing(Vst::ProcessSetup& setup)
{
    tresult result = SingleComponentEffect::setupProcessing(setup);
    // noteOn() divides by the rate, so only a positive one is taken over.
    if (result == kResultOk && setup.sampleRate > 0)
        sampleRate = setup.sampleRate;
    return result;
}

tresult PLUGIN_API FixtureEffect::process(Vst::ProcessData& data)
{
    if (Vst::IParameterChanges* changes = data.inputParameterChanges) {
        for (int32 i = 0; i < changes->getParameterCount(); ++i) {
            Vst::IParamValueQueue* queue = changes->getParameterData(i);
            if (!queue || queue->getParameterId() != kLevelId || queue->getPointCount() <= 0)
                continue;
            // Only the queue's last point counts: its value applies to the whole block, whatever
            // its offset.
            int32 offset = 0;
            Vst::ParamValue value = 0;
            if (queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultTrue)
                level.store(value);
        }
    }

    // channels stays null when there is nothing to render into. The events are still handled
    // below, so notes and tuning keep up.
    float** channels = nullptr;
    int32 numChannels = 0;
    if (data.numOutputs > 0 && data.outputs && data.outputs[0].channelBuffers32 && data.numSamples > 0) {
        channels = data.outputs[0].channelBuffers32;
        numChannels = data.outputs[0].numChannels;
        // render() adds to the buffers, so they must start from zero.
        for (int32 c = 0; c < numChannels; ++c)
            if (channels[c])
                std::fill(channels[c], channels[c] + data.numSamples, 0.0f);
    }

    // Events apply at their sample offsets: render up to each one, then handle it.
    int32 rendered = 0;
    Vst::IEventList* events = data.inputEvents;
    int32 eventCount = events ? events->getEventCount() : 0;
    for (int32 i = 0; i < eventCount; ++i) {
        Vst::Event event{};
        if (events->getEvent(i, event) != kResultOk)
            continue;
        // The position never runs backwards or past the block. With 64 samples, events at 10, 5
        // and 100 are handled at 10, 10 and 64. The inner max keeps the upper bound from falling
        // below the lower one.
        int32 at = std::clamp(event.sampleOffset, rendered, std::max(data.numSamples, 0));
        if (channels)
            render(channels, numChannels, rendered, at);
        rendered = at;
        handleEvent(event);
    }
    if (channels) {
        render(channels, numChannels, rendered, data.numSamples);
        bool silent = std::none_of(voices.begin(), voices.end(), [](const Voice& v) { return v.active; });
        data.outputs[0].silenceFlags = silent ? ~uint64(0) : 0;
    }
    return kResultOk;
}

void FixtureEffect::handleEvent(const Vst::Event& event)
{
    switch (event.type) {
    case Vst::Event::kNoteOnEvent:
        // By MIDI convention a note-on with velocity 0 is a note-off.
        if (event.noteOn.velocity > 0)
            noteOn(event.noteOn.pitch, event.noteOn.velocity, event.noteOn.noteId);
        else
            noteOff(event.noteOn.pitch, event.noteOn.noteId);
        break;
    case Vst::Event::kNoteOffEvent:
        noteOff(event.noteOff.pitch, event.noteOff.noteId);
        break;
    case Vst::Event::kDataEvent:
        if (event.data.type == Vst::DataEvent::kMidiSysEx && event.data.bytes)
            applyTuningSysex(event.data.bytes, event.data.size);
        break;
    default:
        break;
    }
}

// Starts the note on the first idle voice. When all sixteen are busy, voice 0 is cut off and
// reused.
void FixtureEffect::noteOn(int16 pitch, float velocity, int32 noteId)
{
    // The pitch indexes the table of 128 frequencies.
    if (pitch < 0 || pitch > 127)
        return;
    auto free = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return !v.active; });
    Voice& voice = free != voices.end() ? *free : voices[0];
    voice.active = true;
    voice.pitch = pitch;
    voice.noteId = noteId;
    voice.phase = 0.0;
    // Cycles per sample: 441 Hz at a rate of 44100 gives 0.01, so one period takes 100 samples.
    voice.increment = frequencies[pitch].load() / sampleRate;
    voice.gain = std::clamp(velocity, 0.0f, 1.0f);
}

// An id of -1 on either side matches any id. With two voices on one pitch, ids 7 and 8, a note-off
// for 7 stops the first and a note-off for -1 stops both.
void FixtureEffect::noteOff(int16 pitch, int32 noteId)
{
    for (Voice& voice : voices)
        if (voice.active && voice.pitch == pitch && (noteId == -1 || voice.noteId == -1 || voice.noteId == noteId))
            voice.active = false;
}

void FixtureEffect::applyTuningSysex(const uint8_t* bytes, uint32 size)
{
    // Changes go straight into the table. Voices already sounding keep the increment they started
    // with.
    vst3host::applyMtsMessage(bytes, size, [this](int note, double hz) { frequencies[note].store(hz); });
}

// Adds the active voices to samples from up to but not including to. The phase stays in the voice,
// so consecutive calls join without a jump.
void FixtureEffect::render(float** channels, int32 numChannels, int32 from, int32 to)
{
    // One voice at full velocity and level 1 peaks at 0.25, so four of them can add up to full
    // scale.
    const float gainScale = static_cast<float>(level.load()) * 0.25f;
    for (Voice& voice : voices) {
        if (!voice.active)
            continue;
        for (int32 s = from; s < to; ++s) {
            float sample = gainScale * voice.gain * static_cast<float>(std::sin(2.0 * std::numbers::pi * voice.phase));
            voice.phase += voice.increment;
            // Keeps the phase in 0 to 1, for example 1.05 becomes 0.05, so that it loses no
            // precision on long notes.
            voice.phase -= std::floor(voice.phase);
            for (int32 c = 0; c < numChannels; ++c)
                if (channels[c])
                    channels[c][s] += sample;
        }
    }
}

// Layout: magic, version, level, then 128 frequencies, which makes 4 + 4 + 8 + 1024 = 1040 bytes.
// setState() reads in the same order.
tresult PLUGIN_API FixtureEffect::getState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    IBStreamer streamer(state, kLittleEndian);
    bool ok = streamer.writeInt32(kStateMagic) && streamer.writeInt32(kStateVersion) &&
              streamer.writeDouble(level.load());
    // Testing ok in the condition stops the loop at the first failed write.
    for (int note = 0; ok && note < 128; ++note)
        ok = streamer.writeDouble(frequencies[note].load());
    return ok ? kResultOk : kResultFalse;
}

tresult PLUGIN_API FixtureEffect::setState(IBStream* state)
{
    if (!state)
        return kInvalidArgument;
    IBStreamer streamer(state, kLittleEndian);
    int32 magic = 0;
    int32 version = 0;
    // Everything is read into locals first, so a stream that is foreign or too short leaves the
    // level and tuning untouched.
    double newLevel = 0;
    std::array<double, 128> newFrequencies{};
    if (!streamer.readInt32(magic) || magic != kStateMagic || !streamer.readInt32(version) ||
        version != kStateVersion || !streamer.readDouble(newLevel) ||
        !streamer.readDoubleArray(newFrequencies.data(), 128))
        return kResultFalse;
    level.store(newLevel);
    for (int note = 0; note < 128; ++note)
        frequencies[note].store(newFrequencies[note]);
    // The parameter object holds its own copy of the level, which the editor reads, so both have
    // to be set.
    if (Vst::Parameter* parameter = parameters.getParameter(kLevelId))
        parameter->setNormalized(newLevel);
    return kResultOk;
}

IPlugView* PLUGIN_API FixtureEffect::createView(FIDString name)
{
    if (!name || std::strcmp(name, Vst::ViewType::kEditor) != 0)
        return nullptr;
    return new FixtureView(this);
}

} // namespace qfixture
