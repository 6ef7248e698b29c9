// The plug's keys of the state document: the MTS origin flag, the main scale, the channel scales
// in use and the version. Sizes and mapping entries from the document are clamped to what the
// scale model holds before anything uses them; keys stay as read, since key arithmetic is modular.
#include "Plug.h"

#include "JsonNumber.h"

#include <cJSON.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMaxMapSize = ScaleDefinition::kNumKeys;
constexpr int kMaxOctSize = ScaleDefinition::kNumSteps + 1;

// The member name of a channel scale read as a decimal number; text that is no number reads
// as 0 (channel 1). -1 for a number outside 0..15.
int channelOfMember(const char* name)
{
    if (!name)
        return -1;
    errno = 0;
    const long n = std::strtol(name, nullptr, 10);
    return errno == 0 && n >= 0 && n < Plug::kNumChannels ? static_cast<int>(n) : -1;
}

// Map and period sizes to their ranges, mapping entries to a degree or -1. The reference and
// tonic keys are not limited to MIDI keys: a saved tonic of 200 plays as the tonic 56 does.
void clampScale(ScaleDefinition& scale)
{
    scale.mapSize = std::clamp(scale.mapSize, 1, kMaxMapSize);
    scale.octSize = std::clamp(scale.octSize, 1, kMaxOctSize);
    for (int& degree : scale.mapping)
        if (degree < -1 || degree > ScaleDefinition::kNumSteps)
            degree = -1;
}

void readScale(ScaleDefinition& scale, const cJSON* object)
{
    scale.fromJSON(object);
    clampScale(scale);
    scale.computeFrequencies();
}

} // namespace

cJSON* Plug::createStateJson(bool isPreset)
{
    cJSON* root = PlugBaseJSON::createStateJson(isPreset);
    if (!root)
        return nullptr;
    {
        std::lock_guard lock(tuningMutex);
        cJSON_AddBoolToObject(root, "MTSBulkOrSingle", isMtsBulkOrSingle());
        // The scales' arrays are written as the formatted print lays them out at their depth.
        cJSON_AddItemToObject(root, "scale", mainScale.toJSON(1));
        if (const uint16_t mask = getMultiChannelMask()) {
            cJSON* channels = cJSON_AddObjectToObject(root, "multiChannelScales");
            for (int ch = 0; channels && ch < kNumChannels; ++ch)
                if (mask & (1u << ch))
                    cJSON_AddItemToObject(channels, std::to_string(ch).c_str(), channelScales[ch].toJSON(2));
        }
    }
    plugcore::addJsonNumber(root, "versionNumber", kVersion);
    if (editorLink)
        editorLink->saveUIState(root, isPreset);
    return root;
}

cJSON* Plug::loadStateJson(std::string_view text, bool isPreset)
{
    cJSON* root = PlugBaseJSON::loadStateJson(text, isPreset);
    if (!root)
        return nullptr;
    {
        TuningLock lock(*this);
        loadTuningState(root);
    }
    if (editorLink)
        editorLink->loadUIState(root, isPreset);
    // The editor has just restored its shown channel from the state (Default when the state names
    // none, or one not in use): the push keeps it rather than resetting it to Default.
    TuningLock lock(*this);
    pushOrRefresh(false);
    return root;
}

// Tuning lock held.
void Plug::loadTuningState(const cJSON* root)
{
    const cJSON* origin = cJSON_GetObjectItem(root, "MTSBulkOrSingle");
    mtsBulkOrSingle.store(origin && !cJSON_IsFalse(origin), std::memory_order_relaxed);
    if (const cJSON* scale = cJSON_GetObjectItem(root, "scale"))
        readScale(mainScale, scale);

    // Channel scales that are not named keep their content but no longer play.
    uint16_t mask = 0;
    const cJSON* channels = cJSON_GetObjectItem(root, "multiChannelScales");
    if (cJSON_IsObject(channels)) {
        const cJSON* member = nullptr;
        cJSON_ArrayForEach(member, channels) {
            const int ch = channelOfMember(member->string);
            if (ch < 0)
                continue;
            readScale(channelScales[ch], member);
            mask |= static_cast<uint16_t>(1u << ch);
        }
    }
    multiChannelMask.store(mask, std::memory_order_relaxed);
}
