#!/usr/bin/env bash
# Builds a libFuzzer target with clang (ASan + UBSan) and runs it.
# Usage: tools/fuzz/run.sh [replay] [seconds] [libFuzzer flags...]   (default 60 s), e.g.
#   tools/fuzz/run.sh 600 -jobs=6 -workers=6   (six processes, logs in build-fuzz/fuzz-*.log)
#   tools/fuzz/run.sh replay 20 -runs=1000000   (the replay reader, a million inputs at most)
# Without "replay" it is the MS-NRBF target. Seeds come from tools/fuzz/corpus
# (NRBF: read only: the streams of tests/core/fixtures and two edited records
# as Mono writes them, named *.bin, plus small inputs kept from earlier runs by
# -merge=1, named by their SHA-1) and tools/fuzz/replay_corpus (replay: files
# of real rounds); what the fuzzer finds goes to build-fuzz/corpus (or
# build-fuzz/replay-corpus), crashes to build-fuzz/artifacts.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
target=nrbf
if [ "${1:-}" = replay ]; then
  target=replay
  shift
fi
seconds="${1:-60}"
shift || true
out="$root/build-fuzz"
mkdir -p "$out/corpus" "$out/replay-corpus" "$out/artifacts"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root/src")

if [ "$target" = replay ]; then
  clang++ "${flags[@]}" "$root/tools/fuzz/replay_fuzz.cpp" "$root/src/protocol/replay.cpp" -lzstd \
    -o "$out/replay_fuzz"
  cd "$out"
  exec ./replay_fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
    "$@" "$out/replay-corpus" "$root/tools/fuzz/replay_corpus"
fi

clang++ "${flags[@]}" \
  "$root/tools/fuzz/nrbf_fuzz.cpp" \
  "$root/src/platform/storage/nrbf.cpp" "$root/src/platform/storage/nrbf_read.cpp" "$root/src/platform/storage/nrbf_write.cpp" \
  "$root/src/platform/storage/base64.cpp" "$root/src/platform/scene/datetime.cpp" \
  "$root/src/platform/scene/log.cpp" "$root/src/core/consts.cpp" "$root/src/core/save_codec.cpp" \
  -o "$out/nrbf_fuzz"

cd "$out"
exec ./nrbf_fuzz -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/tools/fuzz/nrbf.dict" -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$@" "$out/corpus" "$root/tools/fuzz/corpus"
