#pragma once
// The framework's mutex base class: a class that guards its own state derives from it and
// locks itself (std::lock_guard works on it).
#include <mutex>

class PlugBaseMutex {
public:
    PlugBaseMutex() = default;
    PlugBaseMutex(const PlugBaseMutex&) = delete;
    PlugBaseMutex& operator=(const PlugBaseMutex&) = delete;
    virtual ~PlugBaseMutex() = default;

    void lock() { mutex.lock(); }
    bool try_lock() { return mutex.try_lock(); }
    void unlock() { mutex.unlock(); }

private:
    std::mutex mutex;
};
