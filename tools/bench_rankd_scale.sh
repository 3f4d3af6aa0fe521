# Sourced by tools/bench_rankd (its servers, helpers and `result` are in
# scope): the figures of a large store, each beside the same figure measured
# on the code before the background refill, the outbox and the compact
# embedded index (commit a31c4b1, same machine kind, one run).
#   - PostgreSQL + Redis: a flushed Redis refilled under 32 connections of
#     rank reads: how long the refill takes, and the p99 of the reads made
#     while it ran; Redis memory per player once it is full.
#   - SQLite: process start to the first rank answer, and the resident size
#     after it (and the peak).
#   - One sorted set in Redis alone at CAPACITY_SIZES members (default 1M, 4M
#     and 10M): memory per member, and the p99 of ZCOUNT, the rank's cost,
#     under 32 clients; the README's sizing at 10M and 100M players rests on
#     these.
# SCALE_PLAYERS (default 1000000) sets the size of the first two.
scale_players="${SCALE_PLAYERS:-1000000}"
declare -A before=([refill_ms]=53616 [refill_p99_ms]=53667 [refill_failed]=0 [sqlite_first_rank_ms]=14299
  [sqlite_rss_mb]=540 [sqlite_peak_mb]=540 [redis_bytes_per_player]=475)

rss_mb() { awk -v k="$2:" '$1 == k { printf "%d", $2 / 1024 }' "/proc/$1/status"; }
redis_used() { redis-cli -p "$redis_port" info memory | sed -n 's/^used_memory:\([0-9]*\).*/\1/p'; }

echo "== refill of a flushed Redis at $scale_players players, under rank reads"
at="$(now_ms)"
new_pg_db refill
start_server pg-refill-schema --db "$(pg_url refill)" --redis "redis://127.0.0.1:$redis_port" && stop_server
seed_pg refill "$scale_players" "$at"
redis-cli -p "$redis_port" flushall >/dev/null
empty_bytes="$(redis_used)"
rm -f "$work/refilled"
start_server pg-refill --db "$(pg_url refill)" --redis "redis://127.0.0.1:$redis_port"
# (tail lives on until its next write fails, so the pipe's status is not the match's.)
( (tail -n +1 -F "$work/rankd-pg-refill.log" 2>/dev/null | grep -q -m1 '"refilled"') || true
  touch "$work/refilled" ) &
watcher=$!
line="$("$load" --port "$rankd_port" --op select_today_rank --ids "$scale_players" --requests 1000000000 \
  --connections 32 --seconds 300 --stop-file "$work/refilled" || true)"
wait "$watcher" 2>/dev/null || true
result[scale.refill_ms]="$(grep -m1 -o '"refilled".*"ms":[0-9]*' "$work/rankd-pg-refill.log" | sed 's/.*"ms"://')"
result[scale.refill_p99_ms]="$(field p99_ms "$line")"
result[scale.refill_failed]="$(field failed "$line")"
full_bytes="$(redis_used)"
result[scale.redis_bytes_per_player]=$(( (full_bytes - empty_bytes) / scale_players ))
echo "refill ${result[scale.refill_ms]} ms; reads during it: $line"
stop_server

echo "== SQLite start to first rank at $scale_players players"
db="$work/first-rank.db"
start_server sqlite-first --db "sqlite:$db" && stop_server
seed_sqlite "$db" "$scale_players" "$at"
t0="$(now_ms)"
start_server sqlite-first --db "sqlite:$db"
until "$load" --port "$rankd_port" --op select_today_rank --ids "$scale_players" --requests 1 \
  --connections 1 >/dev/null 2>&1; do sleep 0.01; done
result[scale.sqlite_first_rank_ms]=$(( $(now_ms) - t0 ))
result[scale.sqlite_rss_mb]="$(rss_mb "$server_pid" VmRSS)"
result[scale.sqlite_peak_mb]="$(rss_mb "$server_pid" VmHWM)"
stop_server

echo
echo "== at $scale_players players: before this change / now (target)"
row() { printf '%-40s %12s %12s   %s\n' "$1" "${before[$2]}" "${result[scale.$2]}" "$3"; }
printf '%-40s %12s %12s\n' "" "before" "now"
row "Redis refill ms" refill_ms "(< 10000)"
row "rank p99 ms during the refill" refill_p99_ms "(about 1000 at most)"
row "rank reads failed during the refill" refill_failed "(0)"
row "SQLite start to first rank ms" sqlite_first_rank_ms "(< 2000)"
row "SQLite resident MB after it" sqlite_rss_mb "(< 200)"
row "SQLite peak resident MB" sqlite_peak_mb ""
row "Redis bytes per player (3 periods)" redis_bytes_per_player ""

echo
echo "== one sorted set in Redis alone, by size (32 clients of ZCOUNT over random scores)"
printf '%-12s %16s %14s %14s\n' members "bytes/member" "ZCOUNT p50 ms" "ZCOUNT p99 ms"
for n in ${CAPACITY_SIZES:-1000000 4000000 10000000}; do
  redis-cli -p "$redis_port" flushall >/dev/null
  empty_bytes="$(redis_used)"
  for ((first = 1; first <= n; first += 1000000)); do
    redis-cli -p "$redis_port" eval "
      for j = tonumber(ARGV[1]), tonumber(ARGV[2]), 1000 do
        local a = {}
        for k = j, math.min(j + 999, tonumber(ARGV[2])) do a[#a + 1] = math.random(100000); a[#a + 1] = k end
        redis.call('ZADD', KEYS[1], unpack(a))
      end" 1 capacity "$first" "$(( first + 999999 < n ? first + 999999 : n ))" >/dev/null
  done
  per_member=$(( ($(redis_used) - empty_bytes) / n ))
  csv="$(redis-benchmark -p "$redis_port" -c 32 -n 200000 -r 100000 --csv ZCOUNT capacity '(__rand_int__' +inf | tail -1)"
  printf '%-12s %16s %14s %14s\n' "$n" "$per_member" "$(cut -d, -f5 <<<"$csv" | tr -d '"')" \
    "$(cut -d, -f7 <<<"$csv" | tr -d '"')"
done
redis-cli -p "$redis_port" flushall >/dev/null
