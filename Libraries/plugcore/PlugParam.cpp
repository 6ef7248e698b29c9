/*
 * Fills, names, compares and copies the value lists of programs, and supplies stock names for a
 * plain channel count.
 */
#include "PlugParam.h"

#include <algorithm>
#include <bit>
#include <cstdio>

// The table must hold numParams entries; a negative numParams gives an empty program and leaves
// the table unread.
PlugProgram::PlugProgram(const PlugParam* table, int32_t numParams)
    : name{}, values(static_cast<size_t>(std::max(numParams, 0)))
{
    setName(kDefaultName);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = table[i].normalized.load();
}

void PlugProgram::setName(const char* text) { std::snprintf(name, sizeof(name), "%s", text ? text : ""); }

bool PlugProgram::sameValues(const PlugProgram& other) const
{
    return std::equal(values.begin(), values.end(), other.values.begin(), other.values.end(),
                      [](const AtomicFloat& a, const AtomicFloat& b) {
                          // Compared as bits, 0.0 and -0.0 differ, while a NaN equals a NaN of the
                          // same bits.
                          return std::bit_cast<uint32_t>(a.load()) == std::bit_cast<uint32_t>(b.load());
                      });
}

void PlugProgram::copyValues(const PlugProgram& other)
{
    // Stops at the end of the shorter list, so the list keeps the size it was constructed with.
    std::copy_n(other.values.begin(), std::min(values.size(), other.values.size()), values.begin());
}

std::vector<ChannelName> defaultChannelNames(int32_t count)
{
    if (count == 1)
        return {{0, "Mono", "Mono"}};
    if (count == 2)
        return {{0, "Left", "Mid"}, {1, "Right", "Side"}};
    std::vector<ChannelName> names;
    for (int32_t i = 0; i < count; ++i)
        names.push_back({i, "", ""});
    return names;
}
