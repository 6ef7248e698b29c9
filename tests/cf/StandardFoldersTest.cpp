/*
 * Checks the folder lookups under temporary values of HOME and one XDG variable, a table row at a
 * time. The environment belongs to the whole process, so scoped guards set both variables before
 * the lookup and put the old values back afterwards.
 */
#include "StandardFolders.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using testsupport::ScopedEnvironment;

namespace {

using Setting = std::optional<std::string>;

struct FolderCase {
    const char* name;
    Setting home;
    Setting variable; // XDG_DATA_HOME, XDG_DATA_DIRS or XDG_CONFIG_HOME
    std::string expected;
};

// The folder is a plain function pointer, so the lambdas passed here must not capture anything.
void expectFolders(const char* variable, std::string (*folder)(), std::initializer_list<FolderCase> cases)
{
    for (const FolderCase& c : cases) {
        ScopedEnvironment home("HOME", c.home);
        ScopedEnvironment set(variable, c.variable);
        EXPECT_EQ(folder(), c.expected) << c.name;
    }
}

TEST(StandardFolders, ApplicationSupportMapsToTheXdgDataFolders)
{
    expectFolders("XDG_DATA_HOME", [] { return cf::applicationSupportFolder(cf::Domain::user); },
                  {
                      {"set", "/home/u", "/data/u/", "/data/u"},
                      {"unset", "/home/u", std::nullopt, "/home/u/.local/share"},
                      {"empty", "/home/u/", "", "/home/u/.local/share"},
                      {"relative", "/home/u", "data", "/home/u/.local/share"},
                  });
    // The relative first entry of the list is passed over; the next one wins and loses its
    // trailing slash.
    expectFolders("XDG_DATA_DIRS", [] { return cf::applicationSupportFolder(cf::Domain::local); },
                  {
                      {"list", "/home/u", "relative:/usr/share/:/opt/share", "/usr/share"},
                      {"unset", "/home/u", std::nullopt, "/usr/local/share"},
                  });
}

TEST(StandardFolders, PreferencesMapToTheXdgConfigFolder)
{
    expectFolders("XDG_CONFIG_HOME", cf::preferencesFolder,
                  {
                      {"set", "/home/u", "/cfg", "/cfg"},
                      {"unset", "/home/u", std::nullopt, "/home/u/.config"},
                  });
}

TEST(StandardFolders, HomeComesFromThePasswordDatabaseWithoutHome)
{
    // The result depends on the account running the test, so just its form is checked: not empty
    // and absolute.
    ScopedEnvironment home("HOME", std::nullopt);
    std::string found = cf::homeFolder();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), '/');
}

} // namespace
