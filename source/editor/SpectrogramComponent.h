#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/PlotOverlayTables.h"
#include "editor/SpectrogramGeometry.h"
#include "editor/WaterfallStretch.h"
#include "engine/EngineConstants.h"

class QuarmontAudioProcessor;

namespace quarmont
{
/** The large display of the window: a scrolling waterfall of channel 0's spectrum (before or
    after the band gains) with the five bands laid over it as frequency stripes, a level scale
    and a level-range column showing every band's level window. The selected band's frequency
    edges and level limits are dragged here directly, each drag one host gesture.

    It reads the parameters only through the processor's tree and the audio only through the
    processor's spectrum snapshot. It is opaque and repaints only what changed: the plot when a
    column arrives or the zoom changes, everything when a band's values, the selection or the
    view change, nothing otherwise. */
class SpectrogramComponent : public juce::Component,
                             public juce::Timer
{
public:
    explicit SpectrogramComponent (QuarmontAudioProcessor& processorToShow);
    ~SpectrogramComponent() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Takes the newest spectrum pair, if any, into both waterfalls, and repaints what that or a
        change of the band parameters (by the host, automation or the mouse) altered. */
    void timerCallback() override;

    /** Called at a tick that finds a band's bypass switched, whoever switched it; the window's band
        buttons and knobs follow through it. */
    std::function<void()> onBandBypassChanged;

    /** How paint puts the waterfall on the plot: by our own stretch of the newest columns, a band
        of rows at a time, with the grid and the band stripes put in through the overlay's tables
        (the default), or by drawing the history scaled and the overlay over it (the plain way,
        which our own matches; also what fractional display scales get). */
    enum class WaterfallDrawing { ownStretch, plain };
    void setWaterfallDrawing (WaterfallDrawing drawing);

    /** Horizontal stretch of the waterfall, limited to 4..20; shows at the next tick. */
    void setTimeZoom (float zoom);
    /** true shows the spectrum after the band gains, false before them. */
    void setShowAfterGain (bool showAfter);
    /** The band the display highlights and edits, limited to 0..4. */
    void setSelectedBand (int bandIndex);

    float getTimeZoom() const noexcept { return timeZoom; }
    bool isShowingAfterGain() const noexcept { return showAfterGain != 0; }
    int getSelectedBand() const noexcept { return selectedBand; }
    DragTarget getDragTarget() const noexcept { return (DragTarget) dragTarget; }
    /** The waterfalls as pictures of the plot's size, the newest column at the right edge. */
    juce::Image getBeforeImage() const { return beforeRing.unrolled(); }
    juce::Image getAfterImage() const { return afterRing.unrolled(); }

    SpectrogramAreas getAreas() const { return computeSpectrogramAreas (getLocalBounds()); }

    /** The selected band's two level value tags (low, high) in the level-range column. */
    LevelTagBounds getLevelTagBounds() const;

private:
    // The display draws freqLow, freqHigh, levelMin and levelMax, the first four band parameters.
    static constexpr int numRangeParameters = levelMaxParam + 1;

    /** What the overlay shows of the five bands: their four range values and bypass switches. */
    struct BandValues
    {
        std::array<std::array<float, numRangeParameters>, numBands> ranges {};
        std::array<bool, numBands> bypassed {};
    };

    /** Each band's drawing record and the factor its alphas are multiplied by. */
    struct BandOverlay
    {
        std::array<BandMapRecord, numBands> records;
        std::array<float, numBands> factors;
    };

    /** What the plot's overlay tables were read for. */
    struct OverlaySource
    {
        BandOverlay bands;
        int selectedBand = 0, scale = 0;
        juce::Rectangle<int> plot;

        bool operator== (const OverlaySource& other) const noexcept;
    };

    /** Where our own stretch puts the overlay in through its tables: the part of the plot (in the
        component's pixels) and the columns of each row of the picture (in device pixels). JUCE
        draws the overlay everywhere else. */
    struct OverlaidPlace
    {
        juce::RectangleList<int> area;
        OverlaidColumns columns;
    };

    struct Overlay
    {
        PlotOverlayTables tables;
        OverlaidPlace place;
    };

    void updateImages();
    bool takeNewestSpectrum();
    const std::vector<int>& binsOfRows (int height);
    void pushSpectrumColumn (WaterfallRing& ring, const float* values, const std::vector<int>& bins);
    void followZoom();
    void followBandValues();

    juce::RectangleList<int> drawWaterfall (juce::Graphics& g, juce::Rectangle<int> plot, const BandOverlay& bands);
    void drawFrequencyGrid (juce::Graphics& g, juce::Rectangle<int> plot) const;
    void drawBandStripes (juce::Graphics& g, juce::Rectangle<int> plot, const BandOverlay& bands) const;
    void drawSelectedBandLabels (juce::Graphics& g, juce::Rectangle<int> plot, const BandOverlay& bands) const;
    void drawLevelColumns (juce::Graphics& g, const SpectrogramAreas& areas, const BandOverlay& bands) const;
    void drawCaptions (juce::Graphics& g, const SpectrogramAreas& areas) const;
    void drawValueTag (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text) const;
    void drawOwnStretch (juce::Graphics& g, juce::Rectangle<int> plot, const WaterfallRing& ring, int numColumns,
                         int scale, const Overlay& overlay);
    const Overlay& overlayFor (juce::Rectangle<int> plot, int scale, const BandOverlay& bands);
    static OverlaidPlace overlaidPlace (juce::Rectangle<int> plot, int scale);

    BandValues readBandValues() const;
    BandOverlay makeBandOverlay (const SpectrogramAreas& areas) const;
    float readBand (int bandIndex, BandParameter parameter) const;
    float readSelectedBand (BandParameter parameter) const;
    SelectedBandValues readSelectedBandValues() const;

    juce::String parameterIdForTarget (int target) const;
    void dragTo (juce::Point<float> position);
    void enforceLevelGap();
    void setParameterValue (const juce::String& parameterId, float plainValue);
    void endGesture();

    QuarmontAudioProcessor& processor;
    WaterfallRing beforeRing;
    WaterfallRing afterRing;
    int lastSpectrumSerial = 0;
    int dragTarget = dragNone;
    juce::RangedAudioParameter* gestureParameter = nullptr;
    float timeZoom = 1.0f;
    int showAfterGain = 0;
    int selectedBand = 0;

    // The band parameters' raw values, found once: the tree's parameters live as long as the processor.
    std::array<std::array<std::atomic<float>*, numRangeParameters>, numBands> rangeValues {};
    std::array<std::atomic<float>*, numBands> bypassValues {};

    // What the ticks have seen, to repaint only on a change.
    BandValues valuesSeen;
    bool anyValuesSeen = false;
    int columnsShown = 0;
    std::vector<int> rowBins;          // the display bin of each waterfall row
    double rowBinsSampleRate = 0.0;    // ... at this sample rate

    WaterfallDrawing waterfallDrawing = WaterfallDrawing::ownStretch;
    WaterfallStretch stretch;
    juce::Image waterfallBand;  // a band of rows of the stretched waterfall, on its way to the window
    Overlay plotOverlay;
    OverlaySource overlaySource;
    bool overlayRead = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrogramComponent)
};
} // namespace quarmont
