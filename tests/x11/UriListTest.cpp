// Decoding the "text/uri-list" of a drop into local paths.
#include "UriList.h"

#include <gtest/gtest.h>

namespace {

using x11p::localPathOfUri;
using x11p::localPathsOfUriList;

TEST(UriList, FileUrisBecomeLocalPaths)
{
    struct Case {
        const char* uri;
        const char* path; // null: refused
    } cases[] = {
        {"file:///tmp/a.scl", "/tmp/a.scl"},
        {"FILE:///tmp/a.scl", "/tmp/a.scl"},
        {"file://localhost/tmp/a.scl", "/tmp/a.scl"},
        {"file://studio/tmp/a.scl", "/tmp/a.scl"}, // this machine's name
        {"file:///tmp/a%20b%C3%A9.tun", "/tmp/a b\xC3\xA9.tun"},
        {"file:///tmp/100%25.kbm", "/tmp/100%.kbm"},
        {"file://elsewhere/tmp/a.scl", nullptr},      // another machine
        {"http://example.org/a.scl", nullptr},
        {"file:/tmp/a.scl", nullptr},                 // no authority part
        {"file://", nullptr},
        {"file:///tmp/bad%2", nullptr},              // cut-short escape
        {"file:///tmp/bad%zz", nullptr},             // not hexadecimal
        {"file:///tmp/nul%00.scl", nullptr},         // NUL inside a path
        {"file:///tmp/a.scl?x=1", nullptr},          // a query: not a plain file
        {"file:///tmp/a.scl#part", nullptr},
        {"file:///tmp/a\tb", nullptr},               // raw control character
        {"file://%2Ftmp/a", nullptr},                // host names are not decoded
    };
    for (const Case& c : cases) {
        std::string path;
        bool ok = localPathOfUri(c.uri, "studio", path);
        EXPECT_EQ(ok, c.path != nullptr) << c.uri;
        if (ok && c.path) {
            EXPECT_EQ(path, c.path) << c.uri;
        }
    }
}

TEST(UriList, ListsKeepOrderAndSkipCommentsAndForeignEntries)
{
    std::string list = "# a comment\r\nfile:///a/one.scl\r\nhttp://x/y\r\n\r\nfile:///a/two%20.tun\nfile:///a/three.kbm";
    std::vector<std::string> paths = localPathsOfUriList(list, "");
    EXPECT_EQ(paths, (std::vector<std::string>{"/a/one.scl", "/a/two .tun", "/a/three.kbm"}));
    EXPECT_TRUE(localPathsOfUriList("", "").empty());
    EXPECT_TRUE(localPathsOfUriList("\r\n\r\n", "").empty());
}

} // namespace
