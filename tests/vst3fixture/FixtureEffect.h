// A minimal single-component instrument for testing hosts and our SDK classes without the real
// plug-in: one sine voice per note, one "Level" parameter, MIDI Tuning Standard SysEx (bulk dump
// and single-note change) retuning its notes, a state of the level and the 128 frequencies, and
// a small X11 editor (FixtureView) for testing hosts' editor support.
#pragma once

#include "SingleComponentEffect.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace qfixture {

using namespace Steinberg;

// The fixture's class record, shared by the factory and the tests that read it back.
inline constexpr const char* kName = "QuintaraFixture";
inline constexpr const char* kVendor = "Quintara Tests";
inline constexpr const char* kVersion = "1.0.0.0";
inline constexpr const char* kSdkVersion = "VST 3.6.9";
inline constexpr const char* kSubCategories = "Instrument|Synth";
inline constexpr Vst::ParamID kLevelId = 0;
inline constexpr double kDefaultLevel = 0.5;
// The parameter title is read from this bundle resource, so a wrong bundle path shows.
inline constexpr const char* kTitleResource = "parameter-title.txt";

class FixtureEffect : public Vst::SingleComponentEffect
{
public:
    static FUnknown* create(void* context);
    static const FUID cid;

    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API process(Vst::ProcessData& data) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;
    // The editor view for "editor"; nothing for other names.
    IPlugView* PLUGIN_API createView(FIDString name) override;

private:
    struct Voice {
        bool active = false;
        int16 pitch = 0;
        int32 noteId = -1;
        double phase = 0.0;
        double increment = 0.0;
        float gain = 0.0f;
    };

    void handleEvent(const Vst::Event& event);
    void noteOn(int16 pitch, float velocity, int32 noteId);
    void noteOff(int16 pitch, int32 noteId);
    void applyTuningSysex(const uint8_t* bytes, uint32 size);
    void render(float** channels, int32 numChannels, int32 from, int32 to);

    static constexpr int kVoices = 16;
    std::array<Voice, kVoices> voices{};
    double sampleRate = 44100.0;
    // Written by the host's main thread (state) and the audio thread (parameter changes, SysEx).
    std::atomic<double> level{kDefaultLevel};
    std::array<std::atomic<double>, 128> frequencies{};
};


} // namespace qfixture
