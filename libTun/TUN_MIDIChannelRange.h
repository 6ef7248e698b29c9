#pragma once

#include <string>

namespace TUN {

// A range of MIDI channels (1..65535, first <= last) that a data set is assigned to.
class CMIDIChannelRange {
public:
    static constexpr long kMinChannel = 1;
    static constexpr long kMaxChannel = 65535;

    CMIDIChannelRange() = default;
    CMIDIChannelRange(long first, long last) : m_first(first), m_last(last) {}
    virtual ~CMIDIChannelRange() = default;
    CMIDIChannelRange(const CMIDIChannelRange&) = default;
    CMIDIChannelRange& operator=(const CMIDIChannelRange&) = default;

    long getFirst() const { return m_first; }
    long getLast() const { return m_last; }
    bool contains(long channel) const { return channel >= m_first && channel <= m_last; }

    // "a" for a single channel, "a-b" otherwise.
    std::string toText() const;
    // Reads "a" or "a-b" (white space anywhere ignored) with 1 <= a <= b <= 65535.
    bool fromText(std::string text);

    bool operator==(const CMIDIChannelRange&) const = default;

private:
    long m_first = kMinChannel;
    long m_last = kMinChannel;
};

} // namespace TUN
