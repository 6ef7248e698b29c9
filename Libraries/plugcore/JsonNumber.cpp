#include "JsonNumber.h"

#include <cJSON.h>

#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace plugcore {

namespace {

std::string toChars(double value, std::chars_format format, int precision)
{
    char buffer[400]; // %.0f of a value below 1e60 needs at most 61 characters
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return "0";
    return std::string(buffer, result.ptr);
}

// The format itself, for one value.
std::string formatOnce(double d)
{
    if (!std::isfinite(d))
        return "null";
    if (d == 0.0)
        return "0";
    if (std::fabs(std::trunc(d) - d) <= DBL_EPSILON && d <= INT_MAX && d >= INT_MIN)
        return std::to_string(static_cast<int>(d));
    if (std::fabs(std::floor(d) - d) <= DBL_EPSILON && std::fabs(d) < 1.0e60)
        return toChars(std::floor(d) == d ? d : std::round(d), std::chars_format::fixed, 0);
    if (std::fabs(d) < 1.0e-6 || std::fabs(d) > 1.0e9)
        return toChars(d, std::chars_format::scientific, 6);
    return toChars(d, std::chars_format::fixed, 10);
}

} // namespace

std::string formatJsonNumber(double d)
{
    // A value within rounding of a whole number (2 + 1e-13 from a ratio of frequencies) prints
    // as "2.0000000000" but reads back as 2, which prints as "2": the text of a saved state would
    // change each time it is loaded and saved. Writing the value the text stands for keeps it stable.
    std::string text = formatOnce(d);
    if (text.find('.') == std::string::npos || text.find('e') != std::string::npos)
        return text; // whole values print exactly; "%e" texts keep the format's own form
    double readBack = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), readBack);
    if (result.ec == std::errc() && readBack != d)
        return formatOnce(readBack);
    return text;
}

cJSON* createJsonNumber(double value)
{
    return cJSON_CreateRaw(formatJsonNumber(value).c_str());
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
