/*
 * Reads a file in chunks and hands it out as trimmed lines. The constructor opens the file,
 * readLine copies bytes from the chunk into m_line, and fill loads the next chunk once m_pos has
 * reached m_end. A line may span chunks, because readLine keeps appending until it meets a break
 * or fill has no more data.
 */
#include "TUN_StringParser.h"

#include "TUN_StrUtil.h"

namespace TUN {

namespace {
constexpr size_t kChunkSize = 64 * 1024;
constexpr size_t kLineReserve = 1000;
} // namespace

CStringParser::CStringParser(const std::string& path)
    : m_file(std::fopen(path.c_str(), "rb"))
{
    if (m_file != nullptr)
        m_buffer.resize(kChunkSize);
}

CStringParser::~CStringParser()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool CStringParser::fill()
{
    if (m_pos < m_end)
        return true;
    if (m_file == nullptr)
        return false;
    m_pos = 0;
    m_end = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
    return m_end > 0;
}

bool CStringParser::readLine(long& lineNumber)
{
    m_line.clear();
    m_line.reserve(kLineReserve);
    if (!fill()) {
        lineNumber = m_counter;
        return false;
    }
    // Copy the bytes up to the next break chunk by chunk; the end of the file ends the line
    // without counting it.
    while (fill()) {
        const unsigned char* begin = m_buffer.data() + m_pos;
        const unsigned char* end = m_buffer.data() + m_end;
        const unsigned char* p = begin;
        while (p != end && *p != 0 && *p != '\r' && *p != '\n')
            ++p;
        m_line.append(reinterpret_cast<const char*>(begin), static_cast<size_t>(p - begin));
        m_pos += static_cast<size_t>(p - begin);
        if (p != end) {
            const int byte = *p;
            ++m_pos;
            if (m_lineBreak == kNoBreakYet)
                m_lineBreak = byte;
            if (byte == m_lineBreak)
                ++m_counter;
            break;
        }
    }
    lineNumber = m_counter;
    trim(m_line);
    return true;
}

} // namespace TUN
