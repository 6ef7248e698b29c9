/*
 * Hands out slots of one allocation, each claimed through its flag in taken, or heap buffers once
 * all are claimed; release tells them apart by address.
 */
#include "TablePool.h"

#include <functional>

TablePool::TablePool(size_t capacity)
    : capacity(capacity),
      storage(std::make_unique<double[]>(capacity * kTableSize)),
      taken(std::make_unique<std::atomic<bool>[]>(capacity))
{
}

double* TablePool::acquire()
{
    for (size_t i = 0; i < capacity; ++i) {
        bool expected = false;
        // Pairs with the store in release, so the old owner's accesses come first.
        if (!taken[i].load(std::memory_order_relaxed)
            && taken[i].compare_exchange_strong(expected, true, std::memory_order_acquire))
            return &storage[i * kTableSize];
    }
    return new double[kTableSize];
}

void TablePool::release(double* table)
{
    if (!table)
        return;
    const double* first = storage.get();
    const double* end = first + capacity * kTableSize;
    // std::less orders unrelated pointers too, which plain < does not promise.
    if (!std::less<const double*>()(table, first) && std::less<const double*>()(table, end))
        taken[static_cast<size_t>(table - first) / kTableSize].store(false, std::memory_order_release);
    else
        delete[] table;
}
