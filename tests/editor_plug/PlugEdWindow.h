#pragma once
// The program window's test resources: a layout with every element the window's code finds, the
// fonts and a "uisettings" document, written to a folder of the case's own.
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Bundle.h"

namespace plugedwindow {

inline constexpr std::array<const char*, 1> kStandInPath = {ORV_STANDIN_PATH};

inline constexpr const char* kFontPath = "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf";

// The status pages of tag 535 cover the window: the editor base sizes the first of them (and its
// first child) to the whole window at each relayout, so page 0 holds the window's content.
inline constexpr const char* kLayout = R"(<layout>
  <CGViewContainer x="0" y="0" width="480" height="418">
    <nPageR x="0" y="0" width="480" height="370" tag="kGUIFrame" pagenumber="0">
      <CGViewContainer x="0" y="0" width="480" height="370">
        <ScaleBox x="8" y="40" width="464" height="196" tag="kGUIScaleBoxHighlight" stroke="0x162e40" fill="0x0b1720" flags="3" radius="6">
          <TextDisplay x="12" y="8" width="440" height="20" text="DROP A TUNING FILE HERE" fontsize="12" col="0x808080"/>
          <TextParam x="12" y="32" width="440" height="26" tag="kScaleName" align="1"/>
          <TextParam x="12" y="60" width="440" height="22" tag="kScaleDescription" align="1"/>
          <TextParam x="160" y="96" width="290" height="20" tag="kScaleSteps" align="0"/>
          <TextParam x="160" y="118" width="290" height="20" tag="kMapSize" align="0"/>
          <TextParam x="160" y="140" width="290" height="20" tag="kMapStart" align="0"/>
          <TextParam x="160" y="162" width="290" height="20" tag="kRefNote" align="0"/>
        </ScaleBox>
        <DynamicMenu x="160" y="244" width="120" height="22" tag="kDisplayChannelMenu" buildMenuTag="kGUIDisplayChannelMenu"/>
        <ConnectionInfoText x="8" y="334" width="464" height="24"/>
      </CGViewContainer>
    </nPageR>
    <nPageR x="0" y="0" width="480" height="370" tag="kGUIFrame" pagenumber="1">
      <TextDisplay x="80" y="150" width="320" height="34" text="ANOTHER INSTANCE IS MASTER" fontsize="13" col="0x808080"/>
      <nStrokedTTKickButton x="170" y="190" width="140" height="26" tag="kRenitializeOrvane" text="REINITIALISE" fontsize="13" stroke="0x162e40" fill="0x0b1720"/>
    </nPageR>
    <nPageR x="0" y="0" width="480" height="370" tag="kGUIFrame" pagenumber="2">
      <TextDisplay x="80" y="150" width="320" height="34" text="MASTER IN ANOTHER PROCESS" fontsize="13" col="0x808080"/>
      <nStrokedTTKickButton x="170" y="190" width="140" height="26" tag="kRenitializeOrvane" text="REINITIALISE" fontsize="13" stroke="0x162e40" fill="0x0b1720"/>
    </nPageR>
  </CGViewContainer>
</layout>)";

// Writes folder/res and makes it the bundle's resources; false without the font.
inline bool writeResources(const std::filesystem::path& folder)
{
    std::ifstream in(kFontPath, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (font.empty())
        return false;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "res");
    auto write = [&folder](const char* name, const std::string& bytes) {
        std::ofstream(folder / "res" / name, std::ios::binary) << bytes;
    };
    write("ui.xml", kLayout);
    write("Montserrat-Bold.TTF", font);
    write("OpenSans-Regular.TTF", font);
    write("uisettings.json", R"({"Misc": {"Item": {"value": 3}}})");
    cf::setResourcesFolderOverride((folder / "res").string());
    return true;
}

} // namespace plugedwindow
