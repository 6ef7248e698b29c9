#pragma once
// Stand-in for CoreFoundation bundle resources. The plug-in's bundle is the folder that holds
// the module: NAME.vst3/Contents/x86_64-linux/NAME.so, with its resources in
// NAME.vst3/Contents/Resources; a resource "defaults" of type "json" is the file defaults.json.
#include <string>
#include <string_view>

namespace cf {

// The absolute path of the loaded module (shared object or program) that holds address; empty
// when the loader does not know it.
std::string modulePathForAddress(const void* address);

// The bundle folder of a module laid out as ".../NAME.vst3/Contents/<architecture>/NAME.so";
// empty when the module does not sit in such a layout.
std::string bundlePathForModule(std::string_view modulePath);

// The bundle that holds the module this code is linked into; empty when it is not in a bundle.
std::string mainBundlePath();

// Tests point the resources at a folder of their own; an empty folder ends the override.
void setResourcesFolderOverride(std::string folder);

// The override, else the main bundle's Contents/Resources; empty when there is neither.
std::string resourcesFolder();

// The path of the existing resource file "name.type" (just "name" for an empty type) in the
// resources folder; empty when there is no such file.
std::string copyResourcePath(std::string_view name, std::string_view type);

// The whole content of that resource; false when it is missing or cannot be read.
bool readResource(std::string_view name, std::string_view type, std::string& bytes);

} // namespace cf
