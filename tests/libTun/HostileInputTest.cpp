// Damaged files must give an error or a result, never a read or write out of bounds (run
// under the address and undefined-behaviour sanitizers in CI).

#include "TUN_SCL_Import.h"
#include "TUN_Scale.h"
#include "TunTestFiles.h"

#include <gtest/gtest.h>

#include <random>

using namespace TUN;

namespace {

// One seed for each format: tuning file, scale and keyboard map. With only a few edits, much of
// the text stays readable and the damage is met deep inside the readers.
const char* const kSeeds[] = {
    "[Scale Begin]\nFormat = \"AnaMark-TUN\"\nFormatVersion = 200\n[Info]\nName = \"a\\x41\\t\"\n"
    "Composition = \"a|b|c|d|e\"\n[Assignment]\nMIDIChannels = \"1-4, 9\"\n[Functional Tuning]\n"
    "InitEqual = (60, 261.6)\nNote 61 = \"#=60 *16/15\"\nNote 64 = \"#>-4 *5/4 ~999\"\nNote 69 = \"!440\"\n"
    "[Mapping]\nLoopSize = 12\nKeyboard 1 = 3\n[Exact Tuning]\nBaseFreq = 8.1\nNote 12 = 1200.0\n"
    "[Tuning]\nNote 5 = 505\n[Scale End]\n",
    "! s.scl\nJust\n 4\n!\n9/8\n 386.3137\n3/2 fifth\n2\n",
    "! m.kbm\n12\n0\n127\n60\n69\n440.0\n12\n0\nx\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
};

// Characters that mean something to the readers, such as quotes, escapes, brackets, operators and
// line ends. 0xFF equals EOF once a signed char is widened to int.
const char kInteresting[] = {'\0', '\xff', '\\', '"', 'x', '0', '9', '-', '=', '[', ']', '(', ')', ',', '/',
                             '.', '!', '#', '>', '~', '\n', '\r', ' ', 'e'};

class HostileInput : public tuntest::TempFolder {};

} // namespace

TEST_F(HostileInput, MutatedFilesAreReadSafely)
{
    // The fixed seed gives the same mutations on every run, so a failure can be repeated.
    std::mt19937 random(20240131);
    for (const char* seed : kSeeds) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = seed;
            const int edits = 1 + static_cast<int>(random() % 4);
            // A cut at position 0 leaves nothing, and random() % 0 would be undefined, so the
            // edits stop there.
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                const size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0: bytes[at] = kInteresting[random() % sizeof kInteresting]; break;
                // erase limits its count to the end of the string, so a position near the end is
                // fine.
                case 1: bytes.erase(at, 1 + random() % 8); break;
                default: bytes.resize(at); break;
                }
            }
            const std::string file = write("hostile.bin", bytes);

            CSingleScale scale;
            const long result = scale.ReadFromFile(file);
            EXPECT_EQ(result == 1, scale.getError().empty()) << bytes;
            // Keys are looked up after failed reads too, when the scale may be partly filled.
            for (long key = 0; key < 128; ++key)
                ASSERT_LE(scale.getMappedNote(key), 127);

            CSCL_Import scala;
            const bool sclRead = scala.ImportScl(file);
            EXPECT_EQ(sclRead, scala.getError().empty()) << bytes;
            // The same importer is used again, so a message left by the scale import must be gone
            // if the map import succeeds.
            const bool kbmRead = scala.ImportKbm(file);
            EXPECT_EQ(kbmRead, scala.getError().empty()) << bytes;
            EXPECT_LE(scala.getMapSize(), 128);
            EXPECT_LE(scala.getNoteCount(), 2047);
        }
    }
}
