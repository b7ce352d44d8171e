#!/usr/bin/env bash
# Runs one fuzz target from its seed corpus for a few seconds; new inputs go to a scratch
# folder, so the tree only changes when someone adds a seed on purpose. A failing input is kept
# as <artifacts>/<target>-crash-*.
#   run-briefly.sh FUZZER SEEDS ARTIFACT_PREFIX SECONDS
set -euo pipefail
fuzzer=$1 seeds=$2 artifacts=$3 seconds=$4
target=$(basename "$seeds")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The paper simulator takes streams as large as its costliest known ones: 256 KiB of any of its
# bomb-* seeds costs ~3 s at most under the sanitizers, so one past the time-out is a fault.
limits=(-timeout=10)
if [ "$target" = paper_renderer ]; then limits=(-timeout=10 -max_len=262145); fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$fuzzer" -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 -close_fd_mask=1 \
  -print_final_stats=1 -artifact_prefix="$artifacts" "$scratch" "$seeds"
