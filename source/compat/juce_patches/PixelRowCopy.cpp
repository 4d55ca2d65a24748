/*
 * Widens a row of 3-byte BGR pixels into 4-byte BGRA pixels with alpha 0xff, by portable word
 * arithmetic, an SSSE3 byte shuffle or an AVX-512 VBMI byte permute. Each vector loop converts
 * what it can read within the row and hands the rest to the next narrower path, ending in the word
 * loop. The three-argument call picks the widest path the CPU supports and keeps it; the
 * four-argument call takes a path explicitly, and canRunPixelCopyPath tells which ones this
 * machine may run.
 */
#include "compat/juce_patches/PixelRowCopy.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
 // The vector paths need GCC or Clang vector extensions, target attributes and
 // __builtin_cpu_supports on x86-64; elsewhere only the word loop is built.
 #define QUARMONT_PIXEL_COPY_HAS_VECTOR_PATHS 1
#else
 #define QUARMONT_PIXEL_COPY_HAS_VECTOR_PATHS 0
#endif

namespace quarmont::jucepatches
{
namespace
{
// As the top byte of a little-endian word, this is the fourth byte of each output pixel, its
// alpha.
constexpr std::uint32_t opaqueAlpha = 0xff000000u;

void copyByWords (std::uint8_t* dest, const std::uint8_t* src, int width) noexcept
{
    // Four 3-byte pixels are three little-endian words; each output word takes its pixel's three
    // bytes from one or two of them.
    for (; width >= 4; width -= 4, src += 12, dest += 16)
    {
        std::uint32_t in[3];
        std::memcpy (in, src, sizeof (in));
        // With source bytes b0 to b11, out[1] takes b3 from the top of in[0] and b4 and b5 from
        // in[1]; b6, shifted into the top byte, is covered by the alpha.
        const std::uint32_t out[4] { in[0] | opaqueAlpha,
                                     (in[0] >> 24) | (in[1] << 8) | opaqueAlpha,
                                     (in[1] >> 16) | (in[2] << 16) | opaqueAlpha,
                                     (in[2] >> 8) | opaqueAlpha };
        std::memcpy (dest, out, sizeof (out));
    }

    // Up to three leftover pixels are copied byte by byte.
    for (; width > 0; --width, src += 3, dest += 4)
    {
        dest[0] = src[0];
        dest[1] = src[1];
        dest[2] = src[2];
        dest[3] = 0xff;
    }
}

#if QUARMONT_PIXEL_COPY_HAS_VECTOR_PATHS
typedef unsigned char Bytes16 __attribute__ ((vector_size (16)));
typedef unsigned char Bytes64 __attribute__ ((vector_size (64)));

__attribute__ ((target ("ssse3")))
void copyByShuffle (std::uint8_t* dest, const std::uint8_t* src, int width) noexcept
{
    const Bytes16 opaque { 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff };

    // Each step reads 16 bytes and uses 12, so it runs only while 16 can be read: 6 pixels (18 bytes).
    for (; width >= 6; width -= 4, src += 12, dest += 16)
    {
        Bytes16 in;
        std::memcpy (&in, src, sizeof (in));
       #if defined(__clang__)
        // Lanes 3, 7, 11 and 15 take byte 0 as filler; the OR with opaque then sets them to 0xff.
        const Bytes16 spread = __builtin_shufflevector (in, in, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
       #else
        const Bytes16 spread = __builtin_shuffle (in, Bytes16 { 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0 });
       #endif
        const Bytes16 out = spread | opaque;
        std::memcpy (dest, &out, sizeof (out));
    }

    // For a 9-pixel row the loop runs once and leaves 5 pixels: the word loop does 4 as words and
    // 1 byte by byte.
    copyByWords (dest, src, width);
}

// Only this function may use these instructions, so it is to be called only where
// canRunPixelCopyPath allows the permute path.
__attribute__ ((target ("avx512f,avx512bw,avx512vbmi")))
void copyByPermute (std::uint8_t* dest, const std::uint8_t* src, int width) noexcept
{
    const Bytes64 opaque { 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff,
                           0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff,
                           0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff,
                           0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff };

    // Each step reads 64 bytes and uses 48, so it runs only while 64 can be read: 22 pixels (66 bytes).
    for (; width >= 22; width -= 16, src += 48, dest += 64)
    {
        Bytes64 in;
        std::memcpy (&in, src, sizeof (in));
       #if defined(__clang__)
        const Bytes64 spread = __builtin_shufflevector (in, in, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0,
                                                        12, 13, 14, 0, 15, 16, 17, 0, 18, 19, 20, 0, 21, 22, 23, 0,
                                                        24, 25, 26, 0, 27, 28, 29, 0, 30, 31, 32, 0, 33, 34, 35, 0,
                                                        36, 37, 38, 0, 39, 40, 41, 0, 42, 43, 44, 0, 45, 46, 47, 0);
       #else
        const Bytes64 spread = __builtin_shuffle (in, Bytes64 { 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0,
                                                                12, 13, 14, 0, 15, 16, 17, 0, 18, 19, 20, 0, 21, 22, 23, 0,
                                                                24, 25, 26, 0, 27, 28, 29, 0, 30, 31, 32, 0, 33, 34, 35, 0,
                                                                36, 37, 38, 0, 39, 40, 41, 0, 42, 43, 44, 0, 45, 46, 47, 0 });
       #endif
        const Bytes64 out = spread | opaque;
        std::memcpy (dest, &out, sizeof (out));
    }

    // For a 40-pixel row the loop runs at 40 and 24 and leaves 8: the shuffle path does 4 and the
    // word loop the last 4.
    copyByShuffle (dest, src, width);
}
#endif

PixelCopyPath fastestPath() noexcept
{
   #if QUARMONT_PIXEL_COPY_HAS_VECTOR_PATHS
    if (canRunPixelCopyPath (PixelCopyPath::permute))
        return PixelCopyPath::permute;

    if (canRunPixelCopyPath (PixelCopyPath::shuffle))
        return PixelCopyPath::shuffle;
   #endif

    return PixelCopyPath::words;
}
} // namespace

bool canRunPixelCopyPath (PixelCopyPath path) noexcept
{
    switch (path)
    {
        case PixelCopyPath::words:
            return true;
       #if QUARMONT_PIXEL_COPY_HAS_VECTOR_PATHS
        case PixelCopyPath::shuffle:
            return __builtin_cpu_supports ("ssse3");
        case PixelCopyPath::permute:
            return __builtin_cpu_supports ("avx512vbmi") && __builtin_cpu_supports ("avx512bw");
       #else
        case PixelCopyPath::shuffle:
        case PixelCopyPath::permute:
            return false;
       #endif
    }

    // Reached only for a value outside the enumeration.
    return false;
}

void copyBgrIntoBgra (std::uint8_t* dest, const std::uint8_t* src, int width) noexcept
{
    // Chosen once, at the first call, through a thread-safe static initialisation; later calls
    // skip the CPU checks.
    static const auto path = fastestPath();
    copyBgrIntoBgra (dest, src, width, path);
}

void copyBgrIntoBgra (std::uint8_t* dest, const std::uint8_t* src, int width, PixelCopyPath path) noexcept
{
    switch (path)
    {
       #if QUARMONT_PIXEL_COPY_HAS_VECTOR_PATHS
        case PixelCopyPath::permute:
            copyByPermute (dest, src, width);
            return;
        case PixelCopyPath::shuffle:
            copyByShuffle (dest, src, width);
            return;
       #else
        case PixelCopyPath::permute:
        case PixelCopyPath::shuffle:
       #endif
        // Where the vector paths are not built, every path falls through to the word loop.
        case PixelCopyPath::words:
            break;
    }

    copyByWords (dest, src, width);
}
} // namespace quarmont::jucepatches
