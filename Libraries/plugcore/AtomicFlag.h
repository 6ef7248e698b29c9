#pragma once
// A request flag handed from one thread to another: raised by one side, consumed once by the other.
#include <atomic>
#include <cstdint>

class AtomicFlag {
public:
    AtomicFlag() = default;
    AtomicFlag(const AtomicFlag&) = delete;
    AtomicFlag& operator=(const AtomicFlag&) = delete;
    virtual ~AtomicFlag() = default;

    // 0 -> 1; true when this call raised it.
    bool raise() noexcept
    {
        int32_t expected = 0;
        return value.compare_exchange_strong(expected, 1, std::memory_order_seq_cst);
    }
    // 1 -> 0; true when it was raised. Of two racing consumers exactly one wins.
    bool consume() noexcept
    {
        int32_t expected = 1;
        return value.compare_exchange_strong(expected, 0, std::memory_order_seq_cst);
    }
    // True while raised; the value is left unchanged.
    bool test() noexcept
    {
        int32_t expected = 1;
        return value.compare_exchange_strong(expected, 1, std::memory_order_seq_cst);
    }
    void clear() noexcept { value.fetch_and(0, std::memory_order_seq_cst); }

private:
    std::atomic<int32_t> value{0};
};
