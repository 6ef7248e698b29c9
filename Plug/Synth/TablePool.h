#pragma once
// Recycled buffers of 128 note frequencies for the synthesizer's table hand-over. Handing a table over
// takes a buffer here and the side that retires a table gives it back, so that neither the producer
// (which may be the audio thread, for SysEx) nor the render allocates. Lock-free; any thread.
#include <atomic>
#include <cstddef>
#include <memory>

class TablePool {
public:
    static constexpr size_t kTableSize = 128;

    explicit TablePool(size_t capacity);
    TablePool(const TablePool&) = delete;
    TablePool& operator=(const TablePool&) = delete;

    // A free buffer of the pool; when every one is taken, a new heap buffer (then this allocates).
    double* acquire();
    // Gives back a buffer from acquire; null is ignored.
    void release(double* table);

private:
    const size_t capacity;
    std::unique_ptr<double[]> storage;
    std::unique_ptr<std::atomic<bool>[]> taken;
};
