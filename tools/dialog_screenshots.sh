#!/usr/bin/env bash
# Pictures of the pause, help and message dialogs in English and Japanese for
# docs/: the pause, help and quit confirmation over a real round (automation
# channel), the one-button message from the dialog rendering test.
# Usage: tools/dialog_screenshots.sh [build-dir]   (needs ImageMagick's convert)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT

for lang in en ja; do
  data="$shots/data-$lang"
  mkdir -p "$data"
  printf '%s\n' \
    '{"cmd":"frames","n":40}' \
    '{"cmd":"click","name":"buttonPause"}' '{"cmd":"frames","n":5}' \
    "{\"cmd\":\"screenshot\",\"file\":\"$shots/pause_$lang.png\"}" \
    '{"cmd":"click","name":"helpCustomButton"}' '{"cmd":"frames","n":5}' \
    "{\"cmd\":\"screenshot\",\"file\":\"$shots/help_$lang.png\"}" \
    '{"cmd":"click","name":"closeCustomButton"}' \
    '{"cmd":"key","key":"escape"}' '{"cmd":"frames","n":5}' \
    "{\"cmd\":\"screenshot\",\"file\":\"$shots/confirm_$lang.png\"}" \
    '{"cmd":"quit"}' |
    LANG="$([ "$lang" = ja ] && echo ja_JP.UTF-8 || echo en_US.UTF-8)" \
      "$build/orchard" --headless --automation --seed 1 --size 540x1320 --data-dir "$data" >/dev/null
done
ORCHARD_SCREENSHOT_DIR="$shots" "$build/tests/test_menu" --gtest_filter='DialogScreenshots.*' >/dev/null

mkdir -p "$root/docs"
for lang in en ja; do
  convert "$shots/pause_$lang.png" "$shots/help_$lang.png" "$shots/dialog_message_$lang.png" \
    "$shots/confirm_$lang.png" -resize 50% +append "$root/docs/dialogs_$lang.png"
done
echo "wrote docs/dialogs_en.png and docs/dialogs_ja.png"
