/*
 * Turns text into values and back for a line-based, bracket-sectioned format, and converts between
 * cents, ratios and frequencies. A line is taken apart by first removing its brackets or cutting
 * it at the equals sign, after which the value is unwrapped, split or parsed as a number. The
 * number readers come in layers: the cursor versions advance a position past what they consume,
 * the parse versions demand that the whole text is used, and the leading versions fall back to
 * zero. Character tests are plain ASCII comparisons, so results don't depend on the locale.
 */
#include "TUN_StrUtil.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace TUN {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t skipWhiteSpace(std::string_view s, size_t pos)
{
    while (pos < s.size() && isWhiteSpace(s[pos]))
        ++pos;
    return pos;
}

// Skips white space and one sign; tells whether the sign was '-'.
size_t skipSign(std::string_view s, size_t pos, bool& negative)
{
    pos = skipWhiteSpace(s, pos);
    negative = false;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        negative = s[pos] == '-';
        ++pos;
    }
    return pos;
}

} // namespace

bool isWhiteSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r'); // "\t\n\v\f\r "
}

void trim(std::string& s)
{
    size_t last = s.size();
    while (last > 0 && isWhiteSpace(s[last - 1]))
        --last;
    size_t first = 0;
    while (first < last && isWhiteSpace(s[first]))
        ++first;
    // The tail goes first because erasing the front would shift the index held in last. Text made
    // only of white space ends with both indexes at 0 and becomes empty.
    s.erase(last);
    s.erase(0, first);
}

void removeWhiteSpace(std::string& s)
{
    s.erase(std::remove_if(s.begin(), s.end(), isWhiteSpace), s.end());
}

void toLower(std::string& s)
{
    // Bytes outside A to Z stay as they are, which keeps multi-byte UTF-8 characters intact.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

std::string lowerCopy(std::string_view s)
{
    std::string copy(s);
    toLower(copy);
    return copy;
}

// Empty input counts as one empty part, and a trailing separator adds another: "a,,b," gives "a",
// "", "b", "" unless dropEmpty is set.
void split(std::string_view s, char separator, std::vector<std::string>& parts, bool trimParts,
           bool dropEmpty)
{
    parts.clear();
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(separator, start);
        std::string part(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (trimParts)
            trim(part);
        // Tested after trimming, so a part of blanks alone is dropped only when trimParts is set
        // as well.
        if (!dropEmpty || !part.empty())
            parts.push_back(std::move(part));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

bool getKeyAndValue(std::string_view line, std::string& key, std::string& value)
{
    // Only the first equals sign separates, so the value may contain more of them.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    key.assign(line.substr(0, equals));
    trim(key);
    // By now key has been overwritten, so a caller must not rely on its old content after false;
    // value is still untouched.
    if (key.empty() || !isNameChar(key[0]))
        return false;
    toLower(key);
    value.assign(line.substr(equals + 1));
    trim(value);
    return true;
}

namespace {
bool unwrap(std::string& s, char open, char close)
{
    // The size test stops a lone quote character from serving as both opening and closing mark.
    if (s.size() < 2 || s.front() != open || s.back() != close)
        return false;
    s = s.substr(1, s.size() - 2);
    return true;
}
} // namespace

// Nothing outside the brackets is trimmed, so the line must start with '[' and end with ']'. "[
// Exact Tuning ]" becomes "exact tuning"; on false the line is unchanged.
bool unwrapSectionHeader(std::string& line)
{
    if (!unwrap(line, '[', ']'))
        return false;
    trim(line);
    toLower(line);
    return true;
}

bool unwrapParameterBlock(std::string& value)
{
    return unwrap(value, '(', ')');
}

bool unwrapQuotedString(std::string& value)
{
    if (!unwrap(value, '"', '"'))
        return false;
    value = unescape(value);
    return true;
}

std::string escape(std::string_view s)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        // Where char is signed, bytes from 128 up would be negative, pass the test for control
        // codes and index kHex out of bounds.
        const auto byte = static_cast<unsigned char>(c);
        char letter = 0;
        switch (byte) {
        case 0: letter = '0'; break;
        case 7: letter = 'a'; break;
        case 8: letter = 'b'; break;
        case 9: letter = 't'; break;
        case 10: letter = 'n'; break;
        case 11: letter = 'v'; break;
        case 12: letter = 'f'; break;
        case 13: letter = 'r'; break;
        case '"': case '\'': case '?': case '\\': letter = c; break;
        default: break;
        }
        if (letter != 0) {
            out += '\\';
            out += letter;
        } else if (byte < 32 || byte == 255) {
            // Always three hex digits, the most unescape reads, so a following character such as
            // 'A' can't be taken as part of the code. Byte 27 becomes \x01B.
            out += "\\x0";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept literally.
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        switch (c) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case '0': out += '\0'; break;
        case 'x': {
            // Up to three hex digits, never past the end of the text.
            int value = 0;
            int digits = 0;
            while (digits < 3 && i + 1 < s.size() && hexValue(s[i + 1]) >= 0) {
                value = value * 16 + hexValue(s[++i]);
                ++digits;
            }
            // Three digits can reach 0xFFF, so only the low eight bits are kept. Without any hex
            // digit the backslash is dropped and 'x' remains.
            out += digits > 0 ? static_cast<char>(value & 0xFF) : 'x';
            break;
        }
        // Covers the escaped quotes, question mark and backslash that escape writes; any other
        // unknown escape just loses its backslash.
        default: out += c; break;
        }
    }
    return out;
}

std::string quote(std::string_view s)
{
    return '"' + escape(s) + '"';
}

std::string bracket(std::string_view s)
{
    return '[' + std::string(s) + ']';
}

std::string intToText(long long value, int base)
{
    if (base < 2 || base > 36)
        base = 10;
    // Room for the longest case, 64 binary digits. Bases other than 10 show a negative value as
    // its unsigned bit pattern, so -1 in base 16 gives sixteen F digits.
    char buffer[72];
    std::to_chars_result result;
    if (base == 10)
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
    else
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<unsigned long long>(value), base);
    std::string text(buffer, result.ptr);
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string floatToText(double value)
{
    char buffer[64];
    // Twenty significant digits exceed the 17 a double needs to be read back exactly; 440 still
    // prints as "440", but 0.1 shows its binary error.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 20);
    return std::string(buffer, result.ptr);
}

bool readInteger(std::string_view s, size_t& pos, long& value)
{
    bool negative = false;
    size_t i = skipSign(s, pos, negative);
    if (i >= s.size() || !isDigit(s[i]))
        return false;
    // Accumulate as a negative number: its range holds LONG_MIN.
    long result = 0;
    bool saturated = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const int digit = s[i] - '0';
        // Tests before multiplying, since signed overflow is undefined. With a 32-bit long,
        // -214748364 still accepts digit 8 but saturates on 9. Later digits are still consumed, so
        // pos ends after the whole number.
        if (saturated || result < (LONG_MIN + digit) / 10)
            saturated = true;
        else
            result = result * 10 - digit;
    }
    if (saturated)
        value = negative ? LONG_MIN : LONG_MAX;
    else if (negative)
        value = result;
    else
        value = result == LONG_MIN ? LONG_MAX : -result;
    pos = i;
    return true;
}

bool readFloat(std::string_view s, size_t& pos, double& value)
{
    bool negative = false;
    const size_t i = skipSign(s, pos, negative);
    // Keeps from_chars from accepting "inf", "nan" or a second minus sign. A number out of
    // double's range fails below, with pos and value unchanged.
    const bool startsNumber = i < s.size() &&
        (isDigit(s[i]) || (s[i] == '.' && i + 1 < s.size() && isDigit(s[i + 1])));
    if (!startsNumber)
        return false;
    double result = 0;
    const char* begin = s.data() + i;
    const auto parsed = std::from_chars(begin, s.data() + s.size(), result, std::chars_format::general);
    if (parsed.ec != std::errc())
        return false;
    value = negative ? -result : result;
    pos = static_cast<size_t>(parsed.ptr - s.data());
    return true;
}

bool parseInteger(std::string_view s, long& value)
{
    size_t pos = 0;
    long result = 0;
    // Leading white space is accepted, trailing white space is not; value is written only on
    // success.
    if (!readInteger(s, pos, result) || pos != s.size())
        return false;
    value = result;
    return true;
}

bool parseFloat(std::string_view s, double& value)
{
    size_t pos = 0;
    double result = 0;
    if (!readFloat(s, pos, result) || pos != s.size())
        return false;
    value = result;
    return true;
}

// "12abc" gives 12. A result of 0 may mean either a real zero or no number at all.
long leadingInteger(std::string_view s)
{
    size_t pos = 0;
    long value = 0;
    return readInteger(s, pos, value) ? value : 0;
}

double leadingFloat(std::string_view s)
{
    size_t pos = 0;
    double value = 0;
    return readFloat(s, pos, value) ? value : 0.0;
}

bool isNameChar(char c)
{
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

// Checks only the shape, four, two and two digits joined by hyphens, not whether month and day
// exist.
bool isDate(std::string_view s)
{
    return s.size() == 10 && isDigits(s.substr(0, 4)) && s[4] == '-' && isDigits(s.substr(5, 2)) &&
           s[7] == '-' && isDigits(s.substr(8, 2));
}

bool makeDate(long year, long month, long day, std::string& out)
{
    // Zero is allowed for each field and is written as zeros; the day isn't checked against the
    // month's length. On false, out is unchanged.
    if (year < 0 || year > 9999 || month < 0 || month > 12 || day < 0 || day > 31)
        return false;
    const auto padded = [](long value, size_t width) {
        std::string text = intToText(value);
        return std::string(width > text.size() ? width - text.size() : 0, '0') + text;
    };
    out = padded(year, 4) + '-' + padded(month, 2) + '-' + padded(day, 2);
    return true;
}

double centsBetween(double a, double b)
{
    return kCentsPerLn * std::log(a / b);
}

// A ratio of 0 gives an infinite result and a negative one gives NaN, so callers need a positive
// ratio.
double ratioToCents(double ratio)
{
    return kCentsPerLn * std::log(ratio);
}

double centsToFreq(double cents, double base)
{
    // Every 1200 cents doubles the base: 1200 cents above 440 gives 880.
    return std::exp2(cents / 1200.0) * base;
}

double centsToRatio(double cents)
{
    return std::exp2(cents / 1200.0);
}

double defaultCents(long note)
{
    // Notes outside 0 to 127 take the value of the nearest end, so 200 gives 12700, and
    // midiNoteFreq inherits this limit.
    return 100.0 * static_cast<double>(std::clamp(note, 0L, 127L));
}

double midiNoteFreq(long note)
{
    return kMidiNote0Freq * centsToRatio(defaultCents(note));
}

} // namespace TUN
