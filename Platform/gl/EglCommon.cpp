/*
 * Shares initialised EGL displays between surfaces and wraps the config and context calls that
 * follow. The first acquire for a platform and native handle checks the client extensions, opens
 * the display and initialises it; later ones only raise a count in a process-wide registry. One
 * mutex guards that registry through both acquire and reset. Configs and contexts are then made on
 * the acquired display, so they depend on its reference being held. Failures come back as empty or
 * null values, with a text for the caller where an error string is passed along.
 */
#include "EglCommon.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace glp::egl {

namespace {

struct Entry {
    EGLDisplay display = EGL_NO_DISPLAY;
    int users = 0;
};

std::mutex registryMutex;
std::map<std::pair<EGLenum, void*>, Entry>& registry()
{
    static auto* entries = new std::map<std::pair<EGLenum, void*>, Entry>; // outlives static destructors
    return *entries;
}

// Matches whole names in a space-separated list. A bare strstr would also find a name that is only
// the start of a longer one, so both neighbours of the hit are checked. A null list counts as
// empty, which covers an EGL that cannot answer the query made without a display.
bool hasExtension(const char* list, const char* name)
{
    if (!list)
        return false;
    size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

EGLDisplay platformDisplay(EGLenum platform, void* native, std::string* error)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_EXT_platform_base")) {
        setError(error, "EGL has no platform displays (EGL_EXT_platform_base)");
        return EGL_NO_DISPLAY;
    }
    const char* needed = platform == EGL_PLATFORM_X11_KHR ? "EGL_KHR_platform_x11" : "EGL_MESA_platform_surfaceless";
    // X11 support may be announced under the KHR or the EXT name, and either will do. Any platform
    // other than X11 is checked as surfaceless.
    if (!hasExtension(clientExtensions, needed) &&
        !(platform == EGL_PLATFORM_X11_KHR && hasExtension(clientExtensions, "EGL_EXT_platform_x11"))) {
        setError(error, std::string("EGL lacks ") + needed);
        return EGL_NO_DISPLAY;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        setError(error, "eglGetPlatformDisplayEXT is missing");
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display = getPlatformDisplay(platform, native, nullptr);
    if (display == EGL_NO_DISPLAY)
        setError(error, errorText("eglGetPlatformDisplayEXT"));
    return display;
}

} // namespace

// eglGetError reports only the calling thread's latest EGL call and clears the code, so call this
// right after the failure, before any other EGL call.
std::string errorText(const char* what)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return text;
}

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

bool DisplayRef::acquire(EGLenum platform, void* native, std::string* error)
{
    // Comes before the lock because reset takes the same non-recursive mutex. The old display is
    // therefore given up even when the new one cannot be had.
    reset();
    std::lock_guard guard(registryMutex);
    auto key = std::make_pair(platform, native);
    Entry& entry = registry()[key];
    // Also true for a surfaceless entry whose last user has left. Its display was never
    // terminated, and initialising it again is harmless in EGL.
    if (entry.users == 0) {
        EGLDisplay made = platformDisplay(platform, native, error);
        EGLint major = 0, minor = 0;
        if (made == EGL_NO_DISPLAY)
            ;
        else if (!eglInitialize(made, &major, &minor)) {
            setError(error, errorText("eglInitialize"));
            made = EGL_NO_DISPLAY;
        }
        if (made == EGL_NO_DISPLAY) {
            // The lookup above inserted an entry; without this, a failed attempt would leave one
            // with no display behind.
            registry().erase(key);
            return false;
        }
        entry.display = made;
    }
    ++entry.users;
    display = entry.display;
    return true;
}

void DisplayRef::reset()
{
    if (display == EGL_NO_DISPLAY)
        return;
    std::lock_guard guard(registryMutex);
    // The reference keeps only the display handle, not its key, so the entry is searched by value.
    // With two surfaces on one X connection the count goes from 2 to 1 at the first reset and to 0
    // at the second, which terminates the display.
    for (auto it = registry().begin(); it != registry().end(); ++it) {
        if (it->second.display != display)
            continue;
        // The offscreen display stays up for the process: bringing the driver up again for each
        // new surface costs time and leaks a little inside the driver on every round. A window
        // display ends with its last surface, before its X connection may close.
        if (--it->second.users == 0 && it->first.first != EGL_PLATFORM_SURFACELESS_MESA) {
            eglTerminate(display);
            registry().erase(it);
        }
        break;
    }
    display = EGL_NO_DISPLAY;
}

// Sizes are minimums, so a config may offer more than was asked. A negative depth becomes 0, since
// EGL reads -1 as "don't care". The first call only counts the matches and the second fetches
// them; the list is then cut to the number really written.
std::vector<EGLConfig> chooseConfigs(EGLDisplay display, EGLint surfaceType, int depthBits, int samples, bool alpha)
{
    std::vector<EGLint> attributes = {
        EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
        EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, alpha ? 8 : 0, EGL_DEPTH_SIZE, depthBits > 0 ? depthBits : 0,
    };
    if (samples > 0)
        attributes.insert(attributes.end(), {EGL_SAMPLE_BUFFERS, 1, EGL_SAMPLES, samples});
    attributes.push_back(EGL_NONE);
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes.data(), nullptr, 0, &count) || count <= 0)
        return {};
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    if (!eglChooseConfig(display, attributes.data(), configs.data(), count, &count))
        return {};
    configs.resize(static_cast<size_t>(count));
    return configs;
}

// Answers 0 when the query fails, which a caller cannot tell from a real 0.
EGLint configAttrib(EGLDisplay display, EGLConfig config, EGLint attribute)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return value;
}

EGLContext createContext(EGLDisplay display, EGLConfig config)
{
    // Desktop GL without version or profile attributes: the driver's compatibility profile, so
    // fixed-function drawing and client arrays are there.
    if (!eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_CONTEXT;
    // No share context is given, so textures and other objects belong to this context alone.
    return eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
}

} // namespace glp::egl

namespace glp {

void releaseThreadState()
{
    eglReleaseThread();
}

} // namespace glp
