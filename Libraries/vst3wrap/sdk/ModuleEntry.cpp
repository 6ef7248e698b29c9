/*
 * Counts nested host entries into the module and works out where the module lies on disk. Both
 * pairs of exported entry functions end in enter and leave, so they share one count and one
 * handle. The path functions read a location that is found once and then kept.
 */
#include "ModuleEntry.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

int entryCount = 0;
void* handle = nullptr;

struct ModuleLocation {
    std::string module;
    std::string bundle;
};

// dladdr on code of this file names the object it was linked into.
const ModuleLocation& location()
{
    // Computed on the first call. For /x/A.vst3/Contents/arch/A.so, two parent_path steps give
    // /x/A.vst3/Contents, so the bundle is /x/A.vst3; any other layout leaves bundle empty. If
    // dladdr fails, both strings stay empty.
    static const ModuleLocation found = [] {
        ModuleLocation where;
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&location), &info) == 0 || !info.dli_fname)
            return where;
        std::error_code error;
        std::filesystem::path file = std::filesystem::canonical(info.dli_fname, error);
        if (error)
            file = std::filesystem::absolute(info.dli_fname, error);
        where.module = file.string();
        std::filesystem::path contents = file.parent_path().parent_path();
        if (contents.filename() == "Contents" && contents.parent_path().extension() == ".vst3")
            where.bundle = contents.parent_path().string();
        return where;
    }();
    return found;
}

bool enter(void* entryHandle)
{
    if (entryCount++ == 0) {
        handle = entryHandle;
        location(); // record the path while the host has the module loaded
    }
    return InitModule();
}

bool leave()
{
    if (entryCount == 0)
        return false;
    // With two entries open, the first exit takes the count from 2 to 1 and stops here; the second
    // reaches DeinitModule, which already sees a null moduleHandle().
    if (--entryCount > 0)
        return true;
    handle = nullptr;
    return DeinitModule();
}

} // namespace

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle)
{
    return enter(sharedLibraryHandle);
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
    return leave();
}

SMTG_EXPORT_SYMBOL bool bundleEntry(void* bundleRef)
{
    return enter(bundleRef);
}

SMTG_EXPORT_SYMBOL bool bundleExit()
{
    return leave();
}
}

namespace vst3module {

void* moduleHandle()
{
    return handle;
}

const std::string& modulePath()
{
    return location().module;
}

const std::string& bundlePath()
{
    return location().bundle;
}

std::string resourcePath(const std::string& name)
{
    const std::string& bundle = bundlePath();
    if (bundle.empty())
        return {};
    return (std::filesystem::path(bundle) / "Contents" / "Resources" / name).string();
}

} // namespace vst3module
