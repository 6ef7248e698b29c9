/*
 * Saves programs and A/B slots as JSON text and restores them. Saving goes from getChunk through
 * buildChunk and createStateJson down to valuesToJson, which leaves out values equal to the
 * defaults; loading goes from setChunk through loadStateJson and applyStateJson down to
 * valuesFromJson, which therefore resets a record to the defaults before reading. Loading fills
 * the stored records first, and setProgram then carries the current one to the live parameters.
 * The dirty flag links both directions: a load, a parameter change or a resume raises it, and
 * getChunk lowers it when it builds a bank with the cache on.
 */
#include "PlugBaseJSON.h"

#include "JsonNumber.h"
#include "ParamCurve.h"
#include "ParamNameRegistry.h"
#include "StateChunk.h"

#include <cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Frees a half-built or rejected document on early returns; release() hands a finished one to the
// caller.
struct JsonDeleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPointer = std::unique_ptr<cJSON, JsonDeleter>;

// Printed text comes from cJSON's own allocator, so it must go back through cJSON_free and not
// delete.
struct TextDeleter {
    void operator()(char* text) const { cJSON_free(text); }
};
using JsonText = std::unique_ptr<char, TextDeleter>;

// A value this close to its default is stored as the default.
constexpr double kDefaultTolerance = 1e-9;

// Members of another type than asked for count as missing.
const cJSON* arrayMember(const cJSON* object, const char* key)
{
    // The lookup ignores case and gives nullptr for a missing key, which cJSON_IsArray answers
    // with false.
    const cJSON* item = cJSON_GetObjectItem(object, key);
    return cJSON_IsArray(item) ? item : nullptr;
}

const char* stringMember(const cJSON* object, const char* key)
{
    const cJSON* item = cJSON_GetObjectItem(object, key);
    // The text belongs to the parsed tree and is gone once the root is deleted.
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// A new object at the end of array; nullptr when it cannot be made.
cJSON* appendObject(cJSON* array)
{
    cJSON* object = cJSON_CreateObject();
    // On success the array owns the object; on failure nobody does, so it is deleted here.
    if (object && !cJSON_AddItemToArray(array, object)) {
        cJSON_Delete(object);
        return nullptr;
    }
    return object;
}

std::string addressText(const void* instance)
{
    // Enough for a 64-bit address, which takes 18 characters as "0x" and 16 digits. The text
    // identifies an instance only while it lives in this process.
    char text[32];
    std::snprintf(text, sizeof text, "%p", instance);
    return text;
}

} // namespace

PlugBaseJSON::PlugBaseJSON(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams,
                           VstInt32 uniqueId, PlugParam* paramTable, VstInt32 numAbSlots)
    : PlugBase(audioMaster, numPrograms, numParams, uniqueId, paramTable, numAbSlots),
      defaultValues(paramTable, getNumParams())
{
    // Tells the host to save and load through getChunk and setChunk instead of storing parameter
    // values one by one.
    programsAreChunks(true);
}

PlugBaseJSON::~PlugBaseJSON() = default;

// --- Chunks -----------------------------------------------------------------------------------

VstInt32 PlugBaseJSON::getChunk(void** data, bool isPreset)
{
    // A preset request overwrites the kept chunk, so bank, preset, bank builds three times even
    // with the cache on. The check for an empty chunk makes a failed build be tried again although
    // dirty was already cleared.
    const bool reuse = cacheEnabled && !isPreset && cachedIsBank && !cachedChunk.empty() && !isDirty();
    if (!reuse) {
        // Cleared before building, so that a value set meanwhile marks the new chunk stale.
        if (cacheEnabled && !isPreset)
            dirty.store(false, std::memory_order_relaxed);
        // Replaces the buffer of the previous call, so a pointer the host got earlier ends here.
        cachedChunk = buildChunk(isPreset);
        cachedIsBank = !isPreset;
    }
    *data = cachedChunk.empty() ? nullptr : cachedChunk.data();
    return static_cast<VstInt32>(cachedChunk.size());
}

std::vector<unsigned char> PlugBaseJSON::buildChunk(bool isPreset)
{
    JsonPointer root(createStateJson(isPreset));
    if (!root)
        return {};
    // The step is only the starting size of the print buffer; cJSON enlarges it as needed. The 1
    // asks for indented text.
    JsonText text(cJSON_PrintBuffered(root.get(), static_cast<int>(plugcore::kStateChunkStep), 1));
    // The tree is no longer needed once printed; freeing it now keeps it from taking up memory
    // during packing.
    root.reset();
    if (!text)
        return {};
    // The terminating zero is part of the chunk.
    return plugcore::packStateChunk({text.get(), std::strlen(text.get()) + 1}, compressionLevel);
}

VstInt32 PlugBaseJSON::setChunk(void* data, VstInt32 byteSize, bool isPreset)
{
    // Needed apart from setParameter: a bank load writes the records of other programs directly,
    // without passing through the setter.
    markDirty();
    if (!data || byteSize <= 0)
        return 0;
    // text may point into this buffer, so it has to live until loadStateJson has returned.
    std::unique_ptr<char[]> inflated;
    std::string_view text;
    if (!plugcore::unpackStateChunk(data, static_cast<size_t>(byteSize), inflated, text))
        return 0;
    JsonPointer root(loadStateJson(text, isPreset));
    if (!root)
        return 0; // nothing was applied, so there is nothing to re-read either
    parametersChanged(true);
    return byteSize;
}

void PlugBaseJSON::setParameter(VstInt32 index, float normalized)
{
    markDirty();
    PlugBase::setParameter(index, normalized);
}

// The kept chunk stays: a host may change the sample rate, and so resume, on the audio thread
// while its main thread still reads the chunk it got; getChunk replaces it.
void PlugBaseJSON::resume()
{
    markDirty();
    PlugBase::resume();
}

// --- Writing the document ---------------------------------------------------------------------

cJSON* PlugBaseJSON::createStateJson(bool isPreset)
{
    JsonPointer root(cJSON_CreateObject());
    if (!root)
        return nullptr;
    // A preset holds the current program only; A/B slots are not part of it.
    if (isPreset) {
        const VstInt32 program = getProgram();
        programToJson(root.get(), program);
        programExtrasToJson(root.get(), program);
        if (const PlugProgram* record = getProgramRecord(program))
            cJSON_AddStringToObject(root.get(), "name", record->name);
        return root.release();
    }

    // The root owns both arrays from here on, so the early returns below free everything built so
    // far.
    cJSON* presets = cJSON_AddArrayToObject(root.get(), "presets");
    cJSON* ab = cJSON_AddArrayToObject(root.get(), "ab");
    if (!presets || !ab)
        return nullptr;
    for (VstInt32 i = 0; i < getNumPrograms(); ++i) {
        // Each program gets an entry, even one with default values only, because loading assigns
        // entries by position.
        cJSON* preset = appendObject(presets);
        if (!preset)
            return nullptr;
        programToJson(preset, i);
        programExtrasToJson(preset, i);
        cJSON_AddStringToObject(preset, "name", programs[i].name);
    }
    for (VstInt32 j = 0; j < getNumAbSlots(); ++j) {
        cJSON* slot = appendObject(ab);
        if (!slot)
            return nullptr;
        abSlotToJson(slot, j);
        abSlotExtrasToJson(slot, j);
    }
    return root.release();
}

void PlugBaseJSON::programToJson(cJSON* object, VstInt32 program)
{
    if (const PlugProgram* record = getProgramRecord(program))
        valuesToJson(object, *record);
}

void PlugBaseJSON::abSlotToJson(cJSON* object, VstInt32 slot)
{
    if (const PlugProgram* record = getAbSlotRecord(slot))
        valuesToJson(object, *record);
}

void PlugBaseJSON::valuesToJson(cJSON* object, const PlugProgram& values) const
{
    // Shortest form for an untouched program; valuesFromJson reads the text as "no object" and
    // stays at the defaults.
    if (values.sameValues(defaultValues)) {
        cJSON_AddStringToObject(object, "parameters", "default");
        return;
    }
    cJSON* parameters = cJSON_AddObjectToObject(object, "parameters");
    if (!parameters)
        return;
    // Parameters usually sit in the registry in index order: look up only when they do not.
    int32_t position = 0;
    for (VstInt32 j = 0; j < getNumParams(); ++j) {
        // With registry ids 0, 1, 5, 2, index 2 meets id 5 at position 2, so the lookup moves on
        // to position 3. Without it the value would be stored under another parameter's name.
        if (ParamNameRegistry::idAt(position) != j)
            position = ParamNameRegistry::positionOfId(j);
        const double value = values.values[j];
        const char* name = ParamNameRegistry::nameAt(position);
        // With a default of 0, a value of 5e-10 is left out and 0.001 is written. Parameters
        // without a registered name are left out as well.
        if (name && std::fabs(value - defaultValues.values[j]) >= kDefaultTolerance)
            plugcore::addJsonNumber(parameters, name, value);
        ++position;
    }
}

// --- Reading the document ---------------------------------------------------------------------

cJSON* PlugBaseJSON::loadStateJson(std::string_view text, bool isPreset)
{
    if (text.empty())
        return nullptr;
    JsonPointer root(cJSON_ParseWithLength(text.data(), text.size()));
    // Also covers text that does not parse, since cJSON_IsObject answers false for nullptr.
    if (!cJSON_IsObject(root.get()))
        return nullptr;
    // The hook gets the tree writable and before any use, so changes it makes there are what
    // applyStateJson reads.
    beforeApplyStateJson(root.get());
    applyStateJson(root.get(), isPreset);
    return root.release();
}

void PlugBaseJSON::applyStateJson(const cJSON* root, bool isPreset)
{
    const cJSON* presets = arrayMember(root, "presets");
    // The document does not say which program was selected, so the one selected now stays
    // selected.
    const VstInt32 current = getProgram();

    if (isPreset) {
        if (const char* name = stringMember(root, "name"))
            setProgramName(name);
        // A whole bank offered as a preset: its first program.
        const cJSON* first = presets ? presets->child : nullptr;
        // For {"presets": [A, B]} this picks A; for a plain preset, or when the first entry is not
        // an object, it picks the root itself. The name above is taken from the root in both
        // cases.
        const cJSON* preset = cJSON_IsObject(first) ? first : root;
        programFromJson(preset, current);
        programExtrasFromJson(preset, current);
        // Only now do the values reach the live parameters; until here just the record has
        // changed.
        setProgram(current);
        return;
    }

    // setProgram below finds the flag raised and then sets the A/B parameter too, which it skips
    // in an ordinary program change.
    setApplyingProgram(true);
    if (presets) {
        VstInt32 i = 0;
        // Surplus entries are ignored, and programs without an entry keep their values. An entry
        // that is not an object still uses up its index: [A, 5, B] fills programs 0 and 2.
        for (const cJSON* preset = presets->child; preset && i < getNumPrograms(); preset = preset->next, ++i) {
            if (!cJSON_IsObject(preset))
                continue;
            if (const char* name = stringMember(preset, "name"))
                setProgramNameAt(name, i);
            programFromJson(preset, i);
            programExtrasFromJson(preset, i);
        }
    } else {
        // A single program stored as a bank.
        if (const char* name = stringMember(root, "name"))
            setProgramName(name);
        programFromJson(root, current);
        programExtrasFromJson(root, current);
    }
    // Must come before the A/B part, because storeAbSlot copies the live parameters that this call
    // sets.
    setProgram(current);

    // Finds the "ab" that createStateJson writes, because the lookup ignores case.
    if (const cJSON* ab = arrayMember(root, "AB")) {
        VstInt32 j = 0;
        for (const cJSON* slot = ab->child; slot && j < getNumAbSlots(); slot = slot->next, ++j) {
            if (!cJSON_IsObject(slot))
                continue;
            abSlotFromJson(slot, j);
            abSlotExtrasFromJson(slot, j);
        }
    } else if (presets) {
        // A bank without slots fills each one with the program just applied, so that no slot keeps
        // values from the earlier state. A single program stored as a bank leaves the slots alone.
        for (VstInt32 j = 0; j < getNumAbSlots(); ++j)
            storeAbSlot(j);
    }
    setApplyingProgram(false);
}

void PlugBaseJSON::programFromJson(const cJSON* object, VstInt32 program)
{
    if (PlugProgram* record = getProgramRecord(program))
        valuesFromJson(object, *record);
}

void PlugBaseJSON::abSlotFromJson(const cJSON* object, VstInt32 slot)
{
    if (PlugProgram* record = getAbSlotRecord(slot))
        valuesFromJson(object, *record);
}

void PlugBaseJSON::valuesFromJson(const cJSON* object, PlugProgram& values)
{
    // The writer omits default values, so a missing member means "default" and not "unchanged".
    values.copyValues(defaultValues);
    // "default" (or anything that is not an object) leaves every value at its default.
    const cJSON* parameters = cJSON_GetObjectItem(object, "parameters");
    if (!cJSON_IsObject(parameters))
        return;
    // Members usually follow the registry's order: compare with the next entry before a lookup.
    int32_t position = 0;
    for (const cJSON* member = parameters->child; member; member = member->next) {
        const char* key = member->string;
        if (!key)
            continue;
        const char* expected = ParamNameRegistry::nameAt(position);
        // The shortcut needs the registry entry to have its own position as id and the same name.
        // If member 1 was omitted, the key of 2 fails against entry 1, idForName finds 2, and the
        // next comparison is with entry 3.
        const int32_t index = ParamNameRegistry::idAt(position) == position && expected && std::strcmp(expected, key) == 0
                                  ? position
                                  : ParamNameRegistry::idForName(key);
        double number = 0.0;
        // Unknown names and members that do not read as numbers are skipped, leaving the default.
        // If a name occurs twice, the later value wins.
        if (isParameter(index) && plugcore::readJsonNumber(member, number))
            values.values[index] = convertStoredValue(index, number);
        // After an unknown name the guess restarts at 0; a wrong guess costs a lookup, not a wrong
        // value.
        position = isParameter(index) ? index + 1 : 0;
    }
}

float PlugBaseJSON::convertStoredValue(VstInt32 index, double number)
{
    return static_cast<float>(clampNormalized(number));
}

// --- Instance header --------------------------------------------------------------------------

cJSON* PlugBaseJSON::createHeaderJson()
{
    JsonPointer header(cJSON_CreateObject());
    if (!header)
        return nullptr;
    // Generous buffers: plug-ins may write up to their own limits.
    char vendor[256] = "";
    char name[256] = "";
    char program[256] = "";
    // These calls may leave their buffer untouched, as getProductString does here; the empty
    // initial text then goes into the header.
    getVendorString(vendor);
    getEffectName(name);
    getProgramName(program);
    // cJSON copies the strings, so the temporary and the local buffers may go away afterwards.
    cJSON_AddStringToObject(header.get(), "plug", addressText(this).c_str());
    cJSON_AddStringToObject(header.get(), "brandname", vendor);
    cJSON_AddStringToObject(header.get(), "plugname", name);
    cJSON_AddStringToObject(header.get(), "progname", program);
    return header.release();
}

bool PlugBaseJSON::matchesHeaderJson(const cJSON* object)
{
    const char* plug = stringMember(object, "plug");
    // A missing "plug", or one that is not text, is no match.
    return plug && addressText(this) == plug;
}
