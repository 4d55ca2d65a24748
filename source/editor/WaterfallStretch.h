#pragma once

#include <cstdint>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace quarmont
{
class PlotOverlayTables;

/** The waterfall's history: one RGB image per view whose columns are used as a ring, so that a
    new column costs one column of writes instead of scrolling the whole image. Both views share
    the ring position, since each tick writes both or neither. */
struct WaterfallRing
{
    juce::Image image;     // RGB, the plot's size
    int newestColumn = 0;  // where the newest column is; the oldest is the one after it

    /** The ring column that holds the k-th of the newest `count` columns (k = 0 is the oldest of them). */
    int columnOf (int k, int count) const noexcept
    {
        const auto width = image.getWidth();
        return ((newestColumn - (count - 1) + k) % width + width) % width;
    }

    /** The history as a picture with the newest column at the right edge. */
    juce::Image unrolled() const;
};

/** Where in each row of the picture the overlay's tables apply: from column `first` on, but
    in `laterRows` from column `firstInLaterRows` on (rows whose start carries something that
    is not the same all along the row, such as a label). In device pixels of the picture. */
struct OverlaidColumns
{
    int first = 0;
    juce::SparseSet<int> laterRows;
    int firstInLaterRows = 0;

    int firstIn (int row) const { return laterRows.contains (row) ? firstInLaterRows : first; }
};

/** Stretches the newest columns of a ring over a plot, exactly as JUCE's software renderer
    draws that part of the unrolled history scaled into the plot with its default (bilinear)
    resampling: the same sub-pixel positions in 1/256 steps, the same integer weights and
    rounding, the same treatment of the edges. So the picture can be made by our own code, which
    knows it is a stretch of whole columns, and drawn unscaled. */
class WaterfallStretch
{
public:
    /** Makes the picture of the newest numColumns columns of the ring stretched over a plot of
        plotWidth x ring height logical pixels drawn at the given device scale, target's width x
        (ring height x scale) device pixels, and writes its rows from firstRow on into target, an
        RGB image of that width, as many as target holds (or the picture has): a picture can be
        made a band of rows at a time. With an overlay, each stretched pixel in the overlaid
        columns of its row is then put through the overlay's tables for its row (its right-edge
        tables at the right end), which gives what drawing the overlay over it would. */
    void render (const WaterfallRing& ring, int numColumns, int plotWidth, float scale, juce::Image& target,
                 const PlotOverlayTables* overlay = nullptr, const OverlaidColumns& overlaidColumns = {}, int firstRow = 0);

    /** Which of the processor's vector instructions the stretch may use: none (the plain code),
        16-byte shuffles (SSSE3), or the widest it has (the default: 64-byte permutes where it has
        AVX-512 VBMI). All give the same bytes. */
    enum class Vectors { none, sixteenBytes, widest };
    void setVectors (Vectors allowed) noexcept { vectors = allowed; }

    /** One target pixel's two source columns (counted from the oldest column shown), or one target
        row's two source rows. */
    struct Tap
    {
        int first, second;
        std::uint32_t weight;   // of the second, in 1/256
    };

    /** Where in a target row the overlay's tables apply, and which. */
    struct RowOverlay
    {
        const juce::uint8* tables = nullptr;         // null: the row is left as stretched
        const juce::uint8* rightEdge = nullptr;
        int begin = 0, rightEdgeBegin = 0, end = 0;  // target columns: tables, then right-edge tables
    };

    /** Four neighbouring target pixels done as one vector step: where the source bytes they need
        begin in the shown row, which of the sixteen bytes from there each of their twelve bytes
        takes as its two ends, and each byte's weight of the second end. */
    struct Block
    {
        int sourceByte;
        alignas (16) std::uint8_t first[16];
        alignas (16) std::uint8_t second[16];
        alignas (16) std::uint16_t weight[16];
    };

    /** Twenty-one neighbouring target pixels (63 bytes) done as one 64-byte vector step: for each
        of their bytes, as the low byte of a 16-bit lane whose high byte picks a zero, which of the
        64 source bytes from the block's first source byte is its first end, and its weight of the
        second end times 128. The second end is always the next pixel's byte, three bytes on, or
        has weight 0. */
    struct WideBlock
    {
        alignas (64) std::uint8_t first[2][64];   // the target bytes 0..31 and 32..63
        alignas (64) std::int16_t weight[2][32];
    };

private:
    /** What the taps depend on: they are worked out again only when one of these changes (the
        zoom, the size or the scale), not for every new column. */
    struct TapsSource
    {
        int numColumns = 0, plotWidth = 0, targetWidth = 0, pictureHeight = 0, sourceHeight = 0;
        float scale = 0.0f;
        Vectors vectors = Vectors::none;

        bool operator== (const TapsSource& other) const noexcept;
    };

    /** Whether the 64-byte permutes are allowed and the processor has them. */
    bool permutesBytes() const noexcept;
    void updateTaps (const TapsSource& wanted);
    static std::vector<Tap> horizontalTaps (int numColumns, int plotWidth, float scale, int targetWidth);
    static std::vector<Tap> verticalTaps (int sourceHeight, float scale, int targetHeight);
    static std::vector<Block> makeBlocks (const std::vector<Tap>& taps);
    static std::vector<WideBlock> makeWideBlocks (const std::vector<Tap>& taps, std::vector<int>& sourceBytes);

    static void prefetchShownColumns (const WaterfallRing& ring, const juce::Image::BitmapData& source, int row, int numColumns) noexcept;
    void unrollShownColumns (const WaterfallRing& ring, const juce::Image::BitmapData& source, int row, int numColumns);
    /** The shown row stretched over a target row: as bytes, or as 16-bit sums in 1/256 units for
        the rows blended with their neighbours. */
    template <typename Sample>
    void stretchShownRow (Sample* out) const;
    void blendRows (const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t weight, juce::uint8* out, int numPixels) const;
    void applyOverlay (const juce::uint8* stretchedRow, juce::uint8* out, int numPixels, const RowOverlay& overlay) const;

    Vectors vectors = Vectors::widest;
    TapsSource tapsSource;
    std::vector<Tap> columns, rows;
    // The columns 21 at a time where the processor permutes bytes across 64, else four at a time
    // where it shuffles bytes, else none.
    std::vector<WideBlock> wideBlocks;
    std::vector<int> wideSourceBytes;  // the first source byte of each wide block
    std::vector<Block> blocks;
    std::vector<juce::uint8> shown, stretched;  // a source row's shown columns, oldest first; a target row before the overlay
    std::vector<std::uint16_t> upperRow, lowerRow;  // source rows stretched horizontally, in 1/256 units
};
} // namespace quarmont
