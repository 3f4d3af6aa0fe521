#!/usr/bin/env bash
# Pictures of the home screen with the settings and language dialogs, and of
# the pause, help, message, quit confirmation and game end dialogs in any of
# the game's languages: the pause, help, quit confirmation and game
# end over a real round (automation channel), the one-button message from the
# dialog rendering test. Labels that do not fit their boxes are listed.
#
# Usage: tools/dialog_screenshots.sh [-o DIR] [build-dir] [code ... | all]
#   codes default to "en ja"; "all" is the twenty languages. Pictures go to
#   DIR (default docs/) as home_<code>.png, dialogs_<code>.png and game_end_<code>.png.
# Needs ImageMagick's convert and the sqlite3 tool (the language is stored as
# a player's earlier choice in a fresh data directory).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/docs"
if [ "${1:-}" = "-o" ]; then
  out="$2"
  shift 2
fi
build="$root/build"
if [ $# -gt 0 ] && [ -d "$1" ]; then
  build="$1"
  shift
fi
langs=("$@")
[ ${#langs[@]} -eq 0 ] && langs=(en ja)
[ "${langs[*]}" = all ] && langs=(en ru zh-Hans zh-Hant pt es de fr it pl th vi id ja ko sv no fi nl tr)
for tool in convert sqlite3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done
shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
mkdir -p "$out"
source "$root/tools/automation.sh"

# A fresh data directory whose store holds the language as the player's choice.
data_for() {
  local data="$shots/data-$1-$2"
  mkdir -p "$data"
  sqlite3 "$data/prefs.sqlite3" "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL);
    INSERT OR REPLACE INTO prefs VALUES('save_language', '$1');"
  echo "$data"
}

# The home screen, then the settings dialog over it, then the language dialog.
shoot_home() {
  local lang="$1" data
  data="$(data_for "$lang" home)"
  start_game "$build/orchard" --seed 9 --size 540x1320 --now "2024/05/01 10:00:00" --data-dir "$data"
  ask '{"cmd":"frames","n":40}'
  ask "{\"cmd\":\"screenshot\",\"file\":\"$shots/home_$lang.png\"}"
  ask '{"cmd":"click","name":"buttonSetting"}'
  ask '{"cmd":"frames","n":10}'
  ask "{\"cmd\":\"screenshot\",\"file\":\"$shots/settings_$lang.png\"}"
  ask '{"cmd":"click","name":"languageCustomButton"}'
  ask '{"cmd":"frames","n":10}'
  ask "{\"cmd\":\"screenshot\",\"file\":\"$shots/language_$lang.png\"}"
  ask '{"cmd":"log"}'
  grep -o 'label [^"]*does not fit its box[^"]*\\"[^\\]*' <<<"$reply" | sed "s/^/$lang: /" || true
  quit_game
}

# One round per language through the automation channel.
shoot_round() {
  local lang="$1" data
  data="$(data_for "$lang" round)"
  start_game "$build/orchard" --seed 9 --size 540x1320 --now "2024/05/01 10:00:00" --data-dir "$data"
  ask '{"cmd":"frames","n":5}'
  ask '{"cmd":"click","name":"buttonHomeStart"}'
  ask '{"cmd":"frames","n":40}'
  ask '{"cmd":"click","name":"buttonPause"}'
  ask '{"cmd":"frames","n":5}'
  ask "{\"cmd\":\"screenshot\",\"file\":\"$shots/pause_$lang.png\"}"
  ask '{"cmd":"click","name":"helpCustomButton"}'
  ask '{"cmd":"frames","n":5}'
  ask "{\"cmd\":\"screenshot\",\"file\":\"$shots/help_$lang.png\"}"
  ask '{"cmd":"click","name":"closeCustomButton"}'
  ask '{"cmd":"key","key":"back"}'
  ask '{"cmd":"frames","n":5}'
  ask "{\"cmd\":\"screenshot\",\"file\":\"$shots/confirm_$lang.png\"}"
  ask '{"cmd":"click","name":"cancelCustomButton"}'
  ask '{"cmd":"click","name":"continueCustomButton"}'
  ask '{"cmd":"frames","n":5}'

  # Drops across the box until the round ends in its dialog.
  play_to_round_end
  ask '{"cmd":"frames","n":20}'
  ask "{\"cmd\":\"screenshot\",\"file\":\"$shots/game_end_$lang.png\"}"
  ask '{"cmd":"log"}'
  grep -o 'label [^"]*does not fit its box[^"]*\\"[^\\]*' <<<"$reply" | sed "s/^/$lang: /" || true
  quit_game
}

for lang in "${langs[@]}"; do
  shoot_home "$lang"
  shoot_round "$lang"
done
ORCHARD_SCREENSHOT_DIR="$shots" ORCHARD_SCREENSHOT_LOCALES="${langs[*]}" \
  "$build/tests/test_menu" --gtest_filter='DialogScreenshots.*' >/dev/null

for lang in "${langs[@]}"; do
  convert "$shots/pause_$lang.png" "$shots/help_$lang.png" "$shots/dialog_message_$lang.png" \
    "$shots/confirm_$lang.png" -resize 50% +append "$out/dialogs_$lang.png"
  convert "$shots/home_$lang.png" "$shots/settings_$lang.png" "$shots/language_$lang.png" \
    -resize 50% +append "$out/home_$lang.png"
  cp "$shots/game_end_$lang.png" "$out/game_end_$lang.png"
done
echo "wrote home_<code>.png, dialogs_<code>.png and game_end_<code>.png for ${langs[*]} in $out"
