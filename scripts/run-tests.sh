#!/usr/bin/env bash
# Builds everything and runs every test (ctest), in six builds:
#   release  all tests (GUI tests under a virtual X server), the validators on the VST3, then a
#            one-minute soak
#   nofftw   as on a machine without FFTW: the plug-in, the host tool, the benchmarks and the
#            engine, processor and hosted plug-in tests, on JUCE's own FFT (objects from ccache)
#   asan     all tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan     the tests that run several threads, under ThreadSanitizer
#   fuzz     the libFuzzer targets of the state restore, a minute each
#   juce8    all tests again (the validators too), built against JUCE 8: the copy in QUARMONT_JUCE8_DIR, else the one
#            at ../shared/juce-8.0.12 beside the repository; skipped when there is neither
# Every stage runs even when an earlier one failed; a table of all of them closes the run, and the
# exit status is non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh || exit 1

# Object files are shared between clones and build folders through ccache.
export CCACHE_BASEDIR="$PWD"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"

# The virtual X server the tests share. It must not reset when its last client leaves (Xvfb's
# default): with tests starting and ending two at a time, a test that connects while the server
# resets has its connection dropped, and dies of SIGPIPE or cannot open the display.
shared_x_server=(xvfb-run -a -s -noreset)
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1"

# Two tests at a time: the machines have two cores, and the tests that read the screen run on an
# X server of their own, where no other test's window can cover theirs.
test_jobs="${QUARMONT_TEST_JOBS:-2}"

mkdir -p build
summary=()
passed_sum=0 failed_sum=0 skipped_sum=0 any_failed=0

# record STAGE VERDICT PASSED FAILED SKIPPED SECONDS; a stage that did not get to its tests counts
# as one failure in the total.
record() {
    local minutes
    minutes="$(awk -v s="$6" 'BEGIN { printf "%.1f", s / 60 }')"
    summary+=("$(printf '%-8s %-15s %7s %7s %8s %8s' "$1" "$2" "$3" "$4" "$5" "$minutes")")
    [[ "$3" =~ ^[0-9]+$ ]] && passed_sum=$((passed_sum + $3))
    [[ "$5" =~ ^[0-9]+$ ]] && skipped_sum=$((skipped_sum + $5))
    if [[ "$4" =~ ^[0-9]+$ ]]; then
        failed_sum=$((failed_sum + $4))
    elif [[ "$2" != passed && "$2" != skipped ]]; then
        failed_sum=$((failed_sum + 1))
    fi
    [[ "$2" == passed || "$2" == skipped ]] || any_failed=1
}

run_stage() {
    local preset="$1" log="build/$1.log" test_log="build/$1-tests.log" started=$SECONDS
    shift
    echo "=== $preset: configure and build (log: $log)"
    if ! cmake --preset "$preset" "$@" > "$log" 2>&1; then
        tail -100 "$log"
        record "$preset" "configure failed" - - - $((SECONDS - started))
        return
    fi
    if ! cmake --build --preset "$preset" >> "$log" 2>&1; then
        tail -100 "$log"
        record "$preset" "build failed" - - - $((SECONDS - started))
        return
    fi

    echo "=== $preset: test"
    "${shared_x_server[@]}" ctest --preset "$preset" -j "$test_jobs" 2>&1 | tee "$test_log"
    local status=${PIPESTATUS[0]}

    # ctest's closing lines: "N% tests passed, F tests failed out of T", then the tests that did
    # not run, each marked "(Skipped)" when it skipped itself.
    local counts total failed skipped
    counts="$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$test_log" | tail -1)"
    if [[ -z "$counts" ]]; then
        record "$preset" "no tests ran" 0 0 0 $((SECONDS - started))
        return
    fi
    failed="$(awk '{ print $1 }' <<<"$counts")"
    total="$(awk '{ print $NF }' <<<"$counts")"
    skipped="$(grep -Ec '^[[:space:]]*[0-9]+ - .*\(Skipped\)$' "$test_log")"
    local verdict=passed
    (( status == 0 && failed == 0 )) || verdict=failed
    record "$preset" "$verdict" $((total - failed - skipped)) "$failed" "$skipped" $((SECONDS - started))
}

# A minute of the soak benchmark on the release build: eight instances in one process, as a long
# session uses them; it prints the resident memory's growth (a figure, not a verdict) and fails
# only when the process does not come through.
run_soak() {
    local soak=build/release/bench/quarmont-soak started=$SECONDS
    echo "=== soak: one minute (log: build/soak.log)"
    if [[ ! -x "$soak" ]]; then
        record soak "not built" - - - 0
    elif "${shared_x_server[@]}" "$soak" --minutes 1 2>&1 | tee build/soak.log; then
        record soak passed - - - $((SECONDS - started))
    else
        record soak failed - - - $((SECONDS - started))
    fi
}

run_stage release
run_soak
for preset in nofftw asan tsan fuzz; do
    run_stage "$preset"
done

juce8_dir=""
for candidate in "${QUARMONT_JUCE8_DIR:-}" ../shared/juce-8.0.12; do
    if [[ -n "$candidate" && -f "$candidate/CMakeLists.txt" && -d "$candidate/modules" ]]; then
        juce8_dir="$(cd "$candidate" && pwd)"
        break
    fi
done

if [[ -n "$juce8_dir" ]]; then
    run_stage juce8 -DQUARMONT_JUCE_DIR="$juce8_dir"
else
    echo "=== juce8: skipped (no JUCE 8 in QUARMONT_JUCE8_DIR or at ../shared/juce-8.0.12)"
    record juce8 skipped 0 0 0 0
fi

echo
echo "=== Stages"
printf '%-8s %-15s %7s %7s %8s %8s\n' stage verdict passed failed skipped minutes
printf '%s\n' "${summary[@]}"
echo "Total: $passed_sum passed, $failed_sum failed, $skipped_sum skipped"
(( any_failed == 0 )) || { echo "Some stages failed."; exit 1; }
