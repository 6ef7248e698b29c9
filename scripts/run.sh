#!/usr/bin/env bash
# Sets up, builds the plug-in and shows what it is.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)"
echo "Quintara: a VST3 instrument that masters a shared microtuning and auditions it."
echo "Built in build/release."
