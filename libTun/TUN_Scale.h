#pragma once

#include "TUN_Error.h"
#include "TUN_Formula.h"
#include "TUN_MIDIChannelRange.h"
#include "TUN_Names.h"

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

namespace TUN {

class CSCL_Import;
class CStringParser;

// One "AnaMark-TUN" data set (".tun", versions 0 to 2): 128 note frequencies, the formulas of
// its functional tuning, a keyboard map with an optional loop, MIDI channel ranges and the
// [Info] strings.
class CSingleScale : public CErrBase {
public:
    // Which section supplied the tuning; a higher one outranks a lower one.
    enum TuningKind : int {
        kNoTuning = 0,
        kTuning = kSecTuning,                     // [Tuning]: whole cents per note
        kExactTuning = kSecExactTuning,           // [Exact Tuning]: fractional cents per note
        kFunctionalTuning = kSecFunctionalTuning, // [Functional Tuning]: formulas
    };

    static constexpr long kDefaultBaseNote = 69;
    static constexpr double kDefaultBaseFreq = 440.0;

    CSingleScale();
    ~CSingleScale() override = default;
    CSingleScale(const CSingleScale&) = default;
    CSingleScale& operator=(const CSingleScale&) = default;

    void reset();

    // 0 when the file cannot be opened ("Error opening the file.") or holds no data set,
    // else as Read.
    long ReadFromFile(const std::string& path);
    // Reads one data set from the parser's position: 1 on success, 0 when the input holds no
    // section at all, -1 on any other error (text in getError()). Call again on the same parser
    // for the next data set of a file that holds several.
    long Read(CStringParser& parser);

    // Writes the data set for the format versions lowest..highest (0, 100 = version 1,
    // 200 = version 2; highest capped at 200). False, with nothing written, when lowest > highest
    // ("Error in version settings - file not written."), and when any write (or, for a path, the
    // close) fails.
    bool Write(std::ostream& out, long lowest = 0, long highest = 200);
    bool WriteToFile(const std::string& path, long lowest = 0, long highest = 200);

    int getTuningKind() const { return m_kind; }

    // [Scale Begin].
    const std::string& getFormat() const { return m_format; }
    long getFormatVersion() const { return m_formatVersion; }
    const std::string& getFormatSpecs() const { return m_formatSpecs; }

    // [Info] strings by key index (kKeyName .. kKeyComments, except the two lists).
    const std::string& getInfo(int key) const;
    void setInfo(int key, std::string value);
    const std::string& getName() const { return getInfo(kKeyName); }
    const std::string& getDescription() const { return getInfo(kKeyDescription); }
    const std::vector<std::string>& getKeywords() const { return m_keywords; }
    const std::vector<std::string>& getCompositions() const { return m_compositions; }
    void addKeyword(std::string keyword) { m_keywords.push_back(std::move(keyword)); }
    void addComposition(std::string composition) { m_compositions.push_back(std::move(composition)); }

    // The equal-tempered base: freqs[i] = freq x 2^((i - note)/12); drops every formula.
    void setNoteBase(long note, double freq);
    long getBaseNote() const { return m_baseNote; }
    double getBaseFreq() const { return m_baseFreq; }

    const FreqTable& getFrequencies() const { return m_freqs; }
    // Out of 0..127 gives 0.
    double getFrequency(long note) const;

    // Formulas in the order they were added (file order).
    const std::vector<CFormula>& getFormulas() const { return m_formulas; }
    // Evaluates the formula on the table and appends it; false (nothing changed) when refused.
    bool addFormula(const CFormula& formula);
    // Parses the text as the formula of note, then as above.
    bool addFormula(long note, const std::string& text);

    // A functional tuning from a Scala scale and map: base at the map's reference note and
    // frequency, one formula per scale entry on note 0, a loop formula with the period and the
    // map's reference frequency; the keyboard map stays the identity.
    bool buildFromScala(const CSCL_Import& scala);

    // Keyboard map: key -> note, with a loop of size L > 0 key k plays
    // k + entry[k mod L] - (k mod L).
    void resetKeyboardMap();
    void setLoopSize(long size) { m_loopSize = size < 0 ? 0 : size; }
    long getLoopSize() const { return m_loopSize; }
    // Key outside 0..127 is ignored / gives 0.
    void setKeyboardEntry(long key, long note);
    long getKeyboardEntry(long key) const;
    // The note (clamped to 0..127) that key plays (key clamped to 0..127).
    long getMappedNote(long key) const;
    bool isIdentityMap() const;

    // [Assignment]: empty means every channel.
    const std::vector<CMIDIChannelRange>& getChannelRanges() const { return m_channelRanges; }
    void setChannelRanges(std::vector<CMIDIChannelRange> ranges) { m_channelRanges = std::move(ranges); }
    bool isChannelAssigned(long channel) const;

private:
    struct ReadState;

    bool readKey(int section, const std::string& key, const std::string& value, ReadState& state);
    bool readStringValue(const std::string& value, std::string& out);
    bool readIntegerValue(const std::string& value, long& out);
    bool readFloatValue(const std::string& value, double& out);
    bool readInitEqual(const std::string& value);
    bool readChannelRanges(const std::string& value);
    long finishRead(ReadState& state);
    bool checkVersions(long& lowest, long& highest);
    std::string dataSetText(long lowest, long highest) const;

    int m_kind = kNoTuning;
    std::array<std::string, kNumKeys> m_info;
    std::vector<std::string> m_keywords;
    std::vector<std::string> m_compositions;
    long m_lineNumber = -1;
    std::string m_format;
    long m_formatVersion = 0;
    std::string m_formatSpecs;
    std::vector<CMIDIChannelRange> m_channelRanges;
    long m_baseNote = kDefaultBaseNote;
    double m_baseFreq = kDefaultBaseFreq;
    FreqTable m_freqs{};
    std::vector<CFormula> m_formulas;
    std::array<long, kNumNotes> m_keyboard{};
    long m_loopSize = 0;
};

} // namespace TUN
