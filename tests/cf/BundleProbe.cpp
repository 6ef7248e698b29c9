// A module that asks the bundle layer where its own resources are, as the plug-in does.
#include "Bundle.h"

#include <string>

extern "C" __attribute__((visibility("default"))) const char* probeResourcePath(const char* name, const char* type)
{
    static std::string path;
    path = cf::copyResourcePath(name, type);
    return path.c_str();
}
