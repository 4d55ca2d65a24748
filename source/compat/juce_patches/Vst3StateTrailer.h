#pragma once

// JUCE's VST3 wrapper appends a trailer of its own to every state it hands a host: a 64-bit zero,
// its private data (a binary ValueTree holding the host bypass), the private data's size as a
// 64-bit little-endian number, and the identifier "JUCEPrivateData". On restore it looks for that
// trailer before the plug-in sees its block. A host hands back whatever a project file holds, so
// these bytes are read as hostile: the patched wrapper (third_party/juce-patches) asks these two
// functions instead of trusting the size and parsing the tree recursively as JUCE does.

#include <cstddef>
#include <optional>

namespace quarmont::jucepatches
{
/** The identifier that ends the wrapper's trailer. */
inline constexpr const char* stateTrailerIdentifier = "JUCEPrivateData";

/** A restored state, split into the plug-in's own block and the wrapper's private data. */
struct SplitState
{
    std::size_t pluginStateSize = 0;
    const unsigned char* privateData = nullptr;
    std::size_t privateDataSize = 0;
};

/** Splits STATE (SIZE bytes). A trailer counts only when the state ends with the identifier and
    the private data's size fits inside the state with the trailer's frame; otherwise there is no
    trailer, and the whole state is the plug-in's. Never reads outside [state, state + size). */
SplitState splitState (const void* state, std::size_t size) noexcept;

/** The bypass that private data holds, if it is exactly what the wrapper writes (a
    "JUCEPrivateData" tree with one boolean property "Bypass" and no children); anything else,
    however it is nested or spelt, holds none. */
std::optional<bool> bypassInPrivateData (const void* data, std::size_t size) noexcept;
} // namespace quarmont::jucepatches
