#pragma once
// The module's process-wide services (run loops, the idle-timer list, the tag registry, the
// preference store, ...). Each is made on first use; all of them are destroyed together, the
// last made first, once the module has ended (its static objects are destroyed: unload or exit)
// and no ServiceHold is left, whichever comes last. A plug-in instance holds them for its whole
// life, so a host that releases its last instance from its own static destructors or atexit
// handlers, after the module's statics are gone, still finds every service whole. Until the
// module ends, services outlive their users, so the module's tests may create and destroy
// instances freely.
//
// Threads: service and ServiceHold may be used from any thread; each service is made once, and
// reading one that exists takes no lock (the audio thread may do it).
#include <atomic>
#include <mutex>

namespace cf {

// Keeps every service alive while it exists.
class ServiceHold {
public:
    ServiceHold() noexcept;
    ServiceHold(const ServiceHold&) noexcept;
    ServiceHold& operator=(const ServiceHold&) noexcept { return *this; }
    ~ServiceHold();
};

namespace services {

// One made service, linked into the list of services to destroy.
struct Entry {
    void (*destroy)();
    Entry* next = nullptr;
};

// Puts a service just made at the front of the list.
void adopt(Entry& entry);

} // namespace services

template <typename T>
class Service {
public:
    // The service, made with make () (which answers a new T) when it does not exist.
    template <typename Make>
    static T& get(Make make)
    {
        if (T* existing = object.load(std::memory_order_acquire))
            return *existing;
        std::lock_guard lock(making);
        if (T* existing = object.load(std::memory_order_relaxed))
            return *existing;
        T* made = make();
        object.store(made, std::memory_order_release);
        services::adopt(entry);
        return *made;
    }
    static T& get()
    {
        return get([] { return new T; });
    }
    // The service when it exists; never makes it.
    static T* existing() { return object.load(std::memory_order_acquire); }

private:
    static void destroy() { delete object.exchange(nullptr, std::memory_order_acq_rel); }

    static inline constinit std::atomic<T*> object{nullptr};
    static inline constinit std::mutex making;
    static inline constinit services::Entry entry{&destroy};
};

template <typename T>
T& service()
{
    return Service<T>::get();
}

} // namespace cf
