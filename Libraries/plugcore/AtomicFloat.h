#pragma once
// A float that the audio thread and the main thread may both read and write. Each load and
// store is atomic on its own; nothing orders it against other values.
#include <atomic>

class AtomicFloat {
public:
    constexpr AtomicFloat(float v = 0.0f) noexcept : value(v) {}
    AtomicFloat(const AtomicFloat& other) noexcept : value(other.load()) {}
    AtomicFloat& operator=(const AtomicFloat& other) noexcept
    {
        store(other.load());
        return *this;
    }
    AtomicFloat& operator=(float v) noexcept
    {
        store(v);
        return *this;
    }
    operator float() const noexcept { return load(); }

    float load() const noexcept { return value.load(std::memory_order_relaxed); }
    void store(float v) noexcept { value.store(v, std::memory_order_relaxed); }

private:
    std::atomic<float> value;
};

static_assert(sizeof(AtomicFloat) == sizeof(float) && std::atomic<float>::is_always_lock_free);
