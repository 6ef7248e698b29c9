#pragma once
// Standard folders. The Application Support folders map to the XDG data folders and the
// preference folder to the XDG config folder. Paths come without a trailing '/'.
#include <string>

namespace cf {

enum class Domain { user, local };

// $HOME, else the home folder of the password database; empty when neither is known.
std::string homeFolder();

// user: $XDG_DATA_HOME, else ~/.local/share. local: the first entry of $XDG_DATA_DIRS, else
// /usr/local/share. Relative entries are ignored, as the XDG rules ask. Empty when unknown.
std::string applicationSupportFolder(Domain domain);

// The user's preference folder: $XDG_CONFIG_HOME, else ~/.config. Empty when unknown.
std::string preferencesFolder();

} // namespace cf
