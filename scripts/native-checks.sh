#!/usr/bin/env bash
# Native checks of the platform-independent code, built with the host's clang apart from
# the Windows build: the MJPG decoder's tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a bounded libFuzzer run seeded from the test corpus.
# Environment: BUILD_DIR (default: build; the native build goes to $BUILD_DIR/native),
# JOBS (default: number of cores), FUZZ_SECONDS (default: 60; 0 skips the fuzz run).
# Exits non-zero when a build, a test or the fuzz run fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Absolute, as the fuzz run changes folder (BUILD_DIR=build as the docs give it).
mkdir -p "$build"
build="$(cd "$build" && pwd)"
native="$build/native"
jobs="${JOBS:-$(nproc)}"
fuzz_seconds="${FUZZ_SECONDS:-60}"

echo "native-checks: building the decoder natively in $native"
CC=clang CXX=clang++ cmake -S "$root/camera/jpeg/native" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$native" -j "$jobs" --target JpegDecoderTests JpegDecoderFuzz JpegDecodeBench

echo "native-checks: decoder tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir "$native" --output-on-failure --no-tests=error

if [ "$fuzz_seconds" -gt 0 ]; then
  echo "native-checks: fuzzing the decoder for $fuzz_seconds s"
  work="$native/fuzz-corpus"
  seeds="$native/fuzz-seeds"
  mkdir -p "$work" "$seeds" "$native/fuzz-artifacts"
  # The corpus frames seed the run (not their reference pictures); new inputs go to the
  # work folder, which later runs start from.
  cp "$native/jpeg-corpus/"*.jpg "$seeds/"
  set +e
  (cd "$native/fuzz-artifacts" &&
   "$native/JpegDecoderFuzz" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -max_len=65536 \
     -print_final_stats=1 "$work" "$seeds" >"$native/fuzz.log" 2>&1)
  rc=$?
  set -e
  tail -n 12 "$native/fuzz.log"
  if [ $rc -ne 0 ]; then
    echo "native-checks: the fuzz run failed (exit $rc); the input is in $native/fuzz-artifacts" >&2
    exit $rc
  fi
fi
echo "native-checks: passed"
