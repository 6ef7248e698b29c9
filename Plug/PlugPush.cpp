// The push of the tuning to the shared library and the synthesizer, the note filters, and the
// master role.
#include "Plug.h"

#include "OrvLibrary.h"
#include "ModuleServices.h"

#include <cmath>

namespace {

using FrequencyTable = std::array<double, ScaleDefinition::kNumKeys>;

// The instance of this process that took the master role last.
std::mutex masterMutex;
Plug* processMaster = nullptr;

// What the library and the synthesizer accept: 1 Hz up to half the sample rate; NaN gives 1 Hz.
void clampFrequencies(const FrequencyTable& from, double half, FrequencyTable& to)
{
    for (size_t key = 0; key < from.size(); ++key) {
        const double f = from[key];
        to[key] = std::isnan(f) || f < 1.0 ? 1.0 : f > half ? half : f;
    }
}

// The library takes map size and keys as the low 8 bits read as a signed byte.
int8_t lowByte(int value) { return static_cast<int8_t>(static_cast<uint8_t>(value & 0xff)); }

// Bit k set = key k is unmapped in the scale.
Plug::FilterRow unmappedKeys(const ScaleDefinition& scale)
{
    Plug::FilterRow row{};
    for (int key = 0; key < ScaleDefinition::kNumKeys; ++key)
        if (scale.keyDegree(key) < 0)
            row[key / 32] |= 1u << (key % 32);
    return row;
}

template <size_t N>
void storeWords(std::array<std::atomic<uint32_t>, N>& to, size_t first, const uint32_t* words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        to[first + i].store(words[i], std::memory_order_relaxed);
}

template <size_t N>
void clearWords(std::array<std::atomic<uint32_t>, N>& words)
{
    for (auto& word : words)
        word.store(0, std::memory_order_relaxed);
}

} // namespace

const ScaleDefinition& Plug::defaultTuning()
{
    return cf::service<ScaleDefinition>();
}

void Plug::takeMasterRole()
{
    ORV_RegisterMaster();
    std::lock_guard registry(masterMutex);
    isMaster.store(true, std::memory_order_release);
    processMaster = this;
}

void Plug::leaveMasterRole()
{
    std::lock_guard registry(masterMutex);
    if (processMaster == this)
        processMaster = nullptr;
}

void Plug::sendTuningToLibrary(bool resetDisplay)
{
    TuningLock lock(*this);
    pushStoredTuning(resetDisplay);
}

void Plug::sendDefaultTuningToLibrary()
{
    TuningLock lock(*this);
    pushDefaultTuning();
}

void Plug::reinitialiseMaster()
{
    {
        std::lock_guard registry(masterMutex);
        // With the library there is one master per process: the one that held the role stops
        // pushing before the library is reset. Without it every instance is its own master.
        if (OrvLibrary::isLoaded() && processMaster && processMaster != this) {
            std::lock_guard otherTunings(processMaster->tuningMutex);
            processMaster->isMaster.store(false, std::memory_order_release);
        }
        ORV_Reinitialize();
        ORV_RegisterMaster();
        isMaster.store(true, std::memory_order_release);
        processMaster = this;
    }
    ORV_SetMasterBypassed(isBypassed());
    TuningLock lock(*this);
    pushCurrentTuning(false);
}

void Plug::pushCurrentTuning(bool resetDisplay)
{
    if (isBypassed())
        pushDefaultTuning();
    else
        pushStoredTuning(resetDisplay);
}

void Plug::servicePendingPush()
{
    if (pushPending.exchange(false, std::memory_order_acq_rel))
        pushCurrentTuning(false);
}

void Plug::pushOrRefresh(bool resetDisplay)
{
    if (isBypassed())
        refreshDisplay(resetDisplay);
    else
        pushStoredTuning(resetDisplay);
}

void Plug::refreshDisplay(bool resetDisplay)
{
    if (editorLink)
        editorLink->setParameter(kDisplayChannelMenu,
                                 resetDisplay ? 0.0f : static_cast<float>(editorLink->getDisplayChannel()));
}

// Temporaries stay on the stack: this runs on the audio thread for SysEx.
void Plug::pushStoredTuning(bool resetDisplay)
{
    const uint16_t mask = getMultiChannelMask();
    const bool master = isMasterInstance();
    if (master) {
        const double half = 0.5 * getSampleRate();
        FrequencyTable table;
        ORV_SetScaleName(mainScale.name.c_str());
        ORV_SetPeriodRatio(mainScale.octScale / mainScale.octScaleDiv);
        ORV_SetMapSize(lowByte(mainScale.mapSize));
        ORV_SetMapStartKey(lowByte(mainScale.tonicKey));
        ORV_SetRefKey(lowByte(mainScale.refKey));
        clampFrequencies(mainScale.freqs, half, table);
        ORV_SetNoteTunings(table.data());
        synth.setTuningTable(table.data(), -1);
        for (int ch = 0; ch < kNumChannels; ++ch) {
            const auto channel = static_cast<int8_t>(ch);
            if (mask & (1u << ch)) {
                clampFrequencies(channelScales[ch].freqs, half, table);
                ORV_SetMultiChannelNoteTunings(table.data(), channel);
                ORV_SetMultiChannel(true, channel);
                synth.setTuningTable(table.data(), ch);
            } else {
                ORV_SetMultiChannel(false, channel);
            }
        }
    }
    synth.setPendingMask(mask);

    // The main filter, the same row for every channel; then the rows of the channels in the mask.
    // Rows of the other channels keep their content.
    const FilterRow mainRow = unmappedKeys(mainScale);
    FilterBlock block;
    for (int ch = 0; ch < kNumChannels; ++ch)
        std::copy(mainRow.begin(), mainRow.end(), block.begin() + ch * kFilterRowWords);
    storeWords(noteFilter, 0, block.data(), block.size());
    if (master)
        ORV_SetNoteFilter(block.data());
    for (int ch = 0; ch < kNumChannels; ++ch) {
        if (!(mask & (1u << ch)))
            continue;
        const FilterRow row = unmappedKeys(channelScales[ch]);
        storeWords(channelNoteFilters, ch * kFilterRowWords, row.data(), row.size());
        if (master)
            ORV_SetNoteFilterMultiChannel(row.data(), static_cast<int8_t>(ch));
    }
    refreshDisplay(resetDisplay);
}

void Plug::pushDefaultTuning()
{
    const ScaleDefinition& tuning = defaultTuning();
    clearWords(noteFilter);
    clearWords(channelNoteFilters);
    if (isMasterInstance()) {
        ORV_SetScaleName(tuning.name.c_str());
        ORV_SetPeriodRatio(tuning.octScale / tuning.octScaleDiv);
        ORV_SetMapSize(lowByte(tuning.mapSize));
        ORV_SetMapStartKey(lowByte(tuning.tonicKey));
        ORV_SetRefKey(lowByte(tuning.refKey));
        ORV_ClearNoteFilter();
        ORV_SetNoteTunings(tuning.freqs.data());
        for (int ch = 0; ch < kNumChannels; ++ch) {
            const auto channel = static_cast<int8_t>(ch);
            ORV_SetMultiChannel(false, channel);
            ORV_SetMultiChannelNoteTunings(tuning.freqs.data(), channel);
            ORV_ClearNoteFilterMultiChannel(channel);
        }
    }
    for (int ch = -1; ch < kNumChannels; ++ch)
        synth.setTuningTable(tuning.freqs.data(), ch);
    synth.setPendingMask(0);
}

Plug::FilterRow Plug::getNoteFilterRow(int channel) const
{
    FilterRow row{};
    if (channel < 0 || channel >= kNumChannels)
        return row;
    const bool own = getMultiChannelMask() & (1u << channel);
    const auto& rows = own ? channelNoteFilters : noteFilter;
    for (int i = 0; i < kFilterRowWords; ++i)
        row[i] = rows[channel * kFilterRowWords + i].load(std::memory_order_relaxed);
    return row;
}
