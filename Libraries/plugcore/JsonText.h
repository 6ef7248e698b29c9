#pragma once
// Large JSON arrays written as text: a state document holds 17 scales of 2047 step objects each,
// and a cJSON item per value costs more than the rest of saving. The array is formatted into one
// buffer exactly as cJSON's formatted print would print the same items, and goes into the
// document as one raw item.
#include "JsonNumber.h"

#include <cstddef>
#include <string>

struct cJSON;

namespace plugcore {

// Appends text as cJSON prints a string: quoted, with \" \\ \b \f \n \r \t and \u00xx for the
// other bytes below 32; every other byte as it is. The text ends at its first zero byte.
void appendJsonString(std::string& out, const char* text);

// One array of numbers or of flat objects, in cJSON's formatted layout: elements separated by
// ", ", an object's members one per line, indented with tabs.
class JsonArrayText {
public:
    // depth: the tabs in front of the array's key in the printed document (1 for a member of the
    // root object). reserve: expected size of the text.
    explicit JsonArrayText(int depth, size_t reserve = 0);

    void addNumber(double value);

    // An object element: beginObject, its members, endObject.
    void beginObject();
    void addMember(const char* key, double value);
    void addMember(const char* key, const char* value);
    void endObject();
    // Another element with the text of the last one (most of a scale's steps are alike).
    void repeatLastElement();

    // The array as a raw cJSON item; nullptr on allocation failure. Call once, after the last
    // element.
    cJSON* makeItem();

private:
    void beginElement();
    void beginMember(const char* key);
    void indent(int tabs);

    std::string buffer;
    int depth;
    size_t lastElement = 0; // where the last element's text starts
    bool firstElement = true;
    bool firstMember = true;
    bool closed = false;
};

} // namespace plugcore
