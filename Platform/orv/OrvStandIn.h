#pragma once
// Control interface of our stand-in for the shared tuning library libOrv, for machines that lack the
// real one. The stand-in exports the library's ORV_ functions over one model of the shared state and
// logs every ORV_ call; these functions let tests set what the library would learn from its clients
// and read back what the plug-in told it. Tests open the built module by path and resolve these
// names with dlsym, as the plug-in does with the ORV_ ones. Control calls are not logged.
#include <cstdint>

struct OrvStandInModel {
    // Set by the control interface: what the library would learn from clients and the system.
    bool hasIPC;
    int numOrvaneClients;
    int numMidiClients;

    // Set through the ORV_ functions.
    bool hasMaster;
    bool masterBypassed;
    char scaleName[256]; // longer names are cut
    double periodRatio;
    int8_t mapSize;
    int8_t mapStartKey;
    int8_t refKey;
    double noteTunings[128];
    uint32_t noteFilter[16][4]; // per channel, bit k % 32 of word k / 32 = key k filtered
    bool multiChannel[16];
    double channelNoteTunings[16][128];
    uint32_t channelNoteFilters[16][4];
    unsigned char timeInfo[88]; // the first 88 bytes of the last time information, zero-padded
    int timeInfoSize;           // the size passed with it
};

extern "C" {
// Back to the start: no master, 12-tone equal temperament, no clients, no IPC, empty log.
void OrvStandIn_Reset();
void OrvStandIn_SetClients(int orvaneClients, int midiClients);
void OrvStandIn_SetIPC(bool available);
void OrvStandIn_GetModel(OrvStandInModel* model);
int OrvStandIn_GetLogSize();
// Name of the index-th ORV_ call and the channel it was given (-1 for calls without one);
// null past the end of the log.
const char* OrvStandIn_GetLogEntry(int index, int* channel);
}
