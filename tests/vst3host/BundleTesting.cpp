/*
 * Turns failures to load, find, create or activate a plug-in into gtest failures and hands the
 * caller a null pointer. A test goes from loadBundle through findClass to createInstance or
 * activeInstance, then renders a score from scoreWith and inspects the audio with peak and
 * allFinite. The failures are non-fatal, so callers must check each pointer before using it.
 */
#include "BundleTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vst3test {

std::unique_ptr<Module> loadBundle(const std::string& path, const char* orvLibrary)
{
    // Set before loading so that code run by the load already sees it. The environment belongs to
    // the whole process, hence the unset: a value from an earlier test would otherwise persist.
    if (orvLibrary)
        setenv("QUINTARA_TEST_ORV_LIBRARY", orvLibrary, 1);
    else
        unsetenv("QUINTARA_TEST_ORV_LIBRARY");
    std::string error;
    auto module = Module::load(path, error);
    if (!module)
        ADD_FAILURE() << error;
    return module;
}

// Returns a copy of the first match, independent of the module's own list.
std::unique_ptr<ClassInfo> findClass(const Module& module, const std::string& name)
{
    for (const ClassInfo& cls : module.classes())
        if (cls.name == name)
            return std::make_unique<ClassInfo>(cls);
    ADD_FAILURE() << "no class \"" << name << "\" in " << module.libraryPath();
    return nullptr;
}

std::unique_ptr<Plugin> createInstance(const Module& module, const ClassInfo& cls)
{
    std::string error;
    auto plugin = Plugin::create(module, cls, error);
    if (!plugin)
        ADD_FAILURE() << error;
    return plugin;
}

std::unique_ptr<Plugin> activeInstance(const Module& module, const ClassInfo& cls, double sampleRate, int32 blockSize)
{
    auto plugin = createInstance(module, cls);
    std::string error;
    // A null plugin was already reported by createInstance, so only a failed activation adds a
    // failure here.
    if (plugin && !plugin->activate(sampleRate, blockSize, error)) {
        ADD_FAILURE() << error;
        plugin.reset();
    }
    return plugin;
}

Score scoreWith(const BundleExpectation& expected, std::vector<Note> notes)
{
    Score score;
    score.parameters = expected.soundSetup;
    score.notes = std::move(notes);
    return score;
}

// Covers from up to but not including to, clamped to the channel's length. A missing channel or an
// empty range gives 0, just like silence. NaN samples are passed over by std::max, so use
// allFinite to find them.
float peak(const Audio& audio, size_t channel, size_t from, size_t to)
{
    if (channel >= audio.channels.size())
        return 0.0f;
    const std::vector<float>& samples = audio.channels[channel];
    to = std::min(to, samples.size());
    float largest = 0.0f;
    for (size_t i = from; i < to; ++i)
        largest = std::max(largest, std::fabs(samples[i]));
    return largest;
}

// Audio without samples counts as finite.
bool allFinite(const Audio& audio)
{
    for (const auto& channel : audio.channels)
        for (float sample : channel)
            if (!std::isfinite(sample))
                return false;
    return true;
}

} // namespace vst3test
