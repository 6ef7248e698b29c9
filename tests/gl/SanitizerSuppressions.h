#pragma once

namespace gltest {

// Keeps the loaded GL driver in the process after EGL lets go of it, so that a leak report at
// exit can still name the module it came from (the suppressions match on it).
void keepGlDriverLoaded();

} // namespace gltest
