#include "editor/PlotOverlayTables.h"

#include <cstring>

namespace quarmont
{
namespace
{
// JUCE draws the first pixel of each run along a row with a rounding of its own. The greys sit one
// column in from the image's edge, so that each is drawn as the inside of a run, as the plot's
// pixels are.
constexpr int margin = 1;
constexpr int greyColumns = PlotOverlayTables::levels + 2 * margin;

/** An image each of whose rows holds every grey level once, in order, from column `margin` on. */
juce::Image makeGreys (int numRows)
{
    juce::Image greys (juce::Image::ARGB, greyColumns, numRows, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data (greys, juce::Image::BitmapData::writeOnly);

    for (int x = 0; x < greyColumns; ++x)
    {
        const auto level = (juce::uint8) juce::jlimit (0, PlotOverlayTables::levels - 1, x - margin);
        data.setPixelColour (x, 0, juce::Colour (level, level, level));
    }

    for (int y = 1; y < numRows; ++y)
        std::memcpy (data.getLinePointer (y), data.getLinePointer (0), (size_t) (greyColumns * data.pixelStride));

    return greys;
}

/** What became of the greys, row by row, as tables in the order of an RGB image's bytes. */
void readGreys (const juce::Image& greys, juce::uint8* tables)
{
    const juce::Image::BitmapData data (greys, juce::Image::BitmapData::readOnly);
    constexpr auto levels = PlotOverlayTables::levels;

    for (int y = 0; y < greys.getHeight(); ++y, tables += 3 * levels)
        for (int v = 0; v < levels; ++v)
        {
            const auto pixel = data.getPixelColour (v + margin, y);
            tables[juce::PixelRGB::indexR * levels + v] = pixel.getRed();
            tables[juce::PixelRGB::indexG * levels + v] = pixel.getGreen();
            tables[juce::PixelRGB::indexB * levels + v] = pixel.getBlue();
        }
}
} // namespace

void PlotOverlayTables::read (juce::Rectangle<int> plot, int scale, Border border, const DrawOverlay& draw)
{
    numRows = juce::jmax (0, plot.getHeight() * scale);
    rightEdgeWidth = border.thickness * scale;
    rows.resize ((size_t) numRows * rowSize);
    rightEdgeRows.resize (rows.size());

    if (numRows == 0)
        return;

    auto greys = makeGreys (numRows);
    {
        // The window's device grid, with the plot's top edge on row 0.
        juce::Graphics g (greys);
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.setOrigin ({ 0, -plot.getY() });
        constexpr int reach = 1 << 14;
        draw (g, { -reach, plot.getY(), 2 * reach, plot.getHeight() });
    }

    readGreys (greys, rows.data());

    // The border's sides are filled with its colour before anything else of the overlay is drawn,
    // between its top and bottom, which the row tables already hold.
    auto side = makeGreys (1);
    {
        juce::Graphics g (side);
        g.setColour (border.colour);
        g.fillAll();
    }

    std::vector<juce::uint8> sideTables (rowSize);
    readGreys (side, sideTables.data());
    const juce::Range<int> sideRows (rightEdgeWidth, numRows - rightEdgeWidth);

    for (int y = 0; y < numRows; ++y)
    {
        const auto* overlay = row (y);
        auto* edge = rightEdgeRows.data() + (size_t) y * rowSize;

        for (size_t i = 0; i < rowSize; ++i)
        {
            const auto table = i - i % (size_t) levels;
            edge[i] = sideRows.contains (y) ? overlay[table + sideTables[i]] : overlay[i];
        }
    }
}
} // namespace quarmont
