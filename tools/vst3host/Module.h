// A VST3 module loaded as a Linux host loads it: dlopen of NAME.vst3/Contents/<arch>/NAME.so,
// ModuleEntry with the handle, GetPluginFactory; the factory's release, ModuleExit and dlclose
// when it goes.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vst3host {

struct FactoryInfo {
    std::string vendor;
    std::string url;
    std::string email;
    int32_t flags = 0;
};

struct ClassInfo {
    std::array<uint8_t, 16> cid{};
    int32_t cardinality = 0;
    std::string category;
    std::string name;
    // The rest come from PClassInfo2; hasInfo2 is false when the factory has no IPluginFactory2.
    bool hasInfo2 = false;
    uint32_t classFlags = 0;
    std::string subCategories;
    std::string vendor;
    std::string version;
    std::string sdkVersion;

    // The class ID as 32 hexadecimal digits, bytes in order.
    std::string cidText() const;
};

class Module
{
public:
    // path: a NAME.vst3 bundle folder, or the shared object itself. Null with error set on failure.
    static std::unique_ptr<Module> load(const std::string& path, std::string& error);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    Steinberg::IPluginFactory* factory() const { return factory_; }
    const std::string& libraryPath() const { return libraryPath_; }
    FactoryInfo factoryInfo() const;
    std::vector<ClassInfo> classes() const;
    // The first class of category "Audio Module Class", or null.
    std::unique_ptr<ClassInfo> firstAudioClass() const;
    // An exported symbol of the module (for tests that call the entry points themselves).
    void* symbol(const char* name) const;

private:
    Module() = default;

    void* handle_ = nullptr;
    bool entered_ = false;
    Steinberg::IPluginFactory* factory_ = nullptr;
    std::string libraryPath_;
};

// Where a bundle keeps its shared object on this machine.
std::string bundleLibraryPath(const std::string& bundlePath);

} // namespace vst3host
