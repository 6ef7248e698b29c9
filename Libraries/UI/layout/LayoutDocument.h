#pragma once
// A parsed XML layout and read-only handles to its elements and their attribute lists. The text
// goes through a tolerant pre-pass first: attribute values written without quotes (x=10) and
// attributes without a value (hide) are made well-formed, so the parser keeps the rest of the
// document. A document that still fails to parse keeps the elements read before the error.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
class xml_document;
} // namespace pugi

// The ordered (name, value) pairs of one element, as the reader reports them.
class LayoutAttributes {
public:
    struct Pair {
        const char* name = nullptr;
        const char* value = nullptr;
    };
    class Cursor {
    public:
        explicit Cursor(pugi::xml_attribute_struct* at) : at(at) {}
        explicit operator bool() const { return at != nullptr; }
        Pair operator*() const;
        Cursor next() const;

    private:
        pugi::xml_attribute_struct* at;
    };

    LayoutAttributes() = default;
    explicit LayoutAttributes(pugi::xml_attribute_struct* first) : firstPair(first) {}
    Cursor begin() const { return Cursor(firstPair); }
    bool empty() const { return firstPair == nullptr; }

private:
    pugi::xml_attribute_struct* firstPair = nullptr;
};

// An element of the layout; a null element ends a list of siblings.
class LayoutElement {
public:
    LayoutElement() = default;
    explicit LayoutElement(pugi::xml_node_struct* node) : node(node) {}
    explicit operator bool() const { return node != nullptr; }
    // The element name as written.
    const char* name() const;
    // The first child element and the next sibling element; null when there is none.
    LayoutElement firstChild() const;
    LayoutElement nextSibling() const;
    LayoutAttributes attributes() const;

private:
    pugi::xml_node_struct* node = nullptr;
};

class LayoutDocument {
public:
    // Never null; an unreadable text gives a document without a root element.
    static std::unique_ptr<LayoutDocument> parse(const char* data, size_t length);
    ~LayoutDocument();
    LayoutDocument(const LayoutDocument&) = delete;
    LayoutDocument& operator=(const LayoutDocument&) = delete;

    // The wrapper element whose children are the layout.
    LayoutElement root() const;
    // False when the parser stopped at an error (what it read before is kept).
    bool complete() const { return parsedWhole; }

private:
    LayoutDocument();
    std::unique_ptr<pugi::xml_document> document;
    bool parsedWhole = false;
};

// The pre-pass: inside start tags, an unquoted value becomes a quoted one and an attribute with
// no value gets an empty one; attributes whose names are no XML names are dropped. Everything
// outside start tags (text, comments, CDATA, declarations) is copied unchanged.
std::string prepareLayoutText(std::string_view text);

// Numbers of the layout, read the same way in every locale.
// Decimal: leading blanks and a sign, then digits up to the first other character; 0 when the
// text starts with no number; saturates at the 32-bit limits.
int32_t parseLayoutInt(const char* text);
// Hexadecimal: leading blanks and an optional "0x"; 0 when unreadable; saturates at 0xFFFFFFFF.
uint32_t parseLayoutHex(const char* text);
// Case-insensitive comparison of ASCII names, the same in every locale.
bool layoutNamesEqual(const char* a, const char* b);
