#include "editor/WaterfallStretch.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "editor/PlotOverlayTables.h"
#include "engine/ExactFloat.h"
#include "engine/VectorClones.h"

#if (defined (__x86_64__) || defined (__i386__)) && (defined (__GNUC__) || defined (__clang__))
 #define QUARMONT_STRETCH_WITH_X86_INTRINSICS 1
 #include <immintrin.h>
#endif

namespace quarmont
{
juce::Image WaterfallRing::unrolled() const
{
    if (! image.isValid())
        return {};

    const auto width = image.getWidth();
    const auto height = image.getHeight();
    juce::Image picture (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData from (image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (picture, juce::Image::BitmapData::writeOnly);
    jassert (from.pixelStride == to.pixelStride);

    const auto oldest = (newestColumn + 1) % width;
    const auto stride = (size_t) from.pixelStride;

    for (int y = 0; y < height; ++y)
    {
        std::memcpy (to.getLinePointer (y), from.getPixelPointer (oldest, y), (size_t) (width - oldest) * stride);
        std::memcpy (to.getPixelPointer (width - oldest, y), from.getLinePointer (y), (size_t) oldest * stride);
    }

    return picture;
}

namespace
{
/** JUCE's renderer steps through a line's sub-pixel source positions with this integer
    interpolation between the two ends; stepping the same way gives the same positions. */
class LineStepper
{
public:
    LineStepper (int first, int last, int steps, int offset) noexcept
        : numSteps (steps), step ((last - first) / steps), remainder ((last - first) % steps), n (first + offset)
    {
        modulo = remainder;

        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }

        modulo -= numSteps;
    }

    int next() noexcept
    {
        const auto current = n;
        modulo += remainder;
        n += step;

        if (modulo > 0)
        {
            modulo -= numSteps;
            ++n;
        }

        return current;
    }

private:
    int numSteps, step, remainder, n, modulo = 0;
};

// Bilinear filtering samples at pixel centres, half a pixel in, in 1/256 steps.
constexpr float pixelCentre = 0.5f;
constexpr int subPixels = 256;
constexpr int centreOffset = -128;
} // namespace

std::vector<WaterfallStretch::Tap> WaterfallStretch::horizontalTaps (int numColumns, int plotWidth, float scale, int targetWidth)
{
    std::vector<Tap> taps ((size_t) targetWidth);
    const auto sourcePerTarget = (float) numColumns / ((float) plotWidth * scale);
    LineStepper stepper ((int) (pixelCentre * sourcePerTarget * (float) subPixels),
                         (int) ((pixelCentre + (float) targetWidth) * sourcePerTarget * (float) subPixels),
                         targetWidth, centreOffset);

    for (auto& tap : taps)
    {
        const auto position = stepper.next();
        const auto k = position >> 8;

        if (k >= 0 && k < numColumns - 1)
        {
            tap = { k, k + 1, (std::uint32_t) (position & 255) };
        }
        else
        {
            // Past either end the outermost column is repeated, unfiltered.
            const auto column = juce::jlimit (0, numColumns - 1, k);
            tap = { column, column, 0 };
        }
    }

    return taps;
}

std::vector<WaterfallStretch::Tap> WaterfallStretch::verticalTaps (int sourceHeight, float scale, int targetHeight)
{
    std::vector<Tap> taps ((size_t) targetHeight);

    for (int y = 0; y < targetHeight; ++y)
    {
        const auto position = (int) (((float) y + pixelCentre) / scale * (float) subPixels) + centreOffset;
        const auto row = position >> 8;

        if (row >= 0 && row < sourceHeight - 1)
        {
            taps[(size_t) y] = { row, row + 1, (std::uint32_t) (position & 255) };
        }
        else
        {
            const auto edge = juce::jlimit (0, sourceHeight - 1, row);
            taps[(size_t) y] = { edge, edge, 0 };
        }
    }

    return taps;
}

//==============================================================================
namespace
{
constexpr int bytesPerPixel = 3;
constexpr int pixelsPerBlock = 4;
constexpr int bytesPerBlock = pixelsPerBlock * bytesPerPixel;
constexpr int vectorBytes = 16;
constexpr juce::uint8 noByte = 0x80;  // a shuffle index that gives 0
constexpr int wideVectorBytes = 64;
constexpr int pixelsPerWideBlock = 21;
constexpr int bytesPerWideBlock = pixelsPerWideBlock * bytesPerPixel;
constexpr juce::uint8 zeroByte = wideVectorBytes;  // a two-vector permute index that picks the zero vector
// Room after a row's last byte for the widest vector step's whole store.
constexpr int rowPadding = wideVectorBytes;
// How many target rows ahead the shown columns of their source rows are asked for.
constexpr int rowsFetchedAhead = 2;

/** Whether the processor shuffles bytes within a 16-byte vector (SSSE3); asked once. */
bool canShuffleBytes() noexcept
{
   #if QUARMONT_STRETCH_WITH_X86_INTRINSICS
    static const bool can = __builtin_cpu_supports ("ssse3");
    return can;
   #else
    return false;
   #endif
}

/** Whether the processor permutes bytes across a 64-byte vector (AVX-512 VBMI, with BW); asked once. */
bool canPermuteBytes() noexcept
{
   #if QUARMONT_STRETCH_WITH_X86_INTRINSICS
    static const bool can = __builtin_cpu_supports ("avx512vbmi") && __builtin_cpu_supports ("avx512bw");
    return can;
   #else
    return false;
   #endif
}

// Neighbouring target pixels mostly sample the same two source pixels (a column is stretched over
// at least four), so each pair is loaded once and only the weight changes along its run. With
// d = b - a, keep x a + w x b = 256 x a + w x d exactly.
template <typename Write>
void forEachRun (const WaterfallStretch::Tap* tap, const WaterfallStretch::Tap* end, const juce::uint8* line, Write&& write)
{
    while (tap < end)
    {
        const auto first = tap->first;
        const auto second = tap->second;
        const auto* a = line + first * bytesPerPixel;
        const auto* b = line + second * bytesPerPixel;
        const int base[3] { a[0], a[1], a[2] };
        const int step[3] { b[0] - a[0], b[1] - a[1], b[2] - a[2] };

        do
        {
            write (base, step, (int) tap->weight);
            ++tap;
        } while (tap < end && tap->first == first && tap->second == second);
    }
}

#if QUARMONT_STRETCH_WITH_X86_INTRINSICS
/** Runs the blocks' two-tap weighted sums, (256 - w) x a + w x b for every byte, sixteen bytes at a
    time (of which each block's twelve count; what lands after them is written over by the next
    block), and hands each block's two halves of 16-bit sums to done. The sums stay below 65536,
    so 16-bit lanes hold them exactly. */
template <typename Done>
[[gnu::target ("ssse3"), gnu::always_inline]] inline
void sumBlocks (const WaterfallStretch::Block* block, const WaterfallStretch::Block* end, const juce::uint8* shown, Done&& done) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto whole = _mm_set1_epi16 (256);

    for (; block < end; ++block)
    {
        const auto window = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (shown + block->sourceByte));
        const auto a = _mm_shuffle_epi8 (window, _mm_load_si128 (reinterpret_cast<const __m128i*> (block->first)));
        const auto b = _mm_shuffle_epi8 (window, _mm_load_si128 (reinterpret_cast<const __m128i*> (block->second)));
        const auto wLow = _mm_load_si128 (reinterpret_cast<const __m128i*> (block->weight));
        const auto wHigh = _mm_load_si128 (reinterpret_cast<const __m128i*> (block->weight + 8));

        const auto sum = [&] (__m128i aHalf, __m128i bHalf, __m128i w)
        {
            return _mm_add_epi16 (_mm_mullo_epi16 (aHalf, _mm_sub_epi16 (whole, w)), _mm_mullo_epi16 (bHalf, w));
        };

        done (sum (_mm_unpacklo_epi8 (a, zero), _mm_unpacklo_epi8 (b, zero), wLow),
              sum (_mm_unpackhi_epi8 (a, zero), _mm_unpackhi_epi8 (b, zero), wHigh));
    }
}

/** The two-tap average of every byte of the blocks, with JUCE's rounding: (128 + sum) >> 8. */
[[gnu::target ("ssse3")]]
void stretchBlocks (const WaterfallStretch::Block* block, const WaterfallStretch::Block* end,
                    const juce::uint8* shown, juce::uint8* out) noexcept
{
    const auto half = _mm_set1_epi16 (128);

    sumBlocks (block, end, shown, [&out, half] (__m128i low, __m128i high)
    {
        const auto average = _mm_packus_epi16 (_mm_srli_epi16 (_mm_add_epi16 (low, half), 8),
                                               _mm_srli_epi16 (_mm_add_epi16 (high, half), 8));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), average);
        out += bytesPerBlock;
    });
}

/** The blocks' sums themselves, in 1/256 units, for the rows that are blended with their neighbours. */
[[gnu::target ("ssse3")]]
void stretchBlocks (const WaterfallStretch::Block* block, const WaterfallStretch::Block* end,
                    const juce::uint8* shown, std::uint16_t* out) noexcept
{
    sumBlocks (block, end, shown, [&out] (__m128i low, __m128i high)
    {
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out), low);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 8), high);
        out += bytesPerBlock;
    });
}

#define QUARMONT_WIDE_TARGET gnu::target ("avx512f,avx512bw,avx512vbmi")

/** A wide block's two ends and the second end's weight (times 128) for one half of its target
    bytes (0..31 or 32..63), as 16-bit lanes. */
struct WideEnds
{
    __m512i a, b, weight;
};

[[QUARMONT_WIDE_TARGET, gnu::always_inline]] inline
WideEnds wideEnds (const WaterfallStretch::WideBlock& block, int half, __m512i window) noexcept
{
    const auto first = _mm512_load_si512 (block.first[half]);
    const auto second = _mm512_add_epi8 (first, _mm512_set1_epi8 (bytesPerPixel));
    return { _mm512_permutex2var_epi8 (window, first, _mm512_setzero_si512()),
             _mm512_permutex2var_epi8 (window, second, _mm512_setzero_si512()),
             _mm512_load_si512 (block.weight[half]) };
}

/** The two-tap average of every byte with JUCE's rounding, 21 pixels a step: a + (128 + w x (b - a)) >> 8,
    which is exactly what the rounding high multiply of b - a by 128 w gives added to a. */
[[QUARMONT_WIDE_TARGET]]
void stretchWideBlocks (const WaterfallStretch::WideBlock* block, const WaterfallStretch::WideBlock* end,
                        const int* sourceBytes, const juce::uint8* shown, juce::uint8* out) noexcept
{
    alignas (64) static constexpr auto lowBytes = []
    {
        std::array<juce::uint8, wideVectorBytes> indices {};

        for (size_t i = 0; i < indices.size(); ++i)
            indices[i] = (juce::uint8) (2 * i);  // of the first vector, then (from 64 on) of the second

        return indices;
    }();

    const auto packLowBytes = _mm512_load_si512 (lowBytes.data());

    for (; block < end; ++block, ++sourceBytes, out += bytesPerWideBlock)
    {
        const auto window = _mm512_loadu_si512 (shown + *sourceBytes);
        __m512i averages[2];

        for (int half = 0; half < 2; ++half)
        {
            const auto ends = wideEnds (*block, half, window);
            averages[half] = _mm512_add_epi16 (ends.a, _mm512_mulhrs_epi16 (_mm512_sub_epi16 (ends.b, ends.a), ends.weight));
        }

        _mm512_storeu_si512 (out, _mm512_permutex2var_epi8 (averages[0], packLowBytes, averages[1]));
    }
}

/** The sums themselves, 256 a + w x (b - a), in 1/256 units, for the rows blended with their
    neighbours; they lie in 0..65280, so 16-bit lanes that wrap hold them exactly. */
[[QUARMONT_WIDE_TARGET]]
void stretchWideBlocks (const WaterfallStretch::WideBlock* block, const WaterfallStretch::WideBlock* end,
                        const int* sourceBytes, const juce::uint8* shown, std::uint16_t* out) noexcept
{
    for (; block < end; ++block, ++sourceBytes, out += bytesPerWideBlock)
    {
        const auto window = _mm512_loadu_si512 (shown + *sourceBytes);

        for (int half = 0; half < 2; ++half)
        {
            const auto ends = wideEnds (*block, half, window);
            const auto weight = _mm512_srli_epi16 (ends.weight, 7);
            const auto sum = _mm512_add_epi16 (_mm512_slli_epi16 (ends.a, 8), _mm512_mullo_epi16 (_mm512_sub_epi16 (ends.b, ends.a), weight));
            _mm512_storeu_si512 (out + half * 32, sum);
        }
    }
}
#endif

/** Stretched pixels' bytes put through the overlay's tables of their row, one byte at a time. */
void throughTablesByByte (const juce::uint8* from, juce::uint8* to, int numPixels, const juce::uint8* tables) noexcept
{
    constexpr auto levels = PlotOverlayTables::levels;

    for (int i = 0; i < numPixels; ++i, from += bytesPerPixel, to += bytesPerPixel)
    {
        to[0] = tables[from[0]];
        to[1] = tables[levels + from[1]];
        to[2] = tables[2 * levels + from[2]];
    }
}

#if QUARMONT_STRETCH_WITH_X86_INTRINSICS
/** Which bytes of a 64-byte chunk of pixels belong to each channel, for each of the three ways the
    chunk can start: the pattern moves on by one byte per chunk, as 64 leaves 1 when divided by 3. */
constexpr std::array<std::array<std::uint64_t, 3>, 3> chunkChannelMasks()
{
    std::array<std::array<std::uint64_t, 3>, 3> masks {};

    for (int shift = 0; shift < 3; ++shift)
        for (int byte = 0; byte < 64; ++byte)
            masks[(size_t) shift][(size_t) ((byte + shift) % 3)] |= std::uint64_t { 1 } << byte;

    return masks;
}

/** The same, 64 bytes at a time where the processor looks bytes up in vectors (AVX-512 VBMI):
    each of the three 256-entry tables is held in four registers and read with two 128-entry
    lookups, and every byte takes the result of its own channel's table. */
[[gnu::target ("avx512f,avx512bw,avx512vbmi")]]
void throughTablesByVector (const juce::uint8* from, juce::uint8* to, int numPixels, const juce::uint8* tables) noexcept
{
    constexpr auto levels = PlotOverlayTables::levels;
    constexpr int chunk = 64;
    __m512i table[3][4];

    for (int channel = 0; channel < bytesPerPixel; ++channel)
        for (int quarter = 0; quarter < 4; ++quarter)
            table[channel][quarter] = _mm512_loadu_si512 (tables + channel * levels + quarter * chunk);

    static constexpr auto ofChannel = chunkChannelMasks();
    const auto bytes = numPixels * bytesPerPixel;
    int done = 0;

    for (int shift = 0; done + chunk <= bytes; done += chunk, shift = (shift + 1) % 3)
    {
        const auto values = _mm512_loadu_si512 (from + done);
        const auto upperHalf = _mm512_movepi8_mask (values);  // values of 128 and more
        auto result = _mm512_setzero_si512();

        for (int channel = 0; channel < bytesPerPixel; ++channel)
        {
            const auto lower = _mm512_permutex2var_epi8 (table[channel][0], values, table[channel][1]);
            const auto upper = _mm512_permutex2var_epi8 (table[channel][2], values, table[channel][3]);
            const auto looked = _mm512_mask_blend_epi8 (upperHalf, lower, upper);
            result = _mm512_mask_blend_epi8 ((__mmask64) ofChannel[(size_t) shift][(size_t) channel], result, looked);
        }

        _mm512_storeu_si512 (to + done, result);
    }

    // done is a multiple of 3 bytes only every third chunk; the rest goes byte by byte, each with its channel.
    for (; done < bytes; ++done)
        to[done] = tables[(done % bytesPerPixel) * levels + from[done]];
}
#endif

/** Stretched pixels' bytes put through the overlay's tables of their row, 64 bytes at a time
    where permute is true (the processor has them and they are allowed). */
void throughTables (const juce::uint8* from, juce::uint8* to, int numPixels, const juce::uint8* tables, bool permute) noexcept
{
   #if QUARMONT_STRETCH_WITH_X86_INTRINSICS
    if (permute)
        return throughTablesByVector (from, to, numPixels, tables);
   #else
    juce::ignoreUnused (permute);
   #endif

    throughTablesByByte (from, to, numPixels, tables);
}
} // namespace

std::vector<WaterfallStretch::Block> WaterfallStretch::makeBlocks (const std::vector<Tap>& taps)
{
    std::vector<Block> blocks (taps.size() / pixelsPerBlock);

    for (size_t i = 0; i < blocks.size(); ++i)
    {
        auto& block = blocks[i];
        const auto* tap = taps.data() + i * pixelsPerBlock;
        const auto firstColumn = tap[0].first;  // the taps walk through the source from left to right
        block.sourceByte = firstColumn * bytesPerPixel;
        std::fill (std::begin (block.first), std::end (block.first), noByte);
        std::fill (std::begin (block.second), std::end (block.second), noByte);
        std::fill (std::begin (block.weight), std::end (block.weight), std::uint16_t {});

        for (int pixel = 0; pixel < pixelsPerBlock; ++pixel)
            for (int byte = 0; byte < bytesPerPixel; ++byte)
            {
                const auto index = pixel * bytesPerPixel + byte;
                const auto first = (tap[pixel].first - firstColumn) * bytesPerPixel + byte;
                const auto second = (tap[pixel].second - firstColumn) * bytesPerPixel + byte;

                // Only a stretch of more than 1.3 target pixels per column keeps four pixels' sources
                // within sixteen bytes; the display's is at least four.
                if (first < 0 || second >= vectorBytes)
                    return {};

                block.first[index] = (juce::uint8) first;
                block.second[index] = (juce::uint8) second;
                block.weight[index] = (std::uint16_t) tap[pixel].weight;
            }
    }

    return blocks;
}

std::vector<WaterfallStretch::WideBlock> WaterfallStretch::makeWideBlocks (const std::vector<Tap>& taps, std::vector<int>& sourceBytes)
{
    std::vector<WideBlock> wide (taps.size() / pixelsPerWideBlock);
    sourceBytes.resize (wide.size());

    for (size_t i = 0; i < wide.size(); ++i)
    {
        auto& block = wide[i];
        const auto* tap = taps.data() + i * pixelsPerWideBlock;
        const auto firstColumn = tap[0].first;  // the taps walk through the source from left to right
        sourceBytes[i] = firstColumn * bytesPerPixel;
        std::memset (block.first, zeroByte, sizeof (block.first));
        std::memset (block.weight, 0, sizeof (block.weight));

        for (int pixel = 0; pixel < pixelsPerWideBlock; ++pixel)
            for (int byte = 0; byte < bytesPerPixel; ++byte)
            {
                const auto index = pixel * bytesPerPixel + byte;
                const auto first = (tap[pixel].first - firstColumn) * bytesPerPixel + byte;
                const auto nextPixel = tap[pixel].second == tap[pixel].first + 1;

                // The second end is found three bytes on; a tap whose second end is elsewhere
                // must weigh it 0. Only a stretch of more than about 1.05 target pixels per
                // column keeps 21 pixels' sources within 64 bytes; the display's is at least four.
                if (first < 0 || first + (nextPixel ? bytesPerPixel : 0) >= wideVectorBytes
                    || (! nextPixel && tap[pixel].weight != 0))
                    return {};

                block.first[index / 32][2 * (index % 32)] = (juce::uint8) first;
                block.weight[index / 32][index % 32] = (std::int16_t) (tap[pixel].weight * 128);
            }
    }

    return wide;
}

namespace
{
/** Where a source row's shown columns lie in the ring, oldest first: from the oldest to the ring's
    end, then on from its start where they wrap round. */
struct ShownParts
{
    const juce::uint8* beforeWrap;
    int bytesBeforeWrap;
    const juce::uint8* afterWrap;
    int bytesAfterWrap;
};

ShownParts shownParts (const WaterfallRing& ring, const juce::Image::BitmapData& source, int row, int numColumns) noexcept
{
    const auto oldest = ring.columnOf (0, numColumns);
    const auto beforeWrap = juce::jmin (numColumns, ring.image.getWidth() - oldest);
    return { source.getPixelPointer (oldest, row), beforeWrap * bytesPerPixel,
             source.getLinePointer (row), (numColumns - beforeWrap) * bytesPerPixel };
}
} // namespace

void WaterfallStretch::unrollShownColumns (const WaterfallRing& ring, const juce::Image::BitmapData& source, int row, int numColumns)
{
    // The shown columns, oldest first, so that the taps index them directly.
    const auto parts = shownParts (ring, source, row, numColumns);
    std::memcpy (shown.data(), parts.beforeWrap, (size_t) parts.bytesBeforeWrap);
    std::memcpy (shown.data() + parts.bytesBeforeWrap, parts.afterWrap, (size_t) parts.bytesAfterWrap);
}

void WaterfallStretch::prefetchShownColumns (const WaterfallRing& ring, const juce::Image::BitmapData& source, int row, int numColumns) noexcept
{
    // The ring is far larger than the processor's cache and each row's shown columns lie on pages
    // of their own, where its own prefetching starts again for every row: asking for a coming
    // row's bytes while this one is made hides most of the wait.
    constexpr int cacheLine = 64;
    const auto fetch = [] (const juce::uint8* from, int numBytes)
    {
        for (int offset = 0; offset < numBytes; offset += cacheLine)
            __builtin_prefetch (from + offset);
    };

    const auto parts = shownParts (ring, source, row, numColumns);
    fetch (parts.beforeWrap, parts.bytesBeforeWrap);
    fetch (parts.afterWrap, parts.bytesAfterWrap);
}

template <typename Sample>
void WaterfallStretch::stretchShownRow (Sample* out) const
{
    size_t done = 0;

   #if QUARMONT_STRETCH_WITH_X86_INTRINSICS
    if (! wideBlocks.empty())
    {
        stretchWideBlocks (wideBlocks.data(), wideBlocks.data() + wideBlocks.size(), wideSourceBytes.data(), shown.data(), out);
        done = wideBlocks.size() * pixelsPerWideBlock;
    }
    else if (! blocks.empty())
    {
        stretchBlocks (blocks.data(), blocks.data() + blocks.size(), shown.data(), out);
        done = blocks.size() * pixelsPerBlock;
    }
   #endif

    auto* pixel = out + done * bytesPerPixel;

    forEachRun (columns.data() + done, columns.data() + columns.size(), shown.data(), [&pixel] (const int* base, const int* step, int w)
    {
        for (int byte = 0; byte < bytesPerPixel; ++byte)
        {
            // Bytes: the two-tap average with JUCE's rounding, (128 + keep x a + w x b) >> 8, as
            // a + (128 + w x d) >> 8. Sums for blending with the next row: keep x a + w x b itself.
            if constexpr (std::is_same_v<Sample, juce::uint8>)
                pixel[byte] = (Sample) (base[byte] + ((128 + w * step[byte]) >> 8));
            else
                pixel[byte] = (Sample) (base[byte] * subPixels + w * step[byte]);
        }

        pixel += bytesPerPixel;
    });
}

namespace
{
/** The four-tap average with JUCE's rounding: (128 x 256 + sum of weight x value) >> 16. */
QUARMONT_VECTOR_CLONES
void blendRowsOneByOne (const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t weight, juce::uint8* out, int numBytes)
{
    const auto keep = (std::uint32_t) subPixels - weight;

    for (size_t i = 0; i < (size_t) numBytes; ++i)
        out[i] = (juce::uint8) ((32768u + keep * upper[i] + weight * lower[i]) >> 16);
}

#if QUARMONT_STRETCH_WITH_X86_INTRINSICS
/** The same, 32 bytes a step, by multiplying pairs of 16-bit lanes and adding them (AVX-512 BW):
    the sums, up to 65280, are taken as signed less 32768, and the 32768 x 256 that takes off
    their weighted sum is added back with the rounding. */
[[QUARMONT_WIDE_TARGET]]
void blendRowsByPairs (const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t weight, juce::uint8* out, int numBytes)
{
    const auto toSigned = _mm512_set1_epi16 ((short) 0x8000);
    const auto weights = _mm512_set1_epi32 ((int) ((weight << 16) | ((std::uint32_t) subPixels - weight)));
    const auto offsetAndRounding = _mm512_set1_epi32 (32768 * subPixels + 32768);
    int done = 0;

    for (; done + 32 <= numBytes; done += 32)
    {
        const auto a = _mm512_xor_si512 (_mm512_loadu_si512 (upper + done), toSigned);
        const auto b = _mm512_xor_si512 (_mm512_loadu_si512 (lower + done), toSigned);
        // Each 128-bit lane's first four sums, then its last four: packing them back together
        // restores their order.
        const auto first = _mm512_madd_epi16 (_mm512_unpacklo_epi16 (a, b), weights);
        const auto last = _mm512_madd_epi16 (_mm512_unpackhi_epi16 (a, b), weights);
        const auto averages = _mm512_packus_epi32 (_mm512_srli_epi32 (_mm512_add_epi32 (first, offsetAndRounding), 16),
                                                   _mm512_srli_epi32 (_mm512_add_epi32 (last, offsetAndRounding), 16));
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + done), _mm512_cvtepi16_epi8 (averages));
    }

    blendRowsOneByOne (upper + done, lower + done, weight, out + done, numBytes - done);
}
#endif
} // namespace

void WaterfallStretch::blendRows (const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t weight, juce::uint8* out, int numPixels) const
{
   #if QUARMONT_STRETCH_WITH_X86_INTRINSICS
    if (permutesBytes())
        return blendRowsByPairs (upper, lower, weight, out, numPixels * bytesPerPixel);
   #endif

    blendRowsOneByOne (upper, lower, weight, out, numPixels * bytesPerPixel);
}

void WaterfallStretch::applyOverlay (const juce::uint8* stretchedRow, juce::uint8* out, int numPixels, const RowOverlay& overlay) const
{
    if (overlay.tables == nullptr)
    {
        std::memcpy (out, stretchedRow, (size_t) numPixels * bytesPerPixel);
        return;
    }

    const auto offset = [] (int pixel) { return (size_t) pixel * bytesPerPixel; };
    std::memcpy (out, stretchedRow, offset (overlay.begin));
    throughTables (stretchedRow + offset (overlay.begin), out + offset (overlay.begin), overlay.rightEdgeBegin - overlay.begin,
                   overlay.tables, permutesBytes());
    throughTables (stretchedRow + offset (overlay.rightEdgeBegin), out + offset (overlay.rightEdgeBegin),
                   overlay.end - overlay.rightEdgeBegin, overlay.rightEdge, permutesBytes());
    std::memcpy (out + offset (overlay.end), stretchedRow + offset (overlay.end), offset (numPixels - overlay.end));
}

bool WaterfallStretch::permutesBytes() const noexcept
{
    return vectors == Vectors::widest && canPermuteBytes();
}

bool WaterfallStretch::TapsSource::operator== (const TapsSource& other) const noexcept
{
    return numColumns == other.numColumns && plotWidth == other.plotWidth && targetWidth == other.targetWidth
        && pictureHeight == other.pictureHeight && sourceHeight == other.sourceHeight && isExactly (scale, other.scale)
        && vectors == other.vectors;
}

void WaterfallStretch::updateTaps (const TapsSource& wanted)
{
    if (wanted == tapsSource)
        return;

    columns = horizontalTaps (wanted.numColumns, wanted.plotWidth, wanted.scale, wanted.targetWidth);
    wideBlocks = permutesBytes() ? makeWideBlocks (columns, wideSourceBytes) : std::vector<WideBlock>();
    blocks = vectors != Vectors::none && wideBlocks.empty() && canShuffleBytes() ? makeBlocks (columns) : std::vector<Block>();
    rows = verticalTaps (wanted.sourceHeight, wanted.scale, wanted.pictureHeight);
    tapsSource = wanted;
}

void WaterfallStretch::render (const WaterfallRing& ring, int numColumns, int plotWidth, float scale, juce::Image& target,
                               const PlotOverlayTables* overlay, const OverlaidColumns& overlaidColumns, int firstRow)
{
    const auto targetWidth = target.getWidth();
    const auto pictureHeight = juce::roundToInt ((float) ring.image.getHeight() * scale);
    const auto endRow = juce::jmin (pictureHeight, firstRow + target.getHeight());

    if (! ring.image.isValid() || numColumns < 1 || numColumns > ring.image.getWidth() || plotWidth < 1
        || targetWidth < 1 || firstRow < 0 || firstRow >= endRow)
        return;

    updateTaps ({ numColumns, plotWidth, targetWidth, pictureHeight, ring.image.getHeight(), scale, vectors });

    const auto overlaid = overlay != nullptr && overlay->getNumRows() == pictureHeight;
    const auto rightEdgeBegin = juce::jmax (0, targetWidth - (overlaid ? overlay->getRightEdgeWidth() : 0));

    const juce::Image::BitmapData source (ring.image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (target, juce::Image::BitmapData::writeOnly);
    jassert (source.pixelStride == bytesPerPixel && dest.pixelStride == bytesPerPixel);

    shown.resize ((size_t) numColumns * bytesPerPixel + rowPadding);
    stretched.resize ((size_t) targetWidth * bytesPerPixel + rowPadding);
    upperRow.resize ((size_t) targetWidth * bytesPerPixel + rowPadding);
    lowerRow.resize (upperRow.size());
    int upperSource = -1, lowerSource = -1;

    for (int y = firstRow; y < endRow; ++y)
    {
        const auto& tap = rows[(size_t) y];

        if (const auto ahead = y + rowsFetchedAhead; ahead < endRow)
            prefetchShownColumns (ring, source, rows[(size_t) ahead].second, numColumns);

        const auto begin = juce::jlimit (0, targetWidth, overlaidColumns.firstIn (y));
        const auto rowOverlay = overlaid ? RowOverlay { overlay->row (y), overlay->rightEdgeRow (y),
                                                        begin, juce::jmax (begin, rightEdgeBegin), targetWidth }
                                         : RowOverlay {};

        if (tap.weight == 0)
        {
            // A row that takes one source row alone (every row at scale 1): one pass, straight to bytes.
            unrollShownColumns (ring, source, tap.first, numColumns);
            stretchShownRow (stretched.data());
        }
        else
        {
            // Target rows walk down the source, so each source row is stretched once.
            if (tap.first != upperSource)
            {
                if (tap.first == lowerSource)
                {
                    std::swap (upperRow, lowerRow);
                    std::swap (upperSource, lowerSource);
                }
                else
                {
                    unrollShownColumns (ring, source, tap.first, numColumns);
                    stretchShownRow (upperRow.data());
                    upperSource = tap.first;
                }
            }

            if (tap.second != lowerSource && tap.second != upperSource)
            {
                unrollShownColumns (ring, source, tap.second, numColumns);
                stretchShownRow (lowerRow.data());
                lowerSource = tap.second;
            }

            const auto* lower = tap.second == upperSource ? upperRow.data() : lowerRow.data();
            blendRows (upperRow.data(), lower, tap.weight, stretched.data(), targetWidth);
        }

        applyOverlay (stretched.data(), dest.getLinePointer (y - firstRow), targetWidth, rowOverlay);
    }
}
} // namespace quarmont
