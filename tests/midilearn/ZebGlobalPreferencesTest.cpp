/*
 * Checks the preference object from both ends: what a JSON schema makes its accessors answer, and
 * which text ends up stored under "globals". A case may seed that text first; it then builds a
 * Prefs and calls applyDefaults(), which writes the schema's values only when nothing is stored.
 * Later reads and setters work on the resulting values object. Two cases finish with a second
 * Prefs that gets no schema, so its answers can come only from the store.
 */
#include "ZebGlobalPreferences.h"

#include "PreferenceFixture.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using Prefs = ZebGlobalPreferences;

struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// Text that does not parse gives an empty pointer, which cJSON_IsObject() reports as no object.
Json parse(const std::string& text)
{
    return Json(cJSON_Parse(text.c_str()));
}

int itemIndex(const Prefs& prefs, const char* name)
{
    for (int i = 0; i < prefs.getNumItems(); ++i) {
        if (std::string(prefs.getItemName(i)) == name)
            return i;
    }
    return -1;
}

class ZebGlobalPreferencesTest : public PreferenceFixture {};

// The settings the editor reads, with the choices its code compares against.
TEST_F(ZebGlobalPreferencesTest, TheBundleSchemaHoldsEverySettingTheEditorReads)
{
    Prefs prefs;
    prefs.applyDefaults(schemaResource().c_str());
    struct Case {
        const char* name;
        const char* value;
        std::set<std::string> choices;
    };
    for (const Case& c : {
             Case{"Mouseover Help", "On", {"Off", "On"}},
             Case{"ProTools Opt/Shift", "Off", {"Off", "On"}},
             Case{"MouseWheel Sensitivity", "Med", {"Fine", "Med", "Broad"}},
             Case{"Hide Mouse", "Off", {"Off", "On"}},
             Case{"Slider Tooltips", "On", {"Off", "On"}},
             Case{"OpenGL", "On", {"Off", "On"}},
         }) {
        SCOPED_TRACE(c.name);
        const int item = itemIndex(prefs, c.name);
        // Fatal, because the accessors below would otherwise be asked about item -1.
        ASSERT_GE(item, 0);
        EXPECT_EQ(prefs.getDataType(item), Prefs::kChoice);
        ASSERT_NE(prefs.getString(c.name), nullptr);
        EXPECT_STREQ(prefs.getString(c.name), c.value);
        std::set<std::string> choices;
        for (int k = 0; k < prefs.getNumChoices(item); ++k)
            choices.insert(prefs.getChoiceText(item, k));
        EXPECT_EQ(choices, c.choices);
        // The default of a choice is the index of its text, returned as a double. It must lead
        // back to the same text that getString() gives.
        EXPECT_STREQ(prefs.getChoiceText(item, static_cast<int>(prefs.getDefault(item))), c.value);
        EXPECT_EQ(prefs.getMinimum(item), 0.0);
        // Choices are numbered from 0, so three of them give a maximum of 2.
        EXPECT_EQ(prefs.getMaximum(item), static_cast<double>(c.choices.size() - 1));
    }
    // The defaults went to the store as one compact object.
    Json globals = parse(stored("globals"));
    ASSERT_TRUE(cJSON_IsObject(globals.get()));
    // The counts agree because each bundle item has a datatype and a value; an item lacking either
    // is not stored.
    EXPECT_EQ(cJSON_GetArraySize(globals.get()), prefs.getNumItems());
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(globals.get(), "MouseWheel Sensitivity")),
                 "Med");
}

// Every item the panel shows has a control type it can build and a tooltip; the shown items fill
// the layout's pages 0 ("Help") and 1 ("Mouse"). The panel heads its last page (2) below every
// block, for its extras, so that page holds no item; "OpenGL" has no row and sits past the
// panel's pages, where it opens no block of its own.
TEST_F(ZebGlobalPreferencesTest, TheBundleSchemaGivesThePanelRowsPageByPage)
{
    Prefs prefs;
    prefs.applyDefaults(schemaResource().c_str());
    const std::set<std::string> buildable = {"textvalue", "onofftextbutton", "menu", "selector"};
    EXPECT_EQ(prefs.countOnPage(0), 2);
    EXPECT_EQ(prefs.countOnPage(1), 3);
    EXPECT_EQ(prefs.countOnPage(2), 0);
    EXPECT_EQ(prefs.countOnPage(3), 1);
    // 2 + 3 + 1 must cover all the items, so none can sit on some other page.
    EXPECT_EQ(prefs.countOnPage(0) + prefs.countOnPage(1) + prefs.countOnPage(3), prefs.getNumItems());
    // Comparing the two conditions checks both directions: "OpenGL" is on page 3, and nothing else
    // is.
    for (int i = 0; i < prefs.getNumItems(); ++i)
        EXPECT_EQ(prefs.getItemPage(i) == 3, std::string(prefs.getItemName(i)) == "OpenGL") << prefs.getItemName(i);
    for (int i = 0; i < prefs.getNumItems(); ++i) {
        SCOPED_TRACE(prefs.getItemName(i));
        EXPECT_NE(prefs.getTooltip(i), nullptr);
        // Null for an item without a control, so it is tested before the set lookup builds a
        // string from it.
        const char* control = prefs.getControlType(i);
        if (std::string(prefs.getItemName(i)) == "OpenGL")
            EXPECT_EQ(control, nullptr);
        else
            EXPECT_TRUE(control && buildable.count(control));
    }
}

// Key order gives the item numbers used below, "Int" being 0 and "NoValue" 6. Reordering or
// inserting keys shifts the expected cases.
const char* const kTypedSchema = R"({
    "Int":    {"datatype": 0, "value": 7, "values": [1, 5, 10], "unit": "ms", "page": 1},
    "Real":   {"datatype": 1, "value": 0.25, "values": [-1.5, 2.5], "inc": 0.5, "dragscale": 3},
    "Choice": {"datatype": 2, "value": "C", "values": ["A", "B", "C"], "law": 0, "inc": 5, "incfine": 0.01,
               "dragscale": 2, "precision": 3, "unit": "x", "page": 1},
    "Stray":  {"datatype": 2, "value": "Z", "values": ["A", "B"]},
    "Json":   {"datatype": 3, "value": {"a": [1, 2]}, "precision": 2, "law": 1},
    "Untyped": {"value": 3},
    "NoValue": {"datatype": 0, "values": [0, 9]}
})";

TEST_F(ZebGlobalPreferencesTest, ItemAccessorsFollowTheDatatype)
{
    Prefs prefs;
    prefs.applyDefaults(kTypedSchema);
    struct Case {
        int item;
        int dataType;
        double defaultValue, minimum, maximum;
        int law;
        double inc, incFine, dragScale;
        int precision;
        const char* unit;
        int choices;
    };
    // The limits for [1, 5, 10] are 1 and 10, the middle entry playing no part. Keys left out get
    // fallbacks, and those depend on the datatype: law is 4 for item 0 but 0 for item 1, and
    // precision is 0 against 1. Item 5 has a value of 3 but no datatype, so its default still
    // reads 0.
    for (const Case& c : {
             Case{0, 0, 7, 1, 10, 4, 1, 0.1, 1, 0, "ms", 0},
             Case{1, 1, 0.25, -1.5, 2.5, 0, 0.5, 0.1, 3, 1, nullptr, 0},
             Case{2, 2, 2, 0, 2, 4, 1, 1, 1, 0, nullptr, 3}, // choices ignore the number keys
             Case{3, 2, 0, 0, 1, 4, 1, 1, 1, 0, nullptr, 2}, // a default that is no choice
             Case{4, 3, 0, 0, 0, 1, 1, 0.1, 1, 2, nullptr, 0},
             Case{5, -1, 0, 0, 0, 4, 1, 0.1, 1, 0, nullptr, 0},
             Case{6, 0, 0, 0, 9, 4, 1, 0.1, 1, 0, nullptr, 0},
             Case{99, -1, 0, 0, 0, 4, 1, 0.1, 1, 0, nullptr, 0}, // no such item
         }) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(prefs.getDataType(c.item), c.dataType);
        EXPECT_DOUBLE_EQ(prefs.getDefault(c.item), c.defaultValue);
        EXPECT_DOUBLE_EQ(prefs.getMinimum(c.item), c.minimum);
        EXPECT_DOUBLE_EQ(prefs.getMaximum(c.item), c.maximum);
        EXPECT_EQ(prefs.getLaw(c.item), c.law);
        EXPECT_DOUBLE_EQ(prefs.getIncrement(c.item), c.inc);
        EXPECT_DOUBLE_EQ(prefs.getFineIncrement(c.item), c.incFine);
        EXPECT_DOUBLE_EQ(prefs.getDragScale(c.item), c.dragScale);
        EXPECT_EQ(prefs.getPrecision(c.item), c.precision);
        // EXPECT_STREQ takes two null pointers as equal, which covers the items with no unit.
        EXPECT_STREQ(prefs.getUnit(c.item), c.unit);
        EXPECT_EQ(prefs.getNumChoices(c.item), c.choices);
    }
    EXPECT_STREQ(prefs.getChoiceText(2, 1), "B");
    EXPECT_EQ(prefs.getChoiceText(2, 5), nullptr);
    EXPECT_EQ(prefs.getChoiceText(0, 0), nullptr); // a range is no choice list
    // "Int" and "Choice" name page 1; items without a page key are not counted there.
    EXPECT_EQ(prefs.countOnPage(1), 2);
    EXPECT_EQ(prefs.getItem(99), nullptr);
}

TEST_F(ZebGlobalPreferencesTest, DefaultsAreStoredByTypeOnlyForTypedItemsWithAValue)
{
    Prefs prefs;
    prefs.applyDefaults(kTypedSchema);
    // "Untyped" and "NoValue" are left out. "Z" is stored as it stands although it is not among
    // its choices, and the real is written with ten decimals.
    EXPECT_EQ(stored("globals"), R"({"Int":7,"Real":0.2500000000,"Choice":"C","Stray":"Z","Json":{"a":[1,2]}})");
    Prefs reread;
    int whole = 0;
    double real = 0.0;
    EXPECT_TRUE(reread.getInt("Int", whole));
    EXPECT_EQ(whole, 7);
    EXPECT_TRUE(reread.getDouble("Real", real));
    EXPECT_DOUBLE_EQ(real, 0.25);
    EXPECT_STREQ(reread.getString("Choice"), "C");
    EXPECT_TRUE(cJSON_IsObject(reread.findValue("Json")));
}

TEST_F(ZebGlobalPreferencesTest, StoredValuesWinAndNewItemsFallBackToTheSchema)
{
    setStored("globals", R"({"Mouseover Help":"Off","Custom":3})");
    Prefs prefs;
    prefs.applyDefaults(schemaResource().c_str());
    prefs.applyDefaults(kTypedSchema); // the first schema stays
    EXPECT_STREQ(prefs.getString("Mouseover Help"), "Off");
    EXPECT_STREQ(prefs.getString("MouseWheel Sensitivity"), "Med"); // not stored: the schema's
    // Comes only from the second schema, so finding it would mean that schema had been merged.
    EXPECT_EQ(prefs.findValue("Int"), nullptr);
    EXPECT_EQ(stored("globals"), R"({"Mouseover Help":"Off","Custom":3})"); // nothing added
    int custom = 0;
    EXPECT_TRUE(prefs.getInt("Custom", custom));
    EXPECT_EQ(custom, 3);
}

// The stored text is the user's file: values of the wrong type read as absent, never as
// something else.
TEST_F(ZebGlobalPreferencesTest, StoredValuesOfTheWrongTypeReadAsAbsent)
{
    setStored("globals", R"({"Hide Mouse":1,"Slider Tooltips":null,"Big":1e300,"Word":"7"})");
    Prefs prefs;
    prefs.applyDefaults(schemaResource().c_str());
    // The schema has a default for this name, but a stored value of the wrong type does not fall
    // back to it.
    EXPECT_EQ(prefs.getString("Hide Mouse"), nullptr);
    EXPECT_EQ(prefs.getString("Slider Tooltips"), nullptr);
    int whole = 0;
    double real = 0.0;
    EXPECT_FALSE(prefs.getInt("Word", whole));
    EXPECT_FALSE(prefs.getDouble("Slider Tooltips", real));
    // A number too large for an int still counts as a number and so is found, unlike the text "7"
    // above.
    EXPECT_TRUE(prefs.getInt("Big", whole));
    EXPECT_EQ(whole, 2147483647); // saturated, not wrapped
    EXPECT_FALSE(prefs.getInt("Nothing", whole));
}

TEST_F(ZebGlobalPreferencesTest, SettersStoreAndSaveAtOnce)
{
    Prefs prefs;
    prefs.setString("Hide Mouse", "On"); // no values object yet: nothing happens
    prefs.setDouble("Real", 1.0);
    EXPECT_EQ(stored("globals"), "<absent>");

    prefs.applyDefaults(kTypedSchema);
    prefs.setString("Choice", "A");
    prefs.setString("Choice", nullptr); // no text: kept
    prefs.setDouble("Real", -0.5);
    // A name outside the schema is accepted and stored like the others.
    prefs.setDouble("Added", 2.0);
    prefs.setInt("Int", 9);
    Json value = parse(R"([true,"x"])");
    // The caller keeps its tree: value is compared again below and freed at the end of the case,
    // so setValue() must not take it over.
    prefs.setValue("Json", value.get());

    Prefs reread;
    double real = 0.0;
    int whole = 0;
    EXPECT_STREQ(reread.getString("Choice"), "A");
    EXPECT_TRUE(reread.getDouble("Real", real));
    EXPECT_DOUBLE_EQ(real, -0.5);
    EXPECT_TRUE(reread.getDouble("Added", real));
    EXPECT_DOUBLE_EQ(real, 2.0);
    EXPECT_TRUE(reread.getInt("Int", whole));
    EXPECT_EQ(whole, 9);
    EXPECT_TRUE(cJSON_Compare(reread.findValue("Json"), value.get(), true));
}

TEST_F(ZebGlobalPreferencesTest, AnUnreadableStoredTextIsNeverReplacedByDefaults)
{
    setStored("globals", "{not json");
    Prefs prefs;
    prefs.applyDefaults(schemaResource().c_str());
    EXPECT_STREQ(prefs.getString("Mouseover Help"), "On"); // works on defaults in memory
    // The setter changes only the values in memory; the unreadable text stays in the store, so
    // nothing the user wrote is lost.
    prefs.setString("Mouseover Help", "Off");
    EXPECT_STREQ(prefs.getString("Mouseover Help"), "Off");
    EXPECT_EQ(stored("globals"), "{not json");
}

} // namespace
