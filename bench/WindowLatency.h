#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quarmont::bench
{
/** How soon the open window answers after it was left idle, as a user sees it: the time from a
    real pointer click (XTest) on the "After" and "Before" buttons, and from a band's bypass and
    upper edge set by the host with no audio running, until the X screen shows the change. Opens
    the instance's editor at the default size, measures each kind several times (the window left
    idle for idleSeconds before each) and prints the fastest, median and slowest in milliseconds.
    Must run on the message thread, under an X display with the XTest extension. */
void printWindowLatencies (juce::AudioPluginInstance& instance, double idleSeconds, int repeats);
} // namespace quarmont::bench
