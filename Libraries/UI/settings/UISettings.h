#pragma once
// The editor's UI-settings tree: a JSON object of categories ("Meters", "Misc" ...), each an
// object of items keyed by name. An item holds its setting in "value" (a number: an index into
// "values", a number in "unit" between "min" and "max", or a colour word 0x00BBGGRR for an item
// with "colour"), the "default" a reset restores, and optional "hidden" and "category" keys.
//
// Saved trees come from host projects and preset files: a saved "value" is taken only when it is
// a number, and every value is limited to its item's range where it is stored or read.
//
// Main thread.
#include <cstdint>

struct cJSON;

// Copies the saved items' values into the current tree, category by category (mergeUIPrefsCategory).
// Nothing when either is null or the current tree has no children. Categories and items are
// matched by key: first the saved entry after the last match with exactly the same key, else
// any saved entry whose key equals it in any letter case. Saved entries the current tree lacks
// are ignored; current entries the saved tree lacks, or whose saved entry is no object or has no
// number in "value", keep their values.
void mergeUIPrefs(const cJSON* savedTree, cJSON* currentTree);
void mergeUIPrefsCategory(const cJSON* savedCategory, cJSON* currentCategory);

enum class UIPrefKind {
    Plain,   // a number without a range
    Choice,  // "values": an index 0 .. count - 1
    Unit,    // "unit" (and "min", "max"): a number in min .. max
    Colour,  // "colour": a word 0x00BBGGRR
};
UIPrefKind uiPrefKind(const cJSON* item);

// The value limited to the item's range: a choice index to 0 .. count - 1 (a whole number), a
// number to min .. max when both are numbers with min <= max, a colour to a whole word 0 ..
// 0xFFFFFF. A value that is no finite number gives the lower end of the range (0 for plain items).
double clampUIPrefValue(const cJSON* item, double value);
// The item's "value" limited to its range; 0 (clamped) when it has none or no number.
double getUIPrefValue(const cJSON* item);
// Stores the value limited to the item's range as its "value" (added when missing, replaced
// when it is no number). Nothing for an item that is no object.
void setUIPrefValue(cJSON* item, double value);
// The item's "default" limited to its range, else its value.
double getUIPrefDefault(const cJSON* item);
// "values" entries of a choice item (0 otherwise) and the title of one (null outside them or when
// it is no string).
int getUIPrefChoiceCount(const cJSON* item);
const char* getUIPrefChoice(const cJSON* item, int index);
// "min" and "max" of a unit item: false unless both are numbers with min <= max.
bool getUIPrefRange(const cJSON* item, double& min, double& max);
