#!/usr/bin/env bash
# JUCE's renderer is patched in the copy of juce_graphics that quarmont_juce compiles (the patch
# renderer-rgb-into-argb in third_party/juce-patches); the patched pixel loops are templates of
# JUCE's RenderingHelpers that only that module's own compile sees. That is sound only while
# nothing else instantiates any of the RenderingHelpers, or a program could link JUCE's unpatched
# code beside the patched. This fails unless exactly one member of the JUCE library defines
# RenderingHelpers code and that member is the patched one (it defines
# quarmont_patch_renderer_rgb_into_argb), and no other object file of the build defines any.
#
# renderer-code-only-in-mended-module.sh BUILD_DIR JUCE_LIBRARY
set -euo pipefail
build_dir="$1"
juce_library="$2"

# nm -A prints "library:member: value type symbol" for every symbol of every member.
members_with() {
    nm -A -C --defined-only "$juce_library" 2>/dev/null | grep -F -- "$1" | cut -d: -f2 | sort -u
}

renderer_members="$(members_with 'juce::RenderingHelpers::')"
marker_members="$(members_with ' quarmont_patch_renderer_rgb_into_argb')"

if [ -z "$marker_members" ]; then
    echo "FAIL: no member of $juce_library defines quarmont_patch_renderer_rgb_into_argb (is the renderer patched?)"
    exit 1
fi

if [ "$renderer_members" != "$marker_members" ]; then
    echo "FAIL: RenderingHelpers code is defined in [${renderer_members//$'\n'/, }] of $juce_library, the patched renderer is [$marker_members]"
    exit 1
fi

# The library's own objects are in its archive; every other object file of the build is read.
others=()
while IFS= read -r -d '' object; do
    if nm -C --defined-only "$object" 2>/dev/null | grep -q 'juce::RenderingHelpers::'; then
        others+=("$object")
    fi
done < <(find "$build_dir" -name '*.o' -not -path '*/quarmont_juce.dir/*' -print0)

if [ "${#others[@]}" -gt 0 ]; then
    echo "FAIL: these objects define JUCE's RenderingHelpers code outside the patched renderer:"
    printf '  %s\n' "${others[@]}"
    exit 1
fi

echo "JUCE's RenderingHelpers code is defined only in $marker_members of $juce_library"
