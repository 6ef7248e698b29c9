/*
 * Parses, evaluates and prints the one-line formulas from which a tuning table is built. parse
 * ends with the same operand check that evaluate starts with, so a formula filled in through the
 * static makers is held to the same limits as one read from text. That check takes the notes
 * concerned from appliedRange. evaluate works on a copy and hands it back only on success, and the
 * shape tests let callers recover what reference and periodLoop stored.
 */
#include "TUN_Formula.h"

#include "TUN_StrUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

namespace TUN {

namespace {

// Larger than the table, so appliedRange cuts a loop of this size at the first or last note,
// whatever note it starts from.
constexpr long kLoopToEnd = 999;

bool inTable(long long note)
{
    return note >= 0 && note < kNumNotes;
}

// ">" offset, "=" note, or a constant in Hz.
bool readRef(std::string_view text, size_t& pos, CFormulaRef& ref)
{
    if (pos < text.size() && (text[pos] == '>' || text[pos] == '=')) {
        const int kind = text[pos] == '>' ? CFormulaRef::kRelative : CFormulaRef::kAbsolute;
        size_t at = pos + 1;
        long note = 0;
        if (!readInteger(text, at, note))
            return false;
        ref = {kind, note, 0.0};
        pos = at;
        return true;
    }
    double value = 0.0;
    if (!readFloat(text, pos, value))
        return false;
    ref = {CFormulaRef::kConstant, 0, value};
    return true;
}

std::string refText(const CFormulaRef& ref)
{
    switch (ref.kind) {
    case CFormulaRef::kAbsolute: return "=" + intToText(ref.note);
    case CFormulaRef::kRelative: return ">" + intToText(ref.note);
    default: return floatToText(ref.value);
    }
}

bool isZeroConstant(const CFormulaRef& ref)
{
    return ref.kind == CFormulaRef::kConstant && ref.value == 0.0;
}

} // namespace

CFormula CFormula::reference(long note, long refNote, double multiplier, double divisor, double cents)
{
    CFormula f;
    f.note = note;
    f.base = {CFormulaRef::kAbsolute, refNote, 0.0};
    f.multiplier = multiplier;
    f.divisor = divisor;
    f.cents = cents;
    return f;
}

CFormula CFormula::periodLoop(long note, long length, double multiplier, double divisor, long loop)
{
    CFormula f;
    f.note = note;
    f.base = {CFormulaRef::kRelative, -length, 0.0};
    f.multiplier = multiplier;
    f.divisor = divisor;
    f.loop = loop;
    return f;
}

CFormula CFormula::absolute(long note, double freq)
{
    CFormula f;
    f.note = note;
    f.absoluteFreq = freq;
    return f;
}

bool CFormula::parse(std::string text)
{
    removeWhiteSpace(text);
    // The reset below clears each field, so the note set by the caller is carried over. After a
    // refusal the record keeps what was read up to there.
    const long ownNote = note;
    *this = CFormula();
    note = ownNote;

    size_t pos = 0;
    while (pos < text.size()) {
        const char op = text[pos++];
        bool ok = false;
        switch (op) {
        case '!': {
            double freq = 0.0;
            if (!readFloat(text, pos, freq))
                return false;
            *this = absolute(ownNote, freq);
            return true;
        }
        case '#': ok = readRef(text, pos, base); break;
        case '+': ok = readRef(text, pos, addend); break;
        case '*': ok = readFloat(text, pos, multiplier); break;
        case '/': ok = readFloat(text, pos, divisor); break;
        case '%': ok = readFloat(text, pos, cents); break;
        case '~': {
            long count = 0;
            ok = readInteger(text, pos, count);
            if (ok) {
                // The sum is formed in double because a huge count would overflow a long. For note
                // 60 a count of 100 reaches 160 and becomes 999, -61 reaches -1 and becomes -999,
                // and 67 reaches 127 and stays.
                const double end = static_cast<double>(note) + static_cast<double>(count);
                loop = end < 0 ? -kLoopToEnd : end > kNumNotes - 1 ? kLoopToEnd : count;
            }
            break;
        }
        default: break;
        }
        if (!ok)
            return false;
    }
    return divisor != 0.0 && operandsInTable();
}

bool CFormula::appliedRange(long& first, long& last) const
{
    if (!inTable(note))
        return false;
    // The size is compared before labs is taken, as labs of LONG_MIN overflows. From note 60, loop
    // 12 covers 60..71 and loop -12 covers 49..60; loops 0, 1 and -1 cover just the note.
    const long count = loop == 0 ? 1 : (loop < -kNumNotes || loop > kNumNotes) ? kNumNotes : std::labs(loop);
    if (loop >= 0) {
        first = note;
        last = std::min<long>(kNumNotes - 1, note + count - 1);
    } else {
        last = note;
        first = std::max<long>(0, note - count + 1);
    }
    return true;
}

bool CFormula::operandsInTable() const
{
    long first = 0;
    long last = 0;
    if (!appliedRange(first, last))
        return true; // applies to no note
    // An offset is the same for the whole span, so checking the two ends is enough. With >-12 and
    // notes 12..127 they give 0 and 115, which pass; >-13 would give -1. The offset's size is
    // tested first to keep the sums from overflowing.
    for (const CFormulaRef* ref : {&base, &addend}) {
        if (ref->kind == CFormulaRef::kAbsolute && !inTable(ref->note))
            return false;
        if (ref->kind == CFormulaRef::kRelative &&
            (ref->note < -kNumNotes || ref->note > kNumNotes || !inTable(first + ref->note) ||
             !inTable(last + ref->note)))
            return false;
    }
    return true;
}

bool CFormula::evaluate(FreqTable& freqs) const
{
    long first = 0;
    long last = 0;
    if (!operandsInTable() || divisor == 0.0)
        return false;
    if (!appliedRange(first, last))
        return true;

    // A copy, so that a refusal halfway leaves the caller's table as it was.
    FreqTable table = freqs;
    const auto operand = [&table](const CFormulaRef& ref, long n) {
        switch (ref.kind) {
        case CFormulaRef::kRelative: return table[static_cast<size_t>(n + ref.note)];
        case CFormulaRef::kAbsolute: return table[static_cast<size_t>(ref.note)];
        default: return ref.value;
        }
    };
    const double centsRatio = centsToRatio(cents);
    const bool upward = loop >= 0;
    // The direction matters because a formula may read notes set earlier in the same pass: with
    // base >-12 from note 12 upward, note 24 builds on the new note 12. A downward loop runs from
    // its highest note for the same reason.
    for (long n = upward ? first : last; n >= first && n <= last; n += upward ? 1 : -1) {
        if (absoluteFreq > 0.0) {
            const double current = table[static_cast<size_t>(n)];
            if (!(current > 0.0 && std::isfinite(current)))
                return false;
            const double scale = absoluteFreq / current;
            for (double& f : table)
                f *= scale;
        } else {
            table[static_cast<size_t>(n)] =
                operand(base, n) * multiplier / divisor * centsRatio + operand(addend, n);
        }
    }
    freqs = table;
    return true;
}

std::string CFormula::toText() const
{
    if (absoluteFreq > 0.0)
        return "!" + floatToText(absoluteFreq);
    const CFormula defaults;
    std::string text;
    if (!(base == defaults.base))
        text += " #" + refText(base);
    if (multiplier != 1.0)
        text += " *" + floatToText(multiplier);
    if (divisor != 1.0)
        text += " /" + floatToText(divisor);
    if (cents != 0.0)
        text += " %" + floatToText(cents);
    if (!isZeroConstant(addend))
        text += " +" + refText(addend);
    if (loop != 0)
        text += " ~" + intToText(loop);
    // Drops the space in front of the first field. With all fields at their defaults the text is
    // empty, which parse reads back as those defaults.
    if (!text.empty())
        text.erase(0, 1);
    return text;
}

bool CFormula::isLoopShape() const
{
    return absoluteFreq <= 0.0 && base.kind == CFormulaRef::kRelative && isZeroConstant(addend) && loop != 0;
}

bool CFormula::isReferenceShape() const
{
    return absoluteFreq <= 0.0 && base.kind == CFormulaRef::kAbsolute && isZeroConstant(addend) && loop == 0;
}

long CFormula::getLoopLength() const
{
    // periodLoop stores the length negated; LONG_MIN has no positive counterpart, so it yields 0.
    return isLoopShape() && base.note != LONG_MIN ? -base.note : 0;
}

double CFormula::getLoopRatio() const
{
    return isLoopShape() ? centsToRatio(cents) * multiplier : 0.0;
}

long CFormula::getRefNote() const
{
    return isReferenceShape() ? base.note : 0;
}

double CFormula::getRefRatio() const
{
    return isReferenceShape() ? centsToRatio(cents) * multiplier : 0.0;
}

} // namespace TUN
