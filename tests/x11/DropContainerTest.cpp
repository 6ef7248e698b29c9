// The drag container of a drop: items filtered by the frame's accepted kinds and extensions.
#include "DropContainer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using x11p::DropContainer;

appkit::DropItem file(const std::string& path)
{
    appkit::DropItem item;
    item.hasFile = true;
    item.filePath = path;
    return item;
}

appkit::DropItem text(const std::string& t)
{
    appkit::DropItem item;
    item.hasText = true;
    item.text = t;
    return item;
}

// Goes with an empty extension list in the tests below, since text and private data pass without
// one while a file needs a match.
const std::vector<int32_t> kDefaultKinds = {kDropItemText, kDropItemFile, kDropItemPrivate};
const std::vector<int32_t> kFilesOnly = {kDropItemFile};

TEST(DropContainer, OnlyFilesWithAnAcceptedExtensionPass)
{
    DropContainer drop({file("/t/a.scl"), file("/t/b.txt")}, kFilesOnly, {"tun", "msf", "scl"});
    EXPECT_EQ(drop.getCount(), 1);
    int32_t size = 0, type = 0;
    void* data = drop.first(size, type);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(type, kDragTypeFile);
    EXPECT_STREQ(static_cast<const char*>(data), "/t/a.scl");
    // The size counts the 8 characters of "/t/a.scl" and leaves out the terminating zero, which
    // must still follow them for the string comparison above.
    EXPECT_EQ(size, 8);
    // Past the last accepted item the answer is null, and type is overwritten with the error type.
    EXPECT_EQ(drop.next(size, type), nullptr);
    EXPECT_EQ(type, kDragTypeError);
}

TEST(DropContainer, ExtensionRules)
{
    struct Case {
        const char* path;
        std::vector<std::string> extensions;
        // What follows the last dot decides, so "archive.tar.scl" passes as "scl". In "/t/a."
        // nothing follows the dot, yet the dot alone is enough for "*".
        bool accepted;
    } cases[] = {
        {"/t/b.txt", {"*"}, true},
        {"/t/noext", {"*"}, false},          // a name without a dot, even with "*"
        {"/t/dir.d/noext", {"*"}, false},    // the dot of a folder is not the file's
        {"/t/a.SCL", {"scl"}, false},        // case matters
        {"/t/a.scl", {}, false},             // no extensions accept no file
        {"/t/archive.tar.scl", {"scl"}, true},
        {"/t/a.", {"*"}, true},
    };
    for (const Case& c : cases) {
        DropContainer drop({file(c.path)}, kFilesOnly, c.extensions);
        EXPECT_EQ(drop.getCount(), c.accepted ? 1 : 0) << c.path;
    }
}

TEST(DropContainer, TextIsAcceptedByDefaultKindsAndAnsweredAsUnicode)
{
    DropContainer drop({text("héllo")}, kDefaultKinds, {});
    ASSERT_EQ(drop.getCount(), 1);
    EXPECT_EQ(drop.getType(0), kDragTypeUnicodeText);
    // Index 1 is one past the single item and gives the error type.
    EXPECT_EQ(drop.getType(1), kDragTypeError);
    int32_t size = 0, type = 0;
    void* data = drop.first(size, type);
    EXPECT_EQ(type, kDragTypeUnicodeText);
    // The string is built from the reported size, so a size that included the terminating zero
    // would fail here.
    EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)), "héllo");
    // A frame that wants files only takes no text.
    EXPECT_EQ(DropContainer({text("x")}, kFilesOnly, {"*"}).getCount(), 0);
}

TEST(DropContainer, RefusedItemsBeforeAcceptedOnesDoNotHideThem)
{
    DropContainer drop({file("/t/x.txt"), file("/t/y.txt"), file("/t/a.tun")}, kFilesOnly, {"tun"});
    // Three items go in and one is left, so positions count accepted items: first() has to pass
    // over two refused files to reach a.tun.
    ASSERT_EQ(drop.getCount(), 1);
    int32_t size = 0, type = 0;
    void* data = drop.first(size, type);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(data), "/t/a.tun");
}

TEST(DropContainer, PrivateDataInOrder)
{
    appkit::DropItem one, two;
    one.hasPrivate = two.hasPrivate = true;
    one.privateData = {1, 2, 3};
    two.privateData = {4};
    DropContainer drop({one, two}, kDefaultKinds, {});
    ASSERT_EQ(drop.getCount(), 2);
    int32_t size = 0, type = 0;
    auto* first = static_cast<const uint8_t*>(drop.first(size, type));
    // Asserted before the bytes are read, because first[2] exists only if all three arrived.
    ASSERT_EQ(size, 3);
    EXPECT_EQ(type, kDragTypePrivate);
    EXPECT_EQ(first[2], 3);
    auto* second = static_cast<const uint8_t*>(drop.next(size, type));
    ASSERT_EQ(size, 1);
    EXPECT_EQ(second[0], 4);
}

} // namespace
