/*
 * Checks how a module finds its bundle and the resource files in it. The path rules are tested
 * first on plain strings, then on the running program, then with a folder override that replaces
 * the bundle lookup. The last test goes the whole way: it builds a bundle on disk, loads a probe
 * library from it and lets the probe look up its own resources.
 */
#include "Bundle.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <dlfcn.h>
#include <unistd.h>

using testsupport::TempFolder;
using testsupport::writeFile;

namespace {

TEST(Bundle, BundlePathFromModulePath)
{
    struct Case {
        const char* module;
        const char* bundle;
    };
    for (const Case& c : {
             Case{"/home/u/.vst3/Quintara.vst3/Contents/x86_64-linux/Quintara.so", "/home/u/.vst3/Quintara.vst3"},
             Case{"/usr/lib/vst3/Q.vst3/Contents/x86_64-linux/Q.so", "/usr/lib/vst3/Q.vst3"},
             Case{"/usr/lib/libQ.so", ""},
             Case{"/opt/Q.vst3/Resources/x86_64-linux/Q.so", ""}, // no Contents
             Case{"/Contents/x86_64-linux/Q.so", ""},             // no bundle folder above Contents
             Case{"Q.vst3/Contents/x86_64-linux/Q.so", ""},       // not absolute
             Case{"", ""},
         })
        EXPECT_EQ(cf::bundlePathForModule(c.module), c.bundle) << c.module;
}

TEST(Bundle, ModulePathOfAnAddressInTheProgram)
{
    // Static, so that its address lies in the program's image; a local variable would be on the
    // stack, which belongs to no module file.
    static const int inThisProgram = 0;
    EXPECT_EQ(cf::modulePathForAddress(&inThisProgram), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(cf::mainBundlePath(), ""); // the test program is no bundle
}

TEST(Bundle, ResourcesFromTheOverrideFolder)
{
    TempFolder folder;
    writeFile(folder / "defaults.json", "{}");
    writeFile(folder / "README", "text");
    // Has the name of a resource but is a folder, so a lookup that only tests for existence would
    // wrongly find it.
    std::filesystem::create_directory(folder / "ui.xml");

    // The added slash must be dropped again, or the joined paths below would contain two.
    cf::setResourcesFolderOverride(folder.path + "/");
    EXPECT_EQ(cf::resourcesFolder(), folder.path);
    EXPECT_EQ(cf::copyResourcePath("defaults", "json"), folder / "defaults.json");
    EXPECT_EQ(cf::copyResourcePath("README", ""), folder / "README");
    EXPECT_EQ(cf::copyResourcePath("uisettings", "json"), "");
    EXPECT_EQ(cf::copyResourcePath("ui", "xml"), ""); // a folder is no resource file
    std::string bytes;
    EXPECT_TRUE(cf::readResource("defaults", "json", bytes));
    EXPECT_EQ(bytes, "{}");
    EXPECT_FALSE(cf::readResource("missing", "json", bytes));

    // The override is not tied to this test's scope, so it has to be cleared before the temporary
    // folder goes.
    cf::setResourcesFolderOverride("");
    EXPECT_EQ(cf::resourcesFolder(), "");
    EXPECT_EQ(cf::copyResourcePath("defaults", "json"), "");
}

TEST(Bundle, ResourcesOfAModuleInsideABundle)
{
    TempFolder folder;
    std::string bundle = folder / "Probe.vst3";
    std::string module = bundle + "/Contents/x86_64-linux/Probe.so";
    std::filesystem::create_directories(std::filesystem::path(module).parent_path());
    // The probe is copied because the lookup starts from where the module was loaded; at its build
    // location it would have no bundle around it.
    std::filesystem::copy_file(CF_BUNDLE_PROBE, module);
    writeFile(bundle + "/Contents/Resources/defaults.json", "{}");

    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << ::dlerror();
    using Probe = const char* (*)(const char*, const char*);
    auto probe = reinterpret_cast<Probe>(::dlsym(handle, "probeResourcePath"));
    ASSERT_NE(probe, nullptr);
    // Copied into a string at once, since the probe returns a pointer into a static string that
    // its next call overwrites.
    EXPECT_EQ(std::string(probe("defaults", "json")), bundle + "/Contents/Resources/defaults.json");
    EXPECT_EQ(std::string(probe("ui", "xml")), "");
    ::dlclose(handle);
}

} // namespace
