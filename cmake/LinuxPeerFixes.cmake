# Two wastes of JUCE's Linux windows (its X11 peer, in juce_gui_basics), mended in a copy that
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
# The display-rate timer. Every window runs a timer at the display's refresh rate (100 Hz where
# the display tells none, as under Xvfb) that hands pending repaints to the window, for as long
# as the window exists: a window with nothing to show wakes the host's message thread 60 to 100
# times a second, and one that shows 30 new pictures a second (our waterfall) is woken two or
# three times for each. Once the window has no repaint waiting and no vblank listener, the timer
# now slows to two ticks a second, which only give the window's image back (3 s after the last
# paint, as JUCE does), and stops when the image is given back; the next repaint brings it back to
# the display's rate, and the repaint is shown at its first tick. A vblank listener (JUCE's
# VBlankAttachment) added while it is slow or stopped is called from the next repaint on: the
# component it belongs to repaints when it is shown.
#
# JUCE 7.0.5 and 8.0.12 have the same code. The mended file defines quarmont_linux_peer_mended,
# which every program linking quarmont_juce must link (the plug-in modules and the host tool).

include(${CMAKE_CURRENT_LIST_DIR}/JuceModuleMends.cmake)

set(clear_ORIGINAL [==[if (XWindowSystem::getInstance()->canUseARGBImages())]==])
set(clear_REPLACEMENT [==[if (XWindowSystem::getInstance()->canUseARGBImages() && ! peer.getComponent().isOpaque()) /* Quarmont: see cmake/LinuxPeerFixes.cmake */]==])

set(idle_ORIGINAL [==[        void repaint (Rectangle<int> area)
        {]==])
set(idle_REPLACEMENT [==[        // Quarmont: what the display-rate timer waits for (see cmake/LinuxPeerFixes.cmake).
        static constexpr int quarmontImageCheckIntervalMs = 500;
        bool quarmontHasNoRepaintWaiting() const { return regionsNeedingRepaint.isEmpty(); }
        bool quarmontHoldsNoImage() const        { return image.isNull(); }

        void repaint (Rectangle<int> area)
        {]==])

set(stop_ORIGINAL [==[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }]==])
set(stop_REPLACEMENT [==[        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();

        // Quarmont: with nothing to show, the timer slows down until the image is given back, then
        // stops (see cmake/LinuxPeerFixes.cmake).
        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->quarmontHasNoRepaintWaiting()))
        {
            if (repainter == nullptr || repainter->quarmontHoldsNoImage())
                vBlankManager.stopTimer();
            else if (vBlankManager.getTimerInterval() != LinuxRepaintManager::quarmontImageCheckIntervalMs)
                vBlankManager.startTimer (LinuxRepaintManager::quarmontImageCheckIntervalMs);
        }
    }]==])

set(restart_ORIGINAL [==[        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }]==])
set(restart_REPLACEMENT [==[        if (repainter != nullptr)
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));

        // Quarmont: a repaint brings the slowed or stopped timer back to the display's rate (see
        // cmake/LinuxPeerFixes.cmake).
        if (! vBlankManager.isTimerRunning()
            || vBlankManager.getTimerInterval() == LinuxRepaintManager::quarmontImageCheckIntervalMs)
        {
            vBlankManager.stopTimer();
            updateVBlankTimer();
        }
    }]==])

quarmont_mend_module_native_file(
    MODULE juce_gui_basics
    # JUCE 7 names it juce_linux_Windowing.cpp, JUCE 8 juce_Windowing_linux.cpp.
    CANDIDATES native/juce_linux_Windowing.cpp native/juce_Windowing_linux.cpp
    MENDS clear idle stop restart
    MARKER quarmont_linux_peer_mended
    REQUIRED_BY quarmont_juce
    WHAT "Linux window painting"
    UNMENDED "JUCE's Linux windows clear every repainted pixel even beneath an opaque component, and wake the message thread at the display's rate while they have nothing to show, which costs the open window CPU.")
