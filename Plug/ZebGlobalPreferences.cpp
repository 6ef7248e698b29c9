/*
 * Answers typed questions about a JSON schema of preference items and keeps the user's values in a
 * second JSON tree, both held by the base class. Loading the schema comes first; when no values
 * exist yet, it also seeds them from the schema's defaults. Reads by name look in the stored
 * values and then in the schema, while setters build a new node and pass it to one shared store
 * step that saves. The queries by item number read the schema alone, with fallbacks that depend on
 * the item's data type.
 */
#include "ZebGlobalPreferences.h"

#include "JsonNumber.h"
#include "ModuleServices.h"

#include <cJSON.h>

#include <string_view>

namespace {

// A null object or name gives null, so lookups can be nested without a check at each level.
const cJSON* member(const cJSON* object, const char* name)
{
    return object && name ? cJSON_GetObjectItemCaseSensitive(object, name) : nullptr;
}

// The read's result is ignored: the fallback survives because value is preset, which relies on
// readJsonInt leaving it alone when it fails.
int intMemberOr(const cJSON* object, const char* name, int fallback)
{
    int value = fallback;
    plugcore::readJsonInt(member(object, name), value);
    return value;
}

double doubleMemberOr(const cJSON* object, const char* name, double fallback)
{
    double value = fallback;
    plugcore::readJsonNumber(member(object, name), value);
    return value;
}

const cJSON* valuesList(const cJSON* item)
{
    const cJSON* values = member(item, "values");
    return cJSON_IsArray(values) ? values : nullptr;
}

// The stored form of a schema default, or null when the item has no usable one.
cJSON* defaultValueOf(const cJSON* item)
{
    int dataType = 0;
    const cJSON* value = member(item, "value");
    if (!value || !plugcore::readJsonInt(member(item, "datatype"), dataType))
        return nullptr;
    double number = 0.0;
    switch (dataType) {
    case ZebGlobalPreferences::kInteger: {
        int whole = 0;
        return plugcore::readJsonInt(value, whole) ? plugcore::createJsonNumber(whole) : nullptr;
    }
    case ZebGlobalPreferences::kReal:
        return plugcore::readJsonNumber(value, number) ? plugcore::createJsonNumber(number) : nullptr;
    case ZebGlobalPreferences::kChoice:
        return cJSON_IsString(value) ? cJSON_CreateString(value->valuestring) : nullptr;
    case ZebGlobalPreferences::kJsonValue: return cJSON_Duplicate(value, true);
    default: return nullptr;
    }
}

} // namespace

ZebGlobalPreferences& ZebGlobalPreferences::getInstance()
{
    return cf::service<ZebGlobalPreferences>();
}

ZebGlobalPreferences::ZebGlobalPreferences(const char* applicationId) : GlobalPreferences(applicationId) {}

// The schema must be adopted first, since the defaults are built from its definitions. Values that
// already exist are kept as they are, not merged with the defaults; findValue covers items they
// lack.
void ZebGlobalPreferences::applyDefaults(const char* schema)
{
    adoptDefinitions(schema);
    if (values)
        return;
    cJSON* defaults = cJSON_CreateObject();
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, definitions)
    {
        if (cJSON* value = defaultValueOf(item))
            cJSON_AddItemToObject(defaults, item->string, value);
    }
    adoptValues(defaults);
}

// The result points into one of the two trees, so a later store under the same name can free it. A
// stored value of the wrong type still hides the schema's default, and the typed getter then
// fails.
const cJSON* ZebGlobalPreferences::findValue(const char* name) const
{
    if (const cJSON* stored = member(values, name))
        return stored;
    return member(member(definitions, name), "value");
}

bool ZebGlobalPreferences::getInt(const char* name, int& out) const
{
    return plugcore::readJsonInt(findValue(name), out);
}

bool ZebGlobalPreferences::getDouble(const char* name, double& out) const
{
    return plugcore::readJsonNumber(findValue(name), out);
}

const char* ZebGlobalPreferences::getString(const char* name) const
{
    return cJSON_GetStringValue(findValue(name));
}

// Takes ownership of item, which is deleted when it cannot be stored; nothing is saved then.
void ZebGlobalPreferences::storeMember(const char* name, cJSON* item)
{
    // An existing member has to be replaced: adding would append a second one of the same name,
    // and lookups would go on finding the old one.
    bool stored = item && values && name &&
                  (member(values, name) ? cJSON_ReplaceItemInObjectCaseSensitive(values, name, item)
                                        : cJSON_AddItemToObject(values, name, item));
    if (!stored) {
        cJSON_Delete(item);
        return;
    }
    save();
}

void ZebGlobalPreferences::setDouble(const char* name, double value)
{
    if (values && name)
        storeMember(name, plugcore::createJsonNumber(value));
}

void ZebGlobalPreferences::setString(const char* name, const char* text)
{
    if (values && name && text)
        storeMember(name, cJSON_CreateString(text));
}

// The copy is made before the old member is replaced, so value may itself come from the stored
// tree.
void ZebGlobalPreferences::setValue(const char* name, const cJSON* value)
{
    if (values && name && value)
        storeMember(name, cJSON_Duplicate(value, true));
}

int ZebGlobalPreferences::countOnPage(int page) const
{
    int count = 0;
    for (int i = 0; i < getNumItems(); ++i)
        count += getItemPage(i) == page;
    return count;
}

int ZebGlobalPreferences::getDataType(int item) const
{
    return intMemberOr(getItem(item), "datatype", -1);
}

double ZebGlobalPreferences::getDefault(int item) const
{
    const cJSON* found = getItem(item);
    switch (getDataType(item)) {
    case kInteger: return intMemberOr(found, "value", 0);
    case kReal: return doubleMemberOr(found, "value", 0.0);
    // A choice's default is stored as text but answered as its index: with choices "a", "b", "c"
    // and the value "b" this gives 1. Text that matches no choice gives 0, the same as the first.
    case kChoice: {
        const char* text = cJSON_GetStringValue(member(found, "value"));
        const int count = getNumChoices(item);
        for (int choice = 0; text && choice < count; ++choice) {
            const char* candidate = getChoiceText(item, choice);
            if (candidate && std::string_view(candidate) == text)
                return choice;
        }
        return 0;
    }
    default: return 0;
    }
}

// The ends are the first and last entries of "values" as listed, without sorting: 10, 20, 50 gives
// 10 and 50. A choice ranges over its indexes instead, so three choices give 0 and 2. A missing or
// empty list gives 0 for both ends.
double ZebGlobalPreferences::rangeEnd(int item, bool last) const
{
    const cJSON* range = valuesList(getItem(item));
    const int count = range ? cJSON_GetArraySize(range) : 0;
    if (count == 0)
        return 0.0;
    const int dataType = getDataType(item);
    if (dataType == kChoice)
        return last ? count - 1 : 0;
    const cJSON* end = cJSON_GetArrayItem(range, last ? count - 1 : 0);
    if (dataType == kReal) {
        double number = 0.0;
        plugcore::readJsonNumber(end, number);
        return number;
    }
    int whole = 0;
    plugcore::readJsonInt(end, whole);
    return whole;
}

double ZebGlobalPreferences::getMinimum(int item) const
{
    return rangeEnd(item, false);
}

double ZebGlobalPreferences::getMaximum(int item) const
{
    return rangeEnd(item, true);
}

const char* ZebGlobalPreferences::getControlType(int item) const
{
    return cJSON_GetStringValue(member(getItem(item), "controltype"));
}

// A choice ignores any "law" in the schema; the other types use it, and the fallback depends on
// whether the item is real.
int ZebGlobalPreferences::getLaw(int item) const
{
    const int dataType = getDataType(item);
    if (dataType == kChoice)
        return 4;
    return intMemberOr(getItem(item), "law", dataType == kReal ? 0 : 4);
}

// Choices are stepped by index, hence a fixed 1 whatever the schema says.
double ZebGlobalPreferences::getIncrement(int item) const
{
    return getDataType(item) == kChoice ? 1.0 : doubleMemberOr(getItem(item), "inc", 1.0);
}

double ZebGlobalPreferences::getFineIncrement(int item) const
{
    return getDataType(item) == kChoice ? 1.0 : doubleMemberOr(getItem(item), "incfine", 0.1);
}

double ZebGlobalPreferences::getDragScale(int item) const
{
    return getDataType(item) == kChoice ? 1.0 : doubleMemberOr(getItem(item), "dragscale", 1.0);
}

int ZebGlobalPreferences::getPrecision(int item) const
{
    const int dataType = getDataType(item);
    if (dataType == kInteger || dataType == kChoice)
        return 0;
    return intMemberOr(getItem(item), "precision", dataType == kReal ? 1 : 0);
}

const char* ZebGlobalPreferences::getUnit(int item) const
{
    return getDataType(item) == kChoice ? nullptr : cJSON_GetStringValue(member(getItem(item), "unit"));
}

const char* ZebGlobalPreferences::getTooltip(int item) const
{
    return cJSON_GetStringValue(member(getItem(item), "tooltip"));
}

// Other types use their "values" list as a range, so its entries must not be counted as choices.
int ZebGlobalPreferences::getNumChoices(int item) const
{
    return getDataType(item) == kChoice ? GlobalPreferences::getNumChoices(item) : 0;
}

const char* ZebGlobalPreferences::getChoiceText(int item, int choice) const
{
    return getDataType(item) == kChoice ? GlobalPreferences::getChoiceText(item, choice) : nullptr;
}
