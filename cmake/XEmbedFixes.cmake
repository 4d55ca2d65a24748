# A fault of JUCE's X embedding (XEmbedComponent, in juce_gui_extra), mended in a copy that
# quarmont_juce compiles instead of the original. JUCE's LV2 hosting shows an LV2 X11 UI through
# it, so it reaches our host tool and the hosted tests, not the shipped plug-in (which embeds
# nothing; it only carries the mended copy along, unused).
#
# When the embedded client window is reconfigured and the component does not let it resize
# itself, the embedding queues MessageManager::callAsync ([this] { componentMovedOrResized (...) })
# and never cancels it. Closing the UI before the message loop delivers it deletes the Pimpl that
# `this` points to, and the message then runs on freed memory: a use-after-free, which crashed the
# editor stress test after a few openings of the LV2 UI. JUCE 7.0.5 and 8.0.12 have the same code.
#
# The mended message also holds a Component::SafePointer to the owning XEmbedComponent and does
# nothing once it is null. That is enough to keep `this` valid as well: the Pimpl is created in
# the owner's constructor, never replaced, and destroyed with the owner's members, just before
# ~Component clears the owner's SafePointers. Both happen in one call on the message thread, so
# no message can run between them: whenever the pointer is not null, the Pimpl is alive.
#
# The native file is included by juce_gui_extra.cpp with a quoted relative path, which the
# compiler looks for first beside the including file. So juce_gui_extra.cpp is copied unchanged
# into patched-juce/juce_gui_extra/ with the mended native file at the same relative path beside
# it, and JUCE's own juce_gui_extra folder is put on that source's include path, so that each of
# its other includes still finds JUCE's own file.
#
# The mend is applied only where JUCE's original text is found; otherwise juce_gui_extra is built
# as it is and the configure says so. The configure depends on JUCE's originals (re-run when one
# changes), and the mended file defines quarmont_xembed_mended, which every program using the
# hosting code must link: compiling JUCE's own file instead fails the link.
#
# Uses quarmont_read_juce_file and quarmont_write_if_changed (cmake/Vst3WrapperFixes.cmake).

function(quarmont_apply_xembed_fixes)
    foreach(helper quarmont_read_juce_file quarmont_write_if_changed)
        if(NOT COMMAND ${helper})
            message(FATAL_ERROR "Quarmont: cmake/XEmbedFixes.cmake needs ${helper} from cmake/Vst3WrapperFixes.cmake, included first")
        endif()
    endforeach()

    set(module_dir "${JUCE_MODULES_DIR}/juce_gui_extra")
    set(copy_dir "${CMAKE_BINARY_DIR}/patched-juce/juce_gui_extra")
    set(unmended_warning "JUCE's X embedding may run a queued message on a deleted component after an embedded LV2 UI closes.")

    quarmont_read_juce_file("${module_dir}/juce_gui_extra.cpp" module_source)

    # JUCE 7 names it juce_linux_XEmbedComponent.cpp, JUCE 8 juce_XEmbedComponent_linux.cpp.
    set(native "")
    foreach(candidate native/juce_linux_XEmbedComponent.cpp native/juce_XEmbedComponent_linux.cpp)
        string(FIND "${module_source}" "#include \"${candidate}\"" position)
        if(NOT position EQUAL -1 AND EXISTS "${module_dir}/${candidate}")
            set(native "${candidate}")
            break()
        endif()
    endforeach()

    if(native STREQUAL "")
        message(WARNING "Quarmont: no X embedding of the kind this project knows is included by ${module_dir}/juce_gui_extra.cpp; built unmended. ${unmended_warning}")
        return()
    endif()

    quarmont_read_juce_file("${module_dir}/${native}" embedding)

    set(unguarded [==[MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});]==])
    set(guarded [==[MessageManager::callAsync ([this, safeOwner = Component::SafePointer<Component> (&owner)]
                        {
                            // Quarmont: the embedding may be gone by now (see cmake/XEmbedFixes.cmake).
                            if (safeOwner != nullptr)
                                componentMovedOrResized (owner, true, true);
                        });]==])

    string(FIND "${embedding}" "${unguarded}" position)
    if(position EQUAL -1)
        message(WARNING "Quarmont: ${module_dir}/${native} does not have the resize message this project knows; built unmended. ${unmended_warning}")
        return()
    endif()

    string(REPLACE "${unguarded}" "${guarded}" embedding "${embedding}")
    string(APPEND embedding "\n// Quarmont: the build's proof that this mended copy is what was compiled.\nextern \"C\" { int quarmont_xembed_mended = 1; }\n")
    quarmont_write_if_changed("${copy_dir}/${native}" "${embedding}")
    quarmont_write_if_changed("${copy_dir}/juce_gui_extra.cpp" "${module_source}")

    # quarmont_juce is where JUCE's module sources are compiled: its folder owns the property.
    set_source_files_properties("${copy_dir}/juce_gui_extra.cpp" TARGET_DIRECTORY quarmont_juce
                                PROPERTIES INCLUDE_DIRECTORIES "${module_dir}")

    set(module_target juce::juce_gui_extra)
    get_target_property(aliased ${module_target} ALIASED_TARGET)
    if(aliased)
        set(module_target ${aliased})
    endif()

    get_target_property(sources ${module_target} INTERFACE_SOURCES)
    list(FIND sources "${module_dir}/juce_gui_extra.cpp" index)
    if(index EQUAL -1)
        message(WARNING "Quarmont: the juce_gui_extra target does not compile ${module_dir}/juce_gui_extra.cpp; built unmended. ${unmended_warning}")
        return()
    endif()

    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${copy_dir}/juce_gui_extra.cpp")
    set_property(TARGET ${module_target} PROPERTY INTERFACE_SOURCES "${sources}")
    target_link_options(quarmont_hosting INTERFACE "LINKER:--require-defined=quarmont_xembed_mended")
    message(STATUS "Quarmont: X embedding (${native}) mended to drop its resize message once the component is gone")
endfunction()

quarmont_apply_xembed_fixes()
