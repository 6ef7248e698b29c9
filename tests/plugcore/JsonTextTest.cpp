// Arrays written as text must print exactly as cJSON prints the same items, at any depth.
#include "JsonText.h"

#include <cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using plugcore::JsonArrayText;

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// cJSON_Print allocates its result and returns null on failure, which becomes an empty string
// here.
std::string printFormatted(const cJSON* item)
{
    std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(item), cJSON_free);
    return text ? text.get() : "";
}

// array under the key "a" of an object nested depth - 1 times under the key "n" in the root, so
// that "a" has depth tabs in front of it.
std::string printedAtDepth(cJSON* array, int depth)
{
    // The root takes ownership of the array and frees it on return, so a caller must not touch the
    // array afterwards.
    JsonPtr root(cJSON_CreateObject(), cJSON_Delete);
    cJSON* owner = root.get();
    // Depth 1 adds no nesting; depth 3 puts "a" inside two "n" objects.
    for (int d = 1; d < depth; ++d)
        owner = cJSON_AddObjectToObject(owner, "n");
    cJSON_AddItemToObject(owner, "a", array);
    return printFormatted(root.get());
}

// An element of the arrays below: a number, or an object of (key, number or text) members.
struct Member {
    const char* key;
    double number;
    // The pointer decides, not the content, so an empty string is still a text member and its
    // number is ignored.
    const char* text = nullptr; // a text member when set
};
struct Element {
    double number = 0;
    bool isObject = false;
    std::vector<Member> members;
};

Element number(double value) { return {value, false, {}}; }
Element object(std::vector<Member> members) { return {0, true, std::move(members)}; }

std::vector<std::vector<Element>> arrays()
{
    // Static because the members keep only the pointer from c_str(), which must stay valid after
    // arrays() returns. Byte 0 is left out since it would end the text.
    static const std::string allBytes = [] {
        std::string text;
        for (int byte = 1; byte < 256; ++byte)
            text += static_cast<char>(byte);
        return text;
    }();
    return {
        {},
        {number(0)},
        {number(-2147483648.0), number(2.5), number(1e70)},
        {object({}), object({{"x", 1}})},
        {object({{"num", 1.5}, {"den", 3e12}, {"name", 0, ""}, {"col", -1}}),
         object({{"num", 1e-9}, {"name", 0, allBytes.c_str()}, {"key \"\\\n", 0, "v"}})},
        {number(1), object({{"x", 2}}), number(3)},
    };
}

} // namespace

// Builds each array twice in step, once from cJSON items and once as text, and compares the two
// printouts. The depth given to JsonArrayText has to match the nesting its item is placed at,
// because its line breaks and tabs are written before the item has a parent.
TEST(JsonText, ArraysPrintAsTheirItemsWould)
{
    for (int depth = 1; depth <= 4; ++depth) {
        for (const std::vector<Element>& elements : arrays()) {
            cJSON* items = cJSON_CreateArray();
            JsonArrayText text(depth);
            for (const Element& element : elements) {
                if (!element.isObject) {
                    cJSON_AddItemToArray(items, plugcore::createJsonNumber(element.number));
                    text.addNumber(element.number);
                    continue;
                }
                cJSON* object = cJSON_CreateObject();
                text.beginObject();
                for (const Member& member : element.members) {
                    if (member.text) {
                        cJSON_AddStringToObject(object, member.key, member.text);
                        text.addMember(member.key, member.text);
                    } else {
                        cJSON_AddItemToObject(object, member.key, plugcore::createJsonNumber(member.number));
                        text.addMember(member.key, member.number);
                    }
                }
                text.endObject();
                // The array owns the object from here on, so the members are added before this
                // point through the local pointer.
                cJSON_AddItemToArray(items, object);
            }
            // Kept as a string because the call consumes items; the second call then does the same
            // with the item made from the text.
            const std::string expected = printedAtDepth(items, depth);
            EXPECT_EQ(printedAtDepth(text.makeItem(), depth), expected) << "depth " << depth;
        }
    }
}

TEST(JsonText, RepeatedElementsPrintAsCopiesWould)
{
    cJSON* items = cJSON_CreateArray();
    JsonArrayText text(2);
    // Must write nothing, not even a separator, or the text would differ from the cJSON array,
    // which is still empty here.
    text.repeatLastElement(); // nothing to repeat yet
    for (int i = 0; i < 3; ++i) {
        cJSON* object = cJSON_CreateObject();
        cJSON_AddItemToObject(object, "num", plugcore::createJsonNumber(i));
        cJSON_AddStringToObject(object, "name", "filler");
        cJSON_AddItemToArray(items, object);
        // A cJSON item can sit in only one parent, so each repeat needs its own deep copy. With
        // three values written three times, the loop leaves nine objects on both sides.
        cJSON_AddItemToArray(items, cJSON_Duplicate(object, true));
        cJSON_AddItemToArray(items, cJSON_Duplicate(object, true));
        text.beginObject();
        text.addMember("num", i);
        text.addMember("name", "filler");
        text.endObject();
        text.repeatLastElement();
        text.repeatLastElement();
    }
    cJSON_AddItemToArray(items, plugcore::createJsonNumber(7));
    cJSON_AddItemToArray(items, plugcore::createJsonNumber(7));
    // A plain number after the objects shows that the repeat follows the latest element of either
    // kind, not the latest object.
    text.addNumber(7);
    text.repeatLastElement();
    const std::string expected = printedAtDepth(items, 2);
    EXPECT_EQ(printedAtDepth(text.makeItem(), 2), expected);
}

TEST(JsonText, StringsAreEscapedAsCJsonEscapesThem)
{
    for (int byte = 1; byte < 256; ++byte) {
        // The brackets on both sides reveal an escape that swallows or damages its neighbours.
        // Bytes of 128 and up are tested singly, so they need not form valid UTF-8.
        const char text[] = {'<', static_cast<char>(byte), '>', '\0'};
        JsonPtr item(cJSON_CreateString(text), cJSON_Delete);
        std::string written;
        plugcore::appendJsonString(written, text);
        EXPECT_EQ(written, printFormatted(item.get())) << "byte " << byte;
    }
    std::string written;
    // The length of 15 keeps the embedded zero and the words after it in the string, so the writer
    // is seen to stop at the zero and not merely at the end of a shorter literal.
    plugcore::appendJsonString(written, std::string("up to\0 the zero", 15).c_str());
    EXPECT_EQ(written, "\"up to\"");
}
