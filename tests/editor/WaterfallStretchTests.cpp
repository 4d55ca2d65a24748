// The waterfall's stretch uses the processor's vector instructions where it has them (16-byte
// shuffles, 64-byte permutes and lookups): each must give exactly the bytes of the plain code, at
// every stretch and scale the display meets, with the overlay's tables and without, the shown
// columns wrapping round the ring or not.

#include <gtest/gtest.h>

#include <cstring>

#include "editor/PlotOverlayTables.h"
#include "editor/SpectrogramGeometry.h"
#include "editor/WaterfallStretch.h"

namespace
{
using namespace quarmont;

WaterfallRing randomRing (int width, int height, int newestColumn, juce::Random& random)
{
    WaterfallRing ring;
    ring.image = juce::Image (juce::Image::RGB, width, height, false);
    ring.newestColumn = newestColumn;
    const juce::Image::BitmapData data (ring.image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                     (juce::uint8) random.nextInt (256)));

    return ring;
}

/** A translucent stripe and an anti-aliased line across the plot, as the display's bands are drawn. */
void drawOverlay (juce::Graphics& g, juce::Rectangle<int> plot)
{
    g.setColour (juce::Colour (0x3361b8ff));
    g.fillRect (plot.withTrimmedTop (plot.getHeight() / 3));
    g.setColour (juce::Colour (0xf2ffc95a));
    g.drawLine ((float) plot.getX(), (float) plot.getY() + 5.3f, (float) plot.getRight(), (float) plot.getY() + 5.3f, 2.4f);
}

bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData first (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (first.getLinePointer (y), second.getLinePointer (y), (size_t) (a.getWidth() * first.pixelStride)) != 0)
            return false;

    return true;
}

TEST (WaterfallStretch, VectorInstructionsGiveThePlainCodesBytes)
{
    juce::Random random (21);

    struct Case { int width, height; float zoom; int scale; bool overlaid; };
    const Case cases[] {
        { 998, 24, 4.0f, 1, true },     // the default window
        { 998, 24, 4.37f, 2, true },    // a fractional stretch on a HiDPI screen
        { 998, 16, 20.0f, 1, false },
        { 998, 16, 13.3f, 2, true },
        { 2138, 12, 5.3f, 1, true },    // a large window
        { 20, 28, 4.0f, 1, true },      // five columns over a tiny plot
        { 20, 28, 20.0f, 2, false },    // one column
        { 131, 10, 7.5f, 3, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", Width " + juce::String (c.zoom)
                      + ", scale " + juce::String (c.scale) + (c.overlaid ? ", overlaid" : ""));

        for (const auto newestColumn : { c.width - 1, c.width / 3 })
        {
            const auto ring = randomRing (c.width, c.height, newestColumn, random);
            const auto numColumns = newestColumns (c.width, c.height, c.zoom).getWidth();
            PlotOverlayTables tables;
            tables.read ({ 10, 22, c.width, c.height }, c.scale, { juce::Colours::white.withAlpha (0.22f), 1 }, drawOverlay);
            const auto* overlay = c.overlaid ? &tables : nullptr;
            // The tables from column 2 on, but from column 9 on in the line's middle row, as beside a label.
            OverlaidColumns columns;
            columns.first = 2 * c.scale;
            columns.laterRows.addRange ({ 5 * c.scale, 6 * c.scale });
            columns.firstInLaterRows = 9 * c.scale;

            const auto render = [&] (WaterfallStretch::Vectors vectors, const PlotOverlayTables* withOverlay)
            {
                juce::Image target (juce::Image::RGB, c.width * c.scale, c.height * c.scale, true);
                WaterfallStretch stretch;
                stretch.setVectors (vectors);
                stretch.render (ring, numColumns, c.width, (float) c.scale, target, withOverlay, columns);
                return target;
            };

            using Vectors = WaterfallStretch::Vectors;
            const auto plain = render (Vectors::none, overlay);

            for (const auto vectors : { Vectors::sixteenBytes, Vectors::widest })
            {
                EXPECT_TRUE (sameBytes (render (vectors, overlay), plain))
                    << "newest column " << newestColumn << ", " << (vectors == Vectors::widest ? "widest" : "16 bytes");
            }

            if (c.overlaid)
            {
                const auto bare = render (Vectors::none, nullptr);
                EXPECT_FALSE (sameBytes (bare, plain)) << "the overlay shows";

                // Each row is left as stretched before its first overlaid column, and the line's
                // rows outside the later rows take the tables from the usual column on.
                const juce::Image::BitmapData overlaid (plain, juce::Image::BitmapData::readOnly);
                const juce::Image::BitmapData stretched (bare, juce::Image::BitmapData::readOnly);
                const auto bytesBefore = [&] (int column) { return (size_t) (juce::jmin (column, plain.getWidth()) * overlaid.pixelStride); };

                for (int y = 0; y < plain.getHeight(); ++y)
                {
                    const auto firstOverlaid = y >= 5 * c.scale && y < 6 * c.scale ? columns.firstInLaterRows : columns.first;
                    EXPECT_EQ (std::memcmp (overlaid.getLinePointer (y), stretched.getLinePointer (y), bytesBefore (firstOverlaid)), 0)
                        << "row " << y;
                }

                const auto lineRow = 6 * c.scale;
                if (lineRow < plain.getHeight() && columns.firstInLaterRows < plain.getWidth())
                {
                    EXPECT_NE (std::memcmp (overlaid.getLinePointer (lineRow), stretched.getLinePointer (lineRow),
                                            bytesBefore (columns.firstInLaterRows)), 0) << "row " << lineRow;
                }
            }
        }
    }
}
} // namespace
