// The editor of a plug-in in a top-level X11 window, hosted as Linux VST3 hosts do: the view from
// createView("editor") attached with "X11EmbedWindowID", an IPlugFrame that honours resizeView and
// answers Linux::IRunLoop, the XEmbed handshake with the window the plug-in makes, and every call
// into the plug-in on this one UI thread. Script steps inject input by XTest, drop files by XDND
// and take screenshots from a thread of their own (ScriptThread.h); MIDI steps activate the
// plug-in and process one block each on the UI thread, state steps save and load both states.
// What happens is reported as lines (see the usage of the editor command).
#pragma once

#include "EditorScript.h"
#include "HostObjects.h"
#include "Plugin.h"
#include "RunLoop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vst3host {

class EditorHost
{
public:
    using Report = std::function<void(const std::string&)>;

    // Opens the display ($DISPLAY) and the top-level window; null with error set when there is no
    // display or it lacks XTest. Without offerRunLoop the frame answers no Linux::IRunLoop, as
    // some hosts do: plug-ins must then refuse cleanly or cope.
    static std::unique_ptr<EditorHost> create(Plugin& plugin, Report report, std::string& error,
                                              bool offerRunLoop = true);
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // Creates, attaches and embeds the view; false with error set when the plug-in has no editor,
    // refuses the platform type or makes no window.
    bool open(std::string& error);
    // removed(), the view released; reports what the plug-in left behind.
    void close();
    bool isOpen() const;

    // Runs the script: its thread drives the editor while this thread runs the loop, and takes
    // the steps that call the plug-in. False with error set at the first step that fails. When
    // the plug-in keeps this thread in a modal wait past the script's end, even after Escape,
    // the process ends (status 1): the view cannot be closed from another thread.
    bool runScript(const std::vector<EditorStep>& steps, std::string& error);

    RunLoop& loop();

private:
    struct State;
    explicit EditorHost(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace vst3host
