// Helpers for black-box tests that drive a built VST3 bundle through the host library, and the
// description of what a bundle is expected to offer. Any instrument bundle can be checked with
// them: the test fixture now, the plug-in's own bundle once it is built.
#pragma once

#include "Module.h"
#include "Plugin.h"
#include "Score.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vst3test {

using namespace vst3host;

struct ExpectedBus {
    Vst::MediaType type;
    Vst::BusDirection direction;
    std::string name;
    int32 channels;
};

struct BundleExpectation {
    std::string label; // names the test instance
    std::string path;  // the NAME.vst3 folder
    std::string className;
    std::string subCategories;
    std::string version;
    std::string sdkVersion;
    std::vector<uint8_t> classIdPrefix; // the first bytes the class ID must have; may be empty
    std::vector<ExpectedBus> buses;     // in the order the plug-in reports them per type and direction
    int32 parameterCount = 0;
    std::vector<TimedParameter> soundSetup; // parameter changes that make a note audible as a sine
    double release = 0;                     // seconds a note sounds on after its note-off
};

inline void PrintTo(const BundleExpectation& expected, std::ostream* out)
{
    *out << expected.label << " (" << expected.path << ")";
}

// The bundle's module; fails the test (and returns null) when it does not load. The tests' build
// of the plug-in opens the shared tuning library at orvLibrary when it loads, none without.
std::unique_ptr<Module> loadBundle(const std::string& path, const char* orvLibrary = nullptr);
// The module's class of that name; fails the test when there is none.
std::unique_ptr<ClassInfo> findClass(const Module& module, const std::string& name);
// A created and initialised instance, or null with the test failed.
std::unique_ptr<Plugin> createInstance(const Module& module, const ClassInfo& cls);
// The same, set up and activated.
std::unique_ptr<Plugin> activeInstance(const Module& module, const ClassInfo& cls, double sampleRate = 48000,
                                       int32 blockSize = 512);

// A score of the bundle's sound set-up followed by the given notes.
Score scoreWith(const BundleExpectation& expected, std::vector<Note> notes);
// Largest absolute sample of a channel between two frames.
float peak(const Audio& audio, size_t channel, size_t from = 0, size_t to = SIZE_MAX);
// True when every sample of every channel is finite.
bool allFinite(const Audio& audio);

} // namespace vst3test
