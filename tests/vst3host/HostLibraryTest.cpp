// The host library's own parts: pitch measurement, tuning messages, streams, parameter queues
// and the score's text forms.
#include "HostObjects.h"
#include "MtsTuning.h"
#include "Pitch.h"
#include "Score.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

using namespace vst3host;

namespace {

// Checks the host library's building blocks on their own, with no plug-in loaded. The pitch tests
// feed measurePitch with synthetic signals, the tonal ones from wave. The tuning tests send built
// messages back through applyMtsMessage and collect what its callback reports, and the last Score
// test relies on the same messages. Each test builds its own objects, so they can run in any
// order.
std::vector<float> wave(bool saw, double hz, double sampleRate, double seconds)
{
    std::vector<float> samples(static_cast<size_t>(seconds * sampleRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        // The phase comes from the index and is not summed up, so rounding errors do not build up
        // over the signal. The 0.1 starts the wave away from a zero crossing: the first saw sample
        // is 2 * 0.1 - 1 = -0.8.
        double phase = std::fmod(hz * static_cast<double>(i) / sampleRate + 0.1, 1.0);
        samples[i] = static_cast<float>(saw ? 2.0 * phase - 1.0 : 0.5 * std::sin(2.0 * std::numbers::pi * phase));
    }
    return samples;
}

// Errors are compared in cents so that one limit fits all pitches. 0.01 cent at 440 Hz is about
// 0.0025 Hz.
TEST(Pitch, MeasuresSteadyWavesToAHundredthOfACent)
{
    struct Case {
        bool saw;
        double hz;
        double sampleRate;
    };
    // Many periods are not whole numbers of samples: 1000.3 Hz at 44100 lasts about 44.09 samples,
    // so counting whole samples would miss the limit by far. At 27.5 Hz the 0.3 seconds hold
    // little more than eight periods.
    const Case cases[] = {{false, 27.5, 48000},  {false, 261.6255653, 44100}, {false, 440.0, 48000},
                          {false, 3520.0, 96000}, {true, 110.0, 48000},        {true, 1000.3, 44100}};
    for (const Case& c : cases) {
        std::vector<float> samples = wave(c.saw, c.hz, c.sampleRate, 0.3);
        double measured = measurePitch(samples.data(), samples.size(), c.sampleRate);
        // A measurement of 0, meaning no pitch, gives minus infinity here and fails as well.
        EXPECT_NEAR(1200.0 * std::log2(measured / c.hz), 0.0, 0.01) << (c.saw ? "saw " : "sine ") << c.hz;
    }
}

TEST(Pitch, NothingPeriodicGivesZero)
{
    std::vector<float> silence(4800, 0.0f);
    EXPECT_EQ(measurePitch(silence.data(), silence.size(), 48000), 0.0);
    std::vector<float> noise(4800);
    // A fixed seed gives the same noise on each run, so the result cannot change by chance.
    uint32_t seed = 12345;
    for (float& s : noise) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^23 and subtracting
        // 1 maps 0 to 2^24 - 1 onto -1 up to just below 1.
        s = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    EXPECT_EQ(measurePitch(noise.data(), noise.size(), 48000), 0.0);
    // Ten samples are too few to find a period in, and this too is answered with 0.
    EXPECT_EQ(measurePitch(noise.data(), 10, 48000), 0.0);
}

TEST(MtsTuning, BulkDumpCarriesEveryNote)
{
    std::array<double, 128> tuning{};
    // 17 keys make an octave from 8 Hz up to about 1419 Hz. Note 0 alone lies below MIDI's lowest
    // pitch of about 8.176 Hz and is raised to it; note 1, at about 8.33 Hz, passes unchanged.
    for (size_t n = 0; n < 128; ++n)
        tuning[n] = 8.0 * std::pow(2.0, static_cast<double>(n) / 17.0);
    std::vector<uint8_t> dump = mtsBulkDump(tuning, 3, "Seventeen");
    ASSERT_EQ(dump.size(), kMtsBulkDumpSize);
    EXPECT_EQ(dump.front(), 0xF0);
    EXPECT_EQ(dump.back(), 0xF7);
    uint8_t checksum = 0;
    // The sum covers the bytes after the leading 0xF0 up to the checksum itself, which is the last
    // but one. The mask below keeps it a 7-bit data byte.
    for (size_t i = 1; i < dump.size() - 2; ++i)
        checksum ^= dump[i];
    EXPECT_EQ(dump[dump.size() - 2], checksum & 0x7F);
    std::array<double, 128> decoded{};
    // The table starts at zero, so a note that the callback never reports fails in the logarithm
    // below.
    ASSERT_TRUE(applyMtsMessage(dump.data(), dump.size(), [&](int note, double hz) { decoded[note] = hz; }));
    for (size_t n = 0; n < 128; ++n) {
        // Notes past MIDI's range are carried at its edge.
        double carried = std::clamp(tuning[n], equalTemperament()[0], 12543.8539514160);
        // The format divides a semitone into 16384 steps of about 0.006 cents, so a correctly
        // rounded value stays within 0.01.
        EXPECT_NEAR(1200.0 * std::log2(decoded[n] / carried), 0.0, 0.01) << n;
    }
}

TEST(MtsTuning, SingleNoteChangeAndMalformedMessages)
{
    std::vector<uint8_t> change = mtsSingleNoteChange({{60, 300.0}, {61, 310.0}});
    std::vector<std::pair<int, double>> seen;
    auto record = [&](int note, double hz) { seen.push_back({note, hz}); };
    ASSERT_TRUE(applyMtsMessage(change.data(), change.size(), record));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, 61);
    EXPECT_NEAR(seen[1].second, 310.0, 0.01);

    seen.clear();
    // A frequency of three 0x7F bytes is the standard's mark for no change. The message is
    // therefore valid and returns true, yet the callback must not run.
    std::vector<uint8_t> noChange = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 0x7F, 0x7F, 0x7F, 0xF7};
    EXPECT_TRUE(applyMtsMessage(noChange.data(), noChange.size(), record));
    EXPECT_TRUE(seen.empty());
    // Cuts off the end byte and the last two bytes of the second note, while the count in the
    // message still says two.
    std::vector<uint8_t> shortChange(change.begin(), change.end() - 3);
    EXPECT_FALSE(applyMtsMessage(shortChange.data(), shortChange.size(), record));
    std::vector<uint8_t> shortDump = mtsBulkDump(equalTemperament());
    shortDump.resize(200);
    EXPECT_FALSE(applyMtsMessage(shortDump.data(), shortDump.size(), record));
    std::vector<uint8_t> other = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
    EXPECT_FALSE(applyMtsMessage(other.data(), other.size(), record));
    // Nothing was recorded by the refused messages either. The shortened change still holds a
    // complete first note, so the length has to be checked before the first callback.
    EXPECT_TRUE(seen.empty());
}

TEST(MemoryStream, ReadsWritesAndSeeks)
{
    MemoryStream stream;
    uint8_t bytes[] = {1, 2, 3, 4, 5};
    int32 done = 0;
    ASSERT_EQ(stream.write(bytes, 5, &done), kResultOk);
    EXPECT_EQ(done, 5);
    int64 position = -1;
    EXPECT_EQ(stream.seek(1, IBStream::kIBSeekSet, &position), kResultOk);
    EXPECT_EQ(position, 1);
    uint8_t read[8] = {};
    // Asking for more than is left succeeds, and the count tells how much came: 4 of the 8 bytes.
    ASSERT_EQ(stream.read(read, 8, &done), kResultOk);
    EXPECT_EQ(done, 4); // only what is there
    EXPECT_EQ(read[0], 2);
    // Reading at the end is no error; it succeeds with a count of 0.
    EXPECT_EQ(stream.read(read, 8, &done), kResultOk);
    EXPECT_EQ(done, 0);
    // Six back from the end of five bytes would be position -1. A null result pointer is accepted.
    EXPECT_NE(stream.seek(-6, IBStream::kIBSeekEnd, nullptr), kResultOk);
    EXPECT_EQ(stream.seek(-2, IBStream::kIBSeekEnd, &position), kResultOk);
    EXPECT_EQ(position, 3);
    // From 3 to 7, two past the end. The write that follows fills positions 5 and 6 with zeros and
    // puts its byte at 7.
    EXPECT_EQ(stream.seek(4, IBStream::kIBSeekCur, &position), kResultOk);
    ASSERT_EQ(stream.write(bytes, 1, &done), kResultOk); // past the end: the gap is zero-filled
    EXPECT_EQ(stream.bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 1}));
    EXPECT_EQ(stream.references(), 0);
}

TEST(ParameterChanges, OneQueuePerParameterInSampleOrder)
{
    // Room for two parameters with three points each. Both limits are reached below, and going
    // past them returns false.
    ParameterChanges changes(2, 3);
    EXPECT_TRUE(changes.add(7, 100, 0.5));
    EXPECT_TRUE(changes.add(7, 10, 0.1));
    EXPECT_TRUE(changes.add(7, 100, 0.6)); // same offset: replaced
    EXPECT_TRUE(changes.add(9, 0, 1.0));
    EXPECT_FALSE(changes.add(11, 0, 1.0)); // no third queue
    ASSERT_EQ(changes.getParameterCount(), 2);
    // Queues are numbered in the order in which their parameters were first added, so 7 comes
    // before 9.
    Vst::IParamValueQueue* queue = changes.getParameterData(0);
    ASSERT_TRUE(queue);
    EXPECT_EQ(queue->getParameterId(), 7u);
    ASSERT_EQ(queue->getPointCount(), 2);
    int32 offset = 0;
    Vst::ParamValue value = 0;
    ASSERT_EQ(queue->getPoint(0, offset, value), kResultTrue);
    EXPECT_EQ(offset, 10);
    ASSERT_EQ(queue->getPoint(1, offset, value), kResultTrue);
    EXPECT_EQ(value, 0.6);
    EXPECT_NE(queue->getPoint(2, offset, value), kResultTrue);
    // The third point still fits, because the replaced value at offset 100 took no extra place.
    EXPECT_TRUE(changes.add(7, 200, 0.7));
    EXPECT_FALSE(changes.add(7, 300, 0.8)); // the queue is full
    EXPECT_EQ(changes.getParameterData(2), nullptr);
    changes.clear();
    EXPECT_EQ(changes.getParameterCount(), 0);
}

TEST(Score, NotesFromText)
{
    std::vector<Note> notes;
    std::string error;
    ASSERT_TRUE(parseNotes("60:0:0.5,64:0.25:1:0.3", notes, error)) << error;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].pitch, 64);
    EXPECT_EQ(notes[1].start, 0.25);
    EXPECT_EQ(notes[1].length, 1.0);
    EXPECT_FLOAT_EQ(notes[1].velocity, 0.3f);
    // Each text breaks one rule: too few fields, key above 127, fractional key, negative start,
    // zero length, velocity above 1, a key that is no number, too many fields.
    for (const char* bad : {"60:0", "128:0:1", "60.5:0:1", "60:-1:1", "60:0:0", "60:0:1:2", "x:0:1", "60:0:1:0.5:1"}) {
        notes.clear();
        EXPECT_FALSE(parseNotes(bad, notes, error)) << bad;
    }
}

TEST(Score, SysexFileSplitsIntoMessages)
{
    std::filesystem::path path = std::filesystem::temp_directory_path() / "vst3host-test.syx";
    {
        // The inner block closes the file, and so flushes it, before it is read back.
        std::ofstream file(path, std::ios::binary);
        // A stray byte, a three-byte message, another stray byte, a four-byte message, then a
        // start without an end. Bytes outside messages are dropped.
        const char bytes[] = {'\x00', '\xF0', '\x7E', '\xF7', '\x55', '\xF0', '\x01', '\x02', '\xF7', '\xF0', '\x03'};
        file.write(bytes, sizeof bytes);
    }
    std::vector<std::vector<uint8_t>> messages;
    std::string error;
    ASSERT_TRUE(readSysexFile(path.string(), messages, error)) << error;
    ASSERT_EQ(messages.size(), 2u); // the unterminated tail is not a message
    EXPECT_EQ(messages[1], (std::vector<uint8_t>{0xF0, 0x01, 0x02, 0xF7}));
    std::filesystem::remove(path);
    EXPECT_FALSE(readSysexFile(path.string(), messages, error));
}

TEST(Score, TuningFollowsTheMessagesSentSoFar)
{
    Score score;
    // The later message is added first on purpose. Applied in the order of adding, the tuning at
    // 2.0 would end at 250 Hz; applied by time it ends at 300.
    score.sysex.push_back({1.0, mtsSingleNoteChange({{60, 300.0}})});
    score.sysex.push_back({0.5, mtsSingleNoteChange({{60, 250.0}})});
    EXPECT_NEAR(score.tuningAt(0.0)[60], 261.6256, 1e-3);
    // A message counts from its own time on, not just after it.
    EXPECT_NEAR(score.tuningAt(0.5)[60], 250.0, 1e-2);
    EXPECT_NEAR(score.tuningAt(2.0)[60], 300.0, 1e-2);
    // With no notes, the last message at 1.0 s sets the length, and the tail is added to it.
    EXPECT_DOUBLE_EQ(score.duration(), 1.0 + score.tail);
}

} // namespace
