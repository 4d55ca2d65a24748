#pragma once

#include <functional>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace quarmont
{
/** What the plot's overlay does to the waterfall beneath it, device row by device row: for each
    row, the value that each channel value (0..255) of an opaque pixel becomes once the overlay is
    drawn over it. The tables are read off JUCE's own drawing of the overlay over every grey level,
    so putting a pixel through them gives what JUCE gives when it draws the overlay over that pixel
    (its blending works on each channel alone).

    That holds wherever the overlay is the same all along a row: the grid lines, the border's top
    and bottom, the band stripes and the band lines, everywhere but at the plot's left end, where
    the grid's labels are. The border's right side, drawn first, is a table of its own. */
class PlotOverlayTables
{
public:
    /** Draws the overlay for the given plot. */
    using DrawOverlay = std::function<void (juce::Graphics&, juce::Rectangle<int> plot)>;

    /** The plot's border: its colour, drawn over the waterfall before the rest of the overlay, and
        its thickness in logical pixels. */
    struct Border
    {
        juce::Colour colour;
        int thickness;
    };

    static constexpr int levels = 256;

    /** Reads the tables of every device row of the plot at the given whole device scale. draw is
        handed a plot with the real one's vertical span that reaches far beyond the greys on both
        sides, so that the ends of its rows land on none of them. */
    void read (juce::Rectangle<int> plot, int scale, Border border, const DrawOverlay& draw);

    int getNumRows() const noexcept { return numRows; }
    /** The device columns at the plot's right end that take the right-edge tables. */
    int getRightEdgeWidth() const noexcept { return rightEdgeWidth; }

    /** One device row's three tables, in the order of an RGB image's bytes (table k for byte k of
        a pixel), each indexed by the byte's value. */
    const juce::uint8* row (int deviceRow) const noexcept { return rows.data() + (size_t) deviceRow * rowSize; }
    /** The same for the border's right side: its colour, then the rest of the overlay. */
    const juce::uint8* rightEdgeRow (int deviceRow) const noexcept { return rightEdgeRows.data() + (size_t) deviceRow * rowSize; }

private:
    static constexpr size_t rowSize = 3 * (size_t) levels;

    std::vector<juce::uint8> rows, rightEdgeRows;
    int numRows = 0, rightEdgeWidth = 0;
};
} // namespace quarmont
