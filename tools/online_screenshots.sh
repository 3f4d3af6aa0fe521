#!/usr/bin/env bash
# Pictures of the online dialogs against a local orchard-rankd with a few
# players: the game end dialog with today's rank, the ranking dialog for
# today, the month and all time, and the defect report. Usage:
#   tools/online_screenshots.sh [BUILD_DIR] [OUT_DIR]   (defaults build/, docs/)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="${2:-$root/docs}"
run="$(mktemp -d)"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"$build/server/orchard-rankd" --listen "127.0.0.1:$port" --db "sqlite:$run/rank.db" --rate-limit 0 2>"$run/rankd.log" &
rankd=$!
trap 'kill $rankd 2>/dev/null; wait $rankd 2>/dev/null; rm -rf "$run"' EXIT
url="http://127.0.0.1:$port"
for _ in $(seq 100); do curl -s "$url/healthz" >/dev/null && break; sleep 0.05; done
for p in Hana:1480 Leo:1210 Mei:990 Sam:870 Yuki:640 Ola:520; do
  curl -s -o /dev/null -d "id=0&name=${p%%:*}&score=${p##*:}&clearNum=1" "$url/myapp/app004/v1/insert_record.php"
done

source "$root/tools/automation.sh"
start_game "$build/orchard" --seed 11 --size 540x1320 --server "$url" --data-dir "$run/data"
round() {
  play_to_round_end
  for _ in $(seq 40); do ask '{"cmd":"frames","n":3}'; sleep 0.02; done
}
ask '{"cmd":"frames","n":5}'
ask '{"cmd":"click","name":"buttonHomeStart"}'
ask '{"cmd":"frames","n":40}'
round
ask '{"cmd":"click","name":"retryButton"}'
ask '{"cmd":"frames","n":40}'
round
# The simulated interstitial that may follow a round: closed as a player would.
ask '{"cmd":"get","name":"adCloseButton"}'
if [[ $reply == *'"active":true'* ]]; then
  ask '{"cmd":"click","name":"adCloseButton"}'
  for _ in $(seq 20); do ask '{"cmd":"frames","n":3}'; sleep 0.02; done
fi
ask "{\"cmd\":\"screenshot\",\"file\":\"$run/game_end_rank.png\"}"
ask '{"cmd":"click","name":"homeButton"}'
ask '{"cmd":"frames","n":30}'
ask '{"cmd":"click","name":"buttonRanking"}'
for _ in $(seq 20); do ask '{"cmd":"frames","n":3}'; sleep 0.02; done
ask "{\"cmd\":\"screenshot\",\"file\":\"$run/ranking_today.png\"}"
for t in toggleMonth:ranking_month toggleEntireDuration:ranking_all_time; do
  ask "{\"cmd\":\"click\",\"name\":\"${t%%:*}\"}"
  for _ in $(seq 20); do ask '{"cmd":"frames","n":3}'; sleep 0.02; done
  ask "{\"cmd\":\"screenshot\",\"file\":\"$run/${t##*:}.png\"}"
done
ask '{"cmd":"click","name":"closeCustomButton"}'
ask '{"cmd":"frames","n":15}'
ask '{"cmd":"click","name":"buttonSetting"}'
ask '{"cmd":"frames","n":15}'
ask '{"cmd":"click","name":"defectReportCustomButton"}'
ask '{"cmd":"frames","n":15}'
ask '{"cmd":"click","name":"inputFieldName"}'
ask '{"cmd":"text","text":"The pear went through the left wall."}'
ask '{"cmd":"frames","n":3}'
ask "{\"cmd\":\"screenshot\",\"file\":\"$run/defect_report.png\"}"
ask '{"cmd":"click","name":"sendCustomButton"}'
for _ in $(seq 20); do ask '{"cmd":"frames","n":3}'; sleep 0.02; done
ask "{\"cmd\":\"screenshot\",\"file\":\"$run/defect_report_sent.png\"}"
quit_game
convert "$run/ranking_today.png" "$run/ranking_month.png" "$run/ranking_all_time.png" -resize 50% +append \
  "$out/ranking_en.png"
convert "$run/defect_report.png" "$run/defect_report_sent.png" -resize 50% +append "$out/defect_report_en.png"
cp "$run/game_end_rank.png" "$out/game_end_rank_en.png"
echo "wrote game_end_rank_en.png, ranking_en.png and defect_report_en.png in $out"
