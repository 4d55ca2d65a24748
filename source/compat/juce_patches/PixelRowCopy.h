#pragma once

// Copying an opaque RGB picture into a window's ARGB image is the largest single cost of our open
// window at 2280 x 1520 when JUCE's software renderer does it pixel by pixel through its general
// blend loop. The patched renderer (third_party/juce-patches) calls this instead, for the pixel
// layouts of little-endian machines: blue, green, red in memory, and alpha fourth in the ARGB one.

#include <cstdint>

namespace quarmont::jucepatches
{
/** Which of the copy's ways a processor can run. */
enum class PixelCopyPath
{
    words,   // four pixels at a time as three 32-bit words: any processor
    shuffle, // four at a time by one byte shuffle: SSSE3
    permute  // sixteen at a time by one byte permute across 64 bytes: AVX-512 VBMI
};

/** Whether this processor can run PATH. */
bool canRunPixelCopyPath (PixelCopyPath path) noexcept;

/** WIDTH pixels of 3 bytes at SRC (blue, green, red) to 4 bytes at DEST (the same, then alpha 255),
    by the fastest way this processor runs. Reads exactly 3 * WIDTH bytes, writes 4 * WIDTH. */
void copyBgrIntoBgra (std::uint8_t* dest, const std::uint8_t* src, int width) noexcept;

/** The same by PATH, which the processor must be able to run; for tests and benchmarks. */
void copyBgrIntoBgra (std::uint8_t* dest, const std::uint8_t* src, int width, PixelCopyPath path) noexcept;
} // namespace quarmont::jucepatches
