#!/usr/bin/env bash
# Makes the README's picture of the program window, docs/quintara-window.png: builds the bundle and
# our VST3 host when needed, starts a private X server (Xvfb), opens the bundle's editor in the
# host, drops a tuning file on the scale box, points at the synth menu so that the tooltip bar
# explains it, and takes the shot.
#
#   bash scripts/screenshot.sh [BUILD_DIR]      (default build/release)
#
# The run has preference and preset folders of its own, so the user's settings change nothing in
# the picture and the picture's run changes nothing of theirs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
out=docs/quintara-window.png

for tool in Xvfb cmake; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S . -B "$build" -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)" --target Quintara vst3host
bundle=$build/vst3/Quintara.vst3
host=$build/tools/vst3host/vst3host

work=$(mktemp -d)
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A free display number: the first whose lock file and socket are both absent.
display=90
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$display ]] && break
  kill -0 "$server" 2>/dev/null || { cat "$work/xvfb.log" >&2; exit 1; }
  sleep 0.1
done

# A tuning worth looking at: five-limit just intonation on C.
cat >"$work/just.scl" <<'EOF'
! just.scl
Five-limit just intonation, C major
 12
!
 16/15
 9/8
 6/5
 5/4
 4/3
 45/32
 3/2
 8/5
 5/3
 9/5
 15/8
 2/1
EOF

mkdir -p "$(dirname "$out")" "$work/home"
# The shot goes to the work folder first, so a failed run leaves the kept picture as it was.
HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data DISPLAY=":$display" \
  "$host" editor "$bundle" --do "wait 1000; drop $work/just.scl 240 140; wait 500; move 175 277; wait 1800; shot $work/window.png"
cp "$work/window.png" "$out"
echo "screenshot: wrote $out"
