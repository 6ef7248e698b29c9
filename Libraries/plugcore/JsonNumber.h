#pragma once
// The framework's JSON number format, shared by every JSON text it writes.
// cJSON prints numbers its own way, so numbers are added as raw items carrying this text.
#include <string>

struct cJSON;

namespace plugcore {

// "0" for zero, "%d" for whole values in the 32-bit range, "%.0f" for other whole
// values below 1e60, "%e" below 1e-6 or above 1e9 in magnitude, "%.10f" otherwise.
// Always with a '.' decimal point, whatever the process locale. A "%.10f" text that reads
// back as another value class (2 + 1e-13 reads back as 2) is written as that value, so a
// loaded and saved state keeps its text. Non-finite values have no JSON form: null.
std::string formatJsonNumber(double value);

// Appends formatJsonNumber(value) to out, without a string of its own.
void appendJsonNumber(std::string& out, double value);

// A raw cJSON item that prints as formatJsonNumber(value); nullptr on allocation failure.
cJSON* createJsonNumber(double value);

// Adds name: value to object; false on allocation failure.
bool addJsonNumber(cJSON* object, const char* name, double value);

// Reads a number: a parsed number item, or a raw item as written above (an object that was
// built but never printed and parsed). False, with out untouched, when the item is missing,
// not a number, or NaN.
bool readJsonNumber(const cJSON* item, double& out);

// readJsonNumber truncated toward zero and saturated at the int range.
bool readJsonInt(const cJSON* item, int& out);

} // namespace plugcore
