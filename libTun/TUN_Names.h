#pragma once

// Section and key names of the ".tun" format. Index 0 is the empty name in both tables.

#include <string_view>

namespace TUN {

enum SectionIndex : int {
    kSecNone = 0,
    kSecScaleBegin,
    kSecScaleEnd,
    kSecInfo,
    kSecEditorSpecifics,
    kSecTuning,
    kSecExactTuning,
    kSecFunctionalTuning,
    kSecMapping,
    kSecAssignment,
    kSecDataSet,
    kNumSections
};

enum KeyIndex : int {
    kKeyNone = 0,
    kKeyFormat,
    kKeyFormatVersion,
    kKeyFormatSpecs,
    kKeyName,
    kKeyID,
    kKeyFilename,
    kKeyAuthor,
    kKeyLocation,
    kKeyContact,
    kKeyDate,
    kKeyEditor,
    kKeyEditorSpecs,
    kKeyDescription,
    kKeyKeyword,
    kKeyHistory,
    kKeyGeography,
    kKeyInstrument,
    kKeyComposition,
    kKeyComments,
    kKeyNote,
    kKeyBaseFreq,
    kKeyInitEqual,
    kKeyLoopSize,
    kKeyKeyboard,
    kKeyMIDIChannels,
    kKeyAllData,
    kNumKeys
};

// The name at an index; empty for an index outside the table.
std::string_view sectionName(int index);
std::string_view keyName(int index);

// The section index of a lower-cased section name (kSecNone for any other name).
int sectionIndex(std::string_view lowerName);

// The key index of a lower-cased key, or -1 when the key is not in the table or is a "Note" /
// "Keyboard" key without a note number 0..127. noteNumber receives that number.
int keyIndex(std::string_view lowerKey, long& noteNumber);

} // namespace TUN
