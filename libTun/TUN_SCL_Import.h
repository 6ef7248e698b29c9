#pragma once

#include "TUN_Error.h"

#include <array>
#include <string>

namespace TUN {

class CStringParser;

// Reads a Scala scale (".scl") and a Scala keyboard map (".kbm") into one object; a map read
// after a scale uses the scale's note count for a map size of 0. A parser stops at the first
// error and keeps what it read before it.
class CSCL_Import : public CErrBase {
public:
    static constexpr long kMaxNotes = 2047;
    static constexpr long kMaxMapSize = 128;
    static constexpr int kNumMapKeys = 128;
    // A map's reference frequency is clamped to this range (Hz).
    static constexpr double kMinRefFreq = 0.001;
    static constexpr double kMaxRefFreq = 100000.0;

    CSCL_Import();
    ~CSCL_Import() override = default;
    CSCL_Import(const CSCL_Import&) = default;
    CSCL_Import& operator=(const CSCL_Import&) = default;

    bool ImportScl(const std::string& path);
    bool ImportKbm(const std::string& path);
    bool ParseScl(CStringParser& parser);
    bool ParseKbm(CStringParser& parser);

    // Scale.
    const std::string& getDescription() const { return m_description; }
    long getNoteCount() const { return m_noteCount; }
    // Entry i as a ratio num/den: 0 is the unison 1/1, 1..note count the pitches in file order.
    // A cents pitch is held as (2^(cents/1200), 1). Out of 0..2047 gives 1.
    double getNum(long i) const;
    double getDen(long i) const;

    // Keyboard map.
    const std::string& getMapName() const { return m_mapName; }
    long getMapSize() const { return m_mapSize; }
    long getFirstNote() const { return m_firstNote; }
    long getLastNote() const { return m_lastNote; }
    long getMiddleNote() const { return m_middleNote; }
    long getRefNote() const { return m_refNote; }
    double getRefFreq() const { return m_refFreq; }
    long getFormalOctave() const { return m_formalOctave; }
    // Degree of map position i (0..127), -1 when unmapped; out of range gives -1.
    long getKeyMapEntry(long i) const;

    long getLineNumber() const { return m_lineNumber; }

private:
    void resetScale();
    void resetMap();
    bool readPitch(const std::string& line, double& num, double& den);

    std::string m_description;
    std::string m_mapName;
    long m_lineNumber = -1;
    long m_noteCount = 0;
    std::array<double, kMaxNotes + 1> m_num{};
    std::array<double, kMaxNotes + 1> m_den{};
    long m_mapSize = 0;
    long m_firstNote = 0;
    long m_lastNote = 0;
    long m_middleNote = 0;
    long m_refNote = 0;
    double m_refFreq = 0.0;
    long m_formalOctave = 0;
    std::array<long, kNumMapKeys> m_keyMap{};
};

} // namespace TUN
