// Stand-in for the shared tuning library: the ORV_ functions over one in-process model.
// Every call takes one mutex, since the plug-in calls from the audio and the main thread; that and
// the log's growth are fine for a test library, never for the real one. Buffers are copied during
// the call, never kept. Built twice: ORV_STANDIN_PARTIAL leaves out a few functions.
#include "OrvStandIn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kNoChannel = -1;
constexpr int kNumChannels = 16;
constexpr int kNumKeys = 128;
using Table = std::array<double, kNumKeys>;

struct LogEntry {
    const char* name;
    int channel;
};

OrvStandInModel initialModel()
{
    OrvStandInModel model{};
    std::strcpy(model.scaleName, "12-TET");
    model.periodRatio = 2.0;
    model.mapSize = 12;
    model.mapStartKey = 60;
    model.refKey = 60;
    for (int key = 0; key < kNumKeys; ++key)
        model.noteTunings[key] = 440.0 * std::exp2((key - 69) / 12.0);
    for (auto& table : model.channelNoteTunings)
        std::copy(std::begin(model.noteTunings), std::end(model.noteTunings), table);
    return model;
}

struct State {
    std::mutex mutex;
    OrvStandInModel model = initialModel();
    std::vector<LogEntry> log;
};

// Made when the library loads and freed at its very end (unload, or after every exit handler of
// the process): a host that releases its plug-in from its own static objects at exit still finds
// the library whole, as a library without static destructors would be.
State* statePointer = nullptr;
__attribute__((constructor)) void makeState() { statePointer = new State; }
__attribute__((destructor)) void dropState()
{
    delete statePointer;
    statePointer = nullptr;
}
State& state() { return *statePointer; }

// Logs the call and runs `action` on the model under the lock; answers what `action` answers.
template <typename Action>
auto logged(const char* name, int channel, Action action)
{
    std::lock_guard lock(state().mutex);
    state().log.push_back({name, channel});
    return action(state().model);
}

template <typename Action>
void withModel(Action action)
{
    std::lock_guard lock(state().mutex);
    action(state().model);
}

bool validChannel(signed char channel) { return channel >= 0 && channel < kNumChannels; }
bool validKey(signed char key) { return key >= 0; } // a signed char never exceeds 127

void copyTable(const double* from, double* to)
{
    if (from)
        std::copy_n(from, kNumKeys, to);
}

void setBit(uint32_t* row, signed char key, bool on)
{
    const uint32_t bit = 1u << (key % 32);
    row[key / 32] = on ? row[key / 32] | bit : row[key / 32] & ~bit;
}

// What a Get...Table answers points here: a copy per thread, so a concurrent change cannot tear it.
// It stays valid until the same thread asks again.
const double* threadCopy(const double* table)
{
    thread_local Table copy;
    std::copy_n(table, kNumKeys, copy.begin());
    return copy.data();
}

} // namespace

ORV_EXPORT void ORV_RegisterMaster(void*)
{
    logged(__func__, kNoChannel, [](OrvStandInModel& m) { m.hasMaster = true; });
}

ORV_EXPORT void ORV_DeregisterMaster()
{
    logged(__func__, kNoChannel, [](OrvStandInModel& m) { m.hasMaster = false; });
}

// Shared tuning state back to the start; what clients and the system provide stays.
ORV_EXPORT void ORV_Reinitialize()
{
    logged(__func__, kNoChannel, [](OrvStandInModel& m) {
        OrvStandInModel fresh = initialModel();
        fresh.hasIPC = m.hasIPC;
        fresh.numOrvaneClients = m.numOrvaneClients;
        fresh.numMidiClients = m.numMidiClients;
        m = fresh;
    });
}

ORV_EXPORT bool ORV_HasIPC()
{
    return logged(__func__, kNoChannel, [](OrvStandInModel& m) { return m.hasIPC; });
}

ORV_EXPORT int ORV_GetNumClients()
{
    return logged(__func__, kNoChannel, [](OrvStandInModel& m) { return m.numOrvaneClients + m.numMidiClients; });
}

ORV_EXPORT int ORV_GetNumOrvaneClients()
{
    return logged(__func__, kNoChannel, [](OrvStandInModel& m) { return m.numOrvaneClients; });
}

ORV_EXPORT void ORV_SetNoteTunings(const double* frequencies)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) { copyTable(frequencies, m.noteTunings); });
}

ORV_EXPORT void ORV_SetNoteTuning(double frequency, signed char key)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) {
        if (validKey(key))
            m.noteTunings[key] = frequency;
    });
}

ORV_EXPORT void ORV_SetScaleName(const char* name)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) {
        if (!name)
            return;
        const size_t length = strnlen(name, sizeof m.scaleName - 1);
        std::memcpy(m.scaleName, name, length);
        m.scaleName[length] = '\0';
    });
}

ORV_EXPORT void ORV_SetMapSize(signed char size)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) { m.mapSize = size; });
}

ORV_EXPORT void ORV_SetMapStartKey(signed char key)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) { m.mapStartKey = key; });
}

ORV_EXPORT void ORV_SetRefKey(signed char key)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) { m.refKey = key; });
}

ORV_EXPORT void ORV_SetMasterBypassed(bool bypassed)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) { m.masterBypassed = bypassed; });
}

ORV_EXPORT void ORV_FilterNote(bool filter, signed char key, signed char channel)
{
    logged(__func__, channel, [&](OrvStandInModel& m) {
        if (validKey(key) && validChannel(channel))
            setBit(m.noteFilter[channel], key, filter);
    });
}

ORV_EXPORT void ORV_ClearNoteFilter()
{
    logged(__func__, kNoChannel, [](OrvStandInModel& m) { std::memset(m.noteFilter, 0, sizeof m.noteFilter); });
}

ORV_EXPORT void ORV_SetNoteFilter(const uint32_t* rows)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) {
        if (rows)
            std::memcpy(m.noteFilter, rows, sizeof m.noteFilter);
    });
}

ORV_EXPORT void ORV_SetMultiChannel(bool own, signed char channel)
{
    logged(__func__, channel, [&](OrvStandInModel& m) {
        if (validChannel(channel))
            m.multiChannel[channel] = own;
    });
}

ORV_EXPORT void ORV_SetMultiChannelNoteTunings(const double* frequencies, signed char channel)
{
    logged(__func__, channel, [&](OrvStandInModel& m) {
        if (validChannel(channel))
            copyTable(frequencies, m.channelNoteTunings[channel]);
    });
}

ORV_EXPORT void ORV_SetMultiChannelNoteTuning(double frequency, signed char key, signed char channel)
{
    logged(__func__, channel, [&](OrvStandInModel& m) {
        if (validKey(key) && validChannel(channel))
            m.channelNoteTunings[channel][key] = frequency;
    });
}

ORV_EXPORT const double* ORV_GetMultiChannelTuningTable(signed char channel)
{
    return logged(__func__, channel, [&](OrvStandInModel& m) {
        return validChannel(channel) ? threadCopy(m.channelNoteTunings[channel]) : nullptr;
    });
}

ORV_EXPORT void ORV_FilterNoteMultiChannel(bool filter, signed char key, signed char channel)
{
    logged(__func__, channel, [&](OrvStandInModel& m) {
        if (validKey(key) && validChannel(channel))
            setBit(m.channelNoteFilters[channel], key, filter);
    });
}

ORV_EXPORT void ORV_ClearNoteFilterMultiChannel(signed char channel)
{
    logged(__func__, channel, [&](OrvStandInModel& m) {
        if (validChannel(channel))
            std::memset(m.channelNoteFilters[channel], 0, sizeof m.channelNoteFilters[channel]);
    });
}

// The partial variant lacks these, so tests see how the plug-in copes with an older library.
#ifndef ORV_STANDIN_PARTIAL
ORV_EXPORT bool ORV_HasMaster()
{
    return logged(__func__, kNoChannel, [](OrvStandInModel& m) { return m.hasMaster; });
}

ORV_EXPORT int ORV_GetNumMidiClients()
{
    return logged(__func__, kNoChannel, [](OrvStandInModel& m) { return m.numMidiClients; });
}

ORV_EXPORT const double* ORV_GetTuningTable()
{
    return logged(__func__, kNoChannel, [](OrvStandInModel& m) { return threadCopy(m.noteTunings); });
}

ORV_EXPORT void ORV_SetPeriodRatio(double ratio)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) { m.periodRatio = ratio; });
}

ORV_EXPORT void ORV_SendDump()
{
    logged(__func__, kNoChannel, [](OrvStandInModel&) {}); // no MIDI clients to send it to
}

ORV_EXPORT void ORV_SetNoteFilterMultiChannel(const uint32_t* row, signed char channel)
{
    logged(__func__, channel, [&](OrvStandInModel& m) {
        if (row && validChannel(channel))
            std::memcpy(m.channelNoteFilters[channel], row, sizeof m.channelNoteFilters[channel]);
    });
}

ORV_EXPORT void ORV_SupplyTimeInfo(const void* info, int size)
{
    logged(__func__, kNoChannel, [&](OrvStandInModel& m) {
        m.timeInfoSize = size;
        std::memset(m.timeInfo, 0, sizeof m.timeInfo);
        if (info && size > 0)
            std::memcpy(m.timeInfo, info, std::min<size_t>(size, sizeof m.timeInfo));
    });
}
#endif

ORV_EXPORT void OrvStandIn_Reset()
{
    std::lock_guard lock(state().mutex);
    state().model = initialModel();
    state().log.clear();
}

ORV_EXPORT void OrvStandIn_SetClients(int orvaneClients, int midiClients)
{
    withModel([&](OrvStandInModel& m) {
        m.numOrvaneClients = orvaneClients;
        m.numMidiClients = midiClients;
    });
}

ORV_EXPORT void OrvStandIn_SetIPC(bool available)
{
    withModel([&](OrvStandInModel& m) { m.hasIPC = available; });
}

ORV_EXPORT void OrvStandIn_GetModel(OrvStandInModel* model)
{
    withModel([&](OrvStandInModel& m) {
        if (model)
            *model = m;
    });
}

ORV_EXPORT int OrvStandIn_GetLogSize()
{
    std::lock_guard lock(state().mutex);
    return static_cast<int>(state().log.size());
}

ORV_EXPORT const char* OrvStandIn_GetLogEntry(int index, int* channel)
{
    std::lock_guard lock(state().mutex);
    if (index < 0 || index >= static_cast<int>(state().log.size()))
        return nullptr;
    if (channel)
        *channel = state().log[index].channel;
    return state().log[index].name;
}
