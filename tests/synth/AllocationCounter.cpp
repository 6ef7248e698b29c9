/*
 * Replaces the program's global operator new and delete with versions over malloc and free that
 * count allocations while counting is on for the calling thread. A CountAllocations object zeroes
 * and starts its thread's count, and its destructor stops it.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
// This state belongs to the thread, not to an object: a second CountAllocations on the same thread
// would restart the count, and its end would stop it.
thread_local bool counting = false;
thread_local size_t allocations = 0;
} // namespace

CountAllocations::CountAllocations()
{
    allocations = 0;
    counting = true;
}

CountAllocations::~CountAllocations() { counting = false; }

size_t CountAllocations::count() const { return allocations; }

// Every replaceable form but the aligned ones, so that each new meets its own delete (also where a
// sanitizer replaces the rest).
namespace {
void* allocate(std::size_t size)
{
    if (counting)
        ++allocations;
    // malloc(0) may return null, which would look like a failed allocation.
    return std::malloc(size ? size : 1);
}
void* allocateOrThrow(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
