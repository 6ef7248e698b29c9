/*
 * Writes JSON array text straight into one string, without a cJSON node for each element, and
 * hands it over as a single raw item. Each element passes through beginElement, which places the
 * separator and notes where the element starts. An object is written as beginObject, its addMember
 * calls, then endObject; makeItem comes last, because it closes the array.
 */
#include "JsonText.h"

#include <cJSON.h>

#include <algorithm>

namespace plugcore {

void appendJsonString(std::string& out, const char* text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const char* run = text; // bytes that go out as they are, appended in one piece
    for (const char* p = text; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        // Read as unsigned, the bytes of UTF-8 sequences are above 32 and stay in the run
        // unescaped.
        if (byte >= 32 && byte != '"' && byte != '\\')
            continue;
        out.append(run, p);
        run = p + 1;
        out += '\\';
        switch (byte) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '\b': out += 'b'; break;
        case '\f': out += 'f'; break;
        case '\n': out += 'n'; break;
        case '\r': out += 'r'; break;
        case '\t': out += 't'; break;
        default:
            out += "u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    // Appends what follows the last escape, or the whole text when nothing was escaped.
    out.append(run);
    out += '"';
}

JsonArrayText::JsonArrayText(int depth, size_t reserve) : depth(depth)
{
    buffer.reserve(reserve);
    buffer += '[';
}

void JsonArrayText::indent(int tabs)
{
    if (tabs > 0)
        buffer.append(static_cast<size_t>(tabs), '\t');
}

void JsonArrayText::beginElement()
{
    if (!firstElement)
        buffer += ", ";
    firstElement = false;
    // Taken after the separator, so a repeat copies the element without its leading ", ".
    lastElement = buffer.size();
}

void JsonArrayText::repeatLastElement()
{
    if (firstElement)
        return;
    // Both values are taken before beginElement, which moves lastElement to the copy. The 2 added
    // to length below is the room for ", ".
    const size_t start = lastElement;
    const size_t length = buffer.size() - start;
    // Room first, so that the copy reads from the buffer it writes to.
    if (buffer.capacity() - buffer.size() < length + 2)
        buffer.reserve(std::max(2 * buffer.capacity(), buffer.size() + length + 2));
    beginElement();
    buffer.append(buffer.data() + start, length);
}

void JsonArrayText::addNumber(double value)
{
    beginElement();
    appendJsonNumber(buffer, value);
}

// Elements print one level deeper than the array's key, their members another level deeper.
void JsonArrayText::beginObject()
{
    beginElement();
    buffer += "{\n";
    firstMember = true;
}

void JsonArrayText::beginMember(const char* key)
{
    if (!firstMember)
        buffer += ",\n";
    firstMember = false;
    indent(depth + 2);
    appendJsonString(buffer, key);
    buffer += ":\t";
}

void JsonArrayText::addMember(const char* key, double value)
{
    beginMember(key);
    appendJsonNumber(buffer, value);
}

void JsonArrayText::addMember(const char* key, const char* value)
{
    beginMember(key);
    appendJsonString(buffer, value);
}

void JsonArrayText::endObject()
{
    // An object without members already ends in the line break from beginObject.
    if (!firstMember)
        buffer += '\n';
    indent(depth + 1);
    buffer += '}';
}

cJSON* JsonArrayText::makeItem()
{
    // A second call adds no further ']' and makes another item from the same text, which cJSON
    // copies.
    if (!closed)
        buffer += ']';
    closed = true;
    return cJSON_CreateRaw(buffer.c_str());
}

} // namespace plugcore
