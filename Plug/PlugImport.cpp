// Tuning files brought in by the editor's import dialog and its scale box (main thread). The
// tunings stay locked for the whole import, so the audio thread never sees one half loaded; its
// SysEx waits for the next block meanwhile.
#include "Plug.h"

#include "Alerts.h"
#include "FileHelpers.h"
#include "TuningImport.h"

#include <cstdio>
#include <vector>

int Plug::importTuningFile(const char* path)
{
    if (!path)
        return 0;
    TuningLock lock(*this);
    const tuningimport::ImportResult imported = tuningimport::importTuningFile(path, mainScale, channelScales);
    if (!imported.result)
        return 0;
    mtsBulkOrSingle.store(false, std::memory_order_relaxed);
    finishImport(imported.channelMask);
    return 1;
}

int Plug::importKbmFile(const char* path)
{
    if (!path)
        return 0;
    TuningLock lock(*this);
    if (isMtsBulkOrSingle()) {
        // Such a tuning has no scale for a map to select from; the refusal counts as handled.
        Alerts::instance().add(
            kProduct, "Error: kbm mapping cannot be applied to MTS Bulk Tuning Dump or Single Note Tuning Change");
        return 1;
    }
    const tuningimport::ImportResult imported = tuningimport::importKbmFile(path, mainScale, channelScales);
    if (!imported.result)
        return 0;
    finishImport(imported.channelMask);
    return 1;
}

// Tuning lock held.
void Plug::finishImport(uint16_t mask)
{
    multiChannelMask.store(mask, std::memory_order_relaxed);
    pushOrRefresh(true);
}

int Plug::importSysexFile(const char* path)
{
    FILE* file = path ? plugcore::openFile(path, "rb") : nullptr;
    if (!file)
        return 0;
    std::vector<unsigned char> bytes;
    unsigned char chunk[16384];
    size_t got = 0;
    while (bytes.size() <= kMaxSysexFileSize && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool readFailed = std::ferror(file) != 0; // a folder, or a read error part way
    std::fclose(file);
    if (readFailed || bytes.size() > kMaxSysexFileSize)
        return 0;
    if (!bytes.empty())
        parseMtsSysex(bytes.data(), static_cast<int>(bytes.size()));
    return 1;
}
