#pragma once

#include <array>
#include <string>

namespace TUN {

inline constexpr int kNumNotes = 128;
using FreqTable = std::array<double, kNumNotes>;

// An operand of a formula.
struct CFormulaRef {
    enum Kind : int {
        kConstant = 0, // value in Hz
        kAbsolute = 1, // note: an absolute note number ("=")
        kRelative = 2, // note: an offset from the note being set (">")
    };

    int kind = kConstant;
    long note = 0;
    double value = 0.0;

    bool operator==(const CFormulaRef&) const = default;
};

// One line of a functional tuning: how the frequency of a note (and, with a loop, of the
// notes after or before it) follows from the table.
//   f[n] = base x multiplier / divisor x 2^(cents / 1200) + addend
// or, with an absolute frequency, the whole table scaled so that f[note] becomes it.
class CFormula {
public:
    long note = 0;
    double absoluteFreq = 0.0; // applies when > 0
    CFormulaRef base{CFormulaRef::kRelative, 0, 0.0};
    double multiplier = 1.0;
    double divisor = 1.0;
    double cents = 0.0;
    CFormulaRef addend{};
    long loop = 0; // notes applied to: upward when > 0, downward when < 0, the note alone when 0

    // A plain reference formula: note = refNote x multiplier / divisor x 2^(cents/1200).
    static CFormula reference(long note, long refNote, double multiplier, double divisor, double cents = 0.0);
    // A loop formula: note and the notes above it = the note `length` below x multiplier / divisor.
    static CFormula periodLoop(long note, long length, double multiplier, double divisor, long loop = 999);
    // Scales the table so that note sounds at freq.
    static CFormula absolute(long note, double freq);

    // Fills the record from its text (white space ignored); the note must be set before.
    // Refuses a syntax error, a divisor of 0 and an operand outside notes 0..127 for any note
    // the formula applies to.
    bool parse(std::string text);

    // Applies the formula to the table in note order. Refuses (leaving the table as it is) a
    // formula whose operands leave the table, and an absolute frequency on a note whose current
    // frequency is not positive and finite.
    bool evaluate(FreqTable& freqs) const;

    // The text that parse reads back: "!" freq, or the fields that differ from their defaults.
    std::string toText() const;

    // Shape tests (0 when the shape does not match).
    // Loop formula: relative base, no absolute frequency, addend 0, loop != 0.
    long getLoopLength() const;   // minus the base offset
    double getLoopRatio() const;  // multiplier x 2^(cents/1200); the divisor is separate
    // Plain reference formula: absolute base, no absolute frequency, addend 0, loop 0.
    long getRefNote() const;
    double getRefRatio() const;

    bool operator==(const CFormula&) const = default;

private:
    bool isLoopShape() const;
    bool isReferenceShape() const;
    bool appliedRange(long& first, long& last) const;
    bool operandsInTable() const;
};

} // namespace TUN
