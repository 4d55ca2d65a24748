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
# The mended copy is compiled instead of JUCE's file (cmake/JuceModuleMends.cmake), and every
# program using the hosting code must link its marker, quarmont_xembed_mended.
include(${CMAKE_CURRENT_LIST_DIR}/JuceModuleMends.cmake)

quarmont_mend_module_native_file(
    MODULE juce_gui_extra
    # JUCE 7 names it juce_linux_XEmbedComponent.cpp, JUCE 8 juce_XEmbedComponent_linux.cpp.
    CANDIDATES native/juce_linux_XEmbedComponent.cpp native/juce_XEmbedComponent_linux.cpp
    ORIGINAL [==[MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});]==]
    REPLACEMENT [==[MessageManager::callAsync ([this, safeOwner = Component::SafePointer<Component> (&owner)]
                        {
                            // Quarmont: the embedding may be gone by now (see cmake/XEmbedFixes.cmake).
                            if (safeOwner != nullptr)
                                componentMovedOrResized (owner, true, true);
                        });]==]
    MARKER quarmont_xembed_mended
    REQUIRED_BY quarmont_hosting
    WHAT "X embedding"
    UNMENDED "JUCE's X embedding may run a queued message on a deleted component after an embedded LV2 UI closes.")
