#pragma once
// Counts the operator new calls the calling thread makes while a CountAllocations object is alive.
// The synthesizer's queues allocate through operator new as well, so this sees them too.
#include <cstddef>

class CountAllocations {
public:
    CountAllocations();
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

    size_t count() const;
};
