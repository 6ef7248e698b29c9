#pragma once

// String, number and pitch helpers of the tuning-file library. Numbers are read and written
// without the C or C++ locale, so a host with a comma-decimal locale reads and writes the same
// files as any other.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace TUN {

// The six white-space characters of the classic locale.
inline constexpr std::string_view kWhiteSpace = "\t\n\v\f\r ";

bool isWhiteSpace(char c);
void trim(std::string& s);
void removeWhiteSpace(std::string& s);
void toLower(std::string& s);
std::string lowerCopy(std::string_view s);

// Splits s at every separator into parts (emptied first).
void split(std::string_view s, char separator, std::vector<std::string>& parts,
           bool trimParts = true, bool dropEmpty = true);

// Splits a line at the first '='. The key must begin with a letter or '_'; it comes back
// trimmed and lower-cased, the value trimmed.
bool getKeyAndValue(std::string_view line, std::string& key, std::string& value);

// "[name]" (2 characters at least) becomes its inner text, trimmed and lower-cased.
bool unwrapSectionHeader(std::string& line);
// "(...)" becomes its inner text.
bool unwrapParameterBlock(std::string& value);
// "\"...\"" becomes its inner text with escapes resolved.
bool unwrapQuotedString(std::string& value);

std::string escape(std::string_view s);
std::string unescape(std::string_view s);
std::string quote(std::string_view s);
std::string bracket(std::string_view s);

// Decimal, or any base 2..36 with upper-case digits ('-' only in base 10).
std::string intToText(long long value, int base = 10);
// As %.20g in the classic locale.
std::string floatToText(double value);

// Read a number at pos (leading white space and a '+' or '-' sign allowed) and advance pos
// past it. False, with pos unchanged, when no number is there. Integers saturate at the
// range of long; a decimal number must start with a digit or '.', so "inf", "nan" and
// numbers beyond the range of double are refused.
bool readInteger(std::string_view s, size_t& pos, long& value);
bool readFloat(std::string_view s, size_t& pos, double& value);
// The whole text is one number.
bool parseInteger(std::string_view s, long& value);
bool parseFloat(std::string_view s, double& value);
// The leading number of a line, 0 when there is none (as the C conversions give).
long leadingInteger(std::string_view s);
double leadingFloat(std::string_view s);

bool isNameChar(char c);
bool isDigits(std::string_view s);
// YYYY-MM-DD.
bool isDate(std::string_view s);
// "%04li-%02li-%02li" for year 0..9999, month 0..12, day 0..31; false (out untouched) otherwise.
bool makeDate(long year, long month, long day, std::string& out);

// Pitch helpers.
inline constexpr double kCentsPerLn = 1731.2340490667561; // 1200 / ln 2
inline constexpr double kMidiNote0Freq = 8.175798915643707;

double centsBetween(double a, double b);
double ratioToCents(double ratio);
double centsToFreq(double cents, double base);
double centsToRatio(double cents);
double defaultCents(long note);   // 100 n, n clamped to 0..127
double midiNoteFreq(long note);   // 12-tone equal temperament, note 69 at 440 Hz

} // namespace TUN
