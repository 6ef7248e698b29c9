#pragma once
// The link to the shared tuning library libOrv, which hands the master's tuning to client plug-ins.
// The library is optional: the module opens it once when it loads (Plug/Bundle/OrvLibraryStart.cpp),
// and every ORV_ wrapper below does nothing and answers 0, false or null while the library or its
// function is missing, so an instance without it simply works alone. Nothing closes it at exit:
// an instance that a host releases late (from its own static destructors) still reaches it, and
// the system unloads it with the process.
#include <array>
#include <cstdint>
#include <span>

struct VstTimeInfo;

class OrvLibrary {
public:
    // The library's functions in table order. Some are resolved but never called by this program.
    enum Function {
        kRegisterMaster,
        kDeregisterMaster,
        kReinitialize,
        kHasMaster,
        kHasIPC,
        kGetNumClients,
        kGetNumOrvaneClients,
        kGetNumMidiClients,
        kSetNoteTunings,
        kSetNoteTuning,
        kGetTuningTable,
        kSetScaleName,
        kSetPeriodRatio,
        kSetMapSize,
        kSetMapStartKey,
        kSetRefKey,
        kSetMasterBypassed,
        kSendDump,
        kFilterNote,
        kClearNoteFilter,
        kSetNoteFilter,
        kSetMultiChannel,
        kSetMultiChannelNoteTunings,
        kSetMultiChannelNoteTuning,
        kGetMultiChannelTuningTable,
        kFilterNoteMultiChannel,
        kClearNoteFilterMultiChannel,
        kSetNoteFilterMultiChannel,
        kSupplyTimeInfo,
        kNumFunctions
    };

    static constexpr std::array<const char*, kNumFunctions> kFunctionNames = {
        "ORV_RegisterMaster",
        "ORV_DeregisterMaster",
        "ORV_Reinitialize",
        "ORV_HasMaster",
        "ORV_HasIPC",
        "ORV_GetNumClients",
        "ORV_GetNumOrvaneClients",
        "ORV_GetNumMidiClients",
        "ORV_SetNoteTunings",
        "ORV_SetNoteTuning",
        "ORV_GetTuningTable",
        "ORV_SetScaleName",
        "ORV_SetPeriodRatio",
        "ORV_SetMapSize",
        "ORV_SetMapStartKey",
        "ORV_SetRefKey",
        "ORV_SetMasterBypassed",
        "ORV_SendDump",
        "ORV_FilterNote",
        "ORV_ClearNoteFilter",
        "ORV_SetNoteFilter",
        "ORV_SetMultiChannel",
        "ORV_SetMultiChannelNoteTunings",
        "ORV_SetMultiChannelNoteTuning",
        "ORV_GetMultiChannelTuningTable",
        "ORV_FilterNoteMultiChannel",
        "ORV_ClearNoteFilterMultiChannel",
        "ORV_SetNoteFilterMultiChannel",
        "ORV_SupplyTimeInfo",
    };

    // Where the library is installed, tried in this order when the shipped module loads.
    static constexpr std::array<const char*, 2> kLibraryPaths = {
        "/Library/Application Support/Orvane/libOrv.dylib",
        "/usr/local/lib/libOrv.so",
    };

    // Closes any open library, then opens the first of `paths` that loads and resolves every
    // function it has. Returns false (and leaves every entry null) when none loads. Main thread.
    static bool load(std::span<const char* const> paths);
    // Clears every entry, then closes the library. Main thread, while no instance calls it.
    static void close();

    static bool isLoaded();
    static bool isResolved(Function function);
};

// Wrappers, callable from any thread. Buffers are only read during the call (the library copies them).
void ORV_RegisterMaster();
void ORV_DeregisterMaster();
void ORV_Reinitialize();
// Negated: true when no master is registered, so this instance may take the role; also true
// without the library, which makes every instance its own master.
bool ORV_HasMaster();
bool ORV_HasIPC();
int ORV_GetNumOrvaneClients();
int ORV_GetNumMidiClients();
void ORV_SetNoteTunings(const double* frequencies); // 128 values in Hz
const double* ORV_GetTuningTable();                 // 128 values; copy them at once
void ORV_SetScaleName(const char* name);
void ORV_SetPeriodRatio(double ratio);
void ORV_SetMapSize(int8_t size);
void ORV_SetMapStartKey(int8_t key);
void ORV_SetRefKey(int8_t key);
void ORV_SetMasterBypassed(bool bypassed);
void ORV_ClearNoteFilter();
// 16 rows (channels) of 128 bits, four words a row; bit k % 32 of word k / 32 set = key k not played.
void ORV_SetNoteFilter(const uint32_t* rows);
void ORV_SetMultiChannel(bool own, int8_t channel); // channel 0..15
void ORV_SetMultiChannelNoteTunings(const double* frequencies, int8_t channel);
void ORV_ClearNoteFilterMultiChannel(int8_t channel);
void ORV_SetNoteFilterMultiChannel(const uint32_t* row, int8_t channel); // one row of four words
void ORV_SupplyTimeInfo(const VstTimeInfo* info, int size);
