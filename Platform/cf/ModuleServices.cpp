#include "ModuleServices.h"

namespace cf {

namespace {

// Everything here is constant-initialised and trivially destructible: it stays usable while and
// after the module's static objects are destroyed.
constinit std::mutex listMutex;
constinit services::Entry* made = nullptr; // the last made first
constinit std::atomic<int> holds{0};
constinit bool ended = false;

void destroyAll()
{
    for (;;) {
        services::Entry* entry = nullptr;
        {
            std::lock_guard lock(listMutex);
            entry = made;
            if (!entry)
                return;
            made = entry->next;
            entry->next = nullptr;
        }
        // Without the lock: a service's destructor may use (and so remake) another one.
        entry->destroy();
    }
}

// Destroys the services when the module has ended and nobody holds them.
void destroyIfUnused()
{
    {
        std::lock_guard lock(listMutex);
        if (!ended || holds.load(std::memory_order_acquire) != 0)
            return;
    }
    destroyAll();
}

// Its destructor runs with the module's other static objects, when the module is unloaded or
// the process exits.
struct ModuleEnd {
    ~ModuleEnd()
    {
        {
            std::lock_guard lock(listMutex);
            ended = true;
        }
        destroyIfUnused();
    }
} moduleEnd;

} // namespace

ServiceHold::ServiceHold() noexcept { holds.fetch_add(1, std::memory_order_acq_rel); }

ServiceHold::ServiceHold(const ServiceHold&) noexcept { holds.fetch_add(1, std::memory_order_acq_rel); }

ServiceHold::~ServiceHold()
{
    if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        destroyIfUnused();
}

namespace services {

void adopt(Entry& entry)
{
    std::lock_guard lock(listMutex);
    entry.next = made;
    made = &entry;
}

} // namespace services

} // namespace cf
