#!/usr/bin/env bash
# Builds the synthesiser and writes the game's clips into assets/audio/.
# Usage: tools/synth/make_clips.sh [SPECTROGRAM_DIR]
# With a directory and sox installed, also draws a spectrogram PNG per clip
# there (for looking at, not for committing).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/assets/audio"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -o "$work/synth" "$here/synth.cpp"
mkdir -p "$out"
"$work/synth" "$out"

if [ $# -ge 1 ]; then
  command -v sox >/dev/null || { echo "sox is not installed: no spectrograms" >&2; exit 0; }
  mkdir -p "$1"
  for f in "$out"/*.wav; do
    name="$(basename "$f" .wav)"
    sox "$f" -n spectrogram -x 1200 -y 400 -z 90 -t "$name" -o "$1/$name.png"
  done
  echo "spectrograms in $1"
fi
