// The MIDI Tuning Standard parser (universal SysEx, sub-ID#1 08) and what a completed message
// does to the tuning.
//
// Bytes are read strictly inside the buffer. A status byte other than F7 is skipped, except F0,
// which starts a message when none is being read; inside a message's fields a status byte where
// a data byte belongs makes the message fail, so no value of 128 or more ever becomes a key or
// a table index. A 7F 7F 7F frequency word means "no change" in every form: the key keeps the
// frequency of the current tuning (the library's table, or the main scale's without one), for a
// bulk dump as for a single-note change.
#include "Plug.h"

#include "OrvLibrary.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace {

enum MtsSysexKind {
    kMtsNone,
    kMtsDumpRequest,
    kMtsBulkDump,
    kMtsSingleNote,
    kMtsScaleOctaveDump1Byte,
    kMtsScaleOctaveDump2Byte,
    kMtsScaleOctave1Byte,
    kMtsScaleOctave2Byte,
};

constexpr unsigned char kSysexStart = 0xf0;
constexpr unsigned char kSysexEnd = 0xf7;
constexpr int kNameLength = 16;
constexpr uint16_t kAllChannels = 0xffff;
constexpr int kPitchClasses = 12;

// xx yy zz: semitone xx plus (yy zz) / 16383 of a semitone, so 7F 7F is a whole semitone up.
double wordFrequency(int xx, int yy, int zz)
{
    return 440.0 * std::exp2((xx + (yy * 128 + zz) / 16383.0 - 69.0) / 12.0);
}

double pitchClassFrequency(int key, double offsetSemitones)
{
    return 440.0 * std::exp2((key + offsetSemitones - 69.0) / 12.0);
}

bool isTwoByteForm(MtsSysexKind kind)
{
    return kind == kMtsScaleOctaveDump2Byte || kind == kMtsScaleOctave2Byte;
}

// Degrees 1..count as ratios of table[base + k] to table[base]; the rest fillers. Reuses the
// step strings, so only the numbers change.
void setStepsFromTable(ScaleDefinition& scale, const std::array<double, ScaleDefinition::kNumKeys>& table,
                       int base, int count)
{
    for (int i = 0; i < static_cast<int>(scale.steps.size()); ++i) {
        ScaleStep& step = scale.steps[i];
        step.num = i < count ? table[base + i + 1] / table[base] : 1.0;
        step.den = 1.0;
        step.name.clear();
        step.col = 0xffffff;
    }
}

} // namespace

struct Plug::MtsMessage {
    MtsSysexKind kind = kMtsNone;
    std::array<char, kNameLength + 1> name{};
    uint16_t channels = kAllChannels; // bit n = MIDI channel n + 1
    std::array<double, kNumKeys> table{};
};

// One pass over a buffer. Its state lives on the caller's stack and is reset at every F7 and
// at the F0 that starts a message.
class Plug::MtsParser {
public:
    explicit MtsParser(Plug& plug) : plug(plug) {}

    void feed(unsigned char b)
    {
        if (b == kSysexEnd) {
            finishMessage();
            return;
        }
        if (b >= 0x80 && b != kSysexStart)
            return; // real-time and other status bytes pass through messages
        step(b);
    }

    // A message cut off by the end of the buffer fails.
    void end() { finishMessage(); }

private:
    enum State {
        kIdle,
        kUniversal,
        kHeader, // device ID, then sub-ID#1
        kSubId2,
        kBank,
        kProgram,
        kChannels,
        kName,
        kCount,
        kData,
        kSkipOne,   // after a universal message that is not a tuning one
        kSkipToEnd, // completed bulk or single-note message, or a malformed one
    };

    void finishMessage()
    {
        if (message.kind != kMtsNone && !done)
            plug.stampSysexError();
        startMessage();
        state = kIdle;
    }

    void startMessage()
    {
        message.kind = kMtsNone;
        message.name.fill(0);
        message.channels = kAllChannels;
        counter = 0;
        index = 0;
        count = 0;
        done = false;
    }

    void step(unsigned char b)
    {
        switch (state) {
        case kIdle:
            if (b == kSysexStart) {
                startMessage();
                state = kUniversal;
            }
            return;
        case kUniversal: state = b == 0x7e || b == 0x7f ? kHeader : kIdle; return;
        case kHeader:
            if (counter++ == 0)
                return; // device ID: any value
            counter = 0;
            state = b == 0x08 ? kSubId2 : kSkipOne;
            return;
        case kSubId2: selectKind(b); return;
        case kSkipOne: state = kIdle; return;
        case kSkipToEnd: return;
        default: break;
        }
        if (b >= 0x80) {
            state = kSkipToEnd; // a status byte among the data: the message fails at its end
            return;
        }
        readField(b);
    }

    void selectKind(unsigned char b)
    {
        static constexpr struct {
            MtsSysexKind kind;
            State next;
        } kKinds[] = {
            {kMtsDumpRequest, kProgram},        {kMtsBulkDump, kProgram},
            {kMtsSingleNote, kProgram},         {kMtsDumpRequest, kBank},
            {kMtsBulkDump, kBank},              {kMtsScaleOctaveDump1Byte, kBank},
            {kMtsScaleOctaveDump2Byte, kBank},  {kMtsSingleNote, kBank},
            {kMtsScaleOctave1Byte, kChannels},  {kMtsScaleOctave2Byte, kChannels},
        };
        if (b >= std::size(kKinds)) {
            state = kIdle;
            return;
        }
        message.kind = kKinds[b].kind;
        state = kKinds[b].next;
        if (state == kChannels)
            message.channels = 0;
        if (message.kind == kMtsBulkDump || message.kind == kMtsSingleNote)
            plug.currentTuningTable(message.table.data());
    }

    void readField(unsigned char b)
    {
        switch (state) {
        case kBank: state = kProgram; break;
        case kProgram:
            if (message.kind == kMtsSingleNote) {
                state = kCount;
            } else {
                message.name.fill(0);
                state = kName;
            }
            break;
        case kChannels:
            // ff: channels 15-16, gg: channels 8-14, hh: channels 1-7.
            if (counter == 0)
                message.channels |= static_cast<uint16_t>((b & 0x03) << 14);
            else if (counter == 1)
                message.channels |= static_cast<uint16_t>((b & 0x7f) << 7);
            else
                message.channels |= static_cast<uint16_t>(b & 0x7f);
            if (++counter == 3)
                enterData();
            break;
        case kName:
            message.name[counter] = static_cast<char>(b);
            if (++counter == kNameLength)
                enterData();
            break;
        case kCount:
            count = b;
            enterData();
            break;
        case kData: readData(b); break;
        default: break;
        }
    }

    void enterData()
    {
        state = kData;
        counter = 0;
    }

    void readData(unsigned char b)
    {
        if (message.kind == kMtsDumpRequest)
            return; // never completes
        word[counter++] = b;
        switch (message.kind) {
        case kMtsBulkDump:
            if (counter < 3)
                return;
            setKey(index, word[0], word[1], word[2]);
            counter = 0;
            if (++index == kNumKeys)
                complete();
            return;
        case kMtsSingleNote:
            if (counter < 4)
                return;
            setKey(word[0], word[1], word[2], word[3]);
            counter = 0;
            if (++index >= std::max(count, 1))
                complete();
            return;
        case kMtsScaleOctaveDump1Byte:
        case kMtsScaleOctave1Byte:
            counter = 0;
            setPitchClass((b - 64) * 0.01);
            return;
        case kMtsScaleOctaveDump2Byte:
        case kMtsScaleOctave2Byte: {
            if (counter < 2)
                return;
            counter = 0;
            const int v = word[0] * 128 + word[1];
            setPitchClass(v > 8192 ? (v - 8192) / 8191.0 : (v - 8192) / 8192.0);
            return;
        }
        default: return;
        }
    }

    // key is a data byte, so always 0..127.
    void setKey(int key, int xx, int yy, int zz)
    {
        if (xx == 0x7f && yy == 0x7f && zz == 0x7f)
            return; // no change
        message.table[key] = wordFrequency(xx, yy, zz);
    }

    void setPitchClass(double offsetSemitones)
    {
        for (int key = index; key < kNumKeys; key += kPitchClasses)
            message.table[key] = pitchClassFrequency(key, offsetSemitones);
        if (++index == kPitchClasses)
            complete();
    }

    void complete()
    {
        done = true;
        const bool wholeKeyboard = message.kind == kMtsBulkDump || message.kind == kMtsSingleNote;
        state = wholeKeyboard ? kSkipToEnd : kIdle;
        plug.applyMtsMessage(message);
    }

    Plug& plug;
    MtsMessage message;
    State state = kIdle;
    int counter = 0; // bytes read of the current field or value
    int index = 0;   // values, keys or changes done
    int count = 0;   // changes a single-note message announces
    std::array<int, 4> word{};
    bool done = false;
};

void Plug::parseMtsSysex(const unsigned char* bytes, int length)
{
    if (!bytes || length <= 0 || !isMasterInstance())
        return;
    TuningLock lock(*this);
    parseLocked(bytes, static_cast<size_t>(length));
}

void Plug::parseLocked(const unsigned char* bytes, size_t length)
{
    if (!isMasterInstance())
        return;
    MtsParser parser(*this);
    for (size_t i = 0; i < length; ++i)
        parser.feed(bytes[i]);
    parser.end();
}

void Plug::stampSysexError()
{
    if (editorLink)
        editorLink->setSysexErrorTime(editorLink->getTicks());
}

// The table a single-note change edits: the library's current one, else the main scale's.
void Plug::currentTuningTable(double* table) const
{
    const double* current = ORV_GetTuningTable();
    std::copy_n(current ? current : mainScale.freqs.data(), kNumKeys, table);
}

void Plug::applyMtsMessage(const MtsMessage& message)
{
    if (message.kind == kMtsBulkDump || message.kind == kMtsSingleNote)
        applyWholeKeyboard(message);
    else
        applyScaleOctave(message);
}

// A 127-degree scale over keys 0..127 that reproduces the table.
void Plug::applyWholeKeyboard(const MtsMessage& message)
{
    ScaleDefinition& scale = mainScale;
    const auto& table = message.table;
    if (message.kind == kMtsSingleNote)
        scale.name = "MTS Single Note Tuning Change";
    else
        scale.name = message.name[0] ? message.name.data() : "MTS Bulk Tuning Dump";
    scale.description.clear();
    std::iota(scale.mapping.begin(), scale.mapping.end(), 0);
    scale.refKey = 0;
    scale.tonicKey = 0;
    scale.octSize = 127;
    scale.mapSize = 127;
    scale.refFreq = table[0];
    ScaleDefinition::setRatio(scale.octScale, scale.octScaleDiv, table[127], table[0]);
    setStepsFromTable(scale, table, 0, 126);
    scale.computeFrequencies();

    mtsBulkOrSingle.store(true, std::memory_order_relaxed);
    multiChannelMask.store(0, std::memory_order_relaxed);
    pushOrRefresh(true);
}

// A 12-degree scale with period 2/1 for the main scale or the lowest channel of the set; the
// other channels of the set get copies when channels play their own scales.
void Plug::applyScaleOctave(const MtsMessage& message)
{
    const uint16_t set = message.channels;
    const bool toMain = set == kAllChannels || set == 0;
    const int target = toMain ? -1 : std::countr_zero(set);
    ScaleDefinition& scale = toMain ? mainScale : channelScales[target];
    const bool twoByte = isTwoByteForm(message.kind);
    const char* form = twoByte ? "MTS Scale/Octave Tuning 2-Byte Form" : "MTS Scale/Octave Tuning 1-Byte Form";
    if (message.name[0]) {
        scale.name = message.name.data();
        scale.description = form;
    } else {
        scale.name = form;
        scale.description.clear();
    }
    std::iota(scale.mapping.begin(), scale.mapping.end(), 0);
    scale.refKey = 60;
    scale.tonicKey = 60;
    scale.octSize = 12;
    scale.mapSize = 12;
    scale.refFreq = message.table[60];
    ScaleDefinition::setRatio(scale.octScale, scale.octScaleDiv, 2.0, 1.0);
    setStepsFromTable(scale, message.table, 60, 11);
    scale.computeFrequencies();
    mtsBulkOrSingle.store(false, std::memory_order_relaxed);

    uint16_t mask = getMultiChannelMask();
    if (!toMain)
        mask |= set;
    else if (twoByte)
        mask = 0; // every channel follows the main scale
    if (mask)
        for (int ch = 0; ch < kNumChannels; ++ch)
            if ((set & (1u << ch)) && ch != target)
                channelScales[ch] = scale;
    multiChannelMask.store(mask, std::memory_order_relaxed);
    pushOrRefresh(mask == 0);
}
