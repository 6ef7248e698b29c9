#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace TUN {

// Reads a file line by line. A line ends at a zero byte, '\r' or '\n'; the first of these
// seen becomes the line-break character, and only that one advances the line counter, so
// "\r\n" files count once per line and yield an empty line for each '\n'. Lines are counted
// from 0; a last line without a break keeps the previous line's number. Every byte other than
// the three breaks is data (0xFF included).
class CStringParser {
public:
    explicit CStringParser(const std::string& path);
    virtual ~CStringParser();
    CStringParser(const CStringParser&) = delete;
    CStringParser& operator=(const CStringParser&) = delete;

    bool isOpen() const { return m_file != nullptr; }

    // Reads the next line, trimmed, into line(). False only when the file was already at its
    // end (or is not open); lineNumber then receives the current counter.
    bool readLine(long& lineNumber);

    const std::string& line() const { return m_line; }
    long lineNumber() const { return m_counter; }

private:
    static constexpr int kNoBreakYet = '@';

    bool fill();

    std::FILE* m_file = nullptr;
    std::vector<unsigned char> m_buffer;
    size_t m_pos = 0;
    size_t m_end = 0;
    int m_lineBreak = kNoBreakYet;
    long m_counter = -1;
    std::string m_line;
};

} // namespace TUN
