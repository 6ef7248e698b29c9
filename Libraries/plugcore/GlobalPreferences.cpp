/*
 * Keeps named integers in a cJSON object and mirrors that object as one text in the preference
 * store. The constructor loads the text, setDefinitions supplies defaults when no values were
 * loaded, and setInt changes the tree and saves it whole. Lookups go through member and intMember,
 * which tolerate a null object, so the item getters can chain without checks of their own. Both
 * trees are owned here, and the names and choice texts handed out point into the definitions.
 */
#include "GlobalPreferences.h"

#include "PreferenceStore.h"

#include <cJSON.h>

#include <cstring>

namespace {

const char* const kValuesKey = "globals";

const cJSON* member(const cJSON* object, const char* name)
{
    return name ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}

// A number member as int; false when absent or not a number.
bool intMember(const cJSON* object, const char* name, int& out)
{
    const cJSON* item = member(object, name);
    // cJSON_IsNumber is false for null, so an absent member and one of another type leave here
    // alike, with out unchanged.
    if (!cJSON_IsNumber(item))
        return false;
    out = item->valueint; // cJSON saturates to the int range
    return true;
}

int intMemberOr(const cJSON* object, const char* name, int fallback)
{
    int value = fallback;
    intMember(object, name, value);
    return value;
}

} // namespace

GlobalPreferences::GlobalPreferences(const char* applicationId) : applicationId(applicationId ? applicationId : "")
{
    load();
}

GlobalPreferences::~GlobalPreferences()
{
    cJSON_Delete(values);
    cJSON_Delete(definitions);
}

void GlobalPreferences::load()
{
    // The old tree goes first and both members are reset, so an early return leaves the state of
    // nothing stored, not the result of an earlier load.
    cJSON_Delete(values);
    values = nullptr;
    unreadableStoredText = false;
    std::string text;
    if (!readString(kValuesKey, text) || text.empty())
        return; // an empty text holds no settings to keep
    values = cJSON_ParseWithLength(text.data(), text.size());
    // Valid JSON of another type, such as "[1]", is refused like a parse failure, where values is
    // already null; cJSON_Delete accepts that.
    if (!cJSON_IsObject(values)) {
        cJSON_Delete(values);
        values = nullptr;
        unreadableStoredText = true;
    }
}

bool GlobalPreferences::adoptDefinitions(const char* text)
{
    // Keeping the first definitions also keeps pointers from getItemName and getChoiceText valid
    // across later calls.
    if (!definitions && text) {
        definitions = cJSON_Parse(text);
        if (!cJSON_IsObject(definitions)) {
            cJSON_Delete(definitions);
            definitions = nullptr;
        }
    }
    return definitions != nullptr;
}

// Ownership passes in both branches, so the caller must not use object afterwards.
void GlobalPreferences::adoptValues(cJSON* object)
{
    if (values) {
        cJSON_Delete(object);
        return;
    }
    values = object;
    save();
}

void GlobalPreferences::setDefinitions(const char* text)
{
    // Definitions are adopted before values is checked, because getInt and the item getters need
    // them even when stored values were loaded.
    adoptDefinitions(text);
    if (values)
        return;
    cJSON* defaults = cJSON_CreateObject();
    const cJSON* item = nullptr;
    // An item "a" holding "value": 3 becomes the member "a": 3.
    cJSON_ArrayForEach(item, definitions)
        cJSON_AddNumberToObject(defaults, item->string, intMemberOr(item, "value", 0));
    adoptValues(defaults);
}

void GlobalPreferences::save()
{
    // The user's unreadable text stays until they mend it; nothing replaces it with defaults.
    if (!values || unreadableStoredText)
        return;
    // cJSON allocates the printed text, so it is released with cJSON_free to match its allocator.
    if (char* text = cJSON_PrintUnformatted(values)) {
        writeString(kValuesKey, text);
        cJSON_free(text);
    }
}

void GlobalPreferences::writeString(const char* key, const char* text)
{
    if (!key || !text)
        return;
    cf::PreferenceStore& store = cf::preferenceStore();
    store.setValue(applicationId, key, text);
    store.synchronize(applicationId);
}

bool GlobalPreferences::readString(const char* key, std::string& text) const
{
    return key && cf::preferenceStore().copyValue(applicationId, key, text);
}

bool GlobalPreferences::readString(const char* key, char* buffer, int size) const
{
    std::string text;
    // The comparison keeps one byte for the terminator: a buffer of 8 takes at most 7 characters.
    if (!buffer || size <= 0 || !readString(key, text) || text.size() >= static_cast<size_t>(size))
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

int GlobalPreferences::getInt(const char* name) const
{
    if (!values)
        return -1;
    int value = 0;
    // A stored number wins over the default: with 5 stored and a default of 3 the answer is 5.
    if (intMember(values, name, value))
        return value;
    if (!definitions)
        return 0;
    const cJSON* item = member(definitions, name);
    if (!item)
        return -2;
    return intMember(item, "value", value) ? value : -3;
}

void GlobalPreferences::setInt(const char* name, int value)
{
    if (!values || !name)
        return;
    cJSON* number = cJSON_CreateNumber(value);
    // An existing member is replaced, since adding would leave two of the same name and lookups
    // would keep finding the older one.
    bool stored = member(values, name) ? cJSON_ReplaceItemInObjectCaseSensitive(values, name, number)
                                       : cJSON_AddItemToObject(values, name, number);
    // The tree has not taken number when this fails, so it is freed here. A failed creation
    // arrives here too, as null.
    if (!stored) {
        cJSON_Delete(number);
        return;
    }
    save();
}

const cJSON* GlobalPreferences::getItem(int item) const
{
    // cJSON_GetArrayItem walks the children of an object as well, so the index is the item's place
    // in the definitions document.
    return definitions && item >= 0 ? cJSON_GetArrayItem(definitions, item) : nullptr;
}

int GlobalPreferences::getNumItems() const
{
    return definitions ? cJSON_GetArraySize(definitions) : 0;
}

const char* GlobalPreferences::getItemName(int item) const
{
    const cJSON* found = getItem(item);
    return found ? found->string : nullptr;
}

int GlobalPreferences::getItemPage(int item) const
{
    // A position out of range gives a null item, which ends in the fallback.
    return intMemberOr(getItem(item), "page", 0);
}

int GlobalPreferences::getItemDefault(int item) const
{
    return intMemberOr(getItem(item), "value", 0);
}

int GlobalPreferences::getNumChoices(int item) const
{
    const cJSON* choices = member(getItem(item), "values");
    return cJSON_IsArray(choices) ? cJSON_GetArraySize(choices) : 0;
}

const char* GlobalPreferences::getChoiceText(int item, int choice) const
{
    const cJSON* choices = member(getItem(item), "values");
    if (!cJSON_IsArray(choices) || choice < 0)
        return nullptr;
    // A choice that is not a string also gives null.
    return cJSON_GetStringValue(cJSON_GetArrayItem(choices, choice));
}
