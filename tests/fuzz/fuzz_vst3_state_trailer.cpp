// The VST3 wrapper's trailer at the end of a restored state, as the patched wrapper reads it
// (source/compat/juce_patches/Vst3StateTrailer.h): any bytes a host hands over.

#include <cstring>

#include <juce_data_structures/juce_data_structures.h>

#include "FuzzChecks.h"
#include "compat/juce_patches/Vst3StateTrailer.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace quarmont::jucepatches;
    const auto split = splitState (data, size);

    if (split.pluginStateSize > size)
        quarmont::fuzzing::finding ("the plug-in's block is larger than the state");

    if (split.pluginStateSize < size)
    {
        // A trailer: the plug-in's block, the zero, the private data, its size and the identifier
        // fill the state exactly, in that order.
        const auto frame = 8 + 8 + std::strlen (stateTrailerIdentifier);

        if (split.pluginStateSize + frame + split.privateDataSize != size
            || split.privateData != data + split.pluginStateSize + 8)
            quarmont::fuzzing::finding ("the trailer does not fill the state");
    }
    else if (split.privateDataSize != 0)
    {
        quarmont::fuzzing::finding ("private data without a trailer");
    }

    // What the wrapper takes as its bypass is what JUCE's own reader reads from the same bytes.
    if (const auto bypassed = bypassInPrivateData (split.privateData, split.privateDataSize))
    {
        const auto tree = juce::ValueTree::readFromData (split.privateData, split.privateDataSize);

        if (! tree.hasType (stateTrailerIdentifier) || ! tree["Bypass"].isBool() || (bool) tree["Bypass"] != *bypassed
            || tree.getNumProperties() != 1 || tree.getNumChildren() != 0)
            quarmont::fuzzing::finding ("a bypass that JUCE's reader does not read from the same bytes");
    }

    (void) bypassInPrivateData (data, size);
    return 0;
}
