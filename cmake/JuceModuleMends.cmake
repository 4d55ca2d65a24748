# What every mend of JUCE's sources in cmake/ shares: reading JUCE's originals, writing the
# mended copies, and compiling a module with one of its native files mended.
include_guard(GLOBAL)

# Reading one of JUCE's files makes the configure depend on it: a changed JUCE is mended again.
function(quarmont_read_juce_file path out_content)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    file(READ "${path}" content)
    set(${out_content} "${content}" PARENT_SCOPE)
endfunction()

function(quarmont_write_if_changed path content)
    if(EXISTS "${path}")
        file(READ "${path}" existing)
        if(existing STREQUAL content)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${content}")
endfunction()

# Replaces ORIGINAL by REPLACEMENT in the text that TEXT_VARIABLE holds. Where the text lacks
# ORIGINAL it is left as it is, the configure warns with UNMENDED, and OUT_MENDED is false.
function(quarmont_replace_juce_text text_variable original replacement unmended out_mended)
    string(FIND "${${text_variable}}" "${original}" position)
    if(position EQUAL -1)
        message(WARNING "Quarmont: ${unmended}")
        set(${out_mended} FALSE PARENT_SCOPE)
        return()
    endif()

    string(REPLACE "${original}" "${replacement}" mended "${${text_variable}}")
    set(${text_variable} "${mended}" PARENT_SCOPE)
    set(${out_mended} TRUE PARENT_SCOPE)
endfunction()

# Compiles JUCE module MODULE (into quarmont_juce) with one of its native files mended: the first
# of CANDIDATES (the file's names in the JUCE versions we build with) that the module's .cpp, or
# the module file INCLUDED_BY, includes has ORIGINAL replaced by REPLACEMENT, or, for a mend of
# several places, each <name>_ORIGINAL replaced by <name>_REPLACEMENT for every name in MENDS
# (variables the caller sets, since C++ text does not survive a CMake list), and defines the
# symbol MARKER, which the links of REQUIRED_BY must then contain: compiling JUCE's own file
# instead fails the link.
#
# A native file is included with a quoted relative path, which the compiler looks for first beside
# the including file. So the module's .cpp (and INCLUDED_BY) are copied unchanged into
# patched-juce/<MODULE>/ with the mended native file at the same relative path beside them, and
# JUCE's own module folder is put on that source's include path, so that each of their other
# includes still finds JUCE's own file. Only the module's own compile sees the mended file.
#
# The mend is applied only where all of JUCE's original texts are found; otherwise the module is
# built as it is and the configure warns with WHAT and UNMENDED (what the user then meets).
function(quarmont_mend_module_native_file)
    cmake_parse_arguments(PARSE_ARGV 0 mend "" "MODULE;INCLUDED_BY;ORIGINAL;REPLACEMENT;MARKER;REQUIRED_BY;WHAT;UNMENDED" "CANDIDATES;MENDS")

    set(module_dir "${JUCE_MODULES_DIR}/${mend_MODULE}")
    set(copy_dir "${CMAKE_BINARY_DIR}/patched-juce/${mend_MODULE}")
    set(module_cpp "${module_dir}/${mend_MODULE}.cpp")

    if(NOT mend_INCLUDED_BY)
        set(mend_INCLUDED_BY "${mend_MODULE}.cpp")
    endif()

    quarmont_read_juce_file("${module_cpp}" module_source)
    quarmont_read_juce_file("${module_dir}/${mend_INCLUDED_BY}" including_source)

    set(native "")
    foreach(candidate IN LISTS mend_CANDIDATES)
        string(FIND "${including_source}" "#include \"${candidate}\"" position)
        if(NOT position EQUAL -1 AND EXISTS "${module_dir}/${candidate}")
            set(native "${candidate}")
            break()
        endif()
    endforeach()

    if(native STREQUAL "")
        message(WARNING "Quarmont: no ${mend_WHAT} of the kind this project knows is included by ${module_dir}/${mend_INCLUDED_BY}; built unmended. ${mend_UNMENDED}")
        return()
    endif()

    quarmont_read_juce_file("${module_dir}/${native}" native_source)

    if(DEFINED mend_ORIGINAL)
        set(mend_ONE_ORIGINAL "${mend_ORIGINAL}")
        set(mend_ONE_REPLACEMENT "${mend_REPLACEMENT}")
        list(PREPEND mend_MENDS mend_ONE)
    endif()

    foreach(place IN LISTS mend_MENDS)
        quarmont_replace_juce_text(native_source "${${place}_ORIGINAL}" "${${place}_REPLACEMENT}"
            "${module_dir}/${native} does not have the code this project mends (${place}); built unmended. ${mend_UNMENDED}" mended)
        if(NOT mended)
            return()
        endif()
    endforeach()

    string(APPEND native_source "\n// Quarmont: the build's proof that this mended copy is what was compiled.\nextern \"C\" { int ${mend_MARKER} = 1; }\n")
    quarmont_write_if_changed("${copy_dir}/${native}" "${native_source}")
    quarmont_write_if_changed("${copy_dir}/${mend_MODULE}.cpp" "${module_source}")
    quarmont_write_if_changed("${copy_dir}/${mend_INCLUDED_BY}" "${including_source}")

    # quarmont_juce is where JUCE's module sources are compiled: its folder owns the property.
    set_source_files_properties("${copy_dir}/${mend_MODULE}.cpp" TARGET_DIRECTORY quarmont_juce
                                PROPERTIES INCLUDE_DIRECTORIES "${module_dir}")

    set(module_target juce::${mend_MODULE})
    get_target_property(aliased ${module_target} ALIASED_TARGET)
    if(aliased)
        set(module_target ${aliased})
    endif()

    get_target_property(sources ${module_target} INTERFACE_SOURCES)
    list(FIND sources "${module_cpp}" index)
    if(index EQUAL -1)
        message(WARNING "Quarmont: the ${mend_MODULE} target does not compile ${module_cpp}; built unmended. ${mend_UNMENDED}")
        return()
    endif()

    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${copy_dir}/${mend_MODULE}.cpp")
    set_property(TARGET ${module_target} PROPERTY INTERFACE_SOURCES "${sources}")
    target_link_options(${mend_REQUIRED_BY} INTERFACE "LINKER:--require-defined=${mend_MARKER}")
    message(STATUS "Quarmont: ${mend_WHAT} (${native}) mended")
endfunction()
