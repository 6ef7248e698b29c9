#pragma once
// The process-wide list of symbolic tag names and their numbers, filled from an
// enumeration-like text ("kA=0, kB, kC=500, kD"). Lookups take the first match in insertion
// order. Safe to use from several threads: readers may look names up while an instance adds
// its list. Names handed out stay valid until the process ends.
#include <cstdint>
#include <string>
#include <vector>

struct ParamNameEntry {
    std::string name;
    int32_t id;
    bool operator==(const ParamNameEntry&) const = default;
};

// The entries of one text: items separated by ',', each a name optionally followed by '=' and
// a decimal number; ids count up from 0 and '=N' restarts the count at N. The name is the first
// run of printable ASCII characters of the item; an item without one is skipped.
std::vector<ParamNameEntry> parseParamNames(const char* text);

class ParamNameRegistry {
public:
    // Appends the entries of text; a text that was added before (or null) adds nothing.
    static void addNames(const char* text);
    static void add(const char* name, int32_t id);

    // -1 when absent or name is null; case-sensitive.
    static int32_t idForName(const char* name);
    // nullptr when absent.
    static const char* nameForId(int32_t id);
    // -1 when absent.
    static int32_t positionOfId(int32_t id);
    // nullptr / -1 for a position outside the list.
    static const char* nameAt(int32_t position);
    static int32_t idAt(int32_t position);
    static int32_t count();
};
