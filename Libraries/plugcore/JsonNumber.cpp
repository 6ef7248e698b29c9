#include "JsonNumber.h"

#include <cJSON.h>

#include <array>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace plugcore {

namespace {

// The longest form, "%.0f" of a value below 1e60, takes 61 characters.
using NumberText = std::array<char, 64>;

// The format itself, zero-terminated: a literal or the start of text. decimals tells whether it
// took the "%.10f" form.
const char* formatOnce(double d, NumberText& text, bool& decimals)
{
    decimals = false;
    if (!std::isfinite(d))
        return "null";
    if (d == 0.0)
        return "0";
    char* const first = text.data();
    char* const last = first + text.size() - 1; // room for the terminating zero
    std::to_chars_result result{};
    if (std::fabs(std::trunc(d) - d) <= DBL_EPSILON && d <= INT_MAX && d >= INT_MIN) {
        result = std::to_chars(first, last, static_cast<int>(d));
    } else if (std::fabs(std::floor(d) - d) <= DBL_EPSILON && std::fabs(d) < 1.0e60) {
        result = std::to_chars(first, last, std::floor(d) == d ? d : std::round(d), std::chars_format::fixed, 0);
    } else if (std::fabs(d) < 1.0e-6 || std::fabs(d) > 1.0e9) {
        result = std::to_chars(first, last, d, std::chars_format::scientific, 6);
    } else {
        result = std::to_chars(first, last, d, std::chars_format::fixed, 10);
        decimals = true;
    }
    if (result.ec != std::errc()) {
        decimals = false;
        return "0";
    }
    *result.ptr = '\0';
    return first;
}

// A value within rounding of a whole number (2 + 1e-13 from a ratio of frequencies) prints as
// "2.0000000000" but reads back as 2, which prints as "2": the text of a saved state would change
// each time it is loaded and saved. Writing the value the "%.10f" text stands for keeps it stable.
const char* formatNumber(double d, NumberText& text)
{
    bool decimals = false;
    const char* written = formatOnce(d, text, decimals);
    if (!decimals)
        return written;
    double readBack = 0.0;
    auto result = std::from_chars(written, written + std::strlen(written), readBack);
    if (result.ec == std::errc() && readBack != d)
        return formatOnce(readBack, text, decimals);
    return written;
}

} // namespace

std::string formatJsonNumber(double value)
{
    NumberText text;
    return formatNumber(value, text);
}

void appendJsonNumber(std::string& out, double value)
{
    NumberText text;
    out += formatNumber(value, text);
}

// Formatted on the stack: a state document holds about a hundred thousand numbers.
cJSON* createJsonNumber(double value)
{
    NumberText text;
    return cJSON_CreateRaw(formatNumber(value, text));
}

bool addJsonNumber(cJSON* object, const char* name, double value)
{
    cJSON* item = createJsonNumber(value);
    if (item == nullptr)
        return false;
    if (!cJSON_AddItemToObject(object, name, item)) {
        cJSON_Delete(item);
        return false;
    }
    return true;
}

bool readJsonNumber(const cJSON* item, double& out)
{
    double value = 0.0;
    if (cJSON_IsNumber(item)) {
        value = item->valuedouble;
    } else if (cJSON_IsRaw(item) && item->valuestring != nullptr) {
        const char* text = item->valuestring;
        const char* end = text + std::strlen(text);
        auto result = std::from_chars(text, end, value);
        if (result.ec != std::errc() || result.ptr != end)
            return false;
    } else {
        return false;
    }
    if (std::isnan(value))
        return false;
    out = value;
    return true;
}

bool readJsonInt(const cJSON* item, int& out)
{
    double value = 0.0;
    if (!readJsonNumber(item, value))
        return false;
    if (value >= static_cast<double>(INT_MAX))
        out = INT_MAX;
    else if (value <= static_cast<double>(INT_MIN))
        out = INT_MIN;
    else
        out = static_cast<int>(value);
    return true;
}

} // namespace plugcore
