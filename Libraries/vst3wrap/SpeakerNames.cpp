/*
 * Turns the bit mask of a speaker arrangement into a list of channel names. The set bits are
 * collected from low to high, a table of special layouts may permute them, and a second table
 * gives the name and mid/side name for the bit each channel ends up with. Both tables are
 * constant, so calls share no changing state.
 */
#include "SpeakerNames.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <array>
#include <cstdint>

namespace vst3wrap {

namespace {

using Steinberg::Vst::SpeakerArrangement;

struct SpeakerName {
    int bit;
    const char* name;
    const char* midSide; // nullptr: the same as name
};

// By speaker bit (vstspeaker.h).
constexpr SpeakerName kSpeakerNames[] = {
    {0, "Left", "Mid"},   {1, "Right", "Side"},   {2, "Center", nullptr}, {3, "LFE", nullptr},
    {4, "Ls", "Mid s"},   {5, "Rs", "Side s"},    {6, "Lc", "Mid c"},     {7, "Rc", "Side c"},
    {8, "Surr", nullptr}, {9, "Sl", "S Mid"},     {10, "Sr", "S Side"},   {11, "Tc", nullptr},
    {12, "Tfl", "Tf Mid"}, {13, "Tfc", nullptr},  {14, "Tfr", "Tf Side"}, {15, "Trl", "Tr Mid"},
    {16, "Trc", nullptr}, {17, "Trr", "Tr Side"}, {18, "LFE2", nullptr},  {19, "Mono", nullptr},
    {20, "0", nullptr},   {21, "1", nullptr},     {22, "2", nullptr},     {23, "3", nullptr},
    {24, "Tsl", "Ts Mid"}, {25, "Tsr", "Ts Side"}, {26, "Lcs", "Mid cs"}, {27, "Rcs", "Side cs"},
    {28, "Bfl", "Bf Mid"}, {29, "Bfc", nullptr},  {30, "Bfr", "Bf Side"}, {31, "Pl", "P Mid"},
    {32, "Pr", "P Side"}, {33, "Bsl", "Bs Mid"},  {34, "Bsr", "Bs Side"}, {35, "Brl", "Br Mid"},
    {36, "Brc", nullptr}, {37, "Brr", "Br Side"}, {38, "4", nullptr},     {39, "5", nullptr},
    {40, "6", nullptr},   {41, "7", nullptr},     {42, "8", nullptr},     {43, "9", nullptr},
    {44, "10", nullptr},  {45, "11", nullptr},    {46, "12", nullptr},    {47, "13", nullptr},
    {48, "14", nullptr},  {49, "15", nullptr},
};

// Film layouts whose channel order differs from their speaker-bit order: for each channel, the
// speaker whose name it takes.
struct Reordering {
    // The whole bit mask; a layout matches when its mask is equal, not when it merely contains
    // these bits.
    uint64_t arrangement;
    // Positions in the ascending list of set bits, not bit numbers. Shorter layouts leave trailing
    // zeros, which are not read because the loop ends at the number of set bits.
    std::array<int, 8> speakers;
};
// Example: 59 has bits 0, 1, 3, 4 and 5 set. Positions 0, 1, 3, 4, 2 pick bits 0, 1, 4, 5, 3, so
// the channels read Left, Right, Ls, Rs, LFE. A new row needs one position per set bit.
constexpr Reordering kReorderings[] = {
    {59, {0, 1, 3, 4, 2}},          {55, {0, 1, 3, 4, 2}},          {311, {0, 1, 3, 4, 2, 5}},
    {1595, {0, 1, 3, 4, 5, 6, 2}},  {247, {0, 1, 3, 4, 5, 6, 2}},   {1591, {0, 1, 3, 4, 5, 6, 2}},
    {503, {0, 1, 3, 4, 5, 6, 2, 7}}, {1847, {0, 1, 3, 4, 6, 7, 2, 5}},
};

const SpeakerName* nameOfBit(int bit)
{
    for (const SpeakerName& speaker : kSpeakerNames)
        if (speaker.bit == bit)
            return &speaker;
    return nullptr;
}

} // namespace

std::vector<ChannelName> channelNamesOf(SpeakerArrangement arrangement)
{
    const auto bits = static_cast<uint64_t>(arrangement);
    std::vector<int> speakerBits;
    for (int bit = 0; bit < 64; ++bit)
        if (bits & (uint64_t{1} << bit))
            speakerBits.push_back(bit);

    const Reordering* reordering = nullptr;
    for (const Reordering& r : kReorderings)
        if (r.arrangement == bits)
            reordering = &r;

    std::vector<ChannelName> names;
    for (size_t i = 0; i < speakerBits.size(); ++i) {
        const size_t k = reordering ? static_cast<size_t>(reordering->speakers[i]) : i;
        ChannelName channel{static_cast<int32_t>(k), "", ""};
        // A bit the name table lacks (50 and up) leaves both names empty, but the channel keeps
        // its entry, so the list length still equals the number of speakers.
        if (const SpeakerName* speaker = k < speakerBits.size() ? nameOfBit(speakerBits[k]) : nullptr) {
            channel.name = speaker->name;
            channel.midSideName = speaker->midSide ? speaker->midSide : speaker->name;
        }
        names.push_back(std::move(channel));
    }
    return names;
}

} // namespace vst3wrap
