/*
 * Loads a plug-in library and reads what its factory offers. Loading fills a Module stage by
 * stage: library handle, successful entry call, factory. The destructor undoes just the stages
 * reached, in reverse, so a load that fails halfway cleans up by dropping the object. The queries
 * go through the factory pointer, which stays valid only while the Module lives, but they return
 * copies that can outlast it.
 */
#include "Module.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace vst3host {

namespace {

using ModuleEntryFunction = bool (*)(void*);
using ModuleExitFunction = bool (*)();
using GetFactoryFunction = Steinberg::IPluginFactory* (*)();

#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64-linux";
#else
constexpr const char* kArchitecture = "unknown-linux";
#endif

// A fixed-size text field of the SDK, which need not be terminated.
template <size_t N>
std::string fieldText(const char (&field)[N])
{
    // strnlen stops at the terminator or at N, so a completely filled field is read whole and not
    // beyond.
    return std::string(field, strnlen(field, N));
}

} // namespace

std::string ClassInfo::cidText() const
{
    std::string text;
    // Two digits and the terminator; %02X keeps leading zeros, so bytes 0A FF give "0AFF".
    char digits[3];
    for (uint8_t byte : cid) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

std::string bundleLibraryPath(const std::string& bundlePath)
{
    std::filesystem::path bundle(bundlePath);
    // For "/p/Foo.vst3/" the filename is empty and the parent is "/p/Foo.vst3". The stem "Foo"
    // then names the library, as in "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
    if (bundle.filename().empty())
        bundle = bundle.parent_path(); // a trailing slash
    std::string name = bundle.stem().string();
    return (bundle / "Contents" / kArchitecture / (name + ".so")).string();
}

std::unique_ptr<Module> Module::load(const std::string& path, std::string& error)
{
    std::unique_ptr<Module> module(new Module);
    std::error_code fsError;
    // With an error code is_directory does not throw; a path that cannot be examined is passed to
    // dlopen as it is, which then reports the failure.
    module->libraryPath_ = std::filesystem::is_directory(path, fsError) ? bundleLibraryPath(path) : path;

    // RTLD_LOCAL keeps the module's symbols out of the lookup for libraries loaded later, so
    // modules exporting the same entry names do not mix.
    module->handle_ = dlopen(module->libraryPath_.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!module->handle_) {
        const char* reason = dlerror();
        error = "cannot load " + module->libraryPath_ + ": " + (reason ? reason : "unknown error");
        return nullptr;
    }
    auto entry = reinterpret_cast<ModuleEntryFunction>(dlsym(module->handle_, "ModuleEntry"));
    if (!entry) {
        error = module->libraryPath_ + " has no ModuleEntry";
        return nullptr;
    }
    if (!entry(module->handle_)) {
        error = "ModuleEntry of " + module->libraryPath_ + " failed";
        return nullptr;
    }
    // Set only after entry succeeds, so ModuleExit is never called for a module that refused to
    // start. From here on, a failing return also runs ModuleExit.
    module->entered_ = true;
    auto getFactory = reinterpret_cast<GetFactoryFunction>(dlsym(module->handle_, "GetPluginFactory"));
    if (!getFactory) {
        error = module->libraryPath_ + " has no GetPluginFactory";
        return nullptr;
    }
    module->factory_ = getFactory();
    if (!module->factory_) {
        error = "GetPluginFactory of " + module->libraryPath_ + " returned nothing";
        return nullptr;
    }
    return module;
}

Module::~Module()
{
    // The order matters: the factory's code lives in the library, so it is released before
    // ModuleExit, and dlclose comes last because it may unmap that code.
    if (factory_)
        factory_->release();
    if (entered_) {
        // ModuleExit is looked up only now, and a module without it is simply closed.
        if (auto exit = reinterpret_cast<ModuleExitFunction>(dlsym(handle_, "ModuleExit")))
            exit();
    }
    if (handle_)
        dlclose(handle_);
}

void* Module::symbol(const char* name) const
{
    return dlsym(handle_, name);
}

FactoryInfo Module::factoryInfo() const
{
    Steinberg::PFactoryInfo info{};
    // On failure the caller gets empty texts and zero flags, with no separate error.
    if (factory_->getFactoryInfo(&info) != Steinberg::kResultOk)
        return {};
    return {fieldText(info.vendor), fieldText(info.url), fieldText(info.email), info.flags};
}

std::vector<ClassInfo> Module::classes() const
{
    using namespace Steinberg;
    std::vector<ClassInfo> list;
    // Queries for the newer interface and is null when the factory lacks it; its reference is
    // dropped when the function returns.
    FUnknownPtr<IPluginFactory2> factory2(factory_);
    for (int32 i = 0; i < factory_->countClasses(); ++i) {
        ClassInfo entry;
        PClassInfo2 info2{};
        // The choice is made per class: if the detailed query fails for one, that class falls back
        // to the basic record and hasInfo2 stays false.
        if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk) {
            entry.hasInfo2 = true;
            std::memcpy(entry.cid.data(), info2.cid, 16);
            entry.cardinality = info2.cardinality;
            entry.category = fieldText(info2.category);
            entry.name = fieldText(info2.name);
            entry.classFlags = info2.classFlags;
            entry.subCategories = fieldText(info2.subCategories);
            entry.vendor = fieldText(info2.vendor);
            entry.version = fieldText(info2.version);
            entry.sdkVersion = fieldText(info2.sdkVersion);
        } else {
            PClassInfo info{};
            // A class that answers neither query is left out, so a position in the list can differ
            // from the factory's index.
            if (factory_->getClassInfo(i, &info) != kResultOk)
                continue;
            std::memcpy(entry.cid.data(), info.cid, 16);
            entry.cardinality = info.cardinality;
            entry.category = fieldText(info.category);
            entry.name = fieldText(info.name);
        }
        list.push_back(entry);
    }
    return list;
}

std::unique_ptr<ClassInfo> Module::firstAudioClass() const
{
    // Each call queries the factory afresh, and the result is a copy the caller owns.
    for (const ClassInfo& entry : classes())
        if (entry.category == kVstAudioEffectClass)
            return std::make_unique<ClassInfo>(entry);
    return nullptr;
}

} // namespace vst3host
