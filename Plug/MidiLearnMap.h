#pragma once
// Binds MIDI controllers (CC 0..127) to plug parameters for every instance of the program at
// once. The editor names a parameter to learn; the next control change that any instance sees
// binds that controller, and from then on the controller's values move the parameter as
// automated changes. The table is kept in the preference "MIDIMap" as a JSON array of 128
// integers in controller order (-1: unbound), so bindings survive restarts.
//
// Threads: handleEvents runs on the audio threads of all instances while the editor starts,
// cancels and unlearns on the main thread. Every field is atomic, and a learn is taken by one
// exchange, so it completes once even when several instances see controllers at the same time.
// Saving formats into a fixed buffer and goes to the preference store's non-blocking write;
// concurrent saves never wait for each other: one that finds another writing leaves the
// write of the newest table to it.
#include <array>
#include <atomic>

struct VstEvents;
class GlobalPreferences;
class PlugBase;

class MidiLearnMap {
public:
    static constexpr int kNumControllers = 128;
    static constexpr int kNone = -1;
    static constexpr const char* kPreferenceKey = "MIDIMap";
    static constexpr int kAnyParameterCount = 0x7fffffff;

    // The process-wide map on the program's preferences, built and loaded on first use (make
    // that use on the main thread: loading reads the store and parses).
    static MidiLearnMap& instance();
    // The process-wide map's event pass for plug.
    static void handleEvents(const VstEvents* events, PlugBase& plug);

    // A map with nothing bound that reads and writes "MIDIMap" through preferences; then load.
    // Stored entries at or above parameterCount are no parameter of the program and stay unbound.
    explicit MidiLearnMap(GlobalPreferences& preferences, int parameterCount = kAnyParameterCount);
    MidiLearnMap(const MidiLearnMap&) = delete;
    MidiLearnMap& operator=(const MidiLearnMap&) = delete;

    // Copies the stored array into the table in controller order, at most 128 entries. Entries
    // that are no whole number from -1 to the parameter count less one stay unbound; a text that
    // is no JSON array changes nothing. Main thread.
    void load();
    // Stores the table in "MIDIMap". Safe on the audio thread.
    void save();

    // Unbinds param everywhere, binds controller cc (taken mod 128) to it, saves.
    void assign(int param, int cc);
    // Unbinds param everywhere, saves.
    void forgetParameter(int param);
    // The next control change binds its controller to param; kNone cancels a pending learn.
    void startLearning(int param);
    void cancelLearning() { startLearning(kNone); }
    bool isLearning() const { return learningParameter() != kNone; }
    int learningParameter() const { return learningParam.load(std::memory_order_acquire); }
    // The parameter bound to cc; kNone when unbound or cc is no controller number.
    int parameterForController(int cc) const;
    // The lowest controller bound to param; kNone when none.
    int findController(int param) const;
    void setEnabled(bool flag) { enabled.store(flag, std::memory_order_relaxed); }

    // For each control change in events (MIDI events of type 1 and the framework's type 7):
    // completes a pending learn with its controller, then, while enabled, sets the bound
    // parameter as an automated change: values 0, 64 and 127 give 0, 0.5 and 1. Entries that
    // are no parameter of plug and malformed bytes are ignored. No allocation unless a learn
    // completes (the stored text).
    void handle(const VstEvents* events, PlugBase& plug);

    // The controller value as a normalized parameter value.
    static float controllerToNormalized(int value);

private:
    void unbind(int param);
    void writeStored();

    GlobalPreferences& preferences;
    const int parameterCount;
    std::array<std::atomic<int>, kNumControllers> ccToParam;
    std::atomic<int> learningParam{kNone};
    std::atomic<bool> enabled{true};
    std::atomic<bool> saveRequested{false};
    std::atomic<bool> writing{false};
};
