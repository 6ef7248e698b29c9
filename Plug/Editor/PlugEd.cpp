/*
 * Adds the tuning program's own views, tags and saved settings to the ZebEd window and passes
 * everything else on to that base. Control events enter through valueChanged(), which starts
 * imports, opens the channel menu or steps the channel. A chosen channel is checked against the
 * plug's channel mask, kept in displayChannel, sent to the plug and put in the base's cache, from
 * which applyParameter() brings it to the selector and the scale texts. The idle call refreshes
 * the base first and then, on a master, the status line. Pointers to created views are valid only
 * until close() clears them.
 */
#include "PlugEd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <cJSON.h>

#include "Alerts.h"
#include "FileHelpers.h"
#include "CFrame.h"
#include "COptionMenu.h"
#include "ControlInterfaces.h"
#include "Labels.h"
#include "OrvLibrary.h"
#include "PlatformDialogs.h"
#include "Plug.h"
#include "ScaleBox.h"
#include "UISettings.h"
#include "ValueText.h"
#include "NameTexts.h"

namespace {

struct FileTypeRow {
    const char* name;
    const char* extension;
};
// Extensions are lower case and without a dot; open() derives the upper-case form. This table
// feeds the dialog, the extension check and the frame's drop filter, but importFileByExtension()
// names its extensions itself, so a new row also needs a branch there.
constexpr FileTypeRow kFileTypeRows[] = {
    {"TUN tuning", "tun"},
    {"TUN multiple scales file", "msf"},
    {"Scala scale", "scl"},
    {"Scala keyboard map", "kbm"},
    {"MIDI SysEx", "syx"},
};

// One list shared by all windows of the process, empty until the first PlugEd is constructed.
std::vector<CFileExtension>& fileTypes()
{
    static std::vector<CFileExtension> types;
    return types;
}

// The text after the last '.' of the name part of path; empty without one.
std::string extensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "/a.b/scale" has no extension, while
    // "/a.b/scale.SCL" gives "SCL".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

bool sameText(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The pointer is loaded once, so the one tested is also the one called even if another thread
// changes it in between.
void traceShown(int32_t tag, const char* text)
{
    if (const PlugEd::ShownTextTrace trace = PlugEd::shownTextTrace.load(std::memory_order_acquire))
        trace(tag, text);
}

void alert(const char* message) { Alerts::instance().add(PlugEd::kAlertTitle, message); }

} // namespace

std::atomic<PlugEd::ShownTextTrace> PlugEd::shownTextTrace{nullptr};

const std::vector<CFileExtension>& PlugEd::tuningFileTypes() { return fileTypes(); }

bool PlugEd::hasTuningExtension(const std::string& path)
{
    const std::string extension = extensionOf(path);
    for (const FileTypeRow& row : kFileTypeRows)
        if (sameText(extension, row.extension))
            return true;
    return false;
}

bool PlugEd::importFileByExtension(Plug& plug, const std::string& path)
{
    const std::string extension = extensionOf(path);
    if (sameText(extension, "syx")) {
        // Read with the plug's size cap; a file it cannot open or that is too large is refused.
        if (!plug.importSysexFile(path.c_str())) {
            alert("Couldn't open file");
            return false;
        }
        return true;
    }
    // The import calls report success as a nonzero value. Zero, also their result for a file that
    // was not taken, raises the alert below.
    int done = 0;
    if (sameText(extension, "kbm"))
        done = plug.importKbmFile(path.c_str());
    else if (sameText(extension, "tun") || sameText(extension, "msf") || sameText(extension, "scl"))
        done = plug.importTuningFile(path.c_str());
    else {
        alert("File type not recognised.");
        return false;
    }
    if (!done)
        alert("Couldn't load file.");
    return done != 0;
}

// A missing or unreadable settings resource is only reported: uiPrefs then stays null and the
// window still works, which is why each use of it tests for null first.
PlugEd::PlugEd(Plug* plug) : ZebEd(plug, 480, 370, 750, 48)
{
    char* data = nullptr;
    size_t length = 0;
    if (loadBundleResource("uisettings", "json", data, length) != 0 || !data) {
        std::fprintf(stderr, "uiprefs: the bundle resource \"uisettings.json\" is missing\n");
    } else {
        uiPrefs = cJSON_ParseWithLength(data, length);
        if (!uiPrefs) {
            const char* where = cJSON_GetErrorPtr();
            std::fprintf(stderr, "uiprefs error ptr:\n\n%s\n", where ? where : "(unknown)");
        }
    }
    // Freed only after the error output, because cJSON's error pointer points into this buffer.
    // The parsed tree keeps its own copies of the strings.
    std::free(data);
    std::vector<CFileExtension>& types = fileTypes();
    // The list outlives the window, so a second window must not append the five rows again.
    if (types.empty())
        for (const FileTypeRow& row : kFileTypeRows)
            types.emplace_back(row.name, row.extension, row.extension);
}

PlugEd::~PlugEd()
{
    // Called here while this class's members still exist; once the base destructor runs, a virtual
    // call no longer reaches this override.
    close();
    cJSON_Delete(uiPrefs);
}

PlugEditorLink* makePlugEd(Plug& plug) { return new PlugEd(&plug); }

bool PlugEd::open(void* systemWindow)
{
    const bool master = plug && plug->isMasterInstance();
    masterNow = master;
    // Frame value 0 is for the master, 2 for another instance when IPC is available and 1 when it
    // is not. It is set before the base opens the window.
    ZebEd::setParameter(kGUIFrame, master ? 0.0f : (ORV_HasIPC() ? 2.0f : 1.0f));
    ZebEd::open(systemWindow);
    if (frame) {
        frame->setDropActive(true);
        // The frame compares extensions exactly: offer both cases so that tuning.SCL is taken too.
        for (const FileTypeRow& row : kFileTypeRows) {
            std::string upper = row.extension;
            // The parameter is unsigned because toupper is undefined for negative char values.
            std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
            frame->addAcceptedExtension(row.extension);
            frame->addAcceptedExtension(upper.c_str());
        }
    }
    return true;
}

void PlugEd::close()
{
    {
        // The view pointers are cleared under the tree guard. The inner scope releases it before
        // ZebEd::close() runs.
        CViewTreeGuard guard(frame);
        displayChannelMenu = nullptr;
        scaleBox = nullptr;
    }
    ZebEd::close();
    connectionInfoText = nullptr;
}

void PlugEd::layoutBuilt()
{
    ZebEd::layoutBuilt();
    if (!frame)
        return;
    // A hidden menu of zero size that serves only as the source of the popup. This editor is its
    // listener, so a pick arrives in valueChanged() with the entry's index as value.
    displayChannelMenu = new COptionMenu(CRect(0, 0, 0, 0), this, kDisplayChannelMenu);
    displayChannelMenu->setVisible(false);
    frame->addView(displayChannelMenu);
}

CView* PlugEd::createCustomView(const char* name, const CRect& rect, CControlListener* listener, int32_t tag,
    CFrame* frame, const CPoint& offset, const CPoint& handleOffset, const LayoutAttributes& attributes)
{
    if (!name)
        return nullptr;
    // 0xRRGGBB as written to the drawing colour 0xFFBBGGRR.
    auto drawingColour = [](uint32_t rgb) {
        // Swaps red and blue and sets full alpha: 0x123456 becomes 0xFF563412. Only the scale box
        // needs this; the text display below takes its colour as it is written in the layout.
        return 0xff000000u | ((rgb & 0xffu) << 16) | (rgb & 0xff00u) | ((rgb >> 16) & 0xffu);
    };
    if (strcasecmp(name, "ScaleBox") == 0) {
        auto* box = new ScaleBox(rect, frame, tag, drawingColour(getAttrColour(attributes, "stroke")),
            drawingColour(getAttrColour(attributes, "fill")), getAttrInt(attributes, "flags"),
            getAttrInt(attributes, "radius"), plug, this);
        scaleBox = box;
        return box;
    }
    if (strcasecmp(name, "TextDisplay") == 0) {
        const char* text = getAttrString(attributes, "text");
        return new nTextDisplay(rect, tag, text ? text : "", getFont("Montserrat-Bold"), 1,
            float(getAttrInt(attributes, "fontsize")), 1, getAttrColour(attributes, "col"));
    }
    if (strcasecmp(name, "ConnectionInfoText") == 0) {
        // A tooltip control without its icon serves as the status line. The pointer is kept for
        // updateConnectionInfo().
        auto* status = new nToolTips(rect, tag, getFont("Montserrat-Bold"), kStatusColour, 0xff808080u, false);
        status->setHelpAlignment(1);
        status->setShowIcon(false);
        connectionInfoText = status;
        return status;
    }
    return ZebEd::createCustomView(name, rect, listener, tag, frame, offset, handleOffset, attributes);
}

void PlugEd::doIdleStuff()
{
    if (!frame || !isEditorOpen() || isClosed())
        return;
    // Asked again at each refresh, since the instance may gain or lose the master role while its
    // window is open.
    const bool master = plug && plug->isMasterInstance();
    masterNow = master;
    ZebEd::doIdleStuff();
    if (master)
        updateConnectionInfo();
}

std::string PlugEd::getStatusText() const { return connectionInfoText ? connectionInfoText->getHelpText() : std::string(); }

// Shows either the number of clients or the SysEx error. The first call after a stamp writes the
// error text, later calls leave it until the time is over, and the next one writes the count
// again.
void PlugEd::updateConnectionInfo()
{
    const bool master = plug && plug->isMasterInstance();
    const int a = master ? ORV_GetNumOrvaneClients() : 0;
    const int b = master ? ORV_GetNumMidiClients() : 0;
    if (!connectionInfoText)
        return;
    const int64_t errorTime = sysexErrorTime.load();
    if (errorTime != 0 || showingError) {
        if (!showingError) {
            connectionInfoText->setTextColour(kErrorColour);
            connectionInfoText->setText(kErrorText);
            traceShown(-1, kErrorText);
            showingError = true;
            return;
        }
        // With a stamp of 10000 the error stays through 13000 and the count returns at the first
        // refresh after that. A newer stamp extends the time.
        if (getTicks() - errorTime <= kErrorShowMs)
            return;
    } else if (a == lastLibraryClients && b == lastMidiClients) {
        // Unchanged counts write nothing. refreshLayout() sets both remembered counts to -1 to
        // force a new text after a layout change.
        return;
    }
    char text[64];
    const int count = a + b;
    std::snprintf(text, sizeof text, "%d CLIENT%s CONNECTED", count, count == 1 ? "" : "S");
    connectionInfoText->setTextColour(kStatusColour);
    connectionInfoText->setText(text);
    traceShown(-1, text);
    lastLibraryClients = a;
    lastMidiClients = b;
    showingError = false;
    // A failure stamped meanwhile shows at the next refresh.
    int64_t expected = errorTime;
    sysexErrorTime.compare_exchange_strong(expected, 0);
}

void PlugEd::importWithDialog()
{
    char path[kDialogPathSize] = {};
    const std::string start = getPresetFolder();
    if (!openFileDialog(this, frame, "Select file to import", start.c_str(), path, fileTypes()) || !path[0])
        return;
    const std::string chosen = path;
    const size_t slash = chosen.find_last_of('/');
    // The folder is kept with its slash, "/a/b/" for "/a/b/x.scl", and before the import, so it is
    // remembered even when the file is refused.
    if (slash != std::string::npos)
        setPresetFolder(chosen.substr(0, slash + 1));
    if (plug)
        importFileByExtension(*plug, chosen);
}

// Bit 0 of the mask stands for channel 1. With mask 0x0005 channels 1 and 3 pass and channel 2
// gives 0, the main scale; without a plug all give 0.
int PlugEd::allowedChannel(int channel) const
{
    const uint16_t mask = plug ? plug->getMultiChannelMask() : 0;
    if (channel < 1 || channel > Plug::kNumChannels || !(mask & (1u << (channel - 1))))
        return 0;
    return channel;
}

void PlugEd::colourChannelSelector()
{
    const bool channels = plug && plug->getMultiChannelMask() != 0;
    // Several controls can carry this tag, so all are visited; those that are not text controls
    // are passed over.
    for (int32_t i = nextControlWithTag(kDisplayChannelMenu, -1); i >= 0; i = nextControlWithTag(kDisplayChannelMenu, i))
        if (auto* text = dynamic_cast<CTTText*>(getControl(i))) {
            text->setTextColour(channels ? 0xff8bafc6u : 0xff808080u);
            text->setDirty(true);
        }
}

// Built anew for each popup from the current mask. Entry indices are not channel numbers: mask
// 0x0005 gives "Default", "1", "3", so index 2 is channel 3. stepDisplayChannel() therefore reads
// the number from the title.
void PlugEd::buildDisplayChannelMenu()
{
    const uint16_t mask = plug ? plug->getMultiChannelMask() : 0;
    if (!mask || !displayChannelMenu)
        return;
    displayChannelMenu->removeAllEntry();
    displayChannelMenu->addEntry("Default");
    for (int channel = 1; channel <= Plug::kNumChannels; ++channel)
        if (mask & (1u << (channel - 1)))
            displayChannelMenu->addEntry(std::to_string(channel).c_str());
    popupMenuAtMouse(displayChannelMenu);
}

// A value of 0 or more is a menu index, -1 steps to the next lower allowed channel and -2 to the
// next higher; other values are ignored. With mask 0x0005, stepping down from 3 gives 1 and then
// 0, and stepping up from 0 gives 1, then 3, where it stays.
void PlugEd::stepDisplayChannel(float value)
{
    const uint16_t mask = plug ? plug->getMultiChannelMask() : 0;
    if (!mask || !plug)
        return;
    int channel = displayChannel.load();
    if (value >= 0.0f) {
        channel = 0;
        CMenuItem* entry = displayChannelMenu ? displayChannelMenu->getEntry(int32_t(value)) : nullptr;
        if (entry && entry->getTitle().rfind("Default", 0) != 0) {
            const int number = std::atoi(entry->getTitle().c_str());
            if (number >= 1 && number <= Plug::kNumChannels)
                channel = number;
        }
    } else if (value == -1.0f) {
        if (channel < 1)
            return;
        // Without a lower allowed channel the step ends at 0, the default scale.
        int lower = 0;
        for (int c = channel - 1; c >= 1; --c)
            if (mask & (1u << (c - 1))) {
                lower = c;
                break;
            }
        channel = lower;
    } else if (value == -2.0f) {
        int higher = 0;
        for (int c = std::max(channel, 0) + 1; c <= Plug::kNumChannels; ++c)
            if (mask & (1u << (c - 1))) {
                higher = c;
                break;
            }
        if (!higher)
            return;
        channel = higher;
    } else {
        return;
    }
    displayChannel = channel;
    plug->setParameterAutomated(kDisplayChannelMenu, float(channel));
    // The plug passes only its parameters on to the editor: the selector and the scale texts
    // follow from the editor's own cache, applied at the next refresh.
    ZebEd::setParameter(kDisplayChannelMenu, float(channel));
}

void PlugEd::valueChanged(CControl* control)
{
    if (!control)
        return;
    markPlugDirty();
    const int32_t tag = control->getTag();
    const float value = control->getValue();
    switch (tag) {
    case kGUILoad:
        if (value != 0.0f)
            importWithDialog();
        return;
    case kGUIScaleBoxHighlight:
        if (scaleBox)
            scaleBox->setStrokeColour(value == 0.0f ? kScaleBoxStroke : kScaleBoxHighlight);
        return;
    case kGUIDisplayChannelMenu:
        buildDisplayChannelMenu();
        return;
    case kDisplayChannelMenu:
        stepDisplayChannel(value);
        return;
    case kRenitializeOrvane:
        if (value != 0.0f && plug) {
            // Frame value 0 is the master's, as in open(). The new layout is only requested here,
            // not built inside the control's own event.
            ZebEd::setParameter(kGUIFrame, 0.0f);
            plug->reinitialiseMaster();
            relayoutRequested = true;
        }
        return;
    default: ZebEd::valueChanged(control); return;
    }
}

void PlugEd::getDisplayText(int32_t tag, char* text, size_t textSize, int32_t variant, int32_t precision)
{
    ZebEd::getDisplayText(tag, text, textSize, variant, precision);
    if (text && tag >= kDisplayChannelMenu && tag <= kRefNote)
        traceShown(tag, text);
}

void PlugEd::setValueFromText(int32_t tag, const char* text)
{
    if (tag != Plug::kSynthVolume || !plug) {
        ZebEd::setValueFromText(tag, text);
        return;
    }
    // Converts decibels to a linear gain: -6 gives about 0.501. Missing text, unreadable numbers
    // and positive values count as 0 dB, a gain of 1, and anything below -200 becomes a normalized
    // 0.
    double dB = text ? plugcore::parseNumberText(text) : 0.0;
    if (std::isnan(dB) || dB > 0.0)
        dB = 0.0;
    const float normalized = dB < -200.0 ? 0.0f : plug->plainToNormalized(tag, float(std::pow(10.0, dB / 20.0)));
    plug->setParameterAutomated(tag, normalized);
}

void PlugEd::saveUIState(cJSON* root, bool isPreset)
{
    ZebEd::saveUIState(root, isPreset);
    // The settings object must already be in the tree once the base has saved; without it nothing
    // is added.
    cJSON* settings = root ? cJSON_GetObjectItem(root, "settings") : nullptr;
    if (!cJSON_IsObject(settings))
        return;
    // A copy: the state tree is freed by its owner and must never free the editor's tree.
    if (uiPrefs)
        if (cJSON* copy = cJSON_Duplicate(uiPrefs, true); copy && !cJSON_AddItemToObject(settings, "uiprefs", copy))
            cJSON_Delete(copy);
    cJSON_AddNumberToObject(settings, "displayChannel", displayChannel.load());
}

void PlugEd::loadUIState(cJSON* root, bool isPreset)
{
    ZebEd::loadUIState(root, isPreset);
    const cJSON* settings = root ? cJSON_GetObjectItem(root, "settings") : nullptr;
    if (cJSON_IsObject(settings))
        if (const cJSON* saved = cJSON_GetObjectItem(settings, "uiprefs"); cJSON_IsObject(saved) && uiPrefs)
            mergeUIPrefs(saved, uiPrefs);
    // The plug keeps the channel read here; a state that names none shows the main scale.
    const cJSON* channel = cJSON_IsObject(settings) ? cJSON_GetObjectItem(settings, "displayChannel") : nullptr;
    // Clamped before the conversion, since casting a double outside the range of int is undefined.
    // The limits lie just outside 1 to 16, so 1e12 becomes 17 and then 0 instead of a valid
    // channel.
    displayChannel = cJSON_IsNumber(channel) && std::isfinite(channel->valuedouble)
        ? allowedChannel(int(std::clamp(channel->valuedouble, -1.0, 17.0))) : 0;
    relayoutRequested = true;
}

void PlugEd::refreshLayout()
{
    ZebEd::refreshLayout();
    colourChannelSelector();
    for (int32_t i = nextControlWithTag(kDisplayChannelMenu, -1); i >= 0; i = nextControlWithTag(kDisplayChannelMenu, i))
        if (auto* selector = dynamic_cast<DynamicMenu*>(getControl(i))) {
            selector->setWheelLock(false);
            selector->setWheelTag(kDisplayChannelMenu);
        }
    // Relies on the scale tags being consecutive in ProgramTag, from kScaleName to kRefNote.
    for (int32_t tag = kScaleName; tag <= kRefNote; ++tag)
        for (int32_t i = nextControlWithTag(tag, -1); i >= 0; i = nextControlWithTag(tag, i))
            if (auto* text = dynamic_cast<CTTText*>(getControl(i))) {
                text->setTextColour(0xff808080u);
                text->setDirty(true);
            }
    lastLibraryClients = lastMidiClients = -1;
}

void PlugEd::applyParameter(int32_t tag, float value)
{
    if (tag != kDisplayChannelMenu) {
        ZebEd::applyParameter(tag, value);
        return;
    }
    markPlugDirty();
    // The mask may have changed since the channel was chosen; a channel it no longer allows falls
    // back to 0.
    const int n = allowedChannel(int(value));
    displayChannel = n;
    colourChannelSelector();
    ZebEd::applyParameter(kDisplayChannelMenu, float(n));
    for (int32_t t = kScaleName; t <= kRefNote; ++t)
        ZebEd::setParameter(t, 0.0f);
}

void PlugEd::showTooltipForTag(int32_t tag, int32_t)
{
    auto* bar = dynamic_cast<nToolTips*>(getTooltipTextView());
    if (!bar || !areTooltipsOn())
        return;
    const char* text = "";
    switch (tag) {
    case 0: text = "Click to soft-bypass the plugin."; break;
    case 1: text = "Set the waveform for the internal synth."; break;
    case 2: text = "Set the output level of the internal synth."; break;
    case kGUISetup: text = "Click to show/hide the setup options page."; break;
    case kGUIResize: text = "Click and drag to resize the UI."; break;
    case kGUIUndo: text = "Undo last action."; break;
    case kGUIRedo: text = "Redo last undone action."; break;
    case kGUIDisableTooltips: text = "Click here to hide this tooltip bar. Re-enable it from Setup page."; break;
    // Tags without a text leave it empty, which clears the tooltip of the control shown before.
    default: break;
    }
    bar->setText(text);
    traceShown(-2, text);
}

// A missing tree, group, item or number gives 0, so callers cannot tell an absent value from a
// stored 0. Fractions are cut off: 2.7 reads as 2.
int PlugEd::getUIPrefValue(const char* group, const char* item) const
{
    const cJSON* g = uiPrefs && group ? cJSON_GetObjectItem(uiPrefs, group) : nullptr;
    const cJSON* i = g && item ? cJSON_GetObjectItem(g, item) : nullptr;
    const cJSON* v = i ? cJSON_GetObjectItem(i, "value") : nullptr;
    return cJSON_IsNumber(v) ? v->valueint : 0;
}
