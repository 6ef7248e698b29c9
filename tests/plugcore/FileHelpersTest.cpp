/*
 * Checks the helpers for number text, UTF-8 truncation, paths, file opening and the default
 * preset. The text helpers are pure input and output checks, mostly run from tables. The file
 * cases work in a temporary folder, and a failed open is seen through the alert queue: the helper
 * queues, showPending shows, take returns the box. The preset cases pass a small fake in place of
 * a plug-in, since the helpers need just its path and its chunk.
 */
#include "FileHelpers.h"

#include "AlertRecorder.h"

#include "../cf/TestSupport.h"

#include <clocale>
#include <cstring>
#include <filesystem>

using namespace plugcore;
using testsupport::readFile;
using testsupport::TempFolder;

namespace {

TEST(FileHelpers, ParseNumberText)
{
    struct Case {
        const char* text;
        double expected;
    };
    // A k stands where the decimal point would and multiplies by 1000: "1k2" is 1.2 * 1000 = 1200,
    // and "0,5k" is 0.5 * 1000 = 500. Comma and point both separate decimals, text after the
    // number is ignored, and text without a number gives 0.
    for (const Case& c : {
             Case{"PHI", 1.618033988749895},
             Case{"phi", 1.618033988749895},
             Case{"Phi2", 1.618033988749895},
             Case{"ph", 0.0},
             Case{"440", 440.0},
             Case{"1k2", 1200.0},
             Case{"0,5k", 500.0},
             Case{"2,5", 2.5},
             Case{"  -18.5 dB", -18.5},
             Case{"+3", 3.0},
             Case{"1e3", 1000.0},
             Case{"", 0.0},
             Case{"abc", 0.0},
             Case{"0000000000000000000000000000001", 1.0},  // 31 characters are read
             Case{"00000000000000000000000000000001", 0.0}, // the 32nd is not
         })
        EXPECT_DOUBLE_EQ(parseNumberText(c.text), c.expected) << c.text;
    EXPECT_EQ(parseNumberText(nullptr), 0.0);
}

TEST(FileHelpers, ParseNumberTextIgnoresCommaDecimalLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string it returned.
    std::string saved = previous ? previous : "C";
    // A failed setlocale leaves the locale as it was, so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale installed";
    EXPECT_EQ(parseNumberText("2,5"), 2.5);
    EXPECT_EQ(parseNumberText("1k2"), 1200.0);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FileHelpers, TruncateUtf8NeverSplitsASequence)
{
    struct Case {
        const char* text;
        size_t size;
        const char* expected;
    };
    // The size counts the whole buffer with its terminator, so 4 leaves room for 3 bytes. An "a"
    // and the three-byte euro sign take 4 bytes: at size 4 the sign is dropped whole, at size 5 it
    // stays.
    for (const Case& c : {
             Case{"abc", 4, "abc"},
             Case{"abcdef", 4, "abc"},
             Case{"a\xC3\xA9", 3, "a"},              // a, e-acute: the two-byte sequence goes whole
             Case{"a\xE2\x82\xAC" "b", 4, "a"},      // a, euro sign, b
             Case{"a\xE2\x82\xAC" "b", 5, "a\xE2\x82\xAC"},
             Case{"\xF0\x9F\x8E\xB5", 4, ""},        // a four-byte sequence that cannot fit
             Case{"ab", 1, ""},
         }) {
        char buffer[16] = {};
        std::strcpy(buffer, c.text);
        truncateUtf8(buffer, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.text << " in " << c.size;
    }
    // Null is accepted and must simply return.
    truncateUtf8(nullptr, 4);
}

TEST(FileHelpers, TextUtilities)
{
    char text[] = "Scale \xC3\xA9 Tun";
    toUpperInPlace(text);
    EXPECT_STREQ(text, "SCALE \xC3\xA9 TUN"); // UTF-8 bytes stay as they are
    toLowerInPlace(text);
    EXPECT_STREQ(text, "scale \xC3\xA9 tun");
    toUpperInPlace(nullptr);

    EXPECT_TRUE(endsWith("scale.scl", ".scl"));
    EXPECT_TRUE(endsWith("scl", "scl"));
    EXPECT_TRUE(endsWith("scl", ""));
    // A suffix longer than the text cannot match.
    EXPECT_FALSE(endsWith("scl", ".scl"));
    EXPECT_FALSE(endsWith("scale.SCL", ".scl"));
    EXPECT_FALSE(endsWith(nullptr, ".scl"));
    EXPECT_FALSE(endsWith("scale.scl", nullptr));

    EXPECT_EQ(joinPath("/presets/", "Init.preset"), "/presets/Init.preset");
    // A null folder counts as empty, leaving the bare name.
    EXPECT_EQ(joinPath(nullptr, "Init"), "Init");
}

class OpenFileOrAlert : public AlertRecorder {
protected:
    void SetUp() override
    {
        AlertRecorder::SetUp();
        // The vendor name leads the alert title, so a name of its own proves the title is built
        // from the setting.
        setVendorName("Zebrune");
    }
    void TearDown() override
    {
        // The name outlives the fixture, so it is set again for the tests that follow.
        setVendorName("Kestrune");
        AlertRecorder::TearDown();
    }

    TempFolder folder;
};

TEST_F(OpenFileOrAlert, AFileThatCannotBeOpenedQueuesAnAlert)
{
    std::string missing = folder / "missing.tun";
    // Opening for writing creates a file but not its parent folders, so this path fails.
    std::string unwritable = folder / "no/such/folder/out.tun";
    EXPECT_EQ(openFileOrAlert(missing.c_str(), "rb", true), nullptr);
    EXPECT_EQ(openFileOrAlert(unwritable.c_str(), "wb", true), nullptr);
    Alerts::instance().showPending();
    // The mode picks the wording: "rb" speaks of reading and loading, "wb" of writing and saving.
    EXPECT_EQ(take(), (Shown{
                          {"Zebrune : File Access Error",
                           "Failed to read from file " + missing
                               + "\nThis is often due to permissions settings\nYour data has not been loaded"},
                          {"Zebrune : File Access Error",
                           "Failed to write to file " + unwritable
                               + "\nThis is often due to permissions settings\nYour data has not been saved"},
                      }));

    FILE* file = openFileOrAlert((folder / "new.tun").c_str(), "wb", true);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    Alerts::instance().showPending();
    EXPECT_EQ(take(), Shown{});
}

TEST_F(OpenFileOrAlert, WithoutAlwaysAlertOnlyTheFirstFailureAlerts)
{
    // The flag lives for the process, so an earlier test may have raised it already.
    std::string missing = folder / "missing.tun";
    openFileOrAlert(missing.c_str(), "rb", false);
    Alerts::instance().showPending();
    EXPECT_LE(take().size(), 1u);
    // The call above has raised the flag at the latest, so this one stays silent whatever ran
    // earlier.
    openFileOrAlert(missing.c_str(), "rb", false);
    openFileOrAlert(missing.c_str(), "rb", true);
    Alerts::instance().showPending();
    EXPECT_EQ(take().size(), 1u); // only the one with alwaysAlert
}

// Stands in for a plug-in: its default preset path and bank chunk.
struct FakePlug {
    std::string path;
    std::string chunk = "ZIP chunk";
    const char* getDefaultPresetPath() { return path.c_str(); }
    int getChunk(void** data, bool isPreset)
    {
        *data = chunk.data();
        // A single-preset request answers size 0, so the file gets its bytes just when the bank
        // chunk is asked for.
        return isPreset ? 0 : static_cast<int>(chunk.size());
    }
};

TEST(DefaultPreset, FolderIsMadeOneLevelDeep)
{
    TempFolder folder;
    FakePlug plug{folder / "Presets/Default.preset"};
    // 0 means the folder is there, whether just made or found; 1 means it is not.
    EXPECT_EQ(ensureDefaultPresetFolder(plug), 0);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Presets"));
    EXPECT_EQ(ensureDefaultPresetFolder(plug), 0); // exists already
    // Here "a" is missing too, and making "b" alone cannot succeed.
    plug.path = folder / "a/b/Default.preset";
    EXPECT_EQ(ensureDefaultPresetFolder(plug), 1);
    // A path without a folder part also answers 1.
    plug.path = "Default.preset";
    EXPECT_EQ(ensureDefaultPresetFolder(plug), 1);
}

TEST(DefaultPreset, WrittenOnlyWhenMissing)
{
    TempFolder folder;
    FakePlug plug{folder / "Presets/Default.preset"};
    EXPECT_FALSE(defaultPresetExists(plug));
    writeDefaultPresetIfMissing(plug);
    EXPECT_TRUE(defaultPresetExists(plug));
    EXPECT_EQ(readFile(plug.path), "ZIP chunk");

    // Different bytes make a second write visible: the file must still hold the first chunk.
    plug.chunk = "changed";
    writeDefaultPresetIfMissing(plug);
    EXPECT_EQ(readFile(plug.path), "ZIP chunk");

    FakePlug empty{""}; // the program's plug has an empty default preset path
    writeDefaultPresetIfMissing(empty);
    EXPECT_FALSE(defaultPresetExists(empty));
}

} // namespace
