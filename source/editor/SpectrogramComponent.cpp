/*
 * Shows a scrolling spectrum waterfall with the bands laid over it, and lets the user drag the
 * selected band's edges and level limits. A 30 Hz timer pulls each new spectrum pair from the
 * processor into two column rings, one before and one after the gains. The same tick watches the
 * zoom and the band parameters so that it repaints only what changed. Paint reads every band once
 * into a BandOverlay and hands it to each drawer. In ownStretch mode at a whole device scale, the
 * grid and stripes are put in through cached overlay tables and clipped out of JUCE's own drawing.
 * A press picks a drag target and opens one host gesture, drags write clamped values, and release
 * closes the gesture.
 */
#include "editor/SpectrogramComponent.h"

#include <cmath>
#include <cstring>

#include "compat/JuceCompat.h"
#include "editor/BandColour.h"
#include "editor/ParameterIdSearch.h"
#include "engine/ExactFloat.h"
#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"

namespace quarmont
{
namespace
{
// emptyWaterfall fills a freshly made ring image. background fills the component around the plot,
// and all of it when there is no image yet.
const juce::Colour emptyWaterfall (0xff0b1220);
const juce::Colour background (0xff0e1526);
// Multiplies every alpha of a bypassed band's stripes, level lines and bars.
constexpr float bypassedAlphaFactor = 0.35f;
constexpr int borderThickness = 1;
// The frequency grid: its lines, and its labels' boxes (their inset from the plot's left edge and their size).
constexpr std::array<float, 5> gridFrequencies { 120.0f, 500.0f, 1000.0f, 5000.0f, 10000.0f };
constexpr int gridLabelInset = 4;
constexpr int gridLabelWidth = 38;
constexpr int gridLabelHeight = 14;
// The plot's left edge, which JUCE draws: the border's side, and the first pixel of every run
// that JUCE draws along a row, which it rounds its own way.
constexpr int plotLeftEdgeWidth = borderThickness + 1;
// Our own stretch makes and draws the waterfall this many (logical) rows at a time: a band small
// enough to stay in the processor's cache until it is copied into the window.
constexpr int waterfallBandRows = 32;

// Any alpha outside 0..1 is left to JUCE's withAlpha.
juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }

// std::round sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundToNearest (float value) { return (int) std::round (value); }

// Maps a drag target to its band parameter. Any other target, dragNone included, yields
// numBandParameters as "no parameter", which parameterIdForTarget turns into an empty id.
BandParameter parameterForTarget (int target)
{
    switch (target)
    {
        case dragFreqLow:  return freqLowParam;
        case dragFreqHigh: return freqHighParam;
        case dragLevelMin: return levelMinParam;
        case dragLevelMax: return levelMaxParam;
        default:           return numBandParameters;
    }
}

// The same colour is passed to the overlay tables, so the border looks alike on both drawing
// paths.
juce::Colour borderColour() { return white (0.22f); }

// Rounded to a whole row so that the grid line and its label box share one top row.
int gridLineY (juce::Rectangle<int> plot, float frequency) { return roundToNearest (frequencyToY (plot, frequency)); }

// The box's top sits on the grid line, so the text hangs just below it. With the plot at x 10, the
// box spans x 14 to 52 and is 14 rows tall.
juce::Rectangle<int> gridLabelBox (juce::Rectangle<int> plot, float frequency)
{
    return { plot.getX() + gridLabelInset, gridLineY (plot, frequency), gridLabelWidth, gridLabelHeight };
}

/** The start of each row of the plot that a grid label reaches, with a row more above and below
    for the edges of its glyphs: the labels lie between the grid's lines and the band stripes, so
    JUCE draws the overlay there. */
juce::RectangleList<int> gridLabelRowStarts (juce::Rectangle<int> plot)
{
    // addWithoutMerging keeps one rectangle per label, so overlaidPlace can turn each into its own
    // range of device rows.
    juce::RectangleList<int> starts;

    // Each box is widened leftwards to the plot's edge, grown by one row above and below, then
    // clipped to the plot.
    for (const auto frequency : gridFrequencies)
        starts.addWithoutMerging (gridLabelBox (plot, frequency).withLeft (plot.getX()).expanded (0, 1).getIntersection (plot));

    return starts;
}

/** The device pixels per logical pixel when that is a whole number, else 0. */
int wholeDeviceScale (const juce::Graphics& g)
{
    // For example, a scale of 2.00003 gives 2. A scale of 1.5 rounds to 2 but is 0.5 away, so it
    // gives 0 and drawWaterfall falls back to the plain path. Scales below 1 also give 0.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto whole = std::round (scale);
    return whole >= 1.0f && std::abs (scale - whole) < 1.0e-4f ? (int) whole : 0;
}
} // namespace

// Caches each band's raw parameter values once. A missing range value reads as 0 in readBand, and
// a missing bypass switch reads as not bypassed.
SpectrogramComponent::SpectrogramComponent (QuarmontAudioProcessor& processorToShow)
    : processor (processorToShow)
{
    setTitle ("Spectrogram");
    // Paint covers every pixel, so nothing behind it is repainted with it.
    setOpaque (true);

    auto& apvts = processor.apvts;

    for (int band = 0; band < numBands; ++band)
    {
        for (int p = 0; p < numRangeParameters; ++p)
            rangeValues[(size_t) band][(size_t) p] = apvts.getRawParameterValue (bandParameterId (band + 1, (BandParameter) p));

        if (const auto bypassId = findBypassParameterId (apvts, band); bypassId.isNotEmpty())
            bypassValues[(size_t) band] = apvts.getRawParameterValue (bypassId);
    }

    startTimerHz (30);
}

SpectrogramComponent::~SpectrogramComponent()
{
    // A host must never be left with a gesture that no one will close.
    endGesture();
    beforeRing = {};
    afterRing = {};
    waterfallBand = {};
    stopTimer();
}

//==============================================================================
void SpectrogramComponent::setTimeZoom (float zoom)
{
    // No repaint here: followZoom repaints at the next tick, and only if the number of columns
    // shown changes.
    timeZoom = juce::jlimit (4.0f, 20.0f, zoom);
}

void SpectrogramComponent::setShowAfterGain (bool showAfter)
{
    // The view is not part of OverlaySource, since it does not change the overlay; the whole
    // component repaints for the new caption and ring.
    showAfterGain = showAfter ? 1 : 0;
    repaint();
}

void SpectrogramComponent::setSelectedBand (int bandIndex)
{
    // An out-of-range index clamps to the nearest band, so later indexing by selectedBand stays
    // inside the arrays.
    selectedBand = juce::jlimit (0, numBands - 1, bandIndex);
    repaint();
}

void SpectrogramComponent::setWaterfallDrawing (WaterfallDrawing drawing)
{
    waterfallDrawing = drawing;
    repaint();
}

//==============================================================================
float SpectrogramComponent::readBand (int bandIndex, BandParameter parameter) const
{
    // A parameter the tree does not have reads as 0.
    if (const auto* value = rangeValues[(size_t) bandIndex][(size_t) parameter])
        return value->load();

    return 0.0f;
}

float SpectrogramComponent::readSelectedBand (BandParameter parameter) const
{
    return readBand (selectedBand, parameter);
}

SelectedBandValues SpectrogramComponent::readSelectedBandValues() const
{
    // The order low, high, min, max must match SelectedBandValues' members.
    return { readSelectedBand (freqLowParam), readSelectedBand (freqHighParam),
             readSelectedBand (levelMinParam), readSelectedBand (levelMaxParam) };
}

SpectrogramComponent::BandValues SpectrogramComponent::readBandValues() const
{
    BandValues values;

    for (int band = 0; band < numBands; ++band)
    {
        for (int p = 0; p < numRangeParameters; ++p)
            values.ranges[(size_t) band][(size_t) p] = readBand (band, (BandParameter) p);

        const auto* bypass = bypassValues[(size_t) band];
        // A switch counts as on from 0.5 upwards. A band with no switch is never bypassed.
        values.bypassed[(size_t) band] = bypass != nullptr && bypass->load() >= 0.5f;
    }

    return values;
}

// Turns every band's values into pixel positions for the given areas, plus its alpha factor.
SpectrogramComponent::BandOverlay SpectrogramComponent::makeBandOverlay (const SpectrogramAreas& areas) const
{
    const auto values = readBandValues();
    BandOverlay overlay;

    for (size_t i = 0; i < numBands; ++i)
    {
        const auto& r = values.ranges[i];
        overlay.records[i] = makeBandMapRecord (areas, r[freqLowParam], r[freqHighParam], r[levelMinParam], r[levelMaxParam]);
        overlay.factors[i] = values.bypassed[i] ? bypassedAlphaFactor : 1.0f;
    }

    return overlay;
}

LevelTagBounds SpectrogramComponent::getLevelTagBounds() const
{
    return levelTagBounds (getAreas(), readSelectedBand (levelMinParam), readSelectedBand (levelMaxParam));
}

//==============================================================================
void SpectrogramComponent::resized()
{
    // The rings must follow the plot's size before the next column is pushed.
    updateImages();
}

void SpectrogramComponent::updateImages()
{
    // A plot with no area leaves the old images untouched, so the rings stay invalid until the
    // first real size.
    const auto plot = getAreas().plot;

    if (plot.getWidth() <= 0 || plot.getHeight() <= 0)
        return;

    for (auto* ring : { &beforeRing, &afterRing })
    {
        if (ring->image.isValid() && ring->image.getWidth() == plot.getWidth() && ring->image.getHeight() == plot.getHeight())
            continue;

        // A new size starts a new history: the old columns would no longer line up with the rows.
        ring->image = juce::Image (juce::Image::RGB, plot.getWidth(), plot.getHeight(), true);
        // Set to the last column so the first push wraps to column 0: with a width of 300, (299 +
        // 1) % 300 is 0.
        ring->newestColumn = plot.getWidth() - 1;
        juce::Graphics g (ring->image);
        g.fillAll (emptyWaterfall);
    }
}

void SpectrogramComponent::timerCallback()
{
    // Sizing comes first so that a spectrum arriving right after a resize lands in images of the
    // current plot. Only the plot repaints, and only when a column was actually taken.
    updateImages();

    if (takeNewestSpectrum())
        repaint (getAreas().plot);

    followZoom();
    followBandValues();
}

bool SpectrogramComponent::takeNewestSpectrum()
{
    float before[numDisplayBins] {};
    float after[numDisplayBins] {};

    // No snapshot means nothing is pushed and nothing repaints.
    if (! processor.getSpectrumSnapshot (before, after, lastSpectrumSerial))
        return false;

    // Both rings are always sized together in updateImages, so the before ring's height serves
    // both.
    const auto& bins = binsOfRows (beforeRing.image.getHeight());
    pushSpectrumColumn (beforeRing, before, bins);
    pushSpectrumColumn (afterRing, after, bins);
    return true;
}

// Caches each row's display bin, rebuilding it only when the height or the sample rate differs. A
// rate of 0 is raised to 1.0 so spectrumBinForRow still gets a positive rate.
const std::vector<int>& SpectrogramComponent::binsOfRows (int height)
{
    // Each row's bin needs a power; they change only with the height and the sample rate.
    const auto sampleRate = juce::jmax (1.0, processor.getSampleRate());

    if ((int) rowBins.size() != height || ! isExactly (sampleRate, rowBinsSampleRate))
    {
        // A negative height yields an empty table, which pushSpectrumColumn then refuses.
        rowBins.resize ((size_t) juce::jmax (0, height));

        for (int row = 0; row < height; ++row)
            rowBins[(size_t) row] = spectrumBinForRow (row, height, sampleRate);

        rowBinsSampleRate = sampleRate;
    }

    return rowBins;
}

void SpectrogramComponent::pushSpectrumColumn (WaterfallRing& ring, const float* values, const std::vector<int>& bins)
{
    auto& image = ring.image;

    // Width 1 is refused as well, and a table whose size differs from the height would leave rows
    // without a bin.
    if (! image.isValid() || image.getWidth() <= 1 || image.getHeight() <= 0 || (int) bins.size() != image.getHeight())
        return;

    // The ring moves on by one column instead of the whole image moving left by one.
    const auto height = image.getHeight();
    ring.newestColumn = (ring.newestColumn + 1) % image.getWidth();
    // Locks only the one column being written, not the whole image.
    const juce::Image::BitmapData column (image, ring.newestColumn, 0, 1, height, juce::Image::BitmapData::writeOnly);

    for (int row = 0; row < height; ++row)
        column.setPixelColour (0, row, spectrumColour (values[bins[(size_t) row]]));
}

// Compares the column count of newestColumns for the current plot with the count seen at the last
// tick.
void SpectrogramComponent::followZoom()
{
    // Only the number of columns shown changes the picture, not the zoom value as such.
    const auto plot = getAreas().plot;
    const auto columns = newestColumns (plot.getWidth(), plot.getHeight(), timeZoom).getWidth();

    if (columns != columnsShown)
    {
        columnsShown = columns;
        repaint (plot);
    }
}

// On the first tick anyValuesSeen is false, so it always repaints and always calls
// onBandBypassChanged once.
void SpectrogramComponent::followBandValues()
{
    // The host and automation change the bands without telling the window; the tick looks.
    const auto values = readBandValues();

    // Bitwise, so that any change at all counts.
    const auto sameRanges = std::memcmp (values.ranges.data(), valuesSeen.ranges.data(), sizeof (values.ranges)) == 0;

    if (anyValuesSeen && sameRanges && values.bypassed == valuesSeen.bypassed)
        return;

    const auto bypassChanged = ! anyValuesSeen || values.bypassed != valuesSeen.bypassed;
    valuesSeen = values;
    anyValuesSeen = true;
    repaint();

    // The callback fires only on bypass changes, not on range changes.
    if (bypassChanged && onBandBypassChanged)
        onBandBypassChanged();
}

//==============================================================================
void SpectrogramComponent::paint (juce::Graphics& g)
{
    const auto areas = getAreas();
    // Read once so every drawer in this paint uses the same values, even if automation moves a
    // band meanwhile.
    const auto bands = makeBandOverlay (areas);

    // Where our own stretch put the grid and the band stripes in through the tables, they are not
    // drawn again.
    const auto overlaidArea = drawWaterfall (g, areas.plot, bands);
    {
        // The saved state keeps the exclusions to the grid and stripes. Labels, level columns and
        // captions draw everywhere. An empty list, as on the plain path, excludes nothing.
        const juce::Graphics::ScopedSaveState state (g);

        for (const auto& part : overlaidArea)
            g.excludeClipRegion (part);

        drawFrequencyGrid (g, areas.plot);
        drawBandStripes (g, areas.plot, bands);
    }

    // drawLevelColumns must run before drawCaptions: its last value tag leaves the small bold font
    // that the captions use.
    drawSelectedBandLabels (g, areas.plot, bands);
    drawLevelColumns (g, areas, bands);
    drawCaptions (g, areas);
}

juce::RectangleList<int> SpectrogramComponent::drawWaterfall (juce::Graphics& g, juce::Rectangle<int> plot, const BandOverlay& bands)
{
    // Chosen freshly at each paint, so a view switch shows the other history at once.
    const auto& ring = showAfterGain != 0 ? afterRing : beforeRing;

    if (! ring.image.isValid())
    {
        g.fillAll (background);
        g.fillRect (plot);  // the context's colour, black at the start of paint
        // An empty list lets the grid and stripes draw over the whole plot.
        return {};
    }

    {
        // The waterfall covers the plot, so only what lies around it needs the background.
        const juce::Graphics::ScopedSaveState state (g);
        // Excluding the plot first means the waterfall's pixels are painted only once.
        g.excludeClipRegion (plot);
        g.fillAll (background);
    }

    // The newest columns, each stretched to about timeZoom pixels.
    const auto source = newestColumns (ring.image.getWidth(), ring.image.getHeight(), timeZoom);
    const auto scale = wholeDeviceScale (g);

    if (waterfallDrawing == WaterfallDrawing::ownStretch && scale > 0)
    {
        const auto& overlay = overlayFor (plot, scale, bands);
        drawOwnStretch (g, plot, ring, source.getWidth(), scale, overlay);
        return overlay.place.area;
    }

    // unrolled gives a plot-sized picture with the newest column at the right. The source
    // rectangle picks the newest columns, and drawImage stretches them across the whole plot.
    g.drawImage (ring.unrolled(), plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight(), false);
    return {};
}

// Renders the plot in device pixels, one band of rows at a time, into waterfallBand and draws each
// band scaled back down to logical pixels.
void SpectrogramComponent::drawOwnStretch (juce::Graphics& g, juce::Rectangle<int> plot, const WaterfallRing& ring, int numColumns,
                                           int scale, const Overlay& overlay)
{
    const auto width = ring.image.getWidth() * scale;

    // Reused across paints and remade only when the ring width or the scale changes. A ring 600
    // wide at scale 2 needs a 1200 x 64 band.
    if (waterfallBand.getWidth() != width || waterfallBand.getHeight() != waterfallBandRows * scale)
        waterfallBand = juce::Image (juce::Image::RGB, width, waterfallBandRows * scale, false, juce::SoftwareImageType());

    // Only the bands of rows that this paint can change are made.
    const auto clip = g.getClipBounds().getIntersection (plot) - plot.getPosition();

    // The first top is the clip's top rounded down to a multiple of 32, so bands start on the same
    // rows at every paint: a clip starting at row 70 begins at 64.
    for (auto top = clip.getY() / waterfallBandRows * waterfallBandRows; top < clip.getBottom(); top += waterfallBandRows)
    {
        // The last band may be short: a plot 100 rows tall gets bands at 0, 32, 64 and 96, the
        // last with 4 rows.
        const auto rows = juce::jmin (waterfallBandRows, plot.getHeight() - top);
        // The band starting at device row top * scale is rendered with the overlay's tables and
        // the columns it may fill.
        stretch.render (ring, numColumns, ring.image.getWidth(), (float) scale, waterfallBand, &overlay.tables, overlay.place.columns, top * scale);

        // Drawn as a picture of the band's rows alone: JUCE clips a picture's whole area for every draw.
        g.drawImageTransformed (waterfallBand.getClippedImage ({ 0, 0, width, rows * scale }),
                                juce::AffineTransform::scale (1.0f / (float) scale)
                                    .translated ((float) plot.getX(), (float) (plot.getY() + top)));
    }
}

// Rebuilds the overlay tables only when the bands, selection, scale or plot differ from the last
// build. The reference returned stays valid until the next rebuild.
const SpectrogramComponent::Overlay& SpectrogramComponent::overlayFor (juce::Rectangle<int> plot, int scale, const BandOverlay& bands)
{
    const OverlaySource wanted { bands, selectedBand, scale, plot };

    if (overlayRead && wanted == overlaySource)
        return plotOverlay;

    // The tables are read by letting JUCE draw the grid and stripes into the plot the tables
    // supply, so both paths draw the same overlay.
    plotOverlay.tables.read (plot, scale, { borderColour(), borderThickness }, [this, &bands] (juce::Graphics& g, juce::Rectangle<int> widePlot)
    {
        drawFrequencyGrid (g, widePlot);
        drawBandStripes (g, widePlot, bands);
    });

    plotOverlay.place = overlaidPlace (plot, scale);
    overlaySource = wanted;
    overlayRead = true;
    return plotOverlay;
}

SpectrogramComponent::OverlaidPlace SpectrogramComponent::overlaidPlace (juce::Rectangle<int> plot, int scale)
{
    // JUCE draws the overlay where it is not the same all along the row: the plot's left edge and
    // the start of the grid labels' rows.
    const auto labelRowStarts = gridLabelRowStarts (plot);
    OverlaidPlace place;
    // Starts from the whole plot, then removes the left-edge strip and every label's row starts,
    // which JUCE draws instead.
    place.area = plot;
    place.area.subtract (plot.withWidth (plotLeftEdgeWidth));
    place.area.subtract (labelRowStarts);
    // In every row the overlay begins after the left edge: at scale 2 that is device column 4.
    place.columns.first = plotLeftEdgeWidth * scale;
    // Rows listed in laterRows start after the label's right edge instead: at scale 2, (4 + 38) *
    // 2 = 84.
    place.columns.firstInLaterRows = (gridLabelInset + gridLabelWidth) * scale;

    for (const auto& start : labelRowStarts)
        place.columns.laterRows.addRange ({ (start.getY() - plot.getY()) * scale, (start.getBottom() - plot.getY()) * scale });

    return place;
}

bool SpectrogramComponent::OverlaySource::operator== (const OverlaySource& other) const noexcept
{
    // Bitwise, as the tables follow any change at all.
    return std::memcmp (&bands.records, &other.bands.records, sizeof (bands.records)) == 0
        && std::memcmp (&bands.factors, &other.bands.factors, sizeof (bands.factors)) == 0
        && selectedBand == other.selectedBand && scale == other.scale && plot == other.plot;
}

// Draws the border and each frequency's line and label. Labels of 1000 and above get one decimal
// and a k: 1000 gives "1.0k", 10000 gives "10.0k", 120 gives "120".
void SpectrogramComponent::drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<int> plot) const
{
    g.setColour (borderColour());
    g.drawRect (plot, borderThickness);

    g.setFont (juce::FontOptions (10.5f));

    for (const auto frequency : gridFrequencies)
    {
        g.setColour (white (0.12f));
        g.drawHorizontalLine (gridLineY (plot, frequency), (float) plot.getX(), (float) plot.getRight());
        g.setColour (white (0.65f));
        const auto label = frequency >= 1000.0f ? juce::String (frequency / 1000.0f, 1) + "k" : juce::String ((int) frequency);
        g.drawText (label, gridLabelBox (plot, frequency), juce::Justification::left, false);
    }
}

void SpectrogramComponent::drawBandStripes (juce::Graphics& g, juce::Rectangle<int> plot, const BandOverlay& bands) const
{
    const auto left = (float) plot.getX();
    const auto right = (float) plot.getRight();

    for (int i = 0; i < numBands; ++i)
    {
        const auto& r = bands.records[(size_t) i];
        const auto sel = i == selectedBand;
        const auto factor = bands.factors[(size_t) i];
        const auto colour = bandColour (i);
        const auto top = roundToNearest (juce::jmin (r.yLowFreq, r.yHighFreq));
        const auto bottom = roundToNearest (juce::jmax (r.yLowFreq, r.yHighFreq));

        g.setColour (colour.withAlpha ((sel ? 0.18f : 0.07f) * factor));
        g.fillRect (plot.getX(), top, plot.getWidth(), juce::jmax (bottom - top, 1));

        g.setColour (colour.withAlpha ((sel ? 0.95f : 0.58f) * factor));
        const auto thickness = sel ? 2.4f : 1.2f;
        g.drawLine (left, r.yLowFreq, right, r.yLowFreq, thickness);
        g.drawLine (left, r.yHighFreq, right, r.yHighFreq, thickness);
    }
}

// The upper row shows the high frequency with "Band n" (counted from 1) beside it, and the lower
// row shows the low frequency.
void SpectrogramComponent::drawSelectedBandLabels (juce::Graphics& g, juce::Rectangle<int> plot, const BandOverlay& bands) const
{
    // The selected band's labels stay at full strength even when it is bypassed: they are what
    // the user is editing.
    const auto& selected = bands.records[(size_t) selectedBand];
    const auto rows = frequencyLabelRows (plot, selected.yLowFreq, selected.yHighFreq);
    g.setColour (white (0.85f));
    g.setFont (juce::FontOptions (12.0f, juce::Font::bold));
    g.drawText (juce::String (selected.highFreq, 0) + " Hz", plot.getX() + 6, rows.upperTop, 120, 14, juce::Justification::left, false);
    g.drawText (juce::String (selected.lowFreq, 0) + " Hz", plot.getX() + 6, rows.lowerTop, 120, 14, juce::Justification::left, false);
    g.setColour (bandColour (selectedBand).withAlpha (0.96f));
    g.drawText ("Band " + juce::String (selectedBand + 1), plot.getX() + 128, rows.upperTop, 72, 14, juce::Justification::left, false);
}

void SpectrogramComponent::drawLevelColumns (juce::Graphics& g, const SpectrogramAreas& areas, const BandOverlay& bands) const
{
    const auto scale = areas.levelScale;
    const auto scaleBounds = scale.toFloat();
    // Top is spectrumColour (1) and bottom spectrumColour (0). Each stop at position p gets
    // spectrumColour (1 - p), so the scale shows the waterfall colour for each height.
    juce::ColourGradient scaleGradient (spectrumColour (1.0f), scaleBounds.getX(), scaleBounds.getY(),
                                        spectrumColour (0.0f), scaleBounds.getX(), scaleBounds.getBottom(), false);

    for (const auto position : { 0.16f, 0.34f, 0.52f, 0.70f, 0.86f })
        scaleGradient.addColour (position, spectrumColour (1.0f - position));

    g.setGradientFill (scaleGradient);
    g.fillRoundedRectangle (scaleBounds, 4.0f);
    g.setColour (white (0.45f));
    g.drawRoundedRectangle (scaleBounds, 4.0f, 1.0f);

    const auto rangeBounds = areas.levelRange.toFloat();
    g.setColour (juce::Colour (0xff101a2c));
    g.fillRoundedRectangle (rangeBounds, 4.0f);
    g.setColour (white (0.22f));
    g.drawRoundedRectangle (rangeBounds, 4.0f, 1.0f);

    g.setFont (juce::FontOptions (10.5f));

    // Ticks every 20 dB from 0 down to -80, labelled to the scale's left.
    for (const auto level : { 0.0f, -20.0f, -40.0f, -60.0f, -80.0f })
    {
        const auto y = roundToNearest (levelToY (scale, level));
        g.setColour (white (0.18f));
        g.drawHorizontalLine (y, scaleBounds.getX(), scaleBounds.getRight());
        g.setColour (white (0.68f));
        g.drawText (juce::String (level, 0), scale.getX() - 38, y - 7, 34, 14, juce::Justification::right, false);
    }

    for (int i = 0; i < numBands; ++i)
    {
        const auto& r = bands.records[(size_t) i];
        const auto sel = i == selectedBand;
        g.setColour (bandColour (i).withAlpha ((sel ? 0.95f : 0.58f) * bands.factors[(size_t) i]));
        const auto thickness = sel ? 2.2f : 1.2f;
        g.drawLine (scaleBounds.getX(), r.yLowLevel, scaleBounds.getRight(), r.yLowLevel, thickness);
        g.drawLine (scaleBounds.getX(), r.yHighLevel, scaleBounds.getRight(), r.yHighLevel, thickness);
    }

    for (int i = 0; i < numBands; ++i)
    {
        const auto& r = bands.records[(size_t) i];
        const auto sel = i == selectedBand;
        const auto factor = bands.factors[(size_t) i];
        const auto top = std::round (juce::jmin (r.yLowLevel, r.yHighLevel));
        const auto bottom = std::round (juce::jmax (r.yLowLevel, r.yHighLevel));
        // Edges are rounded, the bar is at least 1 pixel tall, and it is cut to the column, so
        // levels beyond the column are clipped.
        const auto bar = juce::Rectangle<float> (rangeBounds.getX() + 1.0f, top, rangeBounds.getWidth() - 2.0f, juce::jmax (bottom - top, 1.0f))
                             .getIntersection (rangeBounds);

        g.setColour (bandColour (i).withAlpha (factor * (sel ? 0.42f : 0.24f)));
        g.fillRect (bar);

        if (sel)
        {
            g.setColour (bandColour (i).withAlpha (factor * 0.82f));
            g.drawRect (bar, 1.0f);
        }
    }

    const auto& selected = bands.records[(size_t) selectedBand];
    const auto tags = getLevelTagBounds();
    drawValueTag (g, tags.lowTag, juce::String (selected.lowLevel, 1));
    drawValueTag (g, tags.highTag, juce::String (selected.highLevel, 1));
}

void SpectrogramComponent::drawCaptions (juce::Graphics& g, const SpectrogramAreas& areas) const
{
    // The captions keep the value tags' small bold font.
    const auto& plot = areas.plot;
    // Kept at 0 or below, so the captions stay inside the component when the plot is less than 16
    // pixels from the top.
    const auto captionY = juce::jmax (plot.getY() - 16, 0);
    g.setColour (white (0.75f));
    g.drawText ("Freq", plot.getX(), captionY, 70, 16, juce::Justification::left, false);
    g.drawText ("Level", areas.levelScale.getX() - 4, captionY, 70, 16, juce::Justification::left, false);
    g.drawText ("dB", areas.levelScale.getX() - 36, captionY, 34, 16, juce::Justification::right, false);
    g.setColour (white (0.85f));
    g.drawText (showAfterGain != 0 ? "View: After Gain" : "View: Before Gain", plot.getRight() - 170, captionY, 170, 16,
                juce::Justification::right, false);
}

void SpectrogramComponent::drawValueTag (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text) const
{
    g.setColour (juce::Colour (0xff091322).withAlpha (0.62f));
    g.fillRoundedRectangle (bounds.toFloat(), 2.5f);
    g.setColour (white (0.93f));
    g.setFont (juce::FontOptions (9.0f, juce::Font::bold));
    g.drawText (text, bounds, juce::Justification::centred, false);
}

//==============================================================================
juce::String SpectrogramComponent::parameterIdForTarget (int target) const
{
    // Built from the current selection each time: the selection may change during a drag.
    const auto parameter = parameterForTarget (target);
    return parameter != numBandParameters ? bandParameterId (selectedBand + 1, parameter) : juce::String();
}

void SpectrogramComponent::endGesture()
{
    // Safe to call repeatedly: after the first call, gestureParameter is null.
    if (gestureParameter != nullptr)
    {
        gestureParameter->endChangeGesture();
        gestureParameter = nullptr;
    }
}

void SpectrogramComponent::mouseDown (const juce::MouseEvent& event)
{
    // The target is stored even when it is dragNone, so the following dragTo and mouseDrag calls
    // do nothing.
    const auto target = findDragTarget (getAreas(), event.position, readSelectedBandValues());
    dragTarget = target;

    if (target != dragNone)
    {
        // Any gesture still open is closed before a new one opens, so the host sees at most one at
        // a time.
        endGesture();

        if (const auto id = parameterIdForTarget (target); id.isNotEmpty())
            if ((gestureParameter = processor.apvts.getParameter (id)) != nullptr)
                gestureParameter->beginChangeGesture();
    }

    // A press on an edge moves it to the pointer at once.
    dragTo (event.position);
}

void SpectrogramComponent::mouseDrag (const juce::MouseEvent& event)
{
    dragTo (event.position);
}

void SpectrogramComponent::mouseUp (const juce::MouseEvent&)
{
    endGesture();
    dragTarget = dragNone;
}

// Frequency edges stay at least 10 Hz from the other edge, and level limits at least 3 dB apart.
// With the high edge at 2000 Hz, dragging the low edge to 2500 writes 1990.
void SpectrogramComponent::dragTo (juce::Point<float> position)
{
    const auto areas = getAreas();
    const auto y = position.y;

    switch (dragTarget)
    {
        case dragFreqLow:
            setParameterValue (parameterIdForTarget (dragFreqLow),
                               juce::jmin (readSelectedBand (freqHighParam) - 10.0f, yToFrequency (areas.plot, y)));
            break;

        case dragFreqHigh:
            setParameterValue (parameterIdForTarget (dragFreqHigh),
                               juce::jmax (readSelectedBand (freqLowParam) + 10.0f, yToFrequency (areas.plot, y)));
            break;

        case dragLevelMin:
            setParameterValue (parameterIdForTarget (dragLevelMin),
                               juce::jmin (readSelectedBand (levelMaxParam) - 3.0f, yToLevel (areas.levelScale, y, dragLevelMin)));
            enforceLevelGap();
            break;

        case dragLevelMax:
            setParameterValue (parameterIdForTarget (dragLevelMax),
                               juce::jmax (readSelectedBand (levelMinParam) + 3.0f, yToLevel (areas.levelScale, y, dragLevelMax)));
            enforceLevelGap();
            break;

        default:
            break;
    }
}

// Only the dragged limit is rewritten. For example, if levelMin reads -10 and levelMax reads -12
// while min is dragged, min is written as -15.
void SpectrogramComponent::enforceLevelGap()
{
    // The parameter's range may have clamped the last write back into the gap.
    const auto levelMin = readSelectedBand (levelMinParam);
    const auto levelMax = readSelectedBand (levelMaxParam);

    if (levelMax - 3.0f >= levelMin)
        return;

    if (dragTarget == dragLevelMin)
        setParameterValue (parameterIdForTarget (dragLevelMin), levelMax - 3.0f);
    else if (dragTarget == dragLevelMax)
        setParameterValue (parameterIdForTarget (dragLevelMax), levelMin + 3.0f);
}

// A parameter the tree lacks is ignored. The value is clamped to the range, then normalised: on a
// -60..0 range, -100 becomes -60 and so 0.0. The write happens inside the gesture mouseDown
// opened.
void SpectrogramComponent::setParameterValue (const juce::String& parameterId, float plainValue)
{
    auto* parameter = processor.apvts.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (juce::jlimit (range.start, range.end, plainValue)));
}
} // namespace quarmont
