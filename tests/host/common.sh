# Shared by the host checks: find ardour (or skip) and give it a private home.
SKIP=77
ARDOUR_LIB=${QUINTARA_ARDOUR_LIB:-/usr/lib/ardour7}
SCANNER=$ARDOUR_LIB/ardour-vst3-scanner
LUA_SESSION=${QUINTARA_ARDOUR_LUA:-ardour7-lua}

require_ardour() {
  if [ ! -x "$SCANNER" ] || ! command -v "$LUA_SESSION" >/dev/null 2>&1; then
    echo "ardour is not installed: skipped"
    exit $SKIP
  fi
}

# The tests' build of the plug-in opens the shared tuning library named here; these checks run it
# without one.
unset QUINTARA_TEST_ORV_LIBRARY

# Settings, caches and plug-in lists go to a folder of our own, removed on exit.
private_home() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/quintara-host.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
  export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/home/.config XDG_CACHE_HOME=$WORK/home/.cache
  mkdir -p "$HOME"
}

# settled BUNDLE: waits until the bundle's files are at least 2 s old. ardour leaves out a module
# written in the same second as its scan (a test run right after the build that linked it).
settled() {
  local newest
  for _ in 1 2 3 4 5 6; do
    newest=$(find "$1" -type f -printf '%T@\n' | sort -n | tail -n 1)
    [ -z "$newest" ] && return
    awk -v t="$newest" -v now="$(date +%s.%N)" 'BEGIN { exit !(now - t >= 2) }' && return
    sleep 0.5
  done
}

# scan BUNDLE NAME: the scanner's verdict; its exit code says nothing, its output does.
scan() {
  local output
  settled "$1"
  output=$(LD_LIBRARY_PATH=$ARDOUR_LIB timeout 60 "$SCANNER" -f "$1" 2>&1)
  echo "$output"
  if ! grep -qF "Found Plugin: $2" <<<"$output"; then
    echo "FAILED: the scanner did not find $2"
    return 1
  fi
  if grep -qF "[ERROR]" <<<"$output"; then
    echo "FAILED: the scanner reported an error"
    return 1
  fi
}
