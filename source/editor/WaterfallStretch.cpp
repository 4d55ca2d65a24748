#include "editor/WaterfallStretch.h"

#include <cstring>

#include "editor/PlotOverlayTables.h"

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

std::vector<WaterfallStretch::Tap> WaterfallStretch::horizontalTaps (const WaterfallRing& ring, int numColumns, int plotWidth,
                                                                     float scale, int targetWidth)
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
            tap = { ring.columnOf (k, numColumns), ring.columnOf (k + 1, numColumns), (std::uint32_t) (position & 255) };
        }
        else
        {
            // Past either end the outermost column is repeated, unfiltered.
            const auto column = ring.columnOf (juce::jlimit (0, numColumns - 1, k), numColumns);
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

namespace
{
// Neighbouring target pixels mostly sample the same two source pixels (a column is stretched over
// at least four), so each pair is loaded once and only the weight changes along its run. With
// d = b - a, keep x a + w x b = 256 x a + w x d exactly.
template <typename Write>
void forEachRun (const WaterfallStretch::Tap* tap, const WaterfallStretch::Tap* end, const juce::uint8* line, int stride, Write&& write)
{
    while (tap < end)
    {
        const auto first = tap->first;
        const auto second = tap->second;
        const auto* a = line + first * stride;
        const auto* b = line + second * stride;
        const int base[3] { a[0], a[1], a[2] };
        const int step[3] { b[0] - a[0], b[1] - a[1], b[2] - a[2] };

        do
        {
            write (base, step, (int) tap->weight);
            ++tap;
        } while (tap < end && tap->first == first && tap->second == second);
    }
}

/** A stretched pixel's bytes as they are. */
struct AsStretched
{
    juce::uint8 operator() (int, int value) const noexcept { return (juce::uint8) value; }
};

/** A stretched pixel's bytes put through the overlay's tables of their row. */
struct ThroughOverlay
{
    const juce::uint8* tables;

    juce::uint8 operator() (int byte, int value) const noexcept { return tables[byte * PlotOverlayTables::levels + value]; }
};

/** Calls span (begin, end, map) for the target columns of a row before, inside and after the
    overlay's, each with the map its pixels go through. */
template <typename Span>
void forEachOverlaySpan (int width, const WaterfallStretch::RowOverlay& overlay, Span&& span)
{
    if (overlay.tables == nullptr)
    {
        span (0, width, AsStretched {});
        return;
    }

    span (0, overlay.begin, AsStretched {});
    span (overlay.begin, overlay.rightEdgeBegin, ThroughOverlay { overlay.tables });
    span (overlay.rightEdgeBegin, overlay.end, ThroughOverlay { overlay.rightEdge });
    span (overlay.end, width, AsStretched {});
}
} // namespace

void WaterfallStretch::stretchRow (const juce::Image::BitmapData& source, int row, std::vector<std::uint16_t>& out) const
{
    auto* h = out.data();

    forEachRun (columns.data(), columns.data() + columns.size(), source.getLinePointer (row), source.pixelStride,
                [&h] (const int* base, const int* step, int w)
    {
        h[0] = (std::uint16_t) (base[0] * subPixels + w * step[0]);
        h[1] = (std::uint16_t) (base[1] * subPixels + w * step[1]);
        h[2] = (std::uint16_t) (base[2] * subPixels + w * step[2]);
        h += 3;
    });
}

void WaterfallStretch::stretchRowToPixels (const juce::Image::BitmapData& source, int row, juce::uint8* out, RowOverlay overlay) const
{
    const auto* line = source.getLinePointer (row);
    const auto stride = source.pixelStride;

    forEachOverlaySpan ((int) columns.size(), overlay, [&] (int begin, int end, auto map)
    {
        auto* pixel = out + begin * 3;

        // The two-tap average with JUCE's rounding, (128 + keep x a + w x b) >> 8, as a + (128 + w x d) >> 8.
        forEachRun (columns.data() + begin, columns.data() + end, line, stride, [&pixel, map] (const int* base, const int* step, int w)
        {
            pixel[0] = map (0, base[0] + ((128 + w * step[0]) >> 8));
            pixel[1] = map (1, base[1] + ((128 + w * step[1]) >> 8));
            pixel[2] = map (2, base[2] + ((128 + w * step[2]) >> 8));
            pixel += 3;
        });
    });
}

void WaterfallStretch::blendRows (const std::uint16_t* upper, const std::uint16_t* lower, std::uint32_t weight,
                                  juce::uint8* out, int numPixels, RowOverlay overlay)
{
    const auto keep = (std::uint32_t) subPixels - weight;

    forEachOverlaySpan (numPixels, overlay, [&] (int begin, int end, auto map)
    {
        // The four-tap average with JUCE's rounding: (128 x 256 + sum of weight x value) >> 16.
        for (auto i = (size_t) begin * 3; i < (size_t) end * 3; i += 3)
            for (int byte = 0; byte < 3; ++byte)
                out[i + (size_t) byte] = map (byte, (int) ((32768u + keep * upper[i + (size_t) byte] + weight * lower[i + (size_t) byte]) >> 16));
    });
}

void WaterfallStretch::render (const WaterfallRing& ring, int numColumns, int plotWidth, float scale, juce::Image& target,
                               const PlotOverlayTables* overlay, int firstOverlaidColumn)
{
    const auto targetWidth = target.getWidth();
    const auto targetHeight = target.getHeight();

    if (! ring.image.isValid() || numColumns < 1 || plotWidth < 1 || targetWidth < 1 || targetHeight < 1)
        return;

    columns = horizontalTaps (ring, numColumns, plotWidth, scale, targetWidth);
    const auto rows = verticalTaps (ring.image.getHeight(), scale, targetHeight);
    const auto overlaid = overlay != nullptr && overlay->getNumRows() == targetHeight;
    const auto rightEdgeBegin = juce::jmax (0, targetWidth - (overlaid ? overlay->getRightEdgeWidth() : 0));
    firstOverlaidColumn = juce::jlimit (0, rightEdgeBegin, firstOverlaidColumn);

    const juce::Image::BitmapData source (ring.image, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dest (target, juce::Image::BitmapData::writeOnly);
    jassert (dest.pixelStride == 3);

    const auto values = (size_t) targetWidth * 3;
    upperRow.resize (values);
    lowerRow.resize (values);
    int upperSource = -1, lowerSource = -1;

    for (int y = 0; y < targetHeight; ++y)
    {
        const auto& tap = rows[(size_t) y];
        auto* out = dest.getLinePointer (y);
        const auto rowOverlay = overlaid ? RowOverlay { overlay->row (y), overlay->rightEdgeRow (y), firstOverlaidColumn, rightEdgeBegin, targetWidth }
                                         : RowOverlay {};

        if (tap.weight == 0)
        {
            // A row that takes one source row alone (every row at scale 1): one pass, straight to bytes.
            stretchRowToPixels (source, tap.first, out, rowOverlay);
            continue;
        }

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
                stretchRow (source, tap.first, upperRow);
                upperSource = tap.first;
            }
        }

        if (tap.second != lowerSource && tap.second != upperSource)
        {
            stretchRow (source, tap.second, lowerRow);
            lowerSource = tap.second;
        }

        const auto* lower = tap.second == upperSource ? upperRow.data() : lowerRow.data();
        blendRows (upperRow.data(), lower, tap.weight, out, targetWidth, rowOverlay);
    }
}
} // namespace quarmont
