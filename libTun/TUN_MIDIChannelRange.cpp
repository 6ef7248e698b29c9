/*
 * Converts a channel range to and from text; fromText stores both ends only after all checks, so a
 * refused text leaves the range as it was.
 */
#include "TUN_MIDIChannelRange.h"

#include "TUN_StrUtil.h"

namespace TUN {

namespace {
bool readChannel(std::string_view text, long& channel)
{
    return isDigits(text) && parseInteger(text, channel) && channel >= CMIDIChannelRange::kMinChannel &&
           channel <= CMIDIChannelRange::kMaxChannel;
}
} // namespace

std::string CMIDIChannelRange::toText() const
{
    if (m_first == m_last)
        return intToText(m_first);
    return intToText(m_first) + "-" + intToText(m_last);
}

bool CMIDIChannelRange::fromText(std::string text)
{
    removeWhiteSpace(text);
    // The first dash splits the text: "3-7" gives 3 and 7, while "3-7-9" leaves "7-9" as the
    // second part, which is no channel number.
    const size_t dash = text.find('-');
    long first = 0;
    long last = 0;
    if (dash == std::string::npos) {
        if (!readChannel(text, first))
            return false;
        last = first;
    } else if (!readChannel(std::string_view(text).substr(0, dash), first) ||
               !readChannel(std::string_view(text).substr(dash + 1), last) || first > last) {
        return false;
    }
    m_first = first;
    m_last = last;
    return true;
}

} // namespace TUN
