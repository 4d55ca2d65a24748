# Our changes to JUCE are a patch series per JUCE version, third_party/juce-patches/<version>/
# (see its README). The configure applies the series for the JUCE it builds with to copies of the
# files they change, under <build>/patched-juce/modules, with patch(1) and no fuzz; the build then
# compiles those copies instead of JUCE's own (cmake/JucePatchedSources.cmake). A patch that does
# not apply stops the configure and shows what was rejected. A JUCE version without a series stops
# it too, unless QUARMONT_ALLOW_UNPATCHED_JUCE asks for an unpatched build.
#
# Each patch that changes compiled code also defines a marker, extern "C" int quarmont_patch_<name>,
# which the link of the target compiling that file requires: a build that compiled JUCE's own file
# instead fails to link.
#
# The functions here run in script mode as well (cmake -P), for the tests of the series itself.
include_guard(GLOBAL)

set(QUARMONT_JUCE_PATCHES_DIR "${CMAKE_CURRENT_LIST_DIR}/../third_party/juce-patches")
get_filename_component(QUARMONT_JUCE_PATCHES_DIR "${QUARMONT_JUCE_PATCHES_DIR}" ABSOLUTE)

# A file read here makes the configure depend on it (not in script mode, which has no configure).
function(quarmont_configure_depends_on path)
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
endfunction()

# The version of the JUCE modules in MODULES_DIR ("7.0.5"), from juce_core's standard header.
function(quarmont_juce_version modules_dir out_version)
    set(header "${modules_dir}/juce_core/system/juce_StandardHeader.h")
    quarmont_configure_depends_on("${header}")
    file(STRINGS "${header}" lines REGEX "^#define JUCE_(MAJOR_VERSION|MINOR_VERSION|BUILDNUMBER) ")
    set(parts "")
    foreach(name MAJOR_VERSION MINOR_VERSION BUILDNUMBER)
        set(number "")
        foreach(line IN LISTS lines)
            if(line MATCHES "^#define JUCE_${name} +([0-9]+)")
                set(number "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        if(number STREQUAL "")
            message(FATAL_ERROR "Quarmont: ${header} does not define JUCE_${name}; is ${modules_dir} JUCE's modules folder?")
        endif()
        list(APPEND parts "${number}")
    endforeach()
    list(JOIN parts "." version)
    set(${out_version} "${version}" PARENT_SCOPE)
endfunction()

# The patches a series file names, in order (blank lines and lines starting with # are skipped).
function(quarmont_read_series series_file out_names)
    quarmont_configure_depends_on("${series_file}")
    file(STRINGS "${series_file}" lines)
    set(names "")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(NOT line STREQUAL "" AND NOT line MATCHES "^#")
            list(APPEND names "${line}")
        endif()
    endforeach()
    set(${out_names} "${names}" PARENT_SCOPE)
endfunction()

# The build links unpatched entries of a patched folder to JUCE's own (JucePatchedSources.cmake).
# Before a patched file is written under ROOT, any such link on its PATH is removed, so that the
# write never goes through to JUCE's own file or folder.
function(quarmont_unlink_symlinks_on_path root path)
    set(partial "${root}")
    string(REPLACE "/" ";" components "${path}")
    foreach(component IN LISTS components)
        set(partial "${partial}/${component}")
        if(IS_SYMLINK "${partial}")
            file(REMOVE "${partial}")
        endif()
    endforeach()
endfunction()

# Applies the patches of SERIES_DIR (its file "series") to copies of the files they change, taken
# from MODULES_DIR, and leaves the results under OUT_DIR (a file that comes out as it was is not
# touched, so that it is not compiled again; one that an earlier series changed and this one does
# not is removed). OUT_FILES receives the changed files (relative to the
# modules folder), OUT_MARKERS the markers that the patches of each define, as "file|marker".
# A patch that does not apply exactly stops with patch's report and the rejected hunks.
function(quarmont_apply_juce_patch_series)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SERIES_DIR;MODULES_DIR;OUT_DIR;OUT_FILES;OUT_MARKERS" "")
    find_program(QUARMONT_PATCH_PROGRAM patch)
    if(NOT QUARMONT_PATCH_PROGRAM)
        message(FATAL_ERROR "Quarmont: patch(1) is needed to apply our changes to JUCE (apt-get install patch)")
    endif()

    set(staging "${arg_OUT_DIR}.staging")
    file(REMOVE_RECURSE "${staging}")
    file(MAKE_DIRECTORY "${staging}")

    quarmont_read_series("${arg_SERIES_DIR}/series" names)
    set(files "")
    set(markers "")
    foreach(name IN LISTS names)
        set(patch_file "${arg_SERIES_DIR}/${name}")
        if(NOT EXISTS "${patch_file}")
            message(FATAL_ERROR "Quarmont: ${arg_SERIES_DIR}/series names ${name}, which is not there")
        endif()
        quarmont_configure_depends_on("${patch_file}")

        # The files it changes, each copied from JUCE the first time a patch names it.
        file(STRINGS "${patch_file}" targets REGEX "^\\+\\+\\+ b/")
        set(patch_files "")
        foreach(target IN LISTS targets)
            string(REGEX REPLACE "^\\+\\+\\+ b/([^\t]*).*$" "\\1" path "${target}")
            list(APPEND patch_files "${path}")
            if(NOT path IN_LIST files)
                if(NOT EXISTS "${arg_MODULES_DIR}/${path}")
                    message(FATAL_ERROR "Quarmont: JUCE patch ${name} changes ${path}, which ${arg_MODULES_DIR} does not have")
                endif()
                quarmont_configure_depends_on("${arg_MODULES_DIR}/${path}")
                get_filename_component(folder "${staging}/${path}" DIRECTORY)
                file(MAKE_DIRECTORY "${folder}")
                file(COPY_FILE "${arg_MODULES_DIR}/${path}" "${staging}/${path}")
                list(APPEND files "${path}")
            endif()
        endforeach()

        set(rejects "${staging}/${name}.rej")
        execute_process(
            COMMAND "${QUARMONT_PATCH_PROGRAM}" -p1 --fuzz=0 --batch --no-backup-if-mismatch
                    -d "${staging}" -i "${patch_file}" -r "${rejects}"
            OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            set(rejected "")
            if(EXISTS "${rejects}")
                file(READ "${rejects}" rejected)
            endif()
            # Shown as they are: CMake's errors would re-wrap the hunks' lines.
            string(REPLACE "\r" "" rejected "${rejected}")
            message(NOTICE "${report}\nRejected hunks of ${name}:\n${rejected}")
            message(FATAL_ERROR "Quarmont: JUCE patch ${name} does not apply to the JUCE at "
                                "${arg_MODULES_DIR} (its report and rejected hunks are above)")
        endif()

        # Its markers belong to the file whose added lines define them.
        file(STRINGS "${patch_file}" lines REGEX "^(\\+\\+\\+ b/|\\+extern \"C\" { int quarmont_patch_)")
        set(current "")
        foreach(line IN LISTS lines)
            if(line MATCHES "^\\+\\+\\+ b/([^\t]*)")
                set(current "${CMAKE_MATCH_1}")
            elseif(line MATCHES "int (quarmont_patch_[a-z0-9_]+) = 1;")
                list(APPEND markers "${current}|${CMAKE_MATCH_1}")
            endif()
        endforeach()
    endforeach()

    # A file an earlier series changed and this one does not is JUCE's own again: its stale copy
    # goes, so that the build does not compile it.
    set(manifest "${arg_OUT_DIR}/patched-files.txt")
    if(EXISTS "${manifest}")
        file(STRINGS "${manifest}" earlier)
        foreach(path IN LISTS earlier)
            if(NOT path IN_LIST files AND NOT IS_SYMLINK "${arg_OUT_DIR}/${path}")
                file(REMOVE "${arg_OUT_DIR}/${path}")
            endif()
        endforeach()
    endif()

    foreach(path IN LISTS files)
        quarmont_unlink_symlinks_on_path("${arg_OUT_DIR}" "${path}")
        get_filename_component(folder "${arg_OUT_DIR}/${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging}/${path}" "${arg_OUT_DIR}/${path}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${staging}")
    list(JOIN files "\n" listed)
    file(WRITE "${manifest}" "${listed}\n")

    set(${arg_OUT_FILES} "${files}" PARENT_SCOPE)
    set(${arg_OUT_MARKERS} "${markers}" PARENT_SCOPE)
endfunction()

# Applies the series for the JUCE in MODULES_DIR. OUT_APPLIED is false (and nothing patched) only
# for a JUCE without a series when ALLOW_UNPATCHED is set; without it, that stops the configure.
function(quarmont_patch_juce)
    cmake_parse_arguments(PARSE_ARGV 0 arg "ALLOW_UNPATCHED" "MODULES_DIR;OUT_DIR;OUT_APPLIED;OUT_FILES;OUT_MARKERS" "")
    quarmont_juce_version("${arg_MODULES_DIR}" version)
    set(series_dir "${QUARMONT_JUCE_PATCHES_DIR}/${version}")
    set(${arg_OUT_APPLIED} FALSE PARENT_SCOPE)
    set(${arg_OUT_FILES} "" PARENT_SCOPE)
    set(${arg_OUT_MARKERS} "" PARENT_SCOPE)

    if(NOT EXISTS "${series_dir}/series")
        file(GLOB known RELATIVE "${QUARMONT_JUCE_PATCHES_DIR}" "${QUARMONT_JUCE_PATCHES_DIR}/*/series")
        list(TRANSFORM known REPLACE "/series$" "")
        set(consequence "Without our patches a damaged project can crash the host, an oversized block overruns the VST3 wrapper's buffers, and a host removing the LV2 plug-in may crash.")
        if(arg_ALLOW_UNPATCHED)
            message(WARNING "\n"
                "********************************************************************************\n"
                "Quarmont: JUCE ${version} has no patch series (known: ${known}). Building it UNPATCHED,\n"
                "as QUARMONT_ALLOW_UNPATCHED_JUCE asks. ${consequence}\n"
                "********************************************************************************")
            return()
        endif()
        message(FATAL_ERROR "Quarmont: JUCE ${version} (${arg_MODULES_DIR}) has no patch series in "
                            "${QUARMONT_JUCE_PATCHES_DIR} (known: ${known}). ${consequence} "
                            "Configure with -DQUARMONT_ALLOW_UNPATCHED_JUCE=ON to build it unpatched anyway.")
    endif()

    quarmont_apply_juce_patch_series(SERIES_DIR "${series_dir}" MODULES_DIR "${arg_MODULES_DIR}" OUT_DIR "${arg_OUT_DIR}"
                                     OUT_FILES files OUT_MARKERS markers)
    list(LENGTH files count)
    message(STATUS "Quarmont: JUCE ${version} patched (${series_dir}, ${count} files)")
    set(${arg_OUT_APPLIED} TRUE PARENT_SCOPE)
    set(${arg_OUT_FILES} "${files}" PARENT_SCOPE)
    set(${arg_OUT_MARKERS} "${markers}" PARENT_SCOPE)
endfunction()
