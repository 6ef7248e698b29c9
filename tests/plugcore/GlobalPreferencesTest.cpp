/*
 * Checks how integer settings are resolved from a stored JSON text and a set of definitions with
 * defaults, and how they are saved. A GlobalPreferences object reads the installed store when it
 * is built or told to load; setDefinitions then supplies the defaults, and setInt writes the whole
 * object back. The store must therefore be installed before the object is made. The first fixture
 * uses a store in memory and inspects its text directly; the second repeats the main paths on
 * files, with a second store standing for another process.
 */
#include "GlobalPreferences.h"

#include "PreferenceStore.h"

#include "../cf/TestSupport.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

namespace {

const char* const kApp = "com.zebrune.Quintara";

// Each item lacks something different: the first is complete, the second has neither page nor
// choices, and the third has a default that is text instead of a number.
const char* const kDefinitions = R"({
    "Mouseover Help": {"value": 1, "page": 2, "values": ["Off", "On", "Auto"]},
    "MouseWheel Sensitivity": {"value": 5},
    "NoDefault": {"page": 1, "value": "text"}
})";

// Every case runs on a store of its own, installed for the process.
class GlobalPreferencesTest : public ::testing::Test {
protected:
    // The store is process-wide, so the previous one is kept and put back after the case.
    void SetUp() override { previous = cf::installPreferenceStore(&store); }
    void TearDown() override { cf::installPreferenceStore(previous); }

    std::string stored(const char* key = "globals")
    {
        // This text remains when the key is not found, which tells a missing value from an empty
        // one.
        std::string text = "<absent>";
        store.copyValue(kApp, key, text);
        return text;
    }
    void storeGlobals(const std::string& text) { store.setValue(kApp, "globals", text); }

    cf::MemoryPreferenceStore store;
    cf::PreferenceStore* previous = nullptr;
};

TEST_F(GlobalPreferencesTest, AFreshMachineGetsTheDefaultsOnceDefinitionsArrive)
{
    // The second pass replaces the defaults saved by the first with an empty text, and must end up
    // with the same result.
    for (bool emptyText : {false, true}) {
        if (emptyText)
            storeGlobals(""); // holds nothing to keep
        GlobalPreferences prefs(kApp);
        // With neither values nor definitions the answer is -1.
        EXPECT_EQ(prefs.getInt("Mouseover Help"), -1);
        prefs.setDefinitions(kDefinitions);
        EXPECT_EQ(prefs.getInt("Mouseover Help"), 1);
        EXPECT_EQ(prefs.getInt("NoDefault"), 0); // a default that is no number counts as absent
        EXPECT_EQ(stored(), R"({"Mouseover Help":1,"MouseWheel Sensitivity":5,"NoDefault":0})");
    }
}

TEST_F(GlobalPreferencesTest, GetIntAnswersStoredValuesThenDefaultsThenCodes)
{
    storeGlobals(R"({"Stored":7,"Big":1e12,"Text":"7","mouseover help":0})");
    GlobalPreferences prefs(kApp);
    EXPECT_EQ(prefs.getInt("Unknown"), 0); // no definitions yet
    prefs.setDefinitions(kDefinitions);
    struct Case {
        const char* name;
        int expected;
    };
    // The codes tell the failures apart: -2 for a name that has no definition, -3 for a defined
    // item without a numeric default. NoDefault gives -3 here because the stored object lacks it;
    // on a fresh machine it was saved as 0.
    for (const Case& c : {
             Case{"Stored", 7},
             Case{"Big", 2147483647},          // saturated
             Case{"Mouseover Help", 1},        // names match exactly: the default
             Case{"MouseWheel Sensitivity", 5},
             Case{"Unknown", -2},
             Case{"Text", -2},                 // stored text is no integer; no item either
             Case{"NoDefault", -3},
         })
        EXPECT_EQ(prefs.getInt(c.name), c.expected) << c.name;
}

TEST_F(GlobalPreferencesTest, SetIntStoresAndSavesAtOnce)
{
    GlobalPreferences prefs(kApp);
    prefs.setInt("Early", 1); // no values object yet: nothing happens
    EXPECT_EQ(stored(), "<absent>");

    storeGlobals(R"({"a":7})");
    // Loading creates the values object that the first setInt lacked, and keeps "a" from the
    // stored text.
    prefs.load();
    prefs.setInt("b", 3);
    EXPECT_EQ(stored(), R"({"a":7,"b":3})");
    // An existing key is changed in place, so the order of the text stays.
    prefs.setInt("a", -8);
    EXPECT_EQ(stored(), R"({"a":-8,"b":3})");

    GlobalPreferences another(kApp); // another instance sees it when it loads
    EXPECT_EQ(another.getInt("a"), -8);
}

TEST_F(GlobalPreferencesTest, DefinitionsNeverReplaceStoredValues)
{
    storeGlobals(R"({"Mouseover Help":0})");
    GlobalPreferences prefs(kApp);
    prefs.setDefinitions(kDefinitions);
    EXPECT_EQ(prefs.getInt("Mouseover Help"), 0);
    EXPECT_EQ(prefs.getInt("MouseWheel Sensitivity"), 5); // from the definitions
    // A default that fills a gap is answered but not saved once a stored object exists.
    EXPECT_EQ(stored(), R"({"Mouseover Help":0})");
    prefs.setDefinitions(R"({"Other": {"value": 3}})"); // the first definitions stay
    // Had the second set been taken, the count would be 1.
    EXPECT_EQ(prefs.getNumItems(), 3);
}

TEST_F(GlobalPreferencesTest, DefinitionItems)
{
    GlobalPreferences prefs(kApp);
    EXPECT_EQ(prefs.getNumItems(), 0);
    EXPECT_EQ(prefs.getItemName(0), nullptr);
    prefs.setDefinitions(kDefinitions);
    EXPECT_EQ(prefs.getNumItems(), 3);
    EXPECT_STREQ(prefs.getItemName(1), "MouseWheel Sensitivity");
    EXPECT_EQ(prefs.getItemName(3), nullptr);
    EXPECT_EQ(prefs.getItemName(-1), nullptr);
    EXPECT_EQ(prefs.getItemPage(0), 2);
    // A missing page reads as 0.
    EXPECT_EQ(prefs.getItemPage(1), 0);
    EXPECT_EQ(prefs.getItemDefault(1), 5);
    // The text default reads as 0 here, whereas getInt can answer -3 for the same item.
    EXPECT_EQ(prefs.getItemDefault(2), 0);
    EXPECT_EQ(prefs.getNumChoices(0), 3);
    // An item without a values list has no choices, so asking for its choice 0 below gives null.
    EXPECT_EQ(prefs.getNumChoices(1), 0);
    EXPECT_STREQ(prefs.getChoiceText(0, 2), "Auto");
    EXPECT_EQ(prefs.getChoiceText(0, 5), nullptr);
    EXPECT_EQ(prefs.getChoiceText(0, -1), nullptr);
    EXPECT_EQ(prefs.getChoiceText(1, 0), nullptr);
}

TEST_F(GlobalPreferencesTest, AnUnreadableStoredTextIsNeverOverwritten)
{
    // The first text is cut off; the other three are valid JSON but not objects, and count as
    // unreadable just the same.
    for (const char* text : {"{\"Mouseover Help\":0,", "[1,2,3]", "42", "\"text\""}) {
        storeGlobals(text);
        GlobalPreferences prefs(kApp);
        EXPECT_TRUE(prefs.hasUnreadableStoredText()) << text;
        EXPECT_EQ(prefs.getInt("Mouseover Help"), -1) << text;
        prefs.setDefinitions(kDefinitions);
        EXPECT_EQ(prefs.getInt("Mouseover Help"), 1) << text; // works on the defaults
        // The change is kept in memory alone, so the answer is 2 while the stored text stays as it
        // was.
        prefs.setInt("Mouseover Help", 2);
        EXPECT_EQ(prefs.getInt("Mouseover Help"), 2) << text;
        EXPECT_EQ(stored(), text); // the user's text survives

        storeGlobals(R"({"Mouseover Help":0})"); // mended: the next load reads it
        prefs.load();
        EXPECT_FALSE(prefs.hasUnreadableStoredText());
        EXPECT_EQ(prefs.getInt("Mouseover Help"), 0) << text;
    }
}

TEST_F(GlobalPreferencesTest, StoredTextOfAnyLengthIsReadWhole)
{
    cJSON* object = cJSON_CreateObject();
    for (int i = 0; i < 4000; ++i)
        cJSON_AddNumberToObject(object, ("Setting number " + std::to_string(i)).c_str(), i);
    char* text = cJSON_PrintUnformatted(object);
    // Makes sure the text really is longer than 64 KiB, or the case would prove little.
    ASSERT_GT(std::strlen(text), 65536u);
    storeGlobals(text);
    cJSON_free(text);
    cJSON_Delete(object);

    GlobalPreferences prefs(kApp);
    // The last key written; a shortened text would lose it.
    EXPECT_EQ(prefs.getInt("Setting number 3999"), 3999);
}

TEST_F(GlobalPreferencesTest, ReadStringIntoABufferOnlyWhole)
{
    GlobalPreferences prefs(kApp);
    // "[1,2,3]" is 7 characters and with its terminator fills the 8 bytes exactly. "[1,2,3,4]"
    // needs 10 and is refused, while the std::string overload takes it whole.
    char buffer[8] = "old";
    EXPECT_FALSE(prefs.readString("MIDIMap", buffer, sizeof buffer));
    prefs.writeString("MIDIMap", "[1,2,3]");
    EXPECT_TRUE(prefs.readString("MIDIMap", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "[1,2,3]");
    prefs.writeString("MIDIMap", "[1,2,3,4]");
    EXPECT_FALSE(prefs.readString("MIDIMap", buffer, sizeof buffer)); // never a cut text
    std::string whole;
    EXPECT_TRUE(prefs.readString("MIDIMap", whole));
    EXPECT_EQ(whole, "[1,2,3,4]");
}

// The same on the file store, as in real use.
class GlobalPreferencesOnFiles : public ::testing::Test {
protected:
    // A case's store is a local that is gone by now, so the process must not go on pointing to it.
    void TearDown() override { cf::installPreferenceStore(nullptr); }

    // The process gets a bare pointer while the caller owns the store. The result must be kept for
    // as long as preferences use it, so the cases declare it before them.
    std::unique_ptr<cf::FilePreferenceStore> install(cf::FilePreferenceStore::Flushing flushing)
    {
        auto store = std::make_unique<cf::FilePreferenceStore>(folder.path, flushing);
        cf::installPreferenceStore(store.get());
        return store;
    }
    std::string file() const { return folder / (std::string(kApp) + ".json"); }

    testsupport::TempFolder folder;
};

TEST_F(GlobalPreferencesOnFiles, AnotherInstanceSeesAWrite)
{
    // Points the default config folder at the temporary one, so the store built without a path and
    // the later one given the path share a file.
    testsupport::ScopedEnvironment config("XDG_CONFIG_HOME", folder.path);
    {
        cf::FilePreferenceStore store; // the XDG config folder
        cf::installPreferenceStore(&store);
        GlobalPreferences prefs(kApp);
        prefs.setDefinitions(kDefinitions);
        prefs.setInt("Mouseover Help", 2);
        // Uninstalled before the store goes out of scope at the end of the block.
        cf::installPreferenceStore(nullptr);
    }
    auto store = install(cf::FilePreferenceStore::Flushing::background); // as in another process
    GlobalPreferences prefs(kApp);
    EXPECT_EQ(prefs.getInt("Mouseover Help"), 2);
    EXPECT_EQ(prefs.getInt("MouseWheel Sensitivity"), 5);
}

TEST_F(GlobalPreferencesOnFiles, ACorruptStoredTextSurvives)
{
    // The file itself is valid JSON; it is the text held under "globals" that breaks off after the
    // colon.
    testsupport::writeFile(file(), R"({"globals": "{\"Mouseover Help\":"})");
    {
        auto store = install(cf::FilePreferenceStore::Flushing::background);
        GlobalPreferences prefs(kApp);
        prefs.setDefinitions(kDefinitions);
        prefs.setInt("Mouseover Help", 2);
        // Writing another key makes the store save the file again, and the broken text has to come
        // through that unchanged.
        prefs.writeString("MIDIMap", "[-1]");
        store->flush();
    }
    auto store = install(cf::FilePreferenceStore::Flushing::manual);
    GlobalPreferences prefs(kApp);
    EXPECT_TRUE(prefs.hasUnreadableStoredText());
    std::string text;
    EXPECT_TRUE(prefs.readString("globals", text));
    EXPECT_EQ(text, R"({"Mouseover Help":)");
    EXPECT_TRUE(prefs.readString("MIDIMap", text));
    EXPECT_EQ(text, "[-1]");
}

TEST_F(GlobalPreferencesOnFiles, AWriteFromTheAudioThreadLandsInTheFileAfterTheFlush)
{
    // With manual flushing nothing reaches the disk until flush is called, which lets the case
    // look at the state in between.
    auto store = install(cf::FilePreferenceStore::Flushing::manual);
    GlobalPreferences prefs(kApp);
    std::thread audio([&] { prefs.writeString("MIDIMap", "[5,-1]"); });
    audio.join();
    std::string text;
    // The write is readable through the store at once, before the file exists.
    EXPECT_TRUE(prefs.readString("MIDIMap", text));
    EXPECT_EQ(text, "[5,-1]");
    EXPECT_FALSE(std::filesystem::exists(file()));
    store->flush();
    // A new store on the same folder has to get the value from the file, not from the first
    // store's memory.
    cf::FilePreferenceStore another(folder.path, cf::FilePreferenceStore::Flushing::manual);
    EXPECT_TRUE(another.copyValue(kApp, "MIDIMap", text));
    EXPECT_EQ(text, "[5,-1]");
}

} // namespace
