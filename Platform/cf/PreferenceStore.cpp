#include "PreferenceStore.h"

#include "PreferenceTable.h"
#include "ModuleServices.h"

namespace cf {

MemoryPreferenceStore::MemoryPreferenceStore() : table(std::make_unique<PreferenceTable>(false)) {}

MemoryPreferenceStore::~MemoryPreferenceStore() = default;

bool MemoryPreferenceStore::copyValue(std::string_view applicationId, std::string_view key, std::string& out)
{
    return table->find(applicationId, key, out);
}

void MemoryPreferenceStore::setValue(std::string_view applicationId, std::string_view key, std::string_view text)
{
    table->post(applicationId, key, text);
}

namespace {

std::atomic<PreferenceStore*> installedStore{nullptr};

} // namespace

PreferenceStore& preferenceStore()
{
    if (PreferenceStore* store = installedStore.load(std::memory_order_acquire))
        return *store;
    // A service: it outlives every instance, and its writer thread stops (after writing what is
    // pending) before the module's code goes away.
    return service<FilePreferenceStore>();
}

PreferenceStore* installPreferenceStore(PreferenceStore* store)
{
    return installedStore.exchange(store, std::memory_order_acq_rel);
}

} // namespace cf
