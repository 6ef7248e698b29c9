#!/usr/bin/env bash
# Sets up, builds and installs the plug-in (~/.vst3/Quintara.vst3), then plays it through our own
# VST3 host: a 19-tone equal temperament sent as a MIDI Tuning Standard bulk dump, then a phrase
# of notes in it. Writes the WAV and prints each note's frequency measured in the audio next to
# the tuning's.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -Wno-dev -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)"
cmake --build build/release --target install_Quintara_vst3
bundle=$(cmake -L -N build/release | sed -n 's/^QUINTARA_VST3_INSTALL_DIR:PATH=//p')/Quintara.vst3

out=build/release/run
mkdir -p "$out"
sysex=$out/19-tet.syx
wav=$out/quintara-19-tet.wav

# The bulk dump (F0 7E 7F 08 01 program name[16] 128 x frequency[3] checksum F7): key k sounds
# (k - 60) * 12/19 semitones from middle C, as a semitone and a 14-bit fraction.
bulk_dump() {
  local bytes=(0x7E 0x7F 0x08 0x01 0x00) name="19-TET" i k steps
  for ((i = 0; i < 16; i++)); do
    if ((i < ${#name})); then bytes+=("$(printf '%d' "'${name:i:1}")"); else bytes+=(32); fi
  done
  for ((k = 0; k < 128; k++)); do
    steps=$(( (60 * 19 * 16384 + (k - 60) * 12 * 16384) * 2 / 19 ))
    steps=$(( (steps + (steps >= 0 ? 1 : -1)) / 2 )) # rounded 1/16384 semitones
    steps=$(( steps < 0 ? 0 : steps > 127 * 16384 + 16383 ? 127 * 16384 + 16383 : steps ))
    bytes+=($((steps >> 14)) $(((steps >> 7) & 127)) $((steps & 127)))
  done
  local checksum=0 b
  for b in "${bytes[@]}"; do checksum=$((checksum ^ b)); done
  bytes=(0xF0 "${bytes[@]}" $((checksum & 127)) 0xF7)
  for b in "${bytes[@]}"; do printf "\\$(printf '%03o' "$((b))")"; done
}
bulk_dump >"$sysex"

# C D E F G A B C in 19-TET, each sounding alone (the audition voice releases over a second).
notes=""
start=0
for key in 60 63 66 68 71 74 77 79; do
  notes+="${notes:+,}$key:$start.1:0.5:0.8"
  start=$((start + 2))
done

echo "Quintara: a VST3 instrument that masters a shared microtuning and auditions it."
echo "Installed $bundle; playing a phrase in 19-tone equal temperament sent as MTS SysEx:"
build/release/tools/vst3host/vst3host render "$bundle" --out "$wav" \
  --sysex "$sysex@0" --param 3=1@0 --param 1=0.5@0 --notes "$notes" --tail 1.2
