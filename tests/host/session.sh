#!/usr/bin/env bash
# session.sh BUNDLE NAME [PARAM_INDEX=VALUE]: a headless ardour session (dummy audio back end)
# plays the plug-in NAME on a MIDI track with notes and a MIDI Tuning Standard message, saves,
# and is loaded again in a fresh process. Passes when the tuning message changed the plug-in's
# saved state and the reloaded session saves the same state again.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
require_ardour
private_home
# ardour finds scanned plug-ins by the absolute path the scanner was given.
bundle=$(realpath "$1") name=$2 parameter=${3:-}

scan "$bundle" "$name" >/dev/null || { echo "FAILED: scan"; exit 1; }
export VST3_PATH
VST3_PATH=$(dirname "$bundle")

run_phase() {
  local output
  output=$(cd "$WORK" && timeout 120 "$LUA_SESSION" "$here/session.lua" "$WORK/session" "$name" "$1" $parameter 2>&1)
  echo "$output"
  grep -qx "HOST CHECK PASSED" <<<"$output"
}

# The plug-in's saved state (base64) in a snapshot.
chunk() {
  sed -n 's:.*<chunk>\([^<]*\)</chunk>.*:\1:p' "$WORK/session/$1.ardour" | head -n 1
}

run_phase create || { echo "FAILED: creating the session"; exit 1; }
run_phase reload || { echo "FAILED: loading the session again"; exit 1; }
before=$(chunk before) after=$(chunk after) reloaded=$(chunk reloaded)
if [ -z "$after" ]; then
  echo "FAILED: the session holds no state of $name"
  exit 1
fi
if [ "$before" = "$after" ]; then
  echo "FAILED: notes and the tuning message left the plug-in's state unchanged"
  exit 1
fi
if [ "$after" != "$reloaded" ]; then
  echo "FAILED: the reloaded plug-in saves another state than the one it was loaded with"
  exit 1
fi
echo "session saved and loaded again with the plug-in's state (${#after} base64 characters)"
