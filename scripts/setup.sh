#!/usr/bin/env bash
# Installs every package the build, the tests and the host checks need. Safe to re-run.
set -euo pipefail

packages=(
  cmake g++ make pkg-config git
  zlib1g-dev libcjson-dev libstb-dev
  libconcurrentqueue-dev libreaderwriterqueue-dev libpugixml-dev
  juce-modules-source-data
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libgl-dev libegl1-mesa-dev libgl1-mesa-dri
  fonts-open-sans fonts-dejavu-core locales
  libdeflate-dev
  libx11-dev libxext-dev libxtst-dev xvfb xauth x11-utils xdotool zenity
  python3 python3-fonttools fonts-font-awesome
)
# The real-host check runs a headless DAW; QUINTARA_NO_HOST=1 leaves it out (it is large).
if [ "${QUINTARA_NO_HOST:-0}" != 1 ]; then
  packages+=(ardour)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
# A comma-decimal locale, so the tests can check that files and state ignore the host's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "setup: no de_DE locale; locale tests will skip"
fi
# The bundle's bold font comes from the npm registry at build time; this machine kind may bring
# its own Node.js with npm, whose package conflicts with Debian's npm, so look for the command.
if ! command -v npm >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO="sudo"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends nodejs npm
fi
echo "setup: all packages present"
