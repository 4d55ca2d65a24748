# Applies our patch series to the JUCE this build uses (cmake/JucePatches.cmake) and provides the
# functions that compile the patched copies instead of JUCE's own files. Included once, before the
# project's targets are made; every folder then sees what was patched:
#   QUARMONT_JUCE_PATCHED          whether a series was applied
#   QUARMONT_JUCE_PATCHED_FILES    the changed files, relative to JUCE's modules folder
#   QUARMONT_JUCE_PATCH_MARKERS    "file|marker" for each marker a patch defines in a file
#   QUARMONT_PATCHED_JUCE_DIR      where the patched copies are
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake)

option(QUARMONT_ALLOW_UNPATCHED_JUCE
       "Build with a JUCE version that has no patch series in third_party/juce-patches, unpatched" OFF)

set(QUARMONT_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/patched-juce/modules")
set(quarmont_allow_unpatched "")
if(QUARMONT_ALLOW_UNPATCHED_JUCE)
    set(quarmont_allow_unpatched ALLOW_UNPATCHED)
endif()
quarmont_patch_juce(${quarmont_allow_unpatched}
    MODULES_DIR "${JUCE_MODULES_DIR}"
    OUT_DIR "${QUARMONT_PATCHED_JUCE_DIR}"
    OUT_APPLIED QUARMONT_JUCE_PATCHED
    OUT_FILES QUARMONT_JUCE_PATCHED_FILES
    OUT_MARKERS QUARMONT_JUCE_PATCH_MARKERS)

# The first of the CANDIDATES (paths relative to JUCE's modules folder; JUCE versions name some
# files differently) that the series changed, or "" when none.
function(quarmont_patched_juce_file out_path)
    foreach(candidate IN LISTS ARGN)
        if(candidate IN_LIST QUARMONT_JUCE_PATCHED_FILES)
            set(${out_path} "${candidate}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${out_path} "" PARENT_SCOPE)
endfunction()

# Like quarmont_patched_juce_file, but a series that changes none of them is a fault of the series.
function(quarmont_require_patched_juce_file out_path what)
    quarmont_patched_juce_file(path ${ARGN})
    if(path STREQUAL "")
        message(FATAL_ERROR "Quarmont: the JUCE patch series changes none of ${ARGN} (${what})")
    endif()
    set(${out_path} "${path}" PARENT_SCOPE)
endfunction()

# The link of TARGET (SCOPE: PRIVATE, or INTERFACE for a library that the linking programs take)
# requires every marker that the series defines in the patched FILE.
function(quarmont_require_patch_markers target scope file)
    foreach(entry IN LISTS QUARMONT_JUCE_PATCH_MARKERS)
        string(FIND "${entry}" "${file}|" position)
        if(position EQUAL 0)
            string(LENGTH "${file}|" prefix)
            string(SUBSTRING "${entry}" ${prefix} -1 marker)
            target_link_options(${target} ${scope} "LINKER:--require-defined=${marker}")
        endif()
    endforeach()
endfunction()

# Makes the patched copy of JUCE's folder ORIGINAL_DIR, COPY_DIR, a full stand-in for it: every
# entry the copy lacks is linked to JUCE's own, so that the patched files' relative includes find
# JUCE's files beside them.
function(quarmont_link_unpatched_entries original_dir copy_dir)
    file(GLOB entries RELATIVE "${original_dir}" "${original_dir}/*")
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${copy_dir}/${entry}" AND NOT IS_SYMLINK "${copy_dir}/${entry}")
            quarmont_link_unpatched_entries("${original_dir}/${entry}" "${copy_dir}/${entry}")
        elseif(NOT EXISTS "${copy_dir}/${entry}")
            file(CREATE_LINK "${original_dir}/${entry}" "${copy_dir}/${entry}" SYMBOLIC)
        endif()
    endforeach()
endfunction()

# Compiles JUCE module MODULE (into quarmont_juce) with its patched native file, the first of
# CANDIDATES (relative to the module's folder) that the series changed, which the module's .cpp or
# the module file INCLUDED_BY includes with a quoted relative path; the link of REQUIRED_BY needs
# the file's markers. The module's .cpp (and INCLUDED_BY) are copied unchanged beside the patched
# file, and JUCE's own module folder is put on that source's include path (with ours, for the
# functions the patches call), so that each of their other includes still finds JUCE's own file.
function(quarmont_compile_patched_module_file)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "MODULE;INCLUDED_BY;REQUIRED_BY;WHAT" "CANDIDATES")
    if(NOT QUARMONT_JUCE_PATCHED)
        return()
    endif()

    list(TRANSFORM arg_CANDIDATES PREPEND "${arg_MODULE}/")
    quarmont_require_patched_juce_file(native "${arg_WHAT}" ${arg_CANDIDATES})

    if(NOT arg_INCLUDED_BY)
        set(arg_INCLUDED_BY "${arg_MODULE}.cpp")
    endif()

    set(module_dir "${JUCE_MODULES_DIR}/${arg_MODULE}")
    set(copy_dir "${QUARMONT_PATCHED_JUCE_DIR}/${arg_MODULE}")
    foreach(unit "${arg_MODULE}.cpp" "${arg_INCLUDED_BY}")
        quarmont_unlink_symlinks_on_path("${QUARMONT_PATCHED_JUCE_DIR}" "${arg_MODULE}/${unit}")
        configure_file("${module_dir}/${unit}" "${copy_dir}/${unit}" COPYONLY)
    endforeach()

    # quarmont_juce is where JUCE's module sources are compiled: its folder owns the property.
    set_source_files_properties("${copy_dir}/${arg_MODULE}.cpp" TARGET_DIRECTORY quarmont_juce
                                PROPERTIES INCLUDE_DIRECTORIES "${module_dir};${PROJECT_SOURCE_DIR}/source")

    set(module_target juce::${arg_MODULE})
    get_target_property(aliased ${module_target} ALIASED_TARGET)
    if(aliased)
        set(module_target ${aliased})
    endif()

    get_target_property(sources ${module_target} INTERFACE_SOURCES)
    list(FIND sources "${module_dir}/${arg_MODULE}.cpp" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "Quarmont: the ${arg_MODULE} target does not compile ${module_dir}/${arg_MODULE}.cpp; cannot compile its patched ${native}")
    endif()

    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${copy_dir}/${arg_MODULE}.cpp")
    set_property(TARGET ${module_target} PROPERTY INTERFACE_SOURCES "${sources}")
    quarmont_require_patch_markers(${arg_REQUIRED_BY} INTERFACE "${native}")
    message(STATUS "Quarmont: ${arg_WHAT} compiled from the patched ${native}")
endfunction()

# Compiles JUCE's plug-in client CLIENT_TARGET (for example juce_audio_plugin_client_VST3, whose
# one source is UNIT) from the patched copy of the client's folder, for the plug-in format target
# FORMAT_TARGET, whose link needs the markers of the patched client file (the first of CANDIDATES,
# relative to the client's folder).
function(quarmont_compile_patched_client)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "UNIT;CLIENT_TARGET;FORMAT_TARGET;WHAT" "CANDIDATES")
    if(NOT QUARMONT_JUCE_PATCHED)
        return()
    endif()

    list(TRANSFORM arg_CANDIDATES PREPEND "juce_audio_plugin_client/")
    quarmont_require_patched_juce_file(client "${arg_WHAT}" ${arg_CANDIDATES})

    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(copy_dir "${QUARMONT_PATCHED_JUCE_DIR}/juce_audio_plugin_client")
    quarmont_link_unpatched_entries("${client_dir}" "${copy_dir}")

    set_property(TARGET ${arg_CLIENT_TARGET} PROPERTY INTERFACE_SOURCES "${copy_dir}/${arg_UNIT}")
    target_include_directories(${arg_FORMAT_TARGET} PRIVATE "${PROJECT_SOURCE_DIR}/source")
    target_link_libraries(${arg_FORMAT_TARGET} PRIVATE quarmont_juce_patch_support)
    quarmont_require_patch_markers(${arg_FORMAT_TARGET} PRIVATE "${client}")
    message(STATUS "Quarmont: ${arg_WHAT} compiled from the patched ${client}")
endfunction()

# A header that JUCE's sources include with angle brackets, patched: put first on TARGET's include
# path, from a folder of its own that holds nothing else. The patch that changes it makes the
# files including it check that they saw the patched copy.
function(quarmont_use_patched_juce_header target path)
    if(NOT QUARMONT_JUCE_PATCHED OR NOT path IN_LIST QUARMONT_JUCE_PATCHED_FILES)
        return()
    endif()

    set(include_dir "${CMAKE_BINARY_DIR}/patched-juce/include")
    file(MAKE_DIRECTORY "${include_dir}")
    get_filename_component(folder "${include_dir}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${QUARMONT_PATCHED_JUCE_DIR}/${path}" "${include_dir}/${path}" ONLY_IF_DIFFERENT)
    target_include_directories(${target} BEFORE PRIVATE "${include_dir}")
    message(STATUS "Quarmont: ${target} includes the patched ${path}")
endfunction()
