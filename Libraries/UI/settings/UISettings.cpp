/*
 * Merges saved settings into a live JSON tree and classifies, limits, reads and writes its items.
 * The merge walks the current tree and looks each entry up in the saved one, so the current tree
 * decides which entries exist and which ranges apply. Values going in or out pass through
 * clampUIPrefValue, which picks its limits by uiPrefKind. No state is kept outside the trees: kind
 * and range are worked out afresh on each call.
 */
#include "UISettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <cJSON.h>

namespace {

// The cursor makes trees with equal order cheap to match and pairs repeated keys in turn: with two
// entries "A" on both sides, the second current "A" gets the second saved one. A miss clears the
// cursor, so the next lookup searches from the start.
const cJSON* findMatch(const cJSON* saved, const cJSON*& cursor, const char* key)
{
    const cJSON* match = nullptr;
    if (key) {
        if (cursor && cursor->string && std::strcmp(cursor->string, key) == 0)
            match = cursor;
        else
            match = cJSON_GetObjectItem(saved, key);
    }
    cursor = match ? match->next : nullptr;
    return match;
}

// Leaves out untouched on failure, so callers can preset a fallback.
bool finiteNumber(const cJSON* item, double& out)
{
    if (!cJSON_IsNumber(item) || !std::isfinite(item->valuedouble))
        return false;
    out = item->valuedouble;
    return true;
}

} // namespace

void mergeUIPrefs(const cJSON* savedTree, cJSON* currentTree)
{
    if (!cJSON_IsObject(savedTree) || !cJSON_IsObject(currentTree) || !currentTree->child)
        return;
    const cJSON* cursor = savedTree->child;
    for (cJSON* category = currentTree->child; category; category = category->next) {
        const cJSON* saved = findMatch(savedTree, cursor, category->string);
        if (saved)
            mergeUIPrefsCategory(saved, category);
    }
}

void mergeUIPrefsCategory(const cJSON* savedCategory, cJSON* currentCategory)
{
    if (!cJSON_IsObject(savedCategory) || !cJSON_IsObject(currentCategory))
        return;
    const cJSON* cursor = savedCategory->child;
    for (cJSON* item = currentCategory->child; item; item = item->next) {
        const cJSON* saved = findMatch(savedCategory, cursor, item->string);
        if (!cJSON_IsObject(saved) || !cJSON_IsObject(item))
            continue;
        double value = 0;
        // Only an existing number is overwritten; the limits come from the current item, not from
        // the saved one.
        cJSON* current = cJSON_GetObjectItemCaseSensitive(item, "value");
        if (cJSON_IsNumber(current) && finiteNumber(cJSON_GetObjectItemCaseSensitive(saved, "value"), value))
            cJSON_SetNumberValue(current, clampUIPrefValue(item, value));
    }
}

// The order of the tests decides for items with several keys: "colour" wins over "values", and
// "values" over a unit or range.
UIPrefKind uiPrefKind(const cJSON* item)
{
    if (cJSON_GetObjectItemCaseSensitive(item, "colour"))
        return UIPrefKind::Colour;
    if (cJSON_IsArray(cJSON_GetObjectItemCaseSensitive(item, "values")))
        return UIPrefKind::Choice;
    if (cJSON_GetObjectItemCaseSensitive(item, "unit") || cJSON_GetObjectItemCaseSensitive(item, "min")
        || cJSON_GetObjectItemCaseSensitive(item, "max"))
        return UIPrefKind::Unit;
    return UIPrefKind::Plain;
}

int getUIPrefChoiceCount(const cJSON* item)
{
    const cJSON* values = cJSON_GetObjectItemCaseSensitive(item, "values");
    return cJSON_IsArray(values) ? cJSON_GetArraySize(values) : 0;
}

const char* getUIPrefChoice(const cJSON* item, int index)
{
    if (index < 0 || index >= getUIPrefChoiceCount(item))
        return nullptr;
    const cJSON* entry = cJSON_GetArrayItem(cJSON_GetObjectItemCaseSensitive(item, "values"), index);
    return cJSON_IsString(entry) ? entry->valuestring : nullptr;
}

bool getUIPrefRange(const cJSON* item, double& min, double& max)
{
    double lo = 0, hi = 0;
    if (!finiteNumber(cJSON_GetObjectItemCaseSensitive(item, "min"), lo)
        || !finiteNumber(cJSON_GetObjectItemCaseSensitive(item, "max"), hi) || lo > hi)
        return false;
    min = lo;
    max = hi;
    return true;
}

double clampUIPrefValue(const cJSON* item, double value)
{
    switch (uiPrefKind(item)) {
    case UIPrefKind::Colour:
        // The finite test must come first, because std::clamp passes NaN through.
        return std::isfinite(value) ? std::floor(std::clamp(value, 0.0, double(0xFFFFFF))) : 0.0;
    case UIPrefKind::Choice: {
        const int count = getUIPrefChoiceCount(item);
        // An empty list would give std::clamp an upper bound of -1, below its lower one.
        if (!std::isfinite(value) || count <= 0)
            return 0.0;
        // With three choices, 1.9 gives index 1 and 7 gives index 2.
        return std::floor(std::clamp(value, 0.0, double(count - 1)));
    }
    case UIPrefKind::Unit: {
        double min = 0, max = 0;
        if (!getUIPrefRange(item, min, max))
            return std::isfinite(value) ? value : 0.0;
        return std::isfinite(value) ? std::clamp(value, min, max) : min;
    }
    case UIPrefKind::Plain:
        break;
    }
    return std::isfinite(value) ? value : 0.0;
}

double getUIPrefValue(const cJSON* item)
{
    double value = 0;
    // On failure value stays 0, which the clamp then lifts into range: an item with range 10 to 50
    // reads as 10.
    finiteNumber(cJSON_GetObjectItemCaseSensitive(item, "value"), value);
    return clampUIPrefValue(item, value);
}

void setUIPrefValue(cJSON* item, double value)
{
    if (!cJSON_IsObject(item))
        return;
    const double v = clampUIPrefValue(item, value);
    cJSON* current = cJSON_GetObjectItemCaseSensitive(item, "value");
    // A number is changed in place, so its node stays valid; replacing a value of another type
    // frees the old node.
    if (cJSON_IsNumber(current))
        cJSON_SetNumberValue(current, v);
    else if (current)
        cJSON_ReplaceItemInObjectCaseSensitive(item, "value", cJSON_CreateNumber(v));
    else
        cJSON_AddNumberToObject(item, "value", v);
}

double getUIPrefDefault(const cJSON* item)
{
    double value = 0;
    if (finiteNumber(cJSON_GetObjectItemCaseSensitive(item, "default"), value))
        return clampUIPrefValue(item, value);
    return getUIPrefValue(item);
}
