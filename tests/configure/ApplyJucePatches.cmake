# Applies JUCE patches in script mode, as the configure does, for juce-patches-apply-exactly.sh:
#   cmake -DMODULES=<JUCE modules> -DOUT=<folder> [-DSERIES=<series folder>] [-DALLOW_UNPATCHED=ON]
#         -P ApplyJucePatches.cmake
# With SERIES, that series is applied; without, the one for the JUCE version in MODULES.
cmake_minimum_required(VERSION 3.22)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/JucePatches.cmake)

if(SERIES)
    quarmont_apply_juce_patch_series(SERIES_DIR "${SERIES}" MODULES_DIR "${MODULES}" OUT_DIR "${OUT}"
                                     OUT_FILES files OUT_MARKERS markers)
else()
    set(allow "")
    if(ALLOW_UNPATCHED)
        set(allow ALLOW_UNPATCHED)
    endif()
    quarmont_patch_juce(${allow} MODULES_DIR "${MODULES}" OUT_DIR "${OUT}"
                        OUT_APPLIED applied OUT_FILES files OUT_MARKERS markers)
endif()

message("patched files: ${files}")
message("markers: ${markers}")
