#pragma once
// The program's plug-in: the master of the shared tuning library. It holds the active tuning
// (a main scale and one scale per MIDI channel, with a mask of the channels that play their own),
// reads tunings from files, MIDI Tuning Standard SysEx and saved state, pushes every change to the
// shared library and the audition synthesizer, and keeps notes on unmapped keys away from both.
//
// Threads. The tunings are written from the audio thread (SysEx) and the main thread (import,
// state load, reinitialisation) and read by the push, the state save and the editor's texts. They
// live under one mutex: the main and editor threads lock it, the audio thread only tries. SysEx
// that meets a held lock waits in a fixed buffer and is parsed at the next block; a bypass push
// that meets it is done by the holder on release, else at the next block or idle tick. The note
// filters and the channel mask that processEvents reads are atomics, so it never takes the lock.
// Nothing done under the lock calls back into the parameters.
#include "BypassFade.h"
#include "PlugBaseJSON.h"
#include "PlugEditorLink.h"
#include "ScaleDefinition.h"
#include "Synth.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class Plug : public PlugBaseJSON {
public:
    // Parameter indices and the editor tags the plug uses.
    enum Tag : VstInt32 {
        kBypass = 0,
        kSynthMode,
        kSynthVolume,
        kSysexRcv,
        kNumParams,
        kGUISetup = 500,
        kDisplayChannelMenu = 527,
        kScaleName,
        kScaleDescription,
        kScaleSteps,
        kMapSize,
        kMapStart,
        kRefNote,
        kRenitializeOrvane,
        kGUIFrame,
    };
    static constexpr VstInt32 kNumPrograms = 1;
    static constexpr int kNumChannels = 16;
    static constexpr int kNumKeys = ScaleDefinition::kNumKeys;
    static constexpr VstInt32 kUniqueId = fourCharCode("ZQNT");
    static constexpr VstInt32 kVendorCode = fourCharCode("KEST");
    static constexpr VstInt32 kVersion = 110;
    static constexpr const char* kVendor = "Zebrune";
    static constexpr const char* kProduct = "Quintara";

    // A SysEx file larger than this is refused: a bulk dump is 408 bytes, a dump of all
    // 128 programs about 52 KB.
    static constexpr size_t kMaxSysexFileSize = 1 << 20;
    // SysEx that arrives while the tunings are locked waits here for the next block.
    static constexpr size_t kPendingSysexSize = 8192;

    // 16 rows (channels) of 128 bits; key k is bit k % 32 of word k / 32 of its row.
    static constexpr int kFilterRowWords = kNumKeys / 32;
    using FilterRow = std::array<uint32_t, kFilterRowWords>;
    using FilterBlock = std::array<uint32_t, kNumChannels * kFilterRowWords>;

    explicit Plug(audioMasterCallback audioMaster);
    ~Plug() override;

    // The editor object every later Plug creates; none by default. Main thread, before creating.
    static void setEditorFactory(PlugEditorFactory factory);

    // --- Host operations ----------------------------------------------------------------------
    void resume() override;
    void setSampleRate(float rate) override;
    bool setBypass(bool on) override;
    // MIDI learn, the SysEx gate, the note filters and the synthesizer queue; answers 1.
    VstInt32 processEvents(VstEvents* events) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;
    // 1 for the vendor code with 'pitc', 'aftt' or 'ctrl': the plug wants those MIDI parameters.
    VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt) override;
    VstInt32 canDo(const char* text) override;
    // Parameter texts (kVstMaxParamStrLen bytes), and for the editor the texts of tags 527-533
    // (256 bytes): its display channel and that channel's scale.
    void getValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision) override;
    void formatValueText(VstInt32 tag, char* text, bool flag, VstInt32 precision, float normalized) override;
    void updateLatency() override;
    const char* getDefaultPresetPath() override;
    void timerIdle() override;
    void parametersChanged(bool force) override;
    void processFloat(float** inputs, float** outputs, VstInt32 sampleFrames, double accumulate) override;
    void processDouble(double** inputs, double** outputs, VstInt32 sampleFrames, double accumulate) override;
    cJSON* createStateJson(bool isPreset) override;
    cJSON* loadStateJson(std::string_view text, bool isPreset) override;

    // Asks the editor to re-apply the machine-wide preferences.
    virtual void globalPreferencesChanged();
    // Called once at the end of construction.
    virtual void postConstruct() {}

    // --- Tuning --------------------------------------------------------------------------------
    // Main and editor threads: lock the tunings, then push. A non-master pushes nothing to the
    // library or the synthesizer but still keeps its note filters and the synthesizer's mask.
    void sendTuningToLibrary(bool resetDisplay);
    // 12-tone equal temperament to the library and the synthesizer; the stored tuning stays.
    void sendDefaultTuningToLibrary();
    // The editor's reinitialise action: resets the library and takes the master role. Any other
    // instance of this process that held the role loses it.
    void reinitialiseMaster();

    // MIDI Tuning Standard messages from a buffer (main thread: a SysEx file). Nothing on a
    // non-master; a message that fails stamps the editor's SysEx error time.
    void parseMtsSysex(const unsigned char* bytes, int length);
    // Reads a whole SysEx file (at most kMaxSysexFileSize bytes) and parses it. 1 when the file
    // was read (a failed message inside it is reported by the stamp), 0 when it cannot be opened
    // or read, or is too large.
    int importSysexFile(const char* path);
    // ".scl" (with companion ".kbm" maps), ".tun" and ".msf"; 1 on success. Main thread.
    int importTuningFile(const char* path);
    // ".kbm" maps for the scales loaded; 1 on success or when refused with an alert. Main thread.
    int importKbmFile(const char* path);

    // --- Read access (any thread) ----------------------------------------------------------------
    bool isMasterInstance() const { return isMaster.load(std::memory_order_acquire); }
    bool isBypassed() const { return bypassed.load(std::memory_order_relaxed); }
    bool isMtsBulkOrSingle() const { return mtsBulkOrSingle.load(std::memory_order_relaxed); }
    uint16_t getMultiChannelMask() const { return multiChannelMask.load(std::memory_order_relaxed); }
    // A copy of the main scale (channel -1) or of a channel's scale (0..15). Not for the audio thread.
    ScaleDefinition getScale(int channel) const;
    // The filter row processEvents uses for a channel: its own when the mask has it, else the main one.
    FilterRow getNoteFilterRow(int channel) const;
    PlugEditorLink* getEditorLink() const { return editorLink.get(); }
    Synth& getSynth() { return synth; }

private:
    struct MtsMessage;
    class MtsParser;

    // The tuning mutex of a writer, locked (main thread) or tried (audio thread). Before releasing
    // it the holder does a bypass push that another thread had to leave to it. Readers that push
    // nothing lock the mutex plainly.
    class TuningLock {
    public:
        explicit TuningLock(Plug& plug) : plug(plug), owns(true) { plug.tuningMutex.lock(); }
        TuningLock(Plug& plug, std::try_to_lock_t) : plug(plug), owns(plug.tuningMutex.try_lock()) {}
        TuningLock(const TuningLock&) = delete;
        TuningLock& operator=(const TuningLock&) = delete;
        ~TuningLock()
        {
            if (!owns)
                return;
            plug.servicePendingPush();
            plug.tuningMutex.unlock();
        }
        explicit operator bool() const { return owns; }

    private:
        Plug& plug;
        const bool owns;
    };

    // Fixed-size queue of SysEx events deferred by the audio thread, each a 16-bit length and
    // its bytes. Audio thread only.
    class PendingSysex {
    public:
        bool empty() const { return used == 0; }
        // False when the message does not fit.
        bool append(const unsigned char* data, size_t length);
        template <typename Handle>
        void drain(Handle handle);

    private:
        std::array<unsigned char, kPendingSysexSize> bytes{};
        size_t used = 0;
    };

    // The master role: taken at construction or reinitialisation, left at destruction.
    void takeMasterRole();
    void leaveMasterRole();

    // Tuning lock held for all of these.
    void pushStoredTuning(bool resetDisplay);
    void pushDefaultTuning();
    // The stored tuning, or 12-tone equal temperament while bypassed.
    void pushCurrentTuning(bool resetDisplay);
    // The end of every change of the tuning: the push, or while bypassed only the editor's
    // channel display (the stored tuning reaches the library when bypass ends).
    void pushOrRefresh(bool resetDisplay);
    // The editor shows the main scale again (resetDisplay) or stays on its channel.
    void refreshDisplay(bool resetDisplay);
    void servicePendingPush();
    void parseLocked(const unsigned char* bytes, size_t length);
    void applyMtsMessage(const MtsMessage& message);
    void applyWholeKeyboard(const MtsMessage& message);
    void applyScaleOctave(const MtsMessage& message);
    void currentTuningTable(double* table) const;
    void stampSysexError();
    // 12-tone equal temperament, built by the first constructor (never on the audio thread).
    static const ScaleDefinition& defaultTuning();

    // Audio thread: parses at once when the tunings are free, else defers.
    void receiveSysex(const unsigned char* bytes, int length);
    void flushPendingSysex();
    void serviceDeferredWork();
    bool isFilteredNoteOn(const VstMidiEvent& event) const;

    template <typename Sample>
    void render(Sample** outputs, VstInt32 frames);

    // The end of a successful import: the channels loaded, then the push or display refresh.
    void finishImport(uint16_t mask);
    void loadTuningState(const cJSON* root);

    // The parameter table: names, ranges and defaults. Each instance works on its own copy.
    static PlugParam paramTable[kNumParams];

    char defaultPresetPath[2048] = {};
    std::atomic<bool> isMaster{false};
    std::atomic<bool> bypassed{false};
    std::atomic<bool> mtsBulkOrSingle{false};
    std::atomic<bool> pushPending{false};

    mutable std::mutex tuningMutex;
    // Under tuningMutex.
    ScaleDefinition mainScale;
    std::array<ScaleDefinition, kNumChannels> channelScales;
    // Written under tuningMutex, read without it.
    std::atomic<uint16_t> multiChannelMask{0};
    std::array<std::atomic<uint32_t>, kNumChannels * kFilterRowWords> noteFilter{};
    std::array<std::atomic<uint32_t>, kNumChannels * kFilterRowWords> channelNoteFilters{};

    PendingSysex pendingSysex;
    Synth synth;
    BypassFade fade;
    std::unique_ptr<PlugEditorLink> editorLink;
};
