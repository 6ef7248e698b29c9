#pragma once
// An object made once and never destroyed: hosts may close editors from their exit handlers,
// after this module's static objects are gone. Leak checkers are told that it is meant to live,
// since once a host unloads the module nothing they can see points at it any more.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace x11p {

template <class T>
T& keptAlive()
{
    T* object = new T;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(object);
#endif
    return *object;
}

} // namespace x11p
