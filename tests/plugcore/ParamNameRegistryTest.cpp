/*
 * Tests the parser that turns a comma-separated tag list into names with ids, and the registry
 * that collects such lists for lookup by name, id or position. The registry is static and shared
 * by the whole process, so entries stay from one test to the next. Each registry test therefore
 * takes count() first and checks positions relative to it. Lists are appended in order, and a
 * lookup returns the earliest match.
 */
#include "ParamNameRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// Ids repeat on purpose of the lookup tests: kSynthMode and kNumPrograms are both 1. The list also
// ends in a comma, which must not add an entry.
const char* const kProgramTags =
    "kBypass=0, kSynthMode, kSynthVolume, kSysexRcv, kNumParams, kNumPrograms=1, kGUISetup=500, kGUIMode, "
    "kGUIAbout, kGUISetupPage, kGUIPrefsChange, kGUIUIPrefsChange, kGUIResize, kGUIResizeY, kGUIUndo, kGUIRedo, "
    "kGUIMIDILearn, kGUIPresetPage, kGUIABMenu, kGUIABMenuAlt, kGUICopyTo, kGUIPresetMenu, "
    "kDefaultPresetFolderMenu, kGUIPresetPrev, kGUIPresetNext, kGUIPresetName, kGUISave, kGUILoad, "
    "kGUIDisableTooltips, kGUITooltips, kHideTooltips, kGUIScaleBoxHighlight, kGUIDisplayChannelMenu, "
    "kDisplayChannelMenu, kScaleName, kScaleDescription, kScaleSteps, kMapSize, kMapStart, kRefNote, "
    "kRenitializeOrvane, kGUIFrame,";

using Entries = std::vector<ParamNameEntry>;

} // namespace

TEST(ParamNameParse, ItemsNamesAndNumbers)
{
    const int32_t max = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* text;
        Entries entries;
    };
    // A name without a number takes the previous id plus one, starting from 0, so -3 is followed
    // by -2. At the int32 maximum the count stays put instead of wrapping to a negative id.
    const Case cases[] = {
        {"kA=0, kB, kC=500, kD", {{"kA", 0}, {"kB", 1}, {"kC", 500}, {"kD", 501}}},
        {"  kX = 7 , kY", {{"kX", 7}, {"kY", 8}}},
        {"kA, kB,", {{"kA", 0}, {"kB", 1}}},                    // a trailing comma adds nothing
        {"kA=, kB", {{"kA", 0}, {"kB", 1}}},                    // no number: the count goes on
        {"kA=-3, kB", {{"kA", -3}, {"kB", -2}}},
        {"kA, , \t ,kB", {{"kA", 0}, {"kB", 1}}},               // blank items are skipped
        {"\tkA\nrest, kB", {{"kA", 0}, {"kB", 1}}},             // the name ends at a control character
        {"kA\xC3\xA9x, kB", {{"kA", 0}, {"kB", 1}}},            // and at a byte of 128 or more
        {"kA=99999999999, kB", {{"kA", max}, {"kB", max}}},     // numbers saturate
        {"", {}},
        {nullptr, {}},
    };
    // The message needs its own null check, because streaming a null char pointer is undefined.
    for (const Case& c : cases)
        EXPECT_EQ(parseParamNames(c.text), c.entries) << (c.text ? c.text : "null");

    // A 600-character name must come through whole, so names cannot be cut to a small fixed
    // buffer.
    const std::string longName(600, 'n');
    EXPECT_EQ(parseParamNames((longName + ", kB").c_str()), (Entries{{longName, 0}, {"kB", 1}}));
}

TEST(ParamNameParse, TheProgramsTagList)
{
    const Entries entries = parseParamNames(kProgramTags);
    ASSERT_EQ(entries.size(), 42u);
    EXPECT_EQ(entries[4], (ParamNameEntry{"kNumParams", 4}));
    EXPECT_EQ(entries[5], (ParamNameEntry{"kNumPrograms", 1}));
    EXPECT_EQ(entries[6], (ParamNameEntry{"kGUISetup", 500}));
    // Numbering restarts at 500 on index 6, so index 41 gets 500 + 35 = 535.
    EXPECT_EQ(entries[41], (ParamNameEntry{"kGUIFrame", 535}));
}

TEST(ParamNameRegistry, LookupsTakeTheFirstMatch)
{
    const int32_t base = ParamNameRegistry::count();
    ParamNameRegistry::addNames(kProgramTags);
    // Holds only if this exact text was not registered earlier in the process, since a repeated
    // text adds nothing.
    ASSERT_EQ(ParamNameRegistry::count(), base + 42);

    EXPECT_EQ(ParamNameRegistry::idForName("kSysexRcv"), 3);
    // Names are matched with their case.
    EXPECT_EQ(ParamNameRegistry::idForName("ksysexrcv"), -1);
    EXPECT_EQ(ParamNameRegistry::idForName("kNoSuchTag"), -1);
    EXPECT_EQ(ParamNameRegistry::idForName(nullptr), -1);
    EXPECT_STREQ(ParamNameRegistry::nameForId(1), "kSynthMode"); // not kNumPrograms
    EXPECT_EQ(ParamNameRegistry::nameForId(123456), nullptr);
    // Positions count across all lists, so the seventh name of this one is at base + 6.
    EXPECT_EQ(ParamNameRegistry::positionOfId(500), base + 6);
    EXPECT_EQ(ParamNameRegistry::positionOfId(123456), -1);
    EXPECT_STREQ(ParamNameRegistry::nameAt(base + 41), "kGUIFrame");
    EXPECT_EQ(ParamNameRegistry::idAt(base + 41), 535);
    // Both ends are checked: an index below zero or equal to count() gives null for the name and
    // -1 for the id.
    EXPECT_EQ(ParamNameRegistry::nameAt(-1), nullptr);
    EXPECT_EQ(ParamNameRegistry::idAt(-1), -1);
    EXPECT_EQ(ParamNameRegistry::nameAt(ParamNameRegistry::count()), nullptr);
    EXPECT_EQ(ParamNameRegistry::idAt(ParamNameRegistry::count()), -1);
}

TEST(ParamNameRegistry, EachTextIsAddedOnce)
{
    // Repeats are recognised by the text of the list, so a second plug-in instance does not double
    // the entries, while a different text appends after the existing ones.
    const int32_t base = ParamNameRegistry::count();
    ParamNameRegistry::addNames("kOnceA=9000, kOnceB");
    ParamNameRegistry::addNames("kOnceA=9000, kOnceB"); // a second instance of the same plug-in
    ParamNameRegistry::addNames(nullptr);
    EXPECT_EQ(ParamNameRegistry::count(), base + 2);
    ParamNameRegistry::addNames("kOnceC=9100, kOnceD"); // another list appends
    EXPECT_EQ(ParamNameRegistry::count(), base + 4);
    EXPECT_EQ(ParamNameRegistry::idForName("kOnceD"), 9101);
    ParamNameRegistry::add("kOnceE", 77);
    EXPECT_EQ(ParamNameRegistry::idAt(base + 4), 77);
}

// Instances are built (and add their lists) while other threads resolve names.
TEST(ParamNameRegistryThreads, LookupsWhileListsAreAdded)
{
    ParamNameRegistry::addNames("kThreadFirst=4000");
    const int32_t firstPosition = ParamNameRegistry::positionOfId(4000);
    // The address is kept, not a copy of the text, because the readers compare pointers to detect
    // storage that moves while the list grows.
    const char* firstName = ParamNameRegistry::nameAt(firstPosition);
    const int32_t base = ParamNameRegistry::count();

    std::atomic<bool> done{false};
    // Readers only count mismatches; the test judges the total after they have finished.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                if (ParamNameRegistry::idForName("kThreadFirst") != 4000 ||
                    ParamNameRegistry::nameAt(firstPosition) != firstName)
                    mismatches.fetch_add(1);
                // The count may be out of date by the next call, but entries are never removed, so
                // this position must remain valid.
                const int32_t last = ParamNameRegistry::count() - 1;
                if (!ParamNameRegistry::nameAt(last) || ParamNameRegistry::idAt(last) < 0)
                    mismatches.fetch_add(1);
            }
        });
    }
    // Each pass registers its text twice and must add just two names, 400 in all. The ids are 5000
    // + 2i and the one after it, so they do not overlap and the last kThreadB gets 5399.
    for (int i = 0; i < 200; ++i) {
        const std::string text = "kThreadA" + std::to_string(i) + "=" + std::to_string(5000 + 2 * i) + ", kThreadB" +
                                 std::to_string(i);
        ParamNameRegistry::addNames(text.c_str());
        ParamNameRegistry::addNames(text.c_str());
    }
    done.store(true);
    // The readers use this function's locals by reference, so they must be joined before it
    // returns.
    for (auto& t : readers)
        t.join();

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(ParamNameRegistry::count(), base + 400);
    EXPECT_EQ(ParamNameRegistry::idForName("kThreadB199"), 5399);
    EXPECT_EQ(ParamNameRegistry::nameAt(firstPosition), firstName); // names never move
}
