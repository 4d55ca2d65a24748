#!/usr/bin/env bash
# Our patch series of JUCE, applied as the configure applies it (cmake/JucePatches.cmake):
# 1. the series for this build's JUCE applies, changes every file it names and defines markers,
#    and a series applied over it later leaves no stale copy of a file it does not change;
# 2. the same series with one hunk's context changed by one character stops with the patch's name
#    and the rejected hunk shown;
# 3. a JUCE version without a series stops, and builds unpatched, loudly, only when asked.
#
# juce-patches-apply-exactly.sh CMAKE PROJECT_DIR JUCE_MODULES_DIR WORK_DIR
set -uo pipefail
cmake="$1"
project="$2"
modules="$3"
work="$4"
driver="$project/tests/configure/ApplyJucePatches.cmake"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# CMake wraps and indents its messages: compare with one line, spaces squeezed.
flat() { tr -s ' \n' ' ' <<<"$1"; }

rm -rf "$work"
mkdir -p "$work"
version="$(sed -n 's/^#define JUCE_\(MAJOR_VERSION\|MINOR_VERSION\|BUILDNUMBER\) *\([0-9]*\).*/\2/p' \
           "$modules/juce_core/system/juce_StandardHeader.h" | paste -sd.)"
series="$project/third_party/juce-patches/$version"
echo "JUCE $version at $modules; series $series"

# 1. The series applies.
if ! out="$("$cmake" -DMODULES="$modules" -DOUT="$work/applied" -P "$driver" 2>&1)"; then
    fail "the series for JUCE $version does not apply:"; echo "$out"
else
    files="$(sed -n 's/^patched files: //p' <<<"$out" | tr ';' ' ')"
    [[ -n "$files" ]] || fail "the series changed no file"
    for file in $files; do
        cmp -s "$modules/$file" "$work/applied/$file" && fail "$file came out unchanged"
    done
    grep -q '^markers: .*|quarmont_patch_' <<<"$out" || fail "the series defines no link marker: $out"
    echo "applied: $files"
fi

# 1b. Applied again over the same folder with only its first patch, the files only the others
# changed are gone (the build would otherwise compile their stale copies).
mkdir -p "$work/first-only"
first="$(grep -v '^#' "$series/series" | head -1)"
cp "$series/$first" "$work/first-only/"
echo "$first" > "$work/first-only/series"
if ! out="$("$cmake" -DMODULES="$modules" -DOUT="$work/applied" -DSERIES="$work/first-only" -P "$driver" 2>&1)"; then
    fail "the first patch alone does not apply: $out"
else
    kept="$(sed -n 's/^patched files: //p' <<<"$out" | tr ';' ' ')"
    for file in $files; do
        if [[ " $kept " != *" $file "* && -e "$work/applied/$file" ]]; then
            fail "$file, which only later patches change, was left patched"
        fi
    done
fi

# 2. One hunk that no longer matches JUCE stops it, showing the hunk.
cp -r "$series" "$work/broken-series"
first_patch="$(grep -v '^#' "$work/broken-series/series" | head -1)"
# The first context line of the first hunk gets one character more (before JUCE's CR LF).
awk 'BEGIN { done = 0 } /^@@/ { inHunk = 1 } inHunk && !done && /^ ./ { sub(/\r?$/, "x&"); done = 1 } { print }' \
    "$series/$first_patch" > "$work/broken-series/$first_patch"
if out="$("$cmake" -DMODULES="$modules" -DOUT="$work/broken" -DSERIES="$work/broken-series" -P "$driver" 2>&1)"; then
    fail "a series with a broken hunk applied"
else
    grep -q "JUCE patch $first_patch does not apply" <<<"$(flat "$out")" || fail "the failure does not name $first_patch: $out"
    grep -q "^Rejected hunks of $first_patch:" <<<"$out" && grep -q "^@@ -" <<<"$out" || fail "the failure shows no rejected hunk: $out"
    echo "a broken $first_patch stops the configure:"
    sed -n '/^Rejected hunks/,/^@@/p' <<<"$out"
fi

# 3. A JUCE version without a series.
mkdir -p "$work/unknown/juce_core/system"
printf '#define JUCE_MAJOR_VERSION 9\n#define JUCE_MINOR_VERSION 9\n#define JUCE_BUILDNUMBER 9\n' \
    > "$work/unknown/juce_core/system/juce_StandardHeader.h"
if out="$("$cmake" -DMODULES="$work/unknown" -DOUT="$work/unknown-out" -P "$driver" 2>&1)"; then
    fail "JUCE 9.9.9 without a series configured without being asked"
else
    grep -q "JUCE 9.9.9 .*has no patch series" <<<"$(flat "$out")" && grep -q "QUARMONT_ALLOW_UNPATCHED_JUCE" <<<"$out" \
        || fail "the refusal does not say what to do: $out"
fi
if ! out="$("$cmake" -DMODULES="$work/unknown" -DOUT="$work/unknown-out" -DALLOW_UNPATCHED=ON -P "$driver" 2>&1)"; then
    fail "JUCE 9.9.9 with QUARMONT_ALLOW_UNPATCHED_JUCE did not configure: $out"
else
    grep -q "UNPATCHED" <<<"$out" || fail "an unpatched build does not say so loudly: $out"
fi

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "JUCE $version: the series applies exactly, a broken hunk stops it, an unknown JUCE needs asking"
