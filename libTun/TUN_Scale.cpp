/*
 * Holds one tuning as a table of 128 frequencies together with the formulas that lead to it and a
 * keyboard map, and reads and writes it as text. Read follows the section headers and passes key
 * lines to readKey. Values of the two plain tables are collected in a ReadState and turned into
 * frequencies and formulas by finishRead, whereas formulas take effect line by line. Evaluated in
 * order from the note base, m_formulas are to give m_freqs again, so setNoteBase, which refills
 * the table, also clears them. Both writers check the versions first and then output dataSetText.
 */
#include "TUN_Scale.h"

#include "TUN_SCL_Import.h"
#include "TUN_StrUtil.h"
#include "TUN_StringParser.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <ostream>

namespace TUN {

namespace {

constexpr const char* kFormatName = "AnaMark-TUN";
constexpr const char* kFormatSpecs = "AnaMark-TUN format, version 2.00";
constexpr long kVersion1 = 100;
constexpr long kVersion2 = 200;

constexpr const char* kMsgNoDataSet = "No scale dataset found";
constexpr const char* kMsgScaleEndMissing = "[Scale End] missing at file end or read error.";
constexpr const char* kMsgSectionVersion = "Section not version compliant.";
constexpr const char* kMsgSyntax = "Syntax error";
constexpr const char* kMsgFormat = "Format not supported.";
constexpr const char* kMsgDate = "Date format mismatch. YYYY-MM-DD expected!";
constexpr const char* kMsgString = "Value type mismatch. String expected!";
constexpr const char* kMsgInteger = "Value type mismatch. Integer expected!";
constexpr const char* kMsgFloat = "Value type mismatch. Float expected!";
constexpr const char* kMsgBlock = "Value type mismatch. Function parameter block expected!";
constexpr const char* kMsgComma = "Coma after parameter 1 missing!";
constexpr const char* kMsgTrailing = "No more data expected after parameter 2!";
constexpr const char* kMsgFormula = "Formula syntax error or parameter refers to invalid note index!";
constexpr const char* kMsgChannels =
    "Error in MIDI channel range: syntax error or values exceed the range 1-65535!";
constexpr const char* kMsgNoTuning = "No tuning data found!";
constexpr const char* kMsgComposition =
    "Composition format mismatch. \"Musician or Band|Album|Title|Year|Misc\" expected!";
constexpr const char* kMsgVersions = "Error in version settings - file not written.";

bool isTuningSection(int section)
{
    return section == kSecTuning || section == kSecExactTuning || section == kSecFunctionalTuning;
}

bool isInfoKey(int key)
{
    return key >= kKeyName && key <= kKeyComments;
}

// An unknown section passes, to be skipped by Read rather than refused. Below version 100 no known
// section is allowed, so after [Scale Begin] a FormatVersion line has to come before the next
// known section.
bool sectionAllowed(int section, long version)
{
    if (section == kSecNone)
        return true;
    if (version >= kVersion2)
        return section >= kSecScaleBegin && section <= kSecAssignment;
    if (version >= kVersion1)
        return section == kSecTuning || section == kSecExactTuning;
    return false;
}

bool keyBelongsTo(int key, int section)
{
    switch (key) {
    case kKeyFormat:
    case kKeyFormatVersion:
    case kKeyFormatSpecs: return section == kSecScaleBegin;
    case kKeyNote: return isTuningSection(section);
    case kKeyBaseFreq: return section == kSecExactTuning;
    case kKeyInitEqual: return section == kSecFunctionalTuning;
    case kKeyLoopSize:
    case kKeyKeyboard: return section == kSecMapping;
    case kKeyMIDIChannels: return section == kSecAssignment;
    default: return isInfoKey(key) && section == kSecInfo;
    }
}

bool isWholeNumber(double x)
{
    return std::isfinite(x) && std::floor(x) == x;
}

// Whole cents for a version 0 table; values beyond any pitch are cut to stay convertible.
long long wholeCents(double cents)
{
    if (!std::isfinite(cents))
        return 0;
    return static_cast<long long>(std::clamp(std::round(cents), -1.0e15, 1.0e15));
}

void section(std::string& text, int index)
{
    text += '\n';
    text += bracket(sectionName(index));
    text += '\n';
}

void keyLine(std::string& text, std::string_view key, std::string_view value)
{
    text += key;
    text += " = ";
    text += value;
    text += '\n';
}

std::string noteKey(int key, long note)
{
    return std::string(keyName(key)) + " " + intToText(note);
}

} // namespace

// Note values held back until the whole data set is read: BaseFreq may follow the notes it applies
// to, and a higher-ranking section may still replace them. highestExact stays -1 while no exact
// note was read.
struct CSingleScale::ReadState {
    std::array<long, kNumNotes> cents{};
    std::array<double, kNumNotes> exact{};
    long highestExact = -1;
    double exactBase = kMidiNote0Freq;
};

CSingleScale::CSingleScale()
{
    reset();
}

// Leaves m_kind and the error text to the callers. setNoteBase clears the formulas along with the
// table.
void CSingleScale::reset()
{
    for (std::string& s : m_info)
        s.clear();
    m_keywords.clear();
    m_compositions.clear();
    m_format.clear();
    m_formatVersion = 0;
    m_formatSpecs.clear();
    m_channelRanges.clear();
    setNoteBase(kDefaultBaseNote, kDefaultBaseFreq);
    resetKeyboardMap();
}

const std::string& CSingleScale::getInfo(int key) const
{
    static const std::string empty;
    return key >= 0 && key < kNumKeys ? m_info[static_cast<size_t>(key)] : empty;
}

void CSingleScale::setInfo(int key, std::string value)
{
    if (key >= 0 && key < kNumKeys)
        m_info[static_cast<size_t>(key)] = std::move(value);
}

void CSingleScale::setNoteBase(long note, double freq)
{
    m_baseNote = note;
    m_baseFreq = freq;
    // Equal temperament around the base: with note 69 at 440 Hz, note 81 gets 440 x 2^(12/12) =
    // 880 Hz. The note is taken as double, so that one far outside the table cannot overflow the
    // subtraction.
    for (int i = 0; i < kNumNotes; ++i)
        m_freqs[static_cast<size_t>(i)] = freq * std::exp2((i - static_cast<double>(note)) / 12.0);
    m_formulas.clear();
}

double CSingleScale::getFrequency(long note) const
{
    return note >= 0 && note < kNumNotes ? m_freqs[static_cast<size_t>(note)] : 0.0;
}

bool CSingleScale::addFormula(const CFormula& formula)
{
    // Evaluating first keeps table and list in step: a refused formula changes neither.
    if (!formula.evaluate(m_freqs))
        return false;
    m_formulas.push_back(formula);
    return true;
}

bool CSingleScale::addFormula(long note, const std::string& text)
{
    CFormula formula;
    // Set before parse, which keeps the note and needs it to cut the loop and check the operands.
    formula.note = note;
    return formula.parse(text) && addFormula(formula);
}

// Notes 1..n-1 are set against note 0, the loop repeats them from note n upward, and the absolute
// formula last moves the whole table to the reference pitch. The order is binding, as the loop
// reads the notes set before it and the scaling must include them all. Of the keyboard map only
// the reference note and frequency are used.
bool CSingleScale::buildFromScala(const CSCL_Import& scala)
{
    clearError();
    reset();
    m_kind = kFunctionalTuning;
    setNoteBase(scala.getRefNote(), scala.getRefFreq());
    setInfo(kKeyDescription, scala.getDescription());

    const long n = scala.getNoteCount();
    bool ok = true;
    for (long i = 1; i < n; ++i) {
        const double num = scala.getNum(i);
        const double den = scala.getDen(i);
        // A cents pitch is held as a ratio over 1, so a numerator that is not whole gives it away:
        // 700 cents, about 1.4983, goes back to cents, while 3/2 stays a ratio. Cents whose ratio
        // comes out whole go in as a ratio of the same pitch.
        const bool centsEntry = den == 1.0 && !isWholeNumber(num);
        // ok is tested last so that the remaining formulas are added even after one is refused.
        // Notes beyond 127, in a larger scale, are stored without effect on the table.
        ok = addFormula(centsEntry ? CFormula::reference(i, 0, 1.0, 1.0, ratioToCents(num))
                                   : CFormula::reference(i, 0, num, den)) && ok;
    }
    ok = addFormula(CFormula::periodLoop(n, n, scala.getNum(n), scala.getDen(n))) && ok;
    ok = addFormula(CFormula::absolute(scala.getRefNote(), scala.getRefFreq())) && ok;
    return ok;
}

void CSingleScale::resetKeyboardMap()
{
    for (int i = 0; i < kNumNotes; ++i)
        m_keyboard[static_cast<size_t>(i)] = i;
    m_loopSize = 0;
}

void CSingleScale::setKeyboardEntry(long key, long note)
{
    if (key >= 0 && key < kNumNotes)
        m_keyboard[static_cast<size_t>(key)] = note;
}

long CSingleScale::getKeyboardEntry(long key) const
{
    return key >= 0 && key < kNumNotes ? m_keyboard[static_cast<size_t>(key)] : 0;
}

long CSingleScale::getMappedNote(long key) const
{
    const long k = std::clamp(key, 0L, kNumNotes - 1L);
    if (m_loopSize < 1)
        return std::clamp(m_keyboard[static_cast<size_t>(k)], 0L, kNumNotes - 1L);
    // With a loop the entries repeat, moved up by the loop size each time round. With size 12 and
    // entry 1 set to 0, key 13 has i = 1 and gives 13 + 0 - 1 = 12. For a size above 127 i equals
    // the key, so the index stays inside the array.
    const long i = k % m_loopSize;
    // The entry is cut first so that the sum cannot overflow; the result is clamped anyway.
    const long entry = std::clamp(m_keyboard[static_cast<size_t>(i)], -2L * kNumNotes, 2L * kNumNotes);
    return std::clamp(k + entry - i, 0L, kNumNotes - 1L);
}

bool CSingleScale::isIdentityMap() const
{
    // Only entries in use count; those beyond the loop size have no effect on getMappedNote.
    const long count = m_loopSize < 1 ? kNumNotes : std::min<long>(m_loopSize, kNumNotes);
    for (long i = 0; i < count; ++i)
        if (m_keyboard[static_cast<size_t>(i)] != i)
            return false;
    return true;
}

bool CSingleScale::isChannelAssigned(long channel) const
{
    return m_channelRanges.empty() ||
           std::any_of(m_channelRanges.begin(), m_channelRanges.end(),
                       [channel](const CMIDIChannelRange& r) { return r.contains(channel); });
}

long CSingleScale::ReadFromFile(const std::string& path)
{
    clearError();
    CStringParser parser(path);
    if (!parser.isOpen()) {
        setError("Error opening the file.");
        return 0;
    }
    return Read(parser);
}

// Returns 1 for a data set read, 0 when there is none and -1 on an error, with the text in the
// error record. Lines behind [Scale End] are left in the parser.
long CSingleScale::Read(CStringParser& parser)
{
    clearError();
    m_kind = kNoTuning;
    reset();
    ReadState state;
    // Notes that a plain table leaves out keep these values, 100 cents apart, so note 60 stays at
    // 6000, unless finishRead repeats a period over them.
    for (int n = 0; n < kNumNotes; ++n) {
        state.cents[static_cast<size_t>(n)] = 100L * n;
        state.exact[static_cast<size_t>(n)] = 100.0 * n;
    }

    if (!parser.readLine(m_lineNumber)) {
        setError(kMsgNoDataSet, m_lineNumber);
        return 0;
    }
    bool sectionSeen = false;
    bool ended = false;
    int current = kSecNone;
    // continue jumps to the loop condition, which reads the next line, so a skipped line still
    // moves the parser on.
    do {
        const std::string& line = parser.line();
        if (line.empty() || line[0] == ';')
            continue;
        std::string header = line;
        if (unwrapSectionHeader(header)) {
            const int index = sectionIndex(header);
            if (index != kSecScaleBegin) {
                if (!sectionSeen) {
                    // A version 1 data set has no [Scale Begin].
                    m_format = kFormatName;
                    m_formatVersion = kVersion1;
                    m_formatSpecs = kFormatSpecs;
                }
                if (!sectionAllowed(index, m_formatVersion)) {
                    setError(kMsgSectionVersion, m_lineNumber);
                    return -1;
                }
            }
            sectionSeen = true;
            if (index == kSecScaleEnd) {
                ended = true;
                break;
            }
            // m_kind holds the index of the highest tuning section so far and relies on the order
            // Tuning, Exact Tuning, Functional Tuning in SectionIndex. After [Exact Tuning], a
            // [Tuning] section is skipped while [Functional Tuning] takes over.
            if (isTuningSection(index) && m_kind > index) {
                current = kSecNone; // outranked by a tuning section read before
            } else {
                current = index;
                if (isTuningSection(index))
                    m_kind = index;
            }
            continue;
        }
        // Lines here are not split into key and value, so free text is no syntax error.
        if (current == kSecNone || current == kSecEditorSpecifics)
            continue;
        std::string key;
        std::string value;
        if (!getKeyAndValue(line, key, value)) {
            setError(kMsgSyntax, m_lineNumber);
            return -1;
        }
        if (!readKey(current, key, value, state))
            return -1;
    } while (parser.readLine(m_lineNumber));

    if (!ended) {
        if (!sectionSeen) {
            setError(kMsgNoDataSet, m_lineNumber);
            return 0;
        }
        // From version 2 on a missing end is refused, even if the tuning was complete; version 1
        // has no end mark.
        if (m_formatVersion >= kVersion2) {
            setError(kMsgScaleEndMissing, m_lineNumber);
            return -1;
        }
    }
    return finishRead(state);
}

long CSingleScale::finishRead(ReadState& state)
{
    switch (m_kind) {
    case kTuning: {
        // The table already gives one value per key, so entries read from [Mapping] are dropped.
        resetKeyboardMap();
        // Has to come before the table is filled, since it overwrites all notes and clears the
        // formulas. With note 0 at 50 cents and note 69 at 6950, the formula for note 69 holds
        // 6900.
        setNoteBase(0, centsToFreq(static_cast<double>(state.cents[0]), kMidiNote0Freq));
        for (size_t n = 0; n < kNumNotes; ++n)
            m_freqs[n] = centsToFreq(static_cast<double>(state.cents[n]), kMidiNote0Freq);
        // The formulas hold each note against note 0, so that evaluating them from the base
        // (note 0 at its own frequency) gives the table again.
        for (long n = kNumNotes - 1; n >= 0; --n)
            m_formulas.push_back(CFormula::reference(
                n, 0, 1.0, 1.0,
                static_cast<double>(state.cents[static_cast<size_t>(n)]) - static_cast<double>(state.cents[0])));
        return 1;
    }
    case kExactTuning: {
        resetKeyboardMap();
        const long h = state.highestExact;
        // The highest note given marks the period, and the notes from there on repeat those below
        // it. With note 12 at 1200 and note 1 at 90, note 13 gets 1290 and note 25 gets 2490.
        // Highest note 127 leaves nothing to fill, and 0 or none gives no period.
        if (h >= 1 && h <= kNumNotes - 2) {
            const double period = state.exact[static_cast<size_t>(h)];
            for (long n = h; n < kNumNotes; ++n)
                state.exact[static_cast<size_t>(n)] = state.exact[static_cast<size_t>(n - h)] + period;
        }
        setNoteBase(0, state.exactBase);
        for (size_t n = 0; n < kNumNotes; ++n)
            m_freqs[n] = centsToFreq(state.exact[n], state.exactBase);
        // Note 0 comes last, so re-evaluating the formulas from the base reproduces the table.
        for (long n = kNumNotes - 1; n >= 0; --n)
            m_formulas.push_back(CFormula::reference(n, 0, 1.0, 1.0, state.exact[static_cast<size_t>(n)]));
        return 1;
    }
    // Formulas were evaluated as they were read, and the keyboard map stays as read.
    case kFunctionalTuning: return 1;
    default: setError(kMsgNoTuning, m_lineNumber); return -1;
    }
}

bool CSingleScale::readStringValue(const std::string& value, std::string& out)
{
    std::string text = value;
    if (!unwrapQuotedString(text))
        return setError(kMsgString, m_lineNumber);
    out = std::move(text);
    return true;
}

bool CSingleScale::readIntegerValue(const std::string& value, long& out)
{
    if (!parseInteger(value, out))
        return setError(kMsgInteger, m_lineNumber);
    return true;
}

bool CSingleScale::readFloatValue(const std::string& value, double& out)
{
    if (!parseFloat(value, out))
        return setError(kMsgFloat, m_lineNumber);
    return true;
}

bool CSingleScale::readKey(int current, const std::string& key, const std::string& value, ReadState& state)
{
    long note = 0;
    const int index = keyIndex(key, note);
    // Keys that are unknown or stand in the wrong section are passed over without an error.
    if (index < 0 || !keyBelongsTo(index, current))
        return true;
    const auto at = static_cast<size_t>(note);

    switch (index) {
    case kKeyFormat: {
        std::string format;
        if (!readStringValue(value, format))
            return false;
        if (format != kFormatName)
            return setError(kMsgFormat, m_lineNumber);
        m_format = format;
        return true;
    }
    case kKeyFormatVersion: return readIntegerValue(value, m_formatVersion);
    case kKeyFormatSpecs: return readStringValue(value, m_formatSpecs);
    case kKeyDate: {
        std::string date;
        if (!readStringValue(value, date))
            return false;
        if (!isDate(date))
            return setError(kMsgDate, m_lineNumber);
        m_info[kKeyDate] = date;
        return true;
    }
    // These two may occur more than once and are collected in file order; other info keys keep the
    // last value. Empty strings are dropped.
    case kKeyKeyword:
    case kKeyComposition: {
        std::string text;
        if (!readStringValue(value, text))
            return false;
        if (text.empty())
            return true;
        if (index == kKeyComposition) {
            if (std::count(text.begin(), text.end(), '|') != 4)
                return setError(kMsgComposition, m_lineNumber);
            m_compositions.push_back(std::move(text));
        } else {
            m_keywords.push_back(std::move(text));
        }
        return true;
    }
    // Plain values are merely collected, while a formula changes the table right away, so it sees
    // the notes as left by the lines before it.
    case kKeyNote:
        if (current == kSecTuning)
            return readIntegerValue(value, state.cents[at]);
        if (current == kSecExactTuning) {
            state.highestExact = std::max(state.highestExact, note);
            return readFloatValue(value, state.exact[at]);
        } else {
            std::string text;
            if (!readStringValue(value, text))
                return false;
            if (!addFormula(note, text))
                return setError(kMsgFormula, m_lineNumber);
            return true;
        }
    case kKeyBaseFreq: return readFloatValue(value, state.exactBase);
    case kKeyInitEqual: return readInitEqual(value);
    case kKeyLoopSize: {
        long size = 0;
        if (!readIntegerValue(value, size))
            return false;
        setLoopSize(size);
        return true;
    }
    // No range limit is applied here, as getMappedNote clamps the result on use.
    case kKeyKeyboard: return readIntegerValue(value, m_keyboard[at]);
    case kKeyMIDIChannels: return readChannelRanges(value);
    default:
        if (isInfoKey(index))
            return readStringValue(value, m_info[static_cast<size_t>(index)]);
        return true;
    }
}

// "(" note "," frequency ")"
bool CSingleScale::readInitEqual(const std::string& value)
{
    std::string block = value;
    if (!unwrapParameterBlock(block))
        return setError(kMsgBlock, m_lineNumber);
    size_t pos = 0;
    long note = 0;
    double freq = 0.0;
    if (!readInteger(block, pos, note))
        return setError(kMsgInteger, m_lineNumber);
    while (pos < block.size() && isWhiteSpace(block[pos]))
        ++pos;
    if (pos >= block.size() || block[pos] != ',')
        return setError(kMsgComma, m_lineNumber);
    ++pos;
    if (!readFloat(block, pos, freq))
        return setError(kMsgFloat, m_lineNumber);
    while (pos < block.size() && isWhiteSpace(block[pos]))
        ++pos;
    if (pos != block.size())
        return setError(kMsgTrailing, m_lineNumber);
    // A base that is not a positive frequency would zero the table or flip its sign.
    if (!(freq > 0.0 && std::isfinite(freq)))
        return setError(kMsgFormula, m_lineNumber);
    // Clears the formulas collected so far, so InitEqual has to stand before the Note lines that
    // build on it.
    setNoteBase(note, freq);
    return true;
}

bool CSingleScale::readChannelRanges(const std::string& value)
{
    std::string text;
    if (!readStringValue(value, text))
        return false;
    // A later line replaces the ranges of an earlier one. "1-4, 10" gives the ranges 1..4 and
    // 10..10.
    m_channelRanges.clear();
    std::vector<std::string> parts;
    split(text, ',', parts, true, true);
    for (const std::string& part : parts) {
        CMIDIChannelRange range;
        if (!range.fromText(part))
            return setError(kMsgChannels, m_lineNumber);
        m_channelRanges.push_back(range);
    }
    return true;
}

bool CSingleScale::checkVersions(long& lowest, long& highest)
{
    // The arguments are narrowed in place for the caller: 0..999 becomes 0..200, while 201..999
    // ends up with its lower end above the upper and is refused.
    highest = std::min(highest, kVersion2);
    lowest = std::max(lowest, 0L);
    if (lowest > highest)
        return setError(kMsgVersions);
    return true;
}

std::string CSingleScale::dataSetText(long lowest, long highest) const
{
    // A range can cover several versions. For 0..200 the same tuning is written three times, and
    // Read keeps the highest-ranking section.
    const auto holds = [lowest, highest](long version) { return lowest <= version && version <= highest; };
    const bool v0 = holds(0);
    const bool v1 = holds(kVersion1);
    const bool v2 = holds(kVersion2);
    const bool mapped = !isIdentityMap();
    std::string text;

    if (v1 || v2) {
        text += ";\n; Tuning data set in the AnaMark-TUN format.\n";
        text += "; Readers of older versions skip the sections they do not know.\n;\n";
        section(text, kSecScaleBegin);
        keyLine(text, keyName(kKeyFormat), quote(kFormatName));
        // Version 2 even when just version 1 was asked for, because Read accepts [Info] and [Scale
        // End] from version 2 on.
        keyLine(text, keyName(kKeyFormatVersion), intToText(kVersion2));
        keyLine(text, keyName(kKeyFormatSpecs), quote(kFormatSpecs));
    }
    if (v2 && !m_channelRanges.empty()) {
        std::string ranges;
        for (const CMIDIChannelRange& range : m_channelRanges)
            ranges += (ranges.empty() ? "" : ", ") + range.toText();
        section(text, kSecAssignment);
        keyLine(text, keyName(kKeyMIDIChannels), quote(ranges));
    }
    if (v1 || v2) {
        section(text, kSecInfo);
        for (int key = kKeyName; key <= kKeyComments; ++key) {
            if (key == kKeyKeyword || key == kKeyComposition) {
                for (const std::string& entry : key == kKeyKeyword ? m_keywords : m_compositions)
                    keyLine(text, keyName(key), quote(entry));
            } else if (!m_info[static_cast<size_t>(key)].empty()) {
                keyLine(text, keyName(key), quote(m_info[static_cast<size_t>(key)]));
            }
        }
    }
    if (v2) {
        section(text, kSecFunctionalTuning);
        // Comes before the notes, as readInitEqual discards formulas read earlier. The formulas
        // keep their order, since each can depend on those before it.
        keyLine(text, keyName(kKeyInitEqual), "(" + intToText(m_baseNote) + ", " + floatToText(m_baseFreq) + ")");
        for (const CFormula& formula : m_formulas)
            keyLine(text, noteKey(kKeyNote, formula.note), quote(formula.toText()));
    }
    // Without a [Mapping] section the note tables carry the keyboard map themselves.
    const auto keyFreq = [this, v2](long key) { return m_freqs[static_cast<size_t>(v2 ? key : getMappedNote(key))]; };
    if (v1) {
        if (mapped && !v2)
            text += "\n; The frequencies below include the keyboard mapping.\n";
        // All 128 notes are written against kMidiNote0Freq, the base Read assumes without a
        // BaseFreq line. With note 127 present finishRead repeats no period.
        section(text, kSecExactTuning);
        for (long key = 0; key < kNumNotes; ++key)
            keyLine(text, noteKey(kKeyNote, key), floatToText(centsBetween(keyFreq(key), kMidiNote0Freq)));
    }
    if (v0) {
        if (mapped && !v2)
            text += "\n; The cents below include the keyboard mapping.\n";
        section(text, kSecTuning);
        for (long key = 0; key < kNumNotes; ++key)
            keyLine(text, noteKey(kKeyNote, key), intToText(wholeCents(centsBetween(keyFreq(key), kMidiNote0Freq))));
    }
    if (v2 && mapped) {
        section(text, kSecMapping);
        keyLine(text, keyName(kKeyLoopSize), intToText(m_loopSize));
        // Entries beyond the loop size are not used, and entries equal to their key are left out
        // because reading starts from the identity map.
        const long count = m_loopSize < 1 ? kNumNotes : std::min<long>(m_loopSize, kNumNotes);
        for (long key = 0; key < count; ++key)
            if (m_keyboard[static_cast<size_t>(key)] != key)
                keyLine(text, noteKey(kKeyKeyboard, key), intToText(m_keyboard[static_cast<size_t>(key)]));
    }
    if (v1 || v2) {
        text += "\n; End of the data set.\n";
        section(text, kSecScaleEnd);
    }
    return text;
}

bool CSingleScale::Write(std::ostream& out, long lowest, long highest)
{
    if (!checkVersions(lowest, highest) || !out)
        return false;
    out << dataSetText(lowest, highest);
    return static_cast<bool>(out);
}

bool CSingleScale::WriteToFile(const std::string& path, long lowest, long highest)
{
    // Checked before opening, because trunc empties an existing file.
    if (!checkVersions(lowest, highest))
        return false;
    // Binary mode keeps line ends as a single line feed on Windows too.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << dataSetText(lowest, highest);
    // Closing flushes the buffer, so a write error such as a full disk may show only now; fail is
    // read afterwards for that reason.
    out.close();
    return !out.fail();
}

} // namespace TUN
