/*
 * Forwards the ORV_ functions to a dynamic library opened at run time, through a table of entry
 * points indexed by OrvLibrary::Function. load closes what is open, opens a library and fills the
 * table by name; closing empties it again. The wrappers reach the table through call, which does
 * one atomic read and takes no lock, so they do not wait for a load or close in progress.
 */
#include "OrvLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>

namespace {

// Entries are atomic: the audio thread calls through them while the main thread may close the
// library. The table is constant-initialised and trivially destructible, so it stays whole while
// and after the module's static objects are destroyed: an instance released then still calls
// through it.
constinit std::array<std::atomic<void*>, OrvLibrary::kNumFunctions> entries{};

constinit std::mutex handleMutex; // serialises load and close
// Null while no library is open; read and written only under handleMutex.
constinit void* handle = nullptr;

// The caller holds handleMutex, which is not recursive: that is why load calls this and not close.
void closeLocked()
{
    // Clear first, so no new call starts into a library that is about to go away.
    for (auto& entry : entries)
        entry.store(nullptr, std::memory_order_release);
    if (handle) {
        dlclose(handle);
        handle = nullptr;
    }
}

// The function type is built from the deduced argument types, so a wrapper must pass exactly the
// types the library function takes. With a null entry the answer is Result(): 0, false, null, or
// nothing for void.
template <typename Result, typename... Args>
Result call(OrvLibrary::Function function, Args... args)
{
    void* entry = entries[function].load(std::memory_order_acquire);
    if (!entry)
        return Result();
    return reinterpret_cast<Result (*)(Args...)>(entry)(args...);
}

} // namespace

bool OrvLibrary::load(std::span<const char* const> paths)
{
    std::lock_guard lock(handleMutex);
    closeLocked();
    for (const char* path : paths) {
        // RTLD_NOW binds the library's own references here, so a file with an unresolved symbol
        // fails now and the next path gets its turn.
        handle = dlopen(path, RTLD_NOW);
        if (handle)
            break;
    }
    if (!handle)
        return false;
    // dlsym gives null for a name the library lacks; only that function's wrapper then falls back
    // to its default answer.
    for (int i = 0; i < kNumFunctions; ++i)
        entries[i].store(dlsym(handle, kFunctionNames[i]), std::memory_order_release);
    return true;
}

void OrvLibrary::close()
{
    std::lock_guard lock(handleMutex);
    closeLocked();
}

bool OrvLibrary::isLoaded()
{
    std::lock_guard lock(handleMutex);
    return handle != nullptr;
}

bool OrvLibrary::isResolved(Function function)
{
    return function >= 0 && function < kNumFunctions
        && entries[function].load(std::memory_order_acquire) != nullptr;
}

// The cast makes the deduced argument type void* instead of std::nullptr_t.
void ORV_RegisterMaster() { call<void>(OrvLibrary::kRegisterMaster, static_cast<void*>(nullptr)); }
void ORV_DeregisterMaster() { call<void>(OrvLibrary::kDeregisterMaster); }
void ORV_Reinitialize() { call<void>(OrvLibrary::kReinitialize); }
bool ORV_HasMaster() { return !call<bool>(OrvLibrary::kHasMaster); }
bool ORV_HasIPC() { return call<bool>(OrvLibrary::kHasIPC); }
int ORV_GetNumOrvaneClients() { return call<int>(OrvLibrary::kGetNumOrvaneClients); }
int ORV_GetNumMidiClients() { return call<int>(OrvLibrary::kGetNumMidiClients); }
void ORV_SetNoteTunings(const double* frequencies) { call<void>(OrvLibrary::kSetNoteTunings, frequencies); }
const double* ORV_GetTuningTable() { return call<const double*>(OrvLibrary::kGetTuningTable); }
void ORV_SetScaleName(const char* name) { call<void>(OrvLibrary::kSetScaleName, name); }
void ORV_SetPeriodRatio(double ratio) { call<void>(OrvLibrary::kSetPeriodRatio, ratio); }
void ORV_SetMapSize(int8_t size) { call<void>(OrvLibrary::kSetMapSize, size); }
void ORV_SetMapStartKey(int8_t key) { call<void>(OrvLibrary::kSetMapStartKey, key); }
void ORV_SetRefKey(int8_t key) { call<void>(OrvLibrary::kSetRefKey, key); }
void ORV_SetMasterBypassed(bool bypassed) { call<void>(OrvLibrary::kSetMasterBypassed, bypassed); }
void ORV_ClearNoteFilter() { call<void>(OrvLibrary::kClearNoteFilter); }
void ORV_SetNoteFilter(const uint32_t* rows) { call<void>(OrvLibrary::kSetNoteFilter, rows); }
void ORV_SetMultiChannel(bool own, int8_t channel) { call<void>(OrvLibrary::kSetMultiChannel, own, channel); }

void ORV_SetMultiChannelNoteTunings(const double* frequencies, int8_t channel)
{
    call<void>(OrvLibrary::kSetMultiChannelNoteTunings, frequencies, channel);
}

void ORV_ClearNoteFilterMultiChannel(int8_t channel)
{
    call<void>(OrvLibrary::kClearNoteFilterMultiChannel, channel);
}

void ORV_SetNoteFilterMultiChannel(const uint32_t* row, int8_t channel)
{
    call<void>(OrvLibrary::kSetNoteFilterMultiChannel, row, channel);
}

void ORV_SupplyTimeInfo(const VstTimeInfo* info, int size) { call<void>(OrvLibrary::kSupplyTimeInfo, info, size); }
