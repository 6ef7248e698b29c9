#include "PlugTestSupport.h"

#include "PreferenceStore.h"

#include <cstring>

namespace {

constexpr std::array<const char*, 1> kStandInPath = {ORV_STANDIN_PATH};

// The preferences of the whole test run stay in memory; every plug gets a fake editor.
class PlugEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        cf::installPreferenceStore(&store);
        Plug::setEditorFactory([](Plug&) -> PlugEditorLink* { return new FakeEditor; });
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The store is a member of this object, so it must be uninstalled
        // before the object goes away.
        Plug::setEditorFactory(nullptr);
        cf::installPreferenceStore(nullptr);
    }

private:
    cf::MemoryPreferenceStore store;
};

// The variable exists only so that its initializer registers the environment before main runs.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PlugEnvironment);

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes nameBytes(const std::string& name)
{
    // Shorter names are padded with zeros; longer ones are cut at 16 bytes, with no terminator.
    Bytes bytes(16, 0);
    std::memcpy(bytes.data(), name.data(), std::min<size_t>(name.size(), 16));
    return bytes;
}

Bytes channelBytes(uint16_t channels)
{
    // Data bytes hold 7 bits, so the 16 channels are split 2, 7 and 7, highest first: 0x0024
    // becomes 00 00 24 and 0xffff becomes 03 7f 7f.
    return {static_cast<unsigned char>((channels >> 14) & 0x03), static_cast<unsigned char>((channels >> 7) & 0x7f),
            static_cast<unsigned char>(channels & 0x7f)};
}

} // namespace

PlugTest::PlugTest()
{
    OrvLibrary::load(kStandInPath);
    // Cleared before the plug is made, so what the plug pushes on creation stays on record.
    standIn.reset();
    plug = makePlug();
}

PlugTest::~PlugTest()
{
    // The plug goes first, so the library is still loaded while its destructor runs.
    plug.reset();
    OrvLibrary::close();
}

std::unique_ptr<Plug> PlugTest::makePlug()
{
    auto made = std::make_unique<Plug>(&RecordingHost::callback);
    made->setSampleRate(kSampleRate);
    return made;
}

std::string PlugTest::stateText(Plug& plug)
{
    cJSON* root = plug.createStateJson(false);
    char* printed = cJSON_PrintUnformatted(root);
    // A failed print gives an empty string. The text is copied before the buffer and the tree are
    // freed.
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    cJSON_Delete(root);
    return text;
}

void PlugTest::loadState(Plug& plug, const std::string& json)
{
    std::string chunk = json;
    // The size includes the terminating zero. The local copy is there because setChunk takes a
    // pointer to non-const data.
    plug.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size() + 1), false);
}

std::vector<float> PlugTest::render(int frames)
{
    std::vector<float> left(frames), right(frames);
    float* outputs[] = {left.data(), right.data()};
    plug->processReplacing(nullptr, outputs, frames);
    return left;
}

void PlugTest::sendMidi(unsigned char status, unsigned char data1, unsigned char data2)
{
    VstMidiEvent event = makeVstMidiEvent(status, data1, data2);
    // VstEvents holds only a pointer to the event, so the event has to live until processEvents
    // returns.
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&event);
    plug->processEvents(&events);
}

void PlugTest::sendSysex(const Bytes& message)
{
    Bytes copy = message;
    VstMidiSysexEvent event{};
    event.type = kVstSysExType;
    event.byteSize = sizeof(VstMidiSysexEvent);
    event.dumpBytes = static_cast<VstInt32>(copy.size());
    event.sysexDump = reinterpret_cast<char*>(copy.data());
    VstEvents events{};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&event);
    plug->processEvents(&events);
}

Bytes frequencyWord(int semitone, int fraction)
{
    // The 14-bit fraction goes high part first: 8192 becomes 40 00.
    return {static_cast<unsigned char>(semitone), static_cast<unsigned char>(fraction >> 7),
            static_cast<unsigned char>(fraction & 0x7f)};
}

double wordFrequency(int semitone, int fraction)
{
    // Dividing by 16383 makes the largest fraction a full semitone.
    return 440.0 * std::exp2((semitone + fraction / 16383.0 - 69.0) / 12.0);
}

std::vector<Bytes> equalWords(int shift)
{
    std::vector<Bytes> words;
    // Clamping keeps shifted semitones within 0 to 127, so keys near the end may share a word.
    for (int key = 0; key < 128; ++key)
        words.push_back(frequencyWord(std::clamp(key + shift, 0, 127)));
    return words;
}

Bytes bulkDump(const std::string& name, const std::vector<Bytes>& words)
{
    Bytes message = concat({{0xf0, 0x7e, 0x00, 0x08, 0x01, 0x05}, nameBytes(name)});
    for (const Bytes& word : words)
        message.insert(message.end(), word.begin(), word.end());
    message.push_back(0x00); // checksum, not read
    message.push_back(0xf7);
    return message;
}

Bytes singleNote(const std::vector<std::pair<int, Bytes>>& changes, int count)
{
    // A negative count writes the real number of changes; any other value is written as given, so
    // a test can send a count that does not match.
    Bytes message = {0xf0, 0x7f, 0x00, 0x08, 0x02, 0x00,
                     static_cast<unsigned char>(count < 0 ? changes.size() : count)};
    for (const auto& [key, word] : changes) {
        message.push_back(static_cast<unsigned char>(key));
        message.insert(message.end(), word.begin(), word.end());
    }
    message.push_back(0xf7);
    return message;
}

Bytes scaleOctave1Byte(uint16_t channels, const std::array<int, 12>& values)
{
    Bytes message = concat({{0xf0, 0x7f, 0x00, 0x08, 0x08}, channelBytes(channels)});
    for (int v : values)
        message.push_back(static_cast<unsigned char>(v));
    message.push_back(0xf7);
    return message;
}

Bytes scaleOctave2Byte(uint16_t channels, const std::array<int, 12>& values)
{
    Bytes message = concat({{0xf0, 0x7f, 0x00, 0x08, 0x09}, channelBytes(channels)});
    for (int v : values) {
        // High 7 bits first, so the centre 0x2000 is sent as 40 00.
        message.push_back(static_cast<unsigned char>(v >> 7));
        message.push_back(static_cast<unsigned char>(v & 0x7f));
    }
    message.push_back(0xf7);
    return message;
}

Bytes scaleOctaveDump1Byte(const std::string& name, const std::array<int, 12>& values)
{
    // After the sub-IDs come bank 00 and program 03, then the name field.
    Bytes message = concat({{0xf0, 0x7e, 0x00, 0x08, 0x05, 0x00, 0x03}, nameBytes(name)});
    for (int v : values)
        message.push_back(static_cast<unsigned char>(v));
    message.push_back(0x00);
    message.push_back(0xf7);
    return message;
}

double centsFrequency(int key, double cents) { return 440.0 * std::exp2((key + cents / 100.0 - 69.0) / 12.0); }

std::array<int, 12> filled(int value)
{
    std::array<int, 12> values;
    values.fill(value);
    return values;
}

Table equalTemperament(double a4)
{
    Table table;
    // Key 69 gets exactly a4, and twelve keys up double it.
    for (int key = 0; key < 128; ++key)
        table[key] = a4 * std::exp2((key - 69) / 12.0);
    return table;
}
