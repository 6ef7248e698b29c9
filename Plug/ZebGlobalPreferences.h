#pragma once
// The program's machine-wide settings: typed values (integers, reals, choice texts, JSON values)
// kept as one JSON object under "globals", and the item schema that the preference panel builds
// its rows from. The schema is the bundle resource "defaults" of type "json":
//
//   "name": {"datatype": 0 integer | 1 real | 2 choice text | 3 JSON value,
//            "value": default, "values": choices (2) or [minimum, ..., maximum] (numbers),
//            "controltype", "law", "inc", "incfine", "dragscale", "precision", "unit",
//            "tooltip", "page"}
//
// Main thread only, like its base; MIDI learn uses only the base's writeString and readString.
#include "GlobalPreferences.h"

class ZebGlobalPreferences : public GlobalPreferences {
public:
    static constexpr const char* kApplicationId = "com.zebrune.Quintara";
    // Editor tag of the first preference item; item i is tag prefTagBase + i.
    static constexpr int prefTagBase = 50000;

    enum DataType { kInteger = 0, kReal = 1, kChoice = 2, kJsonValue = 3 };

    // The process-wide instance, built on first use (make that use on the main thread).
    static ZebGlobalPreferences& getInstance();

    explicit ZebGlobalPreferences(const char* applicationId = kApplicationId);

    // Parses schema as the schema unless one is held; then, when nothing was stored yet, stores
    // every item's default that has a datatype and a value, and saves.
    void applyDefaults(const char* schema);

    // The stored value, else the schema item's "value"; null when neither exists.
    const cJSON* findValue(const char* name) const;
    // True and the number when findValue finds a number.
    bool getInt(const char* name, int& out) const;
    bool getDouble(const char* name, double& out) const;
    // The text of findValue; null when it finds none or no text.
    const char* getString(const char* name) const;
    using GlobalPreferences::getInt;

    // Each sets or adds the stored member and saves at once; nothing without a values object or
    // without a name (or text, or value).
    void setDouble(const char* name, double value);
    void setString(const char* name, const char* text);
    // Stores a copy of value.
    void setValue(const char* name, const cJSON* value);

    // --- Schema items (no schema or no such item: the defaults below) -----------------------
    using GlobalPreferences::getItem;
    int countOnPage(int page) const;
    int getDataType(int item) const;          // -1 when absent
    // Integer or real "value"; for choices the index of "value" among "values" (0 when it is
    // none of them); 0 for JSON values.
    double getDefault(int item) const;
    // First and last of "values" (truncated for integers); 0 and the last index for choices;
    // 0 without "values".
    double getMinimum(int item) const;
    double getMaximum(int item) const;
    const char* getControlType(int item) const; // null when absent
    int getLaw(int item) const;                 // 4; 0 for reals; choices always 4
    double getIncrement(int item) const;        // 1; choices always 1
    double getFineIncrement(int item) const;    // 0.1; choices always 1
    double getDragScale(int item) const;        // 1; choices always 1
    int getPrecision(int item) const;           // 1 for reals, else 0; integers and choices always 0
    const char* getUnit(int item) const;        // null when absent and for choices
    const char* getTooltip(int item) const;     // null when absent
    // Choices of a choice item; 0 and null for every other item.
    int getNumChoices(int item) const override;
    const char* getChoiceText(int item, int choice) const override;

private:
    // Replaces or adds name = item (taking it) and saves; deletes item when it cannot be stored.
    void storeMember(const char* name, cJSON* item);
    // The range entry of "values" at position (0 first, -1 last) as a number of the item's type.
    double rangeEnd(int item, bool last) const;
};
