#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds on its seed corpus:
#   tests/fuzz/run.sh <target> <seconds>
# The target must have been built in build-fuzz (scripts/test.sh does that).
# Seeds are read from tests/fuzz/corpus/<target>/; new inputs go to a scratch folder. At the end
# the size of the largest input kept is printed beside the largest seed's.
set -euo pipefail
cd "$(dirname "$0")/../.."
name=$1
seconds=${2:-30}
bin=build-fuzz/tests/$name
[ -x "$bin" ] || { echo "fuzz target $bin is not built"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds=tests/fuzz/corpus/$name
[ -d "$seeds" ] || seeds=""
# A drawing reader ends any input within the point budget of a load: one that takes longer than
# a second is a finding (saved like a crash), not a slow run. The readers also bound a line and
# a run without a character by bytes, 4 KB in the fuzz targets (reader_fuzz.h): their seeds
# named bounds_at hold a line (DXF, G-code) and a run of exactly 4 KB, those named *_past_bound
# and blank_run_first (the run before the first character) one byte more, so that the inputs
# are past 4 KB from the first second and a mutation of a byte crosses a bound.
limit=()
max_len=65536
case "$name" in *_reader) limit=(-timeout=1); max_len=262144 ;; esac
echo "fuzzing $name for $seconds s"
"$bin" -max_total_time="$seconds" -print_final_stats=0 -max_len="$max_len" "${limit[@]}" "$work" $seeds 2>"$work.log" || {
  tail -50 "$work.log"; rm -f "$work.log"; exit 1; }
rm -f "$work.log"
largest() { find "$1" -type f -printf '%s\n' | sort -n | tail -1; }
kept=$(find "$work" -type f | wc -l)
big=$(largest "$work")
seed_big=0
[ -z "$seeds" ] || seed_big=$(largest "$seeds")
echo "fuzz $name: no crash; $kept inputs kept, the largest ${big:-0} bytes (the largest seed ${seed_big:-0} bytes)"
