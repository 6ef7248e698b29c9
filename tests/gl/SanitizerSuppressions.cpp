// Sanitizer suppressions for the GL tests, built into the test binaries so that they hold however
// the tests are run (the sanitizers ask these hooks at start-up; without a sanitizer nobody does).
// Each entry names only Mesa's software driver: its frames are stripped, so nothing narrower
// than the module can be matched.
#include "SanitizerSuppressions.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace gltest {

void keepGlDriverLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "_dri.so"))
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); // never closed: that is the point
            return 0;
        },
        nullptr);
}

} // namespace gltest

extern "C" {

// ThreadSanitizer: the driver runs worker threads of its own. When a draw finishes, the thread
// that waited for it frees the driver's fence (pthread_mutex_destroy / pthread_cond_destroy inside
// the driver) while a worker is still leaving the same mutex; both stacks begin inside the driver,
// on its own objects.
//
// Two contexts drawing at once on two threads (two open editors) meet in LLVM, which the driver
// compiles its shaders with: its global tables and their locks are made on first use with
// double-checked creation that ThreadSanitizer does not follow (LLVM is not built with it). Both
// stacks begin inside LLVM.
const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n"
           "race:libLLVM-\n";
}

// LeakSanitizer: Mesa 22.3's software driver keeps about 1 MB per multisampled surface that it
// never frees, even after eglDestroySurface and eglDestroyContext, and a few hundred bytes per
// X11 display it is terminated on; the allocation stacks end inside the driver.
const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n";
}

}
