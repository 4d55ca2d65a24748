# A waste of JUCE's Linux windows (its X11 peer, in juce_gui_basics), mended in a copy that
# quarmont_juce compiles instead of the original (cmake/JuceModuleMends.cmake).
#
# The clear. Before each paint the peer clears every pixel it is about to repaint, whether or not
# the component it shows is opaque. An opaque component paints every one of those pixels itself
# (that is what opaque means to JUCE), so for it the clear is a whole second pass over the area.
# Our editor's window is opaque (the VST3 and LV2 clients wrap it in an opaque component), and the
# spectrogram repaints its whole plot thirty times a second as the waterfall scrolls: the clear
# was a fifth of the open window's cost on the message thread at 2280 x 1520. (JUCE's Windows peer
# clears only a semi-transparent window.) The Linux peer now skips the clear beneath an opaque
# component and keeps it beneath any other, as before.
#
# JUCE's display-rate timer, which hands pending repaints to the window, is left as JUCE has it.
# Slowing it while the window had nothing to show made the first click after a pause reach the
# screen about 100 ms after the click instead of 20, and a host's change about 520 ms after
# instead of 40, to save 0.1 to 0.3 % of a core while the window idles (bench/quarmont-editor-cpu
# prints both).
#
# JUCE 7.0.5 and 8.0.12 have the same code. The mended file defines quarmont_linux_peer_mended,
# which every program linking quarmont_juce must link (the plug-in modules and the host tool).

include(${CMAKE_CURRENT_LIST_DIR}/JuceModuleMends.cmake)

set(clear_ORIGINAL [==[if (XWindowSystem::getInstance()->canUseARGBImages())]==])
set(clear_REPLACEMENT [==[if (XWindowSystem::getInstance()->canUseARGBImages() && ! peer.getComponent().isOpaque()) /* Quarmont: see cmake/LinuxPeerFixes.cmake */]==])

quarmont_mend_module_native_file(
    MODULE juce_gui_basics
    # JUCE 7 names it juce_linux_Windowing.cpp, JUCE 8 juce_Windowing_linux.cpp.
    CANDIDATES native/juce_linux_Windowing.cpp native/juce_Windowing_linux.cpp
    MENDS clear
    MARKER quarmont_linux_peer_mended
    REQUIRED_BY quarmont_juce
    WHAT "Linux window painting"
    UNMENDED "JUCE's Linux windows clear every repainted pixel even beneath an opaque component, which costs the open window CPU.")
