/*
 * Translates between the section and key indices and their names by searching two tables laid out
 * in the order of the enums. The lookups expect lower-cased text and lower the table names as they
 * compare. Keys with a note number are tried last, by prefix.
 */
#include "TUN_Names.h"

#include "TUN_StrUtil.h"

#include <array>

namespace TUN {

namespace {

// Must follow the order of SectionIndex: a name left out would still compile, but shift those
// after it and leave an empty one at the end.
constexpr std::array<std::string_view, kNumSections> kSectionNames = {
    "", "Scale Begin", "Scale End", "Info", "Editor Specifics", "Tuning", "Exact Tuning",
    "Functional Tuning", "Mapping", "Assignment", "_DataSet_",
};

constexpr std::array<std::string_view, kNumKeys> kKeyNames = {
    "", "Format", "FormatVersion", "FormatSpecs", "Name", "ID", "Filename", "Author", "Location",
    "Contact", "Date", "Editor", "EditorSpecs", "Description", "Keyword", "History", "Geography",
    "Instrument", "Composition", "Comments", "Note", "BaseFreq", "InitEqual", "LoopSize",
    "Keyboard", "MIDIChannels", "AllData",
};

bool equalsLower(std::string_view lower, std::string_view name)
{
    if (lower.size() != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Plain ASCII arithmetic keeps the result independent of the locale.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (lower[i] != c)
            return false;
    }
    return true;
}

// "note 69", "note69": the key name, then a note number 0..127 (white space allowed).
bool noteKey(std::string_view lowerKey, std::string_view lowerName, long& noteNumber)
{
    if (lowerKey.substr(0, lowerName.size()) != lowerName)
        return false;
    std::string rest(lowerKey.substr(lowerName.size()));
    removeWhiteSpace(rest);
    return isDigits(rest) && parseInteger(rest, noteNumber) && noteNumber <= 127;
}

} // namespace

std::string_view sectionName(int index)
{
    return index >= 0 && index < kNumSections ? kSectionNames[index] : std::string_view();
}

std::string_view keyName(int index)
{
    return index >= 0 && index < kNumKeys ? kKeyNames[index] : std::string_view();
}

int sectionIndex(std::string_view lowerName)
{
    for (int i = 1; i < kNumSections; ++i)
        if (equalsLower(lowerName, kSectionNames[i]))
            return i;
    return kSecNone;
}

int keyIndex(std::string_view lowerKey, long& noteNumber)
{
    // Starting at 1 keeps an empty key from matching index 0. Note and Keyboard are left to
    // noteKey, so that "note" without a number is not taken for a key.
    for (int i = 1; i < kNumKeys; ++i)
        if (i != kKeyNote && i != kKeyKeyboard && equalsLower(lowerKey, kKeyNames[i]))
            return i;
    if (noteKey(lowerKey, "note", noteNumber))
        return kKeyNote;
    if (noteKey(lowerKey, "keyboard", noteNumber))
        return kKeyKeyboard;
    return -1;
}

} // namespace TUN
