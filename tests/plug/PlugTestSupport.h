#pragma once
// The plug in-process: a fake host callback, the stand-in shared library, a fake editor link,
// and builders of MIDI Tuning Standard messages.
#include "../orv/StandIn.h"
#include "../vst2/RecordingHost.h"
#include "OrvLibrary.h"
#include "Plug.h"

#include <cJSON.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;
using Table = std::array<double, 128>;

// What the plug asks of its editor, recorded. The plug calls setParameter, getDisplayChannel and
// the stamp from the audio thread too.
class FakeEditor : public PlugEditorLink {
public:
    AEffEditor* effectEditor() override { return nullptr; }
    void setParameter(VstInt32 tag, float value) override
    {
        std::lock_guard lock(mutex);
        updates.emplace_back(tag, value);
    }
    int getDisplayChannel() override { return displayChannel.load(); }
    int64_t getTicks() override { return ticks.load(); }
    void setSysexErrorTime(int64_t milliseconds) override { sysexErrorTime.store(milliseconds); }
    void saveUIState(cJSON* root, bool isPreset) override
    {
        cJSON* settings = cJSON_AddObjectToObject(root, "settings");
        cJSON_AddNumberToObject(settings, "displayChannel", displayChannel.load());
    }
    void loadUIState(cJSON* root, bool isPreset) override
    {
        const cJSON* settings = cJSON_GetObjectItem(root, "settings");
        if (const cJSON* channel = cJSON_GetObjectItem(settings, "displayChannel"))
            displayChannel = channel->valueint;
        ++uiStateLoads;
    }
    void applyUIPreferences() override { ++preferenceApplies; }

    std::vector<std::pair<VstInt32, float>> takeUpdates()
    {
        std::lock_guard lock(mutex);
        return std::exchange(updates, {});
    }

    std::atomic<int> displayChannel{0};
    std::atomic<int64_t> ticks{1000};
    std::atomic<int64_t> sysexErrorTime{0};
    int uiStateLoads = 0;
    int preferenceApplies = 0;

private:
    std::mutex mutex;
    std::vector<std::pair<VstInt32, float>> updates;
};

// One plug on the stand-in library, with a fake editor; the library starts fresh for each case.
class PlugTest : public ::testing::Test {
protected:
    static constexpr float kSampleRate = 44100.0f;

    PlugTest();
    ~PlugTest() override;

    std::unique_ptr<Plug> makePlug();
    static FakeEditor& editorOf(Plug& plug) { return *static_cast<FakeEditor*>(plug.getEditorLink()); }
    FakeEditor& editor() { return editorOf(*plug); }

    // The plug's state document as text, and a state applied from text (plain JSON chunk).
    static std::string stateText(Plug& plug);
    static void loadState(Plug& plug, const std::string& json);

    // Renders frames at the plug and answers the first output.
    std::vector<float> render(int frames);
    // Sends events of MIDI bytes (status, data 1, data 2) or SysEx to the plug.
    void sendMidi(unsigned char status, unsigned char data1, unsigned char data2);
    void sendSysex(const Bytes& message);

    StandIn standIn{ORV_STANDIN_PATH};
    RecordingHost host;
    std::unique_ptr<Plug> plug;
};

// --- MIDI Tuning Standard messages ------------------------------------------------------------

// The frequency word of an equal-tempered semitone plus a fraction (0..16383 of a semitone).
Bytes frequencyWord(int semitone, int fraction = 0);
double wordFrequency(int semitone, int fraction = 0);
// F0 7E 00 08 01 program name[16] (128 words from word(key)) checksum F7.
Bytes bulkDump(const std::string& name, const std::vector<Bytes>& words);
std::vector<Bytes> equalWords(int shift = 0); // key k -> semitone k + shift
// F0 7F 00 08 02 program count (kk xx yy zz)... F7; with bank: sub-ID 07 and a bank byte.
Bytes singleNote(const std::vector<std::pair<int, Bytes>>& changes, int count = -1);
// Real-time scale/octave: F0 7F 00 08 08|09 ff gg hh values F7; channels as a 16-bit set.
Bytes scaleOctave1Byte(uint16_t channels, const std::array<int, 12>& values);
Bytes scaleOctave2Byte(uint16_t channels, const std::array<int, 12>& values);
// Non-real-time scale/octave dump: F0 7E 00 08 05|06 bank program name[16] values checksum F7.
Bytes scaleOctaveDump1Byte(const std::string& name, const std::array<int, 12>& values);

// The editor refresh of its channel display (tag 527) with value.
inline std::pair<VstInt32, float> displayUpdate(float value) { return {Plug::kDisplayChannelMenu, value}; }

inline void parse(Plug& plug, const Bytes& bytes)
{
    plug.parseMtsSysex(bytes.data(), static_cast<int>(bytes.size()));
}

// key's frequency when pitch class key % 12 is offset by cents from 12-tone equal temperament.
double centsFrequency(int key, double cents);
std::array<int, 12> filled(int value);

Table equalTemperament(double a4 = 440.0);
