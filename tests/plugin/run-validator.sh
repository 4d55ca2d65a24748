#!/usr/bin/env bash
# Runs one of the field's independent plug-in validators on a built bundle and requires its verdict:
#   run-validator.sh VALIDATORS_DIR vst3-validator BUNDLE
#   run-validator.sh VALIDATORS_DIR pluginval BUNDLE                  (pluginval's own order)
#   run-validator.sh VALIDATORS_DIR pluginval-randomised BUNDLE SEED  (SEED "random": a new one)
# The validators are prebuilt programs kept outside the repository; where they are absent the test
# is skipped (exit 77) and says why.
set -euo pipefail
validators="$1" kind="$2" bundle="$3" seed="${4:-}"
skipped=77

tool="pluginval"
[[ "$kind" == vst3-validator ]] && tool="vst3-validator"
if [[ ! -x "$validators/$tool" ]]; then
    echo "SKIPPED: no $tool in '$validators' (a clone without the prebuilt validators beside it)"
    exit $skipped
fi

# Nothing of the user's: the validators keep their settings and logs under HOME.
export HOME="$(mktemp -d)"
trap 'rm -rf "$HOME"' EXIT
log="$HOME/validator.log"

strictness=(--strictness-level 10 --timeout-ms 300000)
# pluginval opens the editor: on an X server of its own, so that its window never lies over the
# windows of tests that read the screen while they run beside it.
pluginval=("$(dirname "$0")/../support/with-own-x-server.sh" "$validators/pluginval")
status=0
case "$kind" in
    vst3-validator)
        "$validators/vst3-validator" -e "$bundle" > "$log" 2>&1 || status=$?
        verdict='^Result: [1-9][0-9]* tests passed, 0 tests failed'
        ;;
    pluginval)
        "${pluginval[@]}" "${strictness[@]}" --validate "$bundle" > "$log" 2>&1 || status=$?
        verdict='^SUCCESS$'
        ;;
    pluginval-randomised)
        if [[ "$seed" == random ]]; then
            seed="0x$(od -An -N4 -tx4 /dev/urandom | tr -d ' ')"
        fi
        echo "random seed: $seed (run again with this seed to repeat the order)"
        # In a random order "Plugin state restoration" may follow "Fuzz parameters", which leaves a
        # switch parameter between its two steps on the host's side; the state test then compares
        # that host value with the plug-in's snapped one and fails any plug-in with a switch. It
        # passes in pluginval's own order (the test above).
        disabled="$HOME/disabled-tests.txt"
        echo "Plugin state restoration" > "$disabled"
        "${pluginval[@]}" "${strictness[@]}" --randomise --random-seed "$seed" \
            --disabled-tests "$disabled" --validate "$bundle" > "$log" 2>&1 || status=$?
        verdict='^SUCCESS$'
        ;;
    *)
        echo "unknown validator '$kind'"
        exit 2
        ;;
esac

cat "$log"
if (( status != 0 )) || ! grep -Eq "$verdict" "$log"; then
    echo "FAIL: $kind on $bundle exited with $status; expected a line matching '$verdict'"
    exit 1
fi
echo "$kind passed $bundle${seed:+ (seed $seed)}"
