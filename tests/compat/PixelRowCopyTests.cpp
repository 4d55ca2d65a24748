// The copy of an RGB picture's row into an ARGB image's row that the patched renderer calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "compat/juce_patches/PixelRowCopy.h"

namespace
{
using quarmont::jucepatches::PixelCopyPath;

struct PathCase
{
    PixelCopyPath path;
    const char* name;
};

constexpr PathCase paths[] { { PixelCopyPath::words, "words" },
                             { PixelCopyPath::shuffle, "shuffle (SSSE3)" },
                             { PixelCopyPath::permute, "permute (AVX-512 VBMI)" } };

/** Every width up to past three of the widest step, from the end of a source exactly 3 * width
    bytes long (so that AddressSanitizer sees any read past it) into a row with guard bytes after
    it: each pixel keeps its three bytes and gains alpha 255, and nothing past the row is written. */
void expectEveryWidthCopied (PixelCopyPath path)
{
    std::mt19937 random (7);
    constexpr std::uint8_t guard = 0xa5;

    for (int width = 0; width <= 70; ++width)
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        std::vector<std::uint8_t> source ((std::size_t) width * 3);

        for (auto& byte : source)
            byte = (std::uint8_t) random();

        std::vector<std::uint8_t> row ((std::size_t) width * 4 + 16, guard);
        quarmont::jucepatches::copyBgrIntoBgra (row.data(), source.data(), width, path);

        for (int x = 0; x < width; ++x)
        {
            const auto* in = source.data() + x * 3;
            const auto* out = row.data() + x * 4;
            ASSERT_EQ ((int) out[0], (int) in[0]) << "pixel " << x;
            ASSERT_EQ ((int) out[1], (int) in[1]) << "pixel " << x;
            ASSERT_EQ ((int) out[2], (int) in[2]) << "pixel " << x;
            ASSERT_EQ ((int) out[3], 0xff) << "pixel " << x;
        }

        for (auto i = (std::size_t) width * 4; i < row.size(); ++i)
            ASSERT_EQ ((int) row[i], (int) guard) << "byte " << i << " past the row";
    }
}

TEST (PixelRowCopy, EachPathThisProcessorRunsCopiesEveryWidthExactly)
{
    std::string skipped;

    for (const auto& [path, name] : paths)
    {
        if (! quarmont::jucepatches::canRunPixelCopyPath (path))
        {
            skipped += std::string (skipped.empty() ? "" : ", ") + name;
            continue;
        }

        SCOPED_TRACE (name);
        std::cout << "[ PATH     ] " << name << "\n";
        expectEveryWidthCopied (path);
    }

    if (! skipped.empty())
        std::cout << "[ NOT RUN  ] " << skipped << ": this processor lacks them\n";
}

TEST (PixelRowCopy, TheDefaultCopyIsOneOfThePaths)
{
    constexpr int width = 37;
    std::vector<std::uint8_t> source ((std::size_t) width * 3);

    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = (std::uint8_t) (i * 7 + 1);

    std::vector<std::uint8_t> byDefault ((std::size_t) width * 4), byWords ((std::size_t) width * 4);
    quarmont::jucepatches::copyBgrIntoBgra (byDefault.data(), source.data(), width);
    quarmont::jucepatches::copyBgrIntoBgra (byWords.data(), source.data(), width, PixelCopyPath::words);
    EXPECT_EQ (byDefault, byWords);
}
} // namespace
