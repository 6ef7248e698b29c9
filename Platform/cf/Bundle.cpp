/*
 * Finds a resource file by asking the loader which module holds an address in this code, walking
 * up from that module to its bundle and adding the resources folder. An override folder, when set,
 * is used instead of the bundle. The bundle path is worked out once and kept, while the override
 * is shared state behind a mutex and can change between lookups. A failed step gives an empty
 * string, which later steps pass on until readResource turns it into false.
 */
#include "Bundle.h"

#include "FileIO.h"

#include <climits>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>

namespace cf {

namespace {

// Any object inside this module: its address names the module to the loader.
const char moduleAnchor = 0;

std::mutex overrideMutex;
std::string resourcesOverride;

std::string_view parentOf(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view lastComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts as a file, while a folder
    // does not.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::string modulePathForAddress(const void* address)
{
    Dl_info info;
    if (::dladdr(address, &info) == 0 || !info.dli_fname || !info.dli_fname[0])
        return {};
    char resolved[PATH_MAX];
    return ::realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

std::string bundlePathForModule(std::string_view modulePath)
{
    // The module path can be relative when realpath failed and the loader's own name was used; it
    // is refused here.
    if (modulePath.empty() || modulePath.front() != '/')
        return {};
    // "/a/N.vst3/Contents/arch/N.so" gives "/a/N.vst3/Contents/arch", then "/a/N.vst3/Contents",
    // then "/a/N.vst3". A path with too few folders runs out into empty views, which the test
    // below refuses.
    std::string_view architectureFolder = parentOf(modulePath);
    std::string_view contents = parentOf(architectureFolder);
    std::string_view bundle = parentOf(contents);
    if (architectureFolder.empty() || lastComponent(contents) != "Contents" || lastComponent(bundle).empty())
        return {};
    return std::string(bundle);
}

std::string mainBundlePath()
{
    static const std::string path = bundlePathForModule(modulePathForAddress(&moduleAnchor));
    return path;
}

void setResourcesFolderOverride(std::string folder)
{
    std::lock_guard lock(overrideMutex);
    resourcesOverride = withoutTrailingSlashes(std::move(folder));
}

std::string resourcesFolder()
{
    {
        std::lock_guard lock(overrideMutex);
        if (!resourcesOverride.empty())
            return resourcesOverride;
    }
    std::string bundle = mainBundlePath();
    return bundle.empty() ? std::string() : bundle + "/Contents/Resources";
}

std::string copyResourcePath(std::string_view name, std::string_view type)
{
    std::string folder = resourcesFolder();
    if (folder.empty() || name.empty())
        return {};
    std::string path = folder + "/" + std::string(name);
    if (!type.empty())
        path += "." + std::string(type);
    return isFile(path) ? path : std::string();
}

bool readResource(std::string_view name, std::string_view type, std::string& bytes)
{
    // When no file is found, bytes keeps its old content; when a found file fails to read,
    // readWholeFile leaves it empty.
    std::string path = copyResourcePath(name, type);
    return !path.empty() && readWholeFile(path, bytes) == ReadResult::read;
}

} // namespace cf
