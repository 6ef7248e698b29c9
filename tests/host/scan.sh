#!/usr/bin/env bash
# scan.sh BUNDLE NAME: ardour's VST3 scanner loads the bundle and finds the plug-in NAME.
set -uo pipefail
source "$(dirname "$0")/common.sh"
require_ardour
private_home
scan "$1" "$2"
