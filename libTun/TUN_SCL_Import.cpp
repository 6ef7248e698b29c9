/*
 * Fills one object from the lines of a Scala scale or keyboard map. The Import methods open a
 * parser on a path and pass it to the Parse methods, which check each data line as it comes and
 * store it at once. The pitches lie in two parallel arrays of numerators and denominators, with
 * the unison at 0 and the last pitch, the period, at the note count. ParseKbm resets the map alone
 * and may use the scale's note count, so the scale has to be read first.
 */
#include "TUN_SCL_Import.h"

#include "TUN_StrUtil.h"
#include "TUN_StringParser.h"

#include <algorithm>

namespace TUN {

namespace {

constexpr const char* kDefaultDescription = "Equal tempered (Default)";
constexpr const char* kDefaultMapName = "MIDI (Default)";
constexpr long kDefaultNoteCount = 128;
constexpr long kDefaultMapSize = 12;
constexpr long kDefaultMiddleNote = 60;
constexpr double kDefaultRefFreq = 261.6255653005986;
constexpr long kDefaultFormalOctave = 12;
constexpr int kHeaderValues = 7;

bool isComment(const std::string& line)
{
    return line.empty() || line[0] == '!';
}

} // namespace

CSCL_Import::CSCL_Import()
{
    resetScale();
    resetMap();
}

void CSCL_Import::resetScale()
{
    m_description = kDefaultDescription;
    m_noteCount = kDefaultNoteCount;
    for (size_t i = 0; i < m_num.size(); ++i) {
        // Entry i lies i semitones above the unison, so entry 12 is at 1200 cents, a ratio of 2.
        m_num[i] = centsToRatio(100.0 * static_cast<double>(i));
        m_den[i] = 1.0;
    }
    m_num[0] = 1.0;
}

void CSCL_Import::resetMap()
{
    m_mapName = kDefaultMapName;
    m_mapSize = kDefaultMapSize;
    m_firstNote = 0;
    m_lastNote = kNumMapKeys - 1;
    m_middleNote = kDefaultMiddleNote;
    m_refNote = kDefaultMiddleNote;
    m_refFreq = kDefaultRefFreq;
    m_formalOctave = kDefaultFormalOctave;
    for (int i = 0; i < kNumMapKeys; ++i)
        m_keyMap[static_cast<size_t>(i)] = i;
}

double CSCL_Import::getNum(long i) const
{
    return i >= 0 && i <= kMaxNotes ? m_num[static_cast<size_t>(i)] : 1.0;
}

double CSCL_Import::getDen(long i) const
{
    return i >= 0 && i <= kMaxNotes ? m_den[static_cast<size_t>(i)] : 1.0;
}

long CSCL_Import::getKeyMapEntry(long i) const
{
    return i >= 0 && i < kNumMapKeys ? m_keyMap[static_cast<size_t>(i)] : -1;
}

bool CSCL_Import::ImportScl(const std::string& path)
{
    clearError();
    CStringParser parser(path);
    if (!parser.isOpen())
        return setError("Error opening the file.");
    return ParseScl(parser);
}

bool CSCL_Import::ImportKbm(const std::string& path)
{
    clearError();
    CStringParser parser(path);
    if (!parser.isOpen())
        return setError("Error opening the file.");
    return ParseKbm(parser);
}

// A pitch line: cents when its first character outside "+-0123456789" is '.', else a ratio
// p or p/q. Text after the pitch is a comment.
bool CSCL_Import::readPitch(const std::string& line, double& num, double& den)
{
    // "701.955" stops at '.' and is read as cents. "3/2" stops at '/' and "2" runs to the end, so
    // both are ratios, the latter with denominator 1.
    size_t other = 0;
    while (other < line.size() && (line[other] == '+' || line[other] == '-' || (line[other] >= '0' && line[other] <= '9')))
        ++other;
    if (other < line.size() && line[other] == '.') {
        num = centsToRatio(leadingFloat(line));
        den = 1.0;
        return true;
    }
    size_t pos = 0;
    num = 0.0;
    den = 1.0;
    readFloat(line, pos, num);
    while (pos < line.size() && isWhiteSpace(line[pos]))
        ++pos;
    if (pos < line.size() && line[pos] == '/') {
        ++pos;
        den = 0.0;
        readFloat(line, pos, den);
    }
    // Tested before the sign check so that a zero denominator gets its own message.
    if (den == 0.0)
        return setError("Division by zero.", m_lineNumber);
    // A ratio of zero or below is no pitch; it would divide by zero or flip the sign later.
    if (!(num > 0.0 && den > 0.0))
        return setError("Ratio not allowed. Numerator and denominator must be positive.", m_lineNumber);
    return true;
}

bool CSCL_Import::ParseScl(CStringParser& parser)
{
    clearError();
    m_description = kDefaultDescription;
    bool firstDataLine = true;
    bool countRead = false;
    long entries = 0;
    while (parser.readLine(m_lineNumber)) {
        const std::string& line = parser.line();
        if (isComment(line))
            continue;
        if (firstDataLine) {
            firstDataLine = false;
            // An empty description line is skipped as a comment, so the first data line can
            // already be the count. A line of digits alone is therefore taken as the count, and
            // the default description stays.
            if (!isDigits(line)) {
                m_description = line;
                continue;
            }
        }
        if (!countRead) {
            const long count = leadingInteger(line);
            if (count < 1 || count > kMaxNotes)
                return setError("Scale size not allowed. Must be within [1;" + intToText(kMaxNotes) + "].",
                                m_lineNumber);
            m_noteCount = count;
            m_num[0] = 1.0;
            m_den[0] = 1.0;
            countRead = true;
            continue;
        }
        if (entries >= m_noteCount)
            return setError("End of file expected, but further data found.", m_lineNumber);
        double num = 1.0;
        double den = 1.0;
        if (!readPitch(line, num, den))
            return false;
        // Counted before storing, since entry 0 is the unison: for a count of 12 the pitches go to
        // 1..12.
        ++entries;
        m_num[static_cast<size_t>(entries)] = num;
        m_den[static_cast<size_t>(entries)] = den;
    }
    if (!countRead)
        return setError("No data in file.", m_lineNumber);
    if (entries < m_noteCount)
        return setError("Less tuning entries found than expected.", m_lineNumber);
    return true;
}

bool CSCL_Import::ParseKbm(CStringParser& parser)
{
    clearError();
    resetMap();

    // The header: each value is stored as soon as it is read, so that the values before an
    // error stay in the object.
    int header = 0;
    while (header < kHeaderValues) {
        if (!parser.readLine(m_lineNumber))
            return setError("Premature end of file.", m_lineNumber);
        const std::string& line = parser.line();
        if (isComment(line))
            continue;
        const long value = leadingInteger(line);
        // The counter moves on data lines alone, so comments may stand between the header values.
        // The clamp on the map size keeps the entry loops further down inside m_keyMap.
        switch (header++) {
        case 0: m_mapSize = std::clamp(value, 0L, kMaxMapSize); break;
        case 1: m_firstNote = std::clamp(value, 0L, kNumMapKeys - 1L); break;
        case 2: m_lastNote = std::clamp(value, 0L, kNumMapKeys - 1L); break;
        case 3: m_middleNote = std::clamp(value, 0L, kNumMapKeys - 1L); break;
        case 4: m_refNote = std::clamp(value, 0L, kNumMapKeys - 1L); break;
        case 5: m_refFreq = std::clamp(leadingFloat(line), kMinRefFreq, kMaxRefFreq); break;
        default: m_formalOctave = std::clamp(value, 0L, kMaxNotes); break;
        }
    }

    // Map size 0: one entry per scale degree, no entry lines.
    long entriesToRead = m_mapSize;
    // entriesToRead was taken before this and stays 0, so a data line after the header is refused.
    // A scale of 7 notes gives map size 7, formal octave 7 and entries 0..6; one of 200 notes
    // gives size 128 but formal octave 200.
    if (m_mapSize == 0) {
        m_mapSize = std::min(m_noteCount, kMaxMapSize);
        m_formalOctave = m_noteCount;
        for (long i = 0; i < m_mapSize; ++i)
            m_keyMap[static_cast<size_t>(i)] = i;
    }

    // A range of a single note is refused as well. No line number is passed, as the two values
    // come from different lines.
    if (m_firstNote >= m_lastNote)
        return setError("Setting out of range. Last note exceeds First note.");

    long entry = 0;
    while (parser.readLine(m_lineNumber)) {
        const std::string& line = parser.line();
        if (isComment(line))
            continue;
        if (entry >= entriesToRead)
            return setError("End of file expected, but additional data found.", m_lineNumber);
        m_keyMap[static_cast<size_t>(entry++)] =
            (line[0] == 'x' || line[0] == 'X') ? -1 : std::clamp(leadingInteger(line), 0L, kMaxNotes);
    }
    // Missing lines leave their positions unmapped: with size 12 and 7 entry lines, 7..11 become
    // -1. Positions from the map size on keep the identity set by resetMap.
    for (; entry < entriesToRead; ++entry)
        m_keyMap[static_cast<size_t>(entry)] = -1;
    return true;
}

} // namespace TUN
