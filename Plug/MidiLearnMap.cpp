#include "MidiLearnMap.h"

#include "Plug.h"
#include "PlugBase.h"
#include "ModuleServices.h"
#include "VstEvents.h"
#include "ZebGlobalPreferences.h"

#include <cJSON.h>

#include <charconv>
#include <cstddef>
#include <cmath>
#include <limits>

namespace {

// The framework's own MIDI record: the three bytes sit four bytes before those of a VstMidiEvent.
constexpr VstInt32 kFrameworkMidiType = 7;
constexpr size_t kMidiBytesOffset = offsetof(VstMidiEvent, midiData);
constexpr size_t kFrameworkMidiBytesOffset = kMidiBytesOffset - 4;

// A stored text of this size or more reads as absent.
constexpr int kStoredTextSize = 4096;

// "[" + 128 entries of at most 11 characters, each followed by "," or "]" + terminator.
constexpr size_t kFormattedSize = 2 + MidiLearnMap::kNumControllers * (std::numeric_limits<int>::digits10 + 3);

// The status and data bytes of a MIDI event; null for every other event.
const unsigned char* midiBytes(const VstEvent* event)
{
    if (!event)
        return nullptr;
    const auto* record = reinterpret_cast<const unsigned char*>(event);
    if (event->type == kVstMidiType)
        return record + kMidiBytesOffset;
    if (event->type == kFrameworkMidiType)
        return record + kFrameworkMidiBytesOffset;
    return nullptr;
}

// A stored entry: a whole number from -1 to parameterCount - 1; anything else (a snapshot marker
// or a parameter the program does not have) leaves the controller unbound.
int storedEntry(const cJSON* item, int parameterCount)
{
    if (!cJSON_IsNumber(item))
        return MidiLearnMap::kNone;
    const double value = item->valuedouble;
    if (value != std::floor(value) || value < MidiLearnMap::kNone || value >= parameterCount)
        return MidiLearnMap::kNone;
    return static_cast<int>(value);
}

} // namespace

MidiLearnMap& MidiLearnMap::instance()
{
    return cf::Service<MidiLearnMap>::get(
        [] { return new MidiLearnMap(ZebGlobalPreferences::getInstance(), Plug::kNumParams); });
}

void MidiLearnMap::handleEvents(const VstEvents* events, PlugBase& plug)
{
    instance().handle(events, plug);
}

MidiLearnMap::MidiLearnMap(GlobalPreferences& preferences, int parameterCount)
    : preferences(preferences), parameterCount(parameterCount)
{
    for (std::atomic<int>& entry : ccToParam)
        entry.store(kNone, std::memory_order_relaxed);
    load();
}

void MidiLearnMap::load()
{
    char text[kStoredTextSize];
    if (!preferences.readString(kPreferenceKey, text, kStoredTextSize))
        return;
    cJSON* stored = cJSON_Parse(text);
    if (cJSON_IsArray(stored)) {
        int cc = 0;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, stored)
        {
            if (cc == kNumControllers)
                break;
            ccToParam[cc++].store(storedEntry(item, parameterCount), std::memory_order_relaxed);
        }
    }
    cJSON_Delete(stored);
}

void MidiLearnMap::save()
{
    saveRequested.store(true);
    // Whoever holds the writer slot writes the newest table; a save that finds the slot taken
    // leaves its request to the holder, which looks at the requests again after letting go.
    // Taking a request by exchange makes the requester's table changes visible to the writer.
    while (saveRequested.load() && !writing.exchange(true)) {
        saveRequested.exchange(false);
        writeStored();
        writing.store(false);
    }
}

void MidiLearnMap::writeStored()
{
    char text[kFormattedSize];
    char* end = text + sizeof(text);
    char* out = text;
    *out++ = '[';
    for (const std::atomic<int>& entry : ccToParam) {
        out = std::to_chars(out, end, entry.load(std::memory_order_relaxed)).ptr;
        *out++ = ',';
    }
    out[-1] = ']';
    *out = '\0';
    preferences.writeString(kPreferenceKey, text);
}

void MidiLearnMap::unbind(int param)
{
    for (std::atomic<int>& entry : ccToParam) {
        int bound = param;
        entry.compare_exchange_strong(bound, kNone, std::memory_order_relaxed);
    }
}

void MidiLearnMap::assign(int param, int cc)
{
    unbind(param);
    ccToParam[static_cast<size_t>(cc & (kNumControllers - 1))].store(param, std::memory_order_relaxed);
    save();
}

void MidiLearnMap::forgetParameter(int param)
{
    unbind(param);
    save();
}

void MidiLearnMap::startLearning(int param)
{
    learningParam.store(param, std::memory_order_release);
}

int MidiLearnMap::parameterForController(int cc) const
{
    if (cc < 0 || cc >= kNumControllers)
        return kNone;
    return ccToParam[static_cast<size_t>(cc)].load(std::memory_order_relaxed);
}

int MidiLearnMap::findController(int param) const
{
    for (int cc = 0; cc < kNumControllers; ++cc) {
        if (parameterForController(cc) == param)
            return cc;
    }
    return kNone;
}

float MidiLearnMap::controllerToNormalized(int value)
{
    if (value < 65)
        return static_cast<float>(value) / 128.0f;
    return 0.5f + static_cast<float>(value - 64) * 0.5f / 63.0f;
}

void MidiLearnMap::handle(const VstEvents* events, PlugBase& plug)
{
    if (!events)
        return;
    VstEvent* const* list = events->events; // numEvents entries, past the declared two
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const unsigned char* bytes = midiBytes(list[i]);
        if (!bytes || (bytes[0] & 0xF0) != 0xB0)
            continue;
        const int cc = bytes[1];
        const int value = bytes[2];
        if (cc >= kNumControllers || value >= 128)
            continue; // not data bytes: a malformed message
        if (learningParam.load(std::memory_order_relaxed) != kNone) {
            const int param = learningParam.exchange(kNone, std::memory_order_acq_rel);
            if (plug.isParameter(param))
                assign(param, cc);
        }
        const int param = parameterForController(cc);
        if (enabled.load(std::memory_order_relaxed) && plug.isParameter(param))
            plug.setParameterAutomated(param, controllerToNormalized(value));
    }
}
