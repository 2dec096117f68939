#!/usr/bin/env bash
# Builds the fuzz targets (clang libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer), replays the inputs kept in fuzz/regressions/
# and the seed corpora, then fuzzes each target for a bounded time from its
# seeds. Fails when any target finds a crash, a leak or a time-out; the
# input is left under the build directory.
#
#   scripts/fuzz.sh                  every target, 60 seconds each
#   scripts/fuzz.sh client_reply     one target
#   KEL_FUZZ_SECONDS=600             a longer run
#   KEL_BUILD_DIR=dir                where the build goes (default: build/)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEL_BUILD_DIR:-$root/build}/fuzz
seconds=${KEL_FUZZ_SECONDS:-60}

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do
    name=$(basename "$dir")
    [ -x "$build/${name}_fuzzer" ] && targets+=("$name")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1
failed=0
for name in "${targets[@]}"; do
  fuzzer="$build/${name}_fuzzer"
  artifacts="$build/artifacts/$name"
  work="$build/corpus/$name"
  mkdir -p "$artifacts" "$work"
  options=(-timeout=10 -max_len=8192 -rss_limit_mb=2048 -close_fd_mask=2 "-artifact_prefix=$artifacts/")

  printf '\n==== fuzz %s: kept inputs\n' "$name"
  kept=()
  for dir in "$root/fuzz/regressions/$name" "$root/fuzz/corpus/$name"; do
    [ -d "$dir" ] && kept+=("$dir"/*)
  done
  if ! "$fuzzer" "${options[@]}" "${kept[@]}" >"$build/$name-replay.log" 2>&1; then
    tail -40 "$build/$name-replay.log"
    failed=1
    continue
  fi

  printf '==== fuzz %s: %s seconds\n' "$name" "$seconds"
  if ! "$fuzzer" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
      "$work" "$root/fuzz/corpus/$name" >"$build/$name-fuzz.log" 2>&1; then
    tail -60 "$build/$name-fuzz.log"
    echo "fuzz $name: failing input in $artifacts"
    failed=1
    continue
  fi
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)|cov:' "$build/$name-fuzz.log" | tail -3
done
exit $failed
