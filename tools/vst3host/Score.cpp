/*
 * Turns a score timed in seconds into sample-positioned events, feeds them to a plug-in block by
 * block, and compares the pitch of the collected audio with the tuning the score asks for.
 * render() sorts events and parameter changes once and then walks both lists with cursors that
 * only move forward, so nothing is sent twice. measureNotes() needs that audio together with the
 * same score, because note times and expected pitches come from the score. The two parsers produce
 * notes and SysEx messages from text and files, and report failure through their bool result and
 * an error string.
 */
#include "Score.h"

#include "MtsTuning.h"
#include "Pitch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vst3host {

namespace {

// The sample is absolute; render() works out the offset within a block. A SysEx event points into
// the score's own bytes, so the score must outlive this list and stay unchanged.
struct Scheduled {
    int64 sample;
    int order; // within one sample: SysEx, note-off, note-on
    Vst::Event event;
};

// Rounds to the nearest sample and moves negative times to 0. Rounding hides floating-point noise:
// a note from 0.1 lasting 0.2 ends at 0.30000000000000004, yet at 48000 Hz that and 0.3 both give
// sample 14400, so its note-off still sorts before a note-on at 0.3.
int64 toSamples(double seconds, double sampleRate)
{
    return static_cast<int64>(std::llround(std::max(seconds, 0.0) * sampleRate));
}

std::vector<Scheduled> scheduleEvents(const Score& score, double sampleRate)
{
    std::vector<Scheduled> list;
    for (const TimedSysex& sysex : score.sysex) {
        Vst::Event event{};
        event.type = Vst::Event::kDataEvent;
        event.data.type = Vst::DataEvent::kMidiSysEx;
        event.data.size = static_cast<uint32>(sysex.bytes.size());
        event.data.bytes = sysex.bytes.data();
        list.push_back({toSamples(sysex.time, sampleRate), 0, event});
    }
    for (size_t i = 0; i < score.notes.size(); ++i) {
        const Note& note = score.notes[i];
        Vst::Event on{};
        on.type = Vst::Event::kNoteOnEvent;
        on.noteOn.channel = static_cast<int16>(note.channel);
        on.noteOn.pitch = static_cast<int16>(note.pitch);
        on.noteOn.velocity = note.velocity;
        on.noteOn.length = static_cast<int32>(toSamples(note.length, sampleRate));
        // The index in score.notes links a note-on to its note-off, which keeps overlapping notes
        // of the same pitch apart.
        on.noteOn.noteId = static_cast<int32>(i);
        list.push_back({toSamples(note.start, sampleRate), 2, on});
        Vst::Event off{};
        off.type = Vst::Event::kNoteOffEvent;
        off.noteOff.channel = on.noteOn.channel;
        off.noteOff.pitch = on.noteOn.pitch;
        off.noteOff.noteId = on.noteOn.noteId;
        // The end is rounded from the summed time, so it can differ by one sample from the rounded
        // start plus the rounded length: 10.4 + 10.4 samples ends at 21, not 20.
        list.push_back({toSamples(note.start + note.length, sampleRate), 1, off});
    }
    // Stable, so SysEx messages that fall on one sample keep the order they have in the score.
    std::stable_sort(list.begin(), list.end(), [](const Scheduled& a, const Scheduled& b) {
        return a.sample != b.sample ? a.sample < b.sample : a.order < b.order;
    });
    return list;
}

// The whole text must be a number: "1.5x" fails because strtod stops at the x, and "inf" and "nan"
// fail as not finite. Empty text needs its own test, since there *end is already 0. value is
// overwritten even on failure.
bool parseNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && std::isfinite(value);
}

} // namespace

double Score::duration() const
{
    double end = 0;
    for (const Note& note : notes)
        end = std::max(end, note.start + note.length);
    for (const TimedSysex& message : sysex)
        end = std::max(end, message.time);
    for (const TimedParameter& change : parameters)
        end = std::max(end, change.time);
    return end + tail;
}

std::array<double, 128> Score::tuningAt(double time) const
{
    std::array<double, 128> tuning = equalTemperament();
    std::vector<const TimedSysex*> sent;
    for (const TimedSysex& message : sysex)
        if (message.time <= time)
            sent.push_back(&message);
    // Messages are replayed in time order so that the later one wins for a note both of them tune;
    // those with equal times keep score order.
    std::stable_sort(sent.begin(), sent.end(), [](auto* a, auto* b) { return a->time < b->time; });
    for (const TimedSysex* message : sent)
        applyMtsMessage(message->bytes.data(), message->bytes.size(),
                        [&](int note, double hz) { tuning[static_cast<size_t>(note)] = hz; });
    return tuning;
}

Audio render(Plugin& plugin, const Score& score)
{
    Audio audio;
    audio.sampleRate = plugin.sampleRate();
    audio.channels.resize(static_cast<size_t>(plugin.outputChannelCount(0)));
    const int64 total = toSamples(score.duration(), audio.sampleRate);
    const int32 blockSize = plugin.maxBlockSize();
    for (auto& channel : audio.channels)
        channel.reserve(static_cast<size_t>(total));

    std::vector<Scheduled> events = scheduleEvents(score, audio.sampleRate);
    std::vector<TimedParameter> changes = score.parameters;
    std::stable_sort(changes.begin(), changes.end(), [](auto& a, auto& b) { return a.time < b.time; });

    EventList eventList;
    ParameterChanges parameterChanges;
    size_t nextEvent = 0;
    size_t nextChange = 0;
    // The last block may be shorter: 1000 samples in blocks of 512 give 512 and then 488.
    for (int64 position = 0; position < total; position += blockSize) {
        const int32 count = static_cast<int32>(std::min<int64>(blockSize, total - position));
        eventList.clear();
        parameterChanges.clear();
        // Takes what falls before the end of this block. With a block of 512 starting at 512, an
        // event at sample 600 gets offset 88.
        for (; nextEvent < events.size() && events[nextEvent].sample < position + count; ++nextEvent) {
            Vst::Event event = events[nextEvent].event;
            event.sampleOffset = static_cast<int32>(events[nextEvent].sample - position);
            eventList.add(event);
        }
        // Remembers where this block's changes begin, so that the same range can go to the
        // controller after processing.
        size_t firstChange = nextChange;
        for (; nextChange < changes.size(); ++nextChange) {
            int64 sample = toSamples(changes[nextChange].time, audio.sampleRate);
            if (sample >= position + count)
                break;
            parameterChanges.add(changes[nextChange].id, static_cast<int32>(sample - position),
                                 changes[nextChange].value);
        }
        plugin.process(count, &eventList, &parameterChanges, position);
        // As hosts do, the controller learns the values the processor was sent.
        if (Vst::IEditController* controller = plugin.controller())
            for (size_t i = firstChange; i < nextChange; ++i)
                controller->setParamNormalized(changes[i].id, changes[i].value);
        // Appends count samples rather than blockSize, so each channel ends up exactly total
        // samples long.
        for (size_t c = 0; c < audio.channels.size(); ++c) {
            const float* out = plugin.output(0, static_cast<int32>(c));
            audio.channels[c].insert(audio.channels[c].end(), out, out + count);
        }
    }
    return audio;
}

std::vector<NoteMeasurement> measureNotes(const Audio& audio, const Score& score, double settle)
{
    std::vector<NoteMeasurement> results;
    for (size_t i = 0; i < score.notes.size(); ++i) {
        const Note& note = score.notes[i];
        NoteMeasurement result;
        result.note = note;
        // The tuning in force when the note starts is the reference; a message sent while it
        // sounds does not alter it. The clamp keeps the index inside the 128 entries.
        result.expectedHz = score.tuningAt(note.start)[static_cast<size_t>(std::clamp(note.pitch, 0, 127))];
        // The stretch where this note sounds alone.
        double from = note.start + settle;
        double to = note.start + note.length;
        // Narrows [from, to) by each overlapping note. For a note from 1.0 to 2.0 with settle
        // 0.05, another from 0.5 to 1.2 moves from to 1.25, and one starting at 1.8 moves to to
        // 1.8. Of two notes with equal start and length, neither keeps a stretch, as from lands
        // past to.
        for (size_t j = 0; j < score.notes.size(); ++j) {
            const Note& other = score.notes[j];
            if (j == i || other.start >= to || other.start + other.length <= note.start)
                continue;
            if (other.start <= note.start)
                from = std::max(from, other.start + other.length + settle);
            else
                to = std::min(to, other.start);
        }
        size_t first = static_cast<size_t>(std::max(from, 0.0) * audio.sampleRate);
        size_t last = std::min(static_cast<size_t>(std::max(to, 0.0) * audio.sampleRate), audio.frames());
        // last > first has to be tested before the subtraction, which is unsigned and would wrap.
        // The stretch must exceed 20 ms, which is 960 frames at 48000 Hz.
        if (!audio.channels.empty() && last > first && (last - first) > audio.sampleRate * 0.02) {
            result.measuredHz = measurePitch(audio.channels[0].data() + first, last - first, audio.sampleRate);
            // 442 Hz against 440 Hz gives about +7.85 cents. An unmeasured note also has cents 0,
            // so look at measuredHz to tell the two apart.
            if (result.measuredHz > 0 && result.expectedHz > 0)
                result.cents = 1200.0 * std::log2(result.measuredHz / result.expectedHz);
        }
        results.push_back(result);
    }
    return results;
}

// Appends to notes, and the items before a bad one stay there on failure. Empty text succeeds with
// no notes, while an empty item between two commas is an error.
bool parseNotes(const std::string& text, std::vector<Note>& notes, std::string& error)
{
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        std::vector<std::string> fields;
        std::stringstream parts(item);
        std::string field;
        while (std::getline(parts, field, ':'))
            fields.push_back(field);
        // The last entry is the velocity used when an item has only three fields.
        double values[4] = {0, 0, 0, 0.8};
        bool ok = fields.size() >= 3 && fields.size() <= 4;
        // Relies on the field count checked just above, which keeps f inside the four values.
        for (size_t f = 0; ok && f < fields.size(); ++f)
            ok = parseNumber(fields[f], values[f]);
        if (!ok || values[0] < 0 || values[0] > 127 || values[0] != std::floor(values[0]) || values[1] < 0 ||
            values[2] <= 0 || values[3] < 0 || values[3] > 1) {
            error = "bad note \"" + item + "\" (pitch 0..127:start seconds:length seconds[:velocity 0..1])";
            return false;
        }
        notes.push_back({static_cast<int>(values[0]), values[1], values[2], static_cast<float>(values[3]), 0});
    }
    return true;
}

bool readSysexFile(const std::string& path, std::vector<std::vector<uint8_t>>& messages, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t found = 0;
    // Bytes outside F0 ... F7 are skipped, and complete messages are appended to what the caller
    // already holds.
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != 0xF0)
            continue;
        auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), uint8_t{0xF7});
        // With no F7 left in the file, no later F0 could be completed either. Messages found
        // before this point are kept.
        if (end == bytes.end())
            break;
        messages.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i), end + 1);
        // Continues at the F7, which the loop's ++i then steps over.
        i = static_cast<size_t>(end - bytes.begin());
        ++found;
    }
    if (found == 0) {
        error = path + " holds no SysEx message";
        return false;
    }
    return true;
}

} // namespace vst3host
