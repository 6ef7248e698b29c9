/*
 * Turns loosely written layout text into a pugixml tree and gives light handles for walking it.
 * Parsing first rewrites the text so that attributes have quoted values, then loads the result.
 * The handles hold bare pugixml pointers, so they are valid only while their LayoutDocument lives.
 * The helpers at the end read numbers and compare names in attribute text, with 0 for text that
 * holds no number and a fixed limit for values that are too large.
 */
#include "LayoutDocument.h"

#include <climits>

#include <pugixml.hpp>

// ---- handles ---------------------------------------------------------------------------------

LayoutAttributes::Pair LayoutAttributes::Cursor::operator*() const
{
    // For an empty handle pugixml answers empty strings, not null, for both the name and the
    // value.
    pugi::xml_attribute a(at);
    return Pair{a.name(), a.value()};
}

LayoutAttributes::Cursor LayoutAttributes::Cursor::next() const
{
    // After the last attribute pugixml gives an empty handle, so the new cursor holds null.
    return Cursor(pugi::xml_attribute(at).next_attribute().internal_object());
}

const char* LayoutElement::name() const
{
    return pugi::xml_node(node).name();
}

namespace {
// Passes over nodes that are not elements, such as text between tags. The result is null when no
// element is left.
pugi::xml_node_struct* firstElementFrom(pugi::xml_node n)
{
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n.internal_object();
}
} // namespace

LayoutElement LayoutElement::firstChild() const
{
    return LayoutElement(firstElementFrom(pugi::xml_node(node).first_child()));
}

LayoutElement LayoutElement::nextSibling() const
{
    return LayoutElement(firstElementFrom(pugi::xml_node(node).next_sibling()));
}

LayoutAttributes LayoutElement::attributes() const
{
    return LayoutAttributes(pugi::xml_node(node).first_attribute().internal_object());
}

LayoutDocument::LayoutDocument() : document(std::make_unique<pugi::xml_document>()) {}

LayoutDocument::~LayoutDocument() = default;

std::unique_ptr<LayoutDocument> LayoutDocument::parse(const char* data, size_t length)
{
    std::unique_ptr<LayoutDocument> doc(new LayoutDocument());
    // Empty input still gives a document, one whose root is an empty handle.
    if (!data || length == 0)
        return doc;
    const std::string text = prepareLayoutText(std::string_view(data, length));
    // load_buffer works on a copy of its own, so the local text may go when parse returns. After
    // an error the tree keeps what was read up to that point, and parsedWhole is false.
    const pugi::xml_parse_result result =
        doc->document->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    doc->parsedWhole = bool(result);
    return doc;
}

LayoutElement LayoutDocument::root() const
{
    return LayoutElement(firstElementFrom(document->first_child()));
}

// ---- pre-pass --------------------------------------------------------------------------------

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isNameStart(unsigned char c)
{
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are let through unchecked. The
    // parameter is unsigned because this comparison would fail for a negative char.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A name such as "10" fails because of its leading digit.
bool isXmlName(std::string_view s)
{
    if (s.empty() || !isNameStart(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!isNameChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Copies text from i up to and including the terminator (or to the end).
size_t copyThrough(std::string_view text, size_t i, std::string_view terminator, std::string& out)
{
    const size_t end = text.find(terminator, i);
    // Without a terminator everything to the end is copied, and the caller's loop then stops.
    const size_t stop = end == std::string_view::npos ? text.size() : end + terminator.size();
    out.append(text.substr(i, stop - i));
    return stop;
}

// A declaration such as <!DOCTYPE ...> may hold an internal subset in brackets.
size_t copyDeclaration(std::string_view text, size_t i, std::string& out)
{
    int depth = 0;
    size_t j = i + 2;
    // A '>' inside brackets does not end the declaration: <!DOCTYPE a [<!ELEMENT b ANY>]> runs to
    // its last character, where the depth is back at 0.
    for (; j < text.size(); ++j) {
        const char c = text[j];
        if (c == '[')
            ++depth;
        else if (c == ']')
            --depth;
        else if (c == '>' && depth <= 0)
            break;
    }
    const size_t stop = j < text.size() ? j + 1 : text.size();
    out.append(text.substr(i, stop - i));
    return stop;
}

// Only the quote and '<' are escaped. '&' stays as it is, so entities already written in the value
// keep their meaning.
void appendQuotedValue(std::string_view value, std::string& out)
{
    out += '"';
    for (char c : value) {
        if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    out += '"';
}

// A start tag from its '<'; answers the position after it.
size_t copyStartTag(std::string_view text, size_t i, std::string& out)
{
    // After the tag name, each round copies blanks and then handles either the end of the tag or
    // one attribute, written as name="value". <view x=10 bold> becomes <view x="10" bold="">.
    const size_t n = text.size();
    out += '<';
    ++i;
    while (i < n && !isBlank(text[i]) && text[i] != '>' && text[i] != '/')
        out += text[i++];
    while (i < n) {
        while (i < n && isBlank(text[i]))
            out += text[i++];
        if (i >= n)
            break;
        const char c = text[i];
        if (c == '>') {
            out += c;
            return i + 1;
        }
        if (c == '/') {
            if (i + 1 < n && text[i + 1] == '>') {
                out += "/>";
                return i + 2;
            }
            ++i;  // a stray slash
            continue;
        }
        const size_t nameStart = i;
        while (i < n && !isBlank(text[i]) && text[i] != '=' && text[i] != '>' && text[i] != '/' && text[i] != '"'
            && text[i] != '\'')
            ++i;
        const std::string_view name = text.substr(nameStart, i - nameStart);
        // The step forward is needed because an empty name has consumed nothing, and the loop
        // would otherwise stay here.
        if (name.empty()) {
            ++i;  // a quote or '=' where a name belongs
            continue;
        }
        // j looks past the blanks for a '=', while i stays at the end of the name until a value
        // has been found.
        size_t j = i;
        while (j < n && isBlank(text[j]))
            ++j;
        std::string value;
        bool quoted = false;
        char quote = '"';
        if (j < n && text[j] == '=') {
            ++j;
            while (j < n && isBlank(text[j]))
                ++j;
            if (j < n && (text[j] == '"' || text[j] == '\'')) {
                quote = text[j];
                const size_t close = text.find(quote, j + 1);
                // A quote that is never closed takes the rest of the text as its value, which also
                // ends the outer loop.
                const size_t stop = close == std::string_view::npos ? n : close;
                value.assign(text.substr(j + 1, stop - j - 1));
                quoted = true;
                i = close == std::string_view::npos ? n : close + 1;
            } else {
                const size_t valueStart = j;
                // A slash ends the value only directly before '>': file=a/b.png stays whole, while
                // x=10/> gives "10".
                while (j < n && !isBlank(text[j]) && text[j] != '>' && !(text[j] == '/' && j + 1 < n && text[j + 1] == '>'))
                    ++j;
                value.assign(text.substr(valueStart, j - valueStart));
                i = j;
            }
        }
        // else: an attribute without a value; the blanks after it are copied by the next round.
        if (!isXmlName(name))
            continue;
        // An attribute whose name is not valid in XML has been dropped by now, its value already
        // passed over.
        out.append(name);
        out += '=';
        // A quoted value keeps its own quote character, which cannot occur inside it, so it needs
        // no escaping. An unquoted one may contain quotes and is escaped.
        if (quoted) {
            out += quote;
            out += value;
            out += quote;
        } else {
            appendQuotedValue(value, out);
        }
    }
    return n;
}

} // namespace

std::string prepareLayoutText(std::string_view text)
{
    std::string out;
    // The extra eighth leaves room for added quotes and only saves reallocation.
    out.reserve(text.size() + text.size() / 8);
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        // The order of the tests matters: comments and CDATA also begin with "<!" and must be
        // recognised before the general declaration. A '<' that starts none of these forms, as in
        // "a < b", is copied as plain text.
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--"))
            i = copyThrough(text, i, "-->", out);
        else if (rest.starts_with("<![CDATA["))
            i = copyThrough(text, i, "]]>", out);
        else if (rest.starts_with("<!"))
            i = copyDeclaration(text, i, out);
        else if (rest.starts_with("<?"))
            i = copyThrough(text, i, "?>", out);
        else if (rest.starts_with("</"))
            i = copyThrough(text, i, ">", out);
        else if (rest.size() > 1 && isNameStart(static_cast<unsigned char>(rest[1])))
            i = copyStartTag(text, i, out);
        else {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---- numbers and names -----------------------------------------------------------------------

int32_t parseLayoutInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t v = 0;
    // Stops at the first character that is not a digit: "12px" gives 12, and "abc" or a lone sign
    // gives 0.
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Held at 2147483648, one above INT32_MAX, so that -2147483648 can still be reached and v
        // cannot overflow however many digits follow. Without a minus sign the value is lowered to
        // 2147483647 below.
        if (v > int64_t(INT32_MAX) + 1)
            v = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    return int32_t(v);
}

uint32_t parseLayoutHex(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    // The prefix is optional: "0xFF" and "ff" both give 255. Any other leading character, such as
    // '#', ends the number at once and gives 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    uint64_t v = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        v = v * 16 + uint64_t(digit);
        // Limiting v at each digit keeps the next multiplication by 16 within 64 bits. More than
        // eight significant digits give 0xFFFFFFFF.
        if (v > UINT32_MAX)
            v = UINT32_MAX;
    }
    return uint32_t(v);
}

bool layoutNamesEqual(const char* a, const char* b)
{
    // Null equals nothing, not even another null.
    if (!a || !b)
        return false;
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        // Only ASCII letters are folded, so the result does not depend on the locale, and other
        // bytes must match exactly.
        if (x >= 'A' && x <= 'Z')
            x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z')
            y = y - 'A' + 'a';
        // A shorter name differs here at its terminating zero, so neither string is read past its
        // end.
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}
