// vst3host: loads a VST3 bundle as a Linux host does, shows what it offers, renders notes,
// MIDI Tuning Standard SysEx and parameter changes through it to a WAV file with the measured
// pitch of every note, checks that its state survives a save and restore, and opens its editor
// in an X11 window, driven by a script.
#include "EditorHost.h"
#include "EditorScript.h"
#include "Module.h"
#include "Plugin.h"
#include "Score.h"
#include "Wav.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vst3host;

namespace {

const char* const kUsage =
    "usage:\n"
    "  vst3host info BUNDLE\n"
    "  vst3host render BUNDLE --out FILE.wav [options]\n"
    "  vst3host state-roundtrip BUNDLE [options]\n"
    "  vst3host editor BUNDLE [--do SCRIPT]... [--run-loop off]\n"
    "options:\n"
    "  --notes P:S:L[:V],...   notes: pitch 0..127, start and length in seconds, velocity 0..1\n"
    "  --sysex FILE[@SECONDS]  send every SysEx message of FILE (at the time given, default 0)\n"
    "  --param ID=VALUE[@SECONDS]  a parameter change (normalized value)\n"
    "  --rate HZ               sample rate (48000)\n"
    "  --block N               block size (512)\n"
    "  --tail SECONDS          render this long after the last event (0.25)\n"
    "  --do SCRIPT             editor steps separated by ';' (default \"wait 500\"); X Y are editor pixels:\n"
    "      wait MS | frames N (plug-in timer ticks) | move X Y | press X Y [BUTTON] | release X Y [BUTTON]\n"
    "      click X Y [BUTTON] | drag X1 Y1 X2 Y2 [BUTTON] | wheel X Y N (N>0 up)\n"
    "      key COMBO | keydown COMBO | keyup COMBO | type TEXT | viewkey COMBO (onKeyDown/onKeyUp)\n"
    "      drop ITEMS X Y (files and a text by XDND; ITEMS: PATH or text:TEXT, '|' between)\n"
    "      dragenter ITEMS X Y (the drag held over X Y) | dragleave\n"
    "      shot FILE.png | resize W H | scale FACTOR | reopen N | set ID VALUE | params\n"
    "      menu [MS] (wait up to MS, default 2000, for a popup window not reported before; prints its place)\n"
    "      midi HEX... (MIDI messages, e.g. \"midi B0 07 40\", through one process() call on the UI thread,\n"
    "      with the set steps' values; controllers, channel pressure and pitch bend as the parameters\n"
    "      IMidiMapping names) | sysex FILE (its SysEx messages through one process() call)\n"
    "      save FILE | load FILE (the component's and the controller's states, as a host keeps a preset)\n"
    "      BUTTON: left, middle, right; COMBO: an X keysym name with ctrl+ shift+ alt+ super+ before it\n"
    "      input, drops, shots, waits and menu run on a thread of their own while the UI thread runs\n"
    "      the plug-in (also inside its modal menus and dialogs); the other steps fail when the UI\n"
    "      thread does not take them within 3 s\n"
    "  --run-loop off          the editor's frame offers no Linux::IRunLoop\n";

// The parsed command line. The score gathers notes, SysEx messages, parameter changes and the
// tail; render and state-roundtrip play it, while editor uses script and runLoop.
struct Options {
    std::string command;
    std::string bundle;
    std::string out;
    std::string script;
    bool runLoop = true;
    Score score;
    double sampleRate = 48000;
    int blockSize = 512;
};

// Splits "text@seconds"; the time stays 0 without '@'.
bool splitTime(const std::string& text, std::string& head, double& time)
{
    size_t at = text.rfind('@');
    head = text.substr(0, at);
    if (at == std::string::npos)
        return true;
    char* end = nullptr;
    time = std::strtod(text.c_str() + at + 1, &end);
    // The time must reach to the end of the text, and negative, infinite and NaN values are
    // refused.
    return *end == 0 && time >= 0 && std::isfinite(time);
}

bool parseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    // The first test rejects text without a number, the second trailing characters as in "12x",
    // and the last "inf" and "nan", which strtod accepts.
    return end != text && *end == 0 && std::isfinite(value);
}

// Reads the command, the bundle and then pairs of option and value. The command's name is not
// checked here but in main(). Options may repeat: notes are handed to the same list each time,
// SysEx, parameter changes and script text add up, and for the others the last value wins.
bool parseOptions(int argc, char** argv, Options& options, std::string& error)
{
    if (argc < 3) {
        error = "missing command or bundle";
        return false;
    }
    options.command = argv[1];
    options.bundle = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::string name = argv[i];
        // Every option takes a value, so a last argument standing alone is an error whatever its
        // name.
        if (i + 1 >= argc) {
            error = "missing value for " + name;
            return false;
        }
        const char* value = argv[++i];
        double number = 0;
        if (name == "--out") {
            options.out = value;
        } else if (name == "--do") {
            // The added ';' joins repeated options into one script: "move 5 5" and "params" become
            // "move 5 5;params;".
            options.script += std::string(value) + ";";
        } else if (name == "--run-loop" && (std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0)) {
            options.runLoop = std::strcmp(value, "on") == 0;
        } else if (name == "--notes") {
            if (!parseNotes(value, options.score.notes, error))
                return false;
        } else if (name == "--sysex") {
            TimedSysex timed;
            std::string path;
            std::vector<std::vector<uint8_t>> messages;
            if (!splitTime(value, path, timed.time)) {
                error = std::string("bad time in ") + value;
                return false;
            }
            if (!readSysexFile(path, messages, error))
                return false;
            // One file may hold several messages, and they all get the time given for the file.
            // timed is copied into the score on each pass, so its bytes can be replaced for the
            // next message.
            for (auto& message : messages) {
                timed.bytes = std::move(message);
                options.score.sysex.push_back(timed);
            }
        } else if (name == "--param") {
            TimedParameter change;
            std::string assignment;
            // The position is searched in the whole value but used in assignment, which works
            // because assignment is the head of that value.
            size_t equals = std::string(value).find('=');
            double id = 0;
            // splitTime runs first because the later conditions read the assignment it fills.
            // "7=0.5@2" gives assignment "7=0.5" and time 2, then id 7 from before the '=' and
            // value 0.5 from after it.
            if (!splitTime(value, assignment, change.time) || equals == std::string::npos ||
                !parseNumber(assignment.substr(0, equals).c_str(), id) || id < 0 || id > 0xFFFFFFFF ||
                !parseNumber(assignment.substr(equals + 1).c_str(), change.value) || change.value < 0 ||
                change.value > 1) {
                error = std::string("bad parameter change ") + value + " (ID=VALUE[@SECONDS], value 0..1)";
                return false;
            }
            // The range check above makes the conversion to a 32-bit id well defined.
            change.id = static_cast<Vst::ParamID>(id);
            options.score.parameters.push_back(change);
        } else if (name == "--rate" && parseNumber(value, number) && number >= 8000 && number <= 384000) {
            options.sampleRate = number;
        } else if (name == "--block" && parseNumber(value, number) && number >= 1 && number <= 8192) {
            options.blockSize = static_cast<int>(number);
        } else if (name == "--tail" && parseNumber(value, number) && number >= 0) {
            options.score.tail = number;
        } else {
            error = "bad option " + name + " " + value;
            return false;
        }
    }
    return true;
}

const char* busTypeName(Vst::BusType type)
{
    return type == Vst::kMain ? "main" : "aux";
}

// Prints the buses in a fixed order: audio inputs, audio outputs, event inputs, event outputs. A
// kind without buses prints nothing.
void printBuses(const Plugin& plugin)
{
    for (Vst::MediaType type : {Vst::kAudio, Vst::kEvent}) {
        for (Vst::BusDirection direction : {Vst::kInput, Vst::kOutput}) {
            for (const BusDescription& bus : plugin.buses(type, direction))
                std::printf("  %s %s bus \"%s\": %d channels, %s, flags %u\n", type == Vst::kAudio ? "audio" : "event",
                            direction == Vst::kInput ? "input" : "output", bus.name.c_str(), bus.channelCount,
                            busTypeName(bus.busType), bus.flags);
        }
    }
}

// Lists the factory and every class. Audio effect classes are also instantiated, because buses and
// parameters can be asked only of an instance. These instances are not activated here, and each
// one is released before the next class is looked at.
int info(const Module& module)
{
    FactoryInfo factory = module.factoryInfo();
    std::printf("module: %s\nfactory: vendor \"%s\", url \"%s\", email \"%s\", flags %d\n",
                module.libraryPath().c_str(), factory.vendor.c_str(), factory.url.c_str(), factory.email.c_str(),
                factory.flags);
    for (const ClassInfo& cls : module.classes()) {
        std::printf("class %s: \"%s\", category \"%s\", cardinality %d\n", cls.cidText().c_str(), cls.name.c_str(),
                    cls.category.c_str(), cls.cardinality);
        if (cls.hasInfo2)
            std::printf("  sub-categories \"%s\", vendor \"%s\", version \"%s\", SDK \"%s\", flags %u\n",
                        cls.subCategories.c_str(), cls.vendor.c_str(), cls.version.c_str(), cls.sdkVersion.c_str(),
                        cls.classFlags);
        // Other classes, such as separate edit controllers, end with their factory data.
        if (cls.category != kVstAudioEffectClass)
            continue;
        std::string error;
        auto plugin = Plugin::create(module, cls, error);
        if (!plugin) {
            std::fprintf(stderr, "vst3host: %s\n", error.c_str());
            // The first class that cannot be created ends the listing with a failure, so the
            // classes after it are not shown.
            return 1;
        }
        std::printf("  %s\n", plugin->isSingleComponent() ? "single component" : "separate edit controller");
        printBuses(*plugin);
        std::vector<ParameterDescription> parameters = plugin->parameters();
        std::printf("  %zu parameters\n", parameters.size());
        for (const ParameterDescription& p : parameters)
            std::printf("    %u \"%s\" units \"%s\" steps %d default %g unit %d flags %d\n", p.id, p.title.c_str(),
                        p.units.c_str(), p.stepCount, p.defaultValue, p.unitId, p.flags);
    }
    return 0;
}

// Creates the module's first audio class and activates it with the rate and block size of the
// options. On failure it prints the reason itself and returns null, so callers only have to return
// their exit code.
std::unique_ptr<Plugin> activeInstance(const Module& module, const Options& options)
{
    std::string error;
    std::unique_ptr<ClassInfo> cls = module.firstAudioClass();
    if (!cls) {
        std::fprintf(stderr, "vst3host: the module has no audio module class\n");
        return nullptr;
    }
    auto plugin = Plugin::create(module, *cls, error);
    // Dropping the instance when activation fails brings both failures to the one report below;
    // error holds the text of whichever step failed.
    if (plugin && !plugin->activate(options.sampleRate, options.blockSize, error))
        plugin.reset();
    if (!plugin)
        std::fprintf(stderr, "vst3host: %s\n", error.c_str());
    return plugin;
}

// Renders the score with a fresh instance, writes the WAV file and prints a table with one line
// per measured note.
int renderCommand(const Module& module, const Options& options)
{
    // Checked before the plug-in is created, so a forgotten option does not cost a whole
    // rendering. Like other usage errors it returns 2.
    if (options.out.empty()) {
        std::fprintf(stderr, "vst3host: render needs --out FILE.wav\n%s", kUsage);
        return 2;
    }
    auto plugin = activeInstance(module, options);
    if (!plugin)
        return 1;
    Audio audio = render(*plugin, options.score);
    std::string error;
    if (!writeWav(options.out, audio, error)) {
        std::fprintf(stderr, "vst3host: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %s: %zu frames, %zu channels, %.0f Hz\n", options.out.c_str(), audio.frames(),
                audio.channels.size(), audio.sampleRate);
    std::printf("note  start s  measured Hz  tuning Hz   cents\n");
    for (const NoteMeasurement& m : measureNotes(audio, options.score)) {
        // A measured frequency of 0 means that no pitch was obtained. The line then shows "-" and
        // the expected frequency, and leaves out the cents, which would have no meaning.
        if (m.measuredHz > 0)
            std::printf("%4d  %7.3f  %11.4f  %9.4f  %+6.2f\n", m.note.pitch, m.note.start, m.measuredHz,
                        m.expectedHz, m.cents);
        else
            std::printf("%4d  %7.3f  %11s  %9.4f\n", m.note.pitch, m.note.start, "-", m.expectedHz);
    }
    return 0;
}

// Plays the score into one instance, saves its state, loads that into a second instance and
// compares the two. Both the saved bytes and the parameter values are compared, because either can
// differ while the other agrees. Differences do not stop the check, so one run reports them all.
int stateRoundTrip(const Module& module, const Options& options)
{
    auto first = activeInstance(module, options);
    if (!first)
        return 1;
    // The audio is thrown away. Rendering serves to bring the instance into a state other than its
    // initial one, through the score's parameter changes and SysEx.
    render(*first, options.score);
    auto saved = first->saveState();
    if (!saved) {
        std::fprintf(stderr, "vst3host: getState failed\n");
        return 1;
    }
    // The second instance gets the same rate and block size but does not play the score, so what
    // it has in common with the first beyond the defaults must come from the loaded state.
    auto second = activeInstance(module, options);
    if (!second)
        return 1;
    if (!second->loadState(*saved)) {
        std::fprintf(stderr, "vst3host: setState refused the saved state\n");
        return 1;
    }
    auto restored = second->saveState();
    int mismatches = 0;
    // A second save that fails counts as a difference and is shown with 0 bytes.
    if (!restored || *restored != *saved) {
        std::printf("state of the fresh instance differs (%zu bytes against %zu)\n", restored ? restored->size() : 0,
                    saved->size());
        ++mismatches;
    }
    // Without a controller on both sides there are no values to compare, and the saved bytes alone
    // decide.
    if (first->controller() && second->controller()) {
        for (const ParameterDescription& p : first->parameters()) {
            double a = first->controller()->getParamNormalized(p.id);
            double b = second->controller()->getParamNormalized(p.id);
            // The comparison is exact, without a tolerance: a value that comes back changed by
            // rounding counts as a mismatch. Since %g prints six significant digits, the two
            // numbers in the message can look the same.
            if (a != b) {
                std::printf("parameter %u \"%s\": %g saved, %g restored\n", p.id, p.title.c_str(), a, b);
                ++mismatches;
            }
        }
    }
    std::printf("state: %zu bytes; restored into a fresh instance: %s\n", saved->size(),
                mismatches == 0 ? "identical" : "DIFFERENT");
    return mismatches == 0 ? 0 : 1;
}

// Opens the plug-in's editor and runs the script in it, printing parameter edits and restart
// requests as they come. The script is parsed first, so a mistake in it is reported as a usage
// error before any instance exists or any step has run.
int editorCommand(const Module& module, const Options& options)
{
    std::vector<EditorStep> steps;
    std::string error;
    if (!parseEditorScript(options.script.empty() ? "wait 500" : options.script, steps, error)) {
        std::fprintf(stderr, "vst3host: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    std::unique_ptr<ClassInfo> cls = module.firstAudioClass();
    if (!cls) {
        std::fprintf(stderr, "vst3host: the module has no audio module class\n");
        return 1;
    }
    auto plugin = Plugin::create(module, *cls, error);
    if (!plugin) {
        std::fprintf(stderr, "vst3host: %s\n", error.c_str());
        return 1;
    }
    auto print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    // Set before the host is created, so that edits the plug-in makes while its editor opens are
    // printed too.
    plugin->componentHandler().setListener(
        [](const ComponentHandler::Edit& edit) {
            using Kind = ComponentHandler::Kind;
            if (edit.kind == Kind::Perform)
                std::printf("edit perform %u %.6g\n", edit.id, edit.value);
            else
                std::printf("edit %s %u\n", edit.kind == Kind::Begin ? "begin" : "end", edit.id);
        },
        [](int32 flags) { std::printf("restart %d\n", flags); });

    int status = 0;
    {
        // The inner block limits the host's life: it is destroyed before the listener is cleared
        // and before the plug-in it refers to. Edits made while the editor closes are therefore
        // still printed.
        auto host = EditorHost::create(*plugin, print, error, options.runLoop);
        if (!host || !host->open(error)) {
            std::fprintf(stderr, "vst3host: %s\n", error.c_str());
            return 1;
        }
        if (!host->runScript(steps, error)) {
            std::fprintf(stderr, "vst3host: %s\n", error.c_str());
            // A failed step is remembered instead of returned at once, so the editor and the
            // listener are taken down in the same order as after a success.
            status = 1;
        }
    }
    // From here on, calls that the plug-in makes during its own destruction print nothing.
    plugin->componentHandler().setListener({}, {});
    return status;
}

} // namespace

// Exit codes are 0 for success, 1 when loading or running fails or the state check finds a
// difference, and 2 for a usage error, which also prints the usage text.
int main(int argc, char** argv)
{
    // Tests read the lines as they come, interleaved with the plug-in's own output.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vst3host: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    // The command is checked before the module is loaded, so a misspelt one does not run any of
    // the plug-in's code.
    if (options.command != "info" && options.command != "render" && options.command != "state-roundtrip" &&
        options.command != "editor") {
        std::fprintf(stderr, "vst3host: unknown command %s\n%s", options.command.c_str(), kUsage);
        return 2;
    }
    // The module is held here for the whole run. The commands keep their instances in local
    // variables, so these are gone before the module is released.
    auto module = Module::load(options.bundle, error);
    if (!module) {
        std::fprintf(stderr, "vst3host: %s\n", error.c_str());
        return 1;
    }
    if (options.command == "info")
        return info(*module);
    if (options.command == "render")
        return renderCommand(*module, options);
    if (options.command == "editor")
        return editorCommand(*module, options);
    // Only state-roundtrip is left, since the check above let four names pass. A new command has
    // to be added in both places, or it would end up here.
    return stateRoundTrip(*module, options);
}
