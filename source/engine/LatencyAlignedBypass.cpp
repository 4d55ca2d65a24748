/*
 * Keeps a ring of the last latencySamples inputs per channel and crossfades between the processed
 * scratch and that delayed input. Within each chunk, the header's process() calls delayInPlace and
 * then mixProcessedInto for every channel, and calls advanceFade once after them all, so every
 * channel of a chunk mixes from the same fadePosition. While processed and at rest it calls only
 * writeIntoDelay, which keeps the rings current for a later switch.
 */
#include "engine/LatencyAlignedBypass.h"

#include <cmath>

namespace quarmont
{
void LatencyAlignedBypass::prepare (double sampleRate, int numChannels)
{
    // A rate that is zero, negative, NaN or infinite falls back to 44100. At 48000 the fade is
    // lround(0.008 × 48000) = 384 samples.
    const auto rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    // The 1.0e7 cap bounds the length at 80000, and the floor of 1 keeps the later divisions by
    // fadeLength away from zero.
    fadeLength = std::max (1, (int) std::lround (bypassFadeSeconds * std::min (rate, 1.0e7)));

    delayLines.clear();
    delayLines.resize ((size_t) std::max (numChannels, 0));

    for (auto& line : delayLines)
        line.samples.assign (latencySamples, 0.0f);

    reset();
}

void LatencyAlignedBypass::reset() noexcept
{
    for (auto& line : delayLines)
    {
        std::fill (line.samples.begin(), line.samples.end(), 0.0f);
        line.position = 0;
    }

    fadePosition = 0;
}

void LatencyAlignedBypass::delayInPlace (DelayLine& line, float* samples, int numSamples) noexcept
{
    // Each input takes the place of the one latencySamples older, which comes out instead.
    for (int done = 0; done < numSamples;)
    {
        // Each pass stops at the ring's end, so the swap never runs past the storage; the position
        // then wraps to 0 and the next pass goes on from there.
        const auto count = std::min (numSamples - done, latencySamples - line.position);
        std::swap_ranges (samples + done, samples + done + count, line.samples.data() + line.position);
        line.position = (line.position + count) % latencySamples;
        done += count;
    }
}

void LatencyAlignedBypass::writeIntoDelay (DelayLine& line, const float* samples, int numSamples) noexcept
{
    // What delayInPlace does to the line, without giving the older samples back.
    for (int done = 0; done < numSamples;)
    {
        const auto count = std::min (numSamples - done, latencySamples - line.position);
        std::copy (samples + done, samples + done + count, line.samples.data() + line.position);
        line.position = (line.position + count) % latencySamples;
        done += count;
    }
}

void LatencyAlignedBypass::mixProcessedInto (float* dry, int numSamples, bool bypassed) const noexcept
{
    const auto target = bypassed ? fadeLength : 0;

    // At rest on either side the output is that side exactly, not a product with a weight of 1.
    if (fadePosition == target)
    {
        if (! bypassed)
            std::copy (processed.data(), processed.data() + numSamples, dry);

        return;
    }

    const auto step = bypassed ? 1 : -1;
    auto position = fadePosition;

    for (int i = 0; i < numSamples; ++i)
    {
        // The position moves before the sample is mixed. With fadeLength 384 and a fade starting
        // at 0 towards bypass, sample 0 already takes a dry weight of 1/384.
        if (position != target)
            position += step;

        const auto wet = processed[(size_t) i];

        // At fadeLength the sample is left untouched, since it already holds the delayed input.
        if (position == 0)
            dry[i] = wet;
        else if (position < fadeLength)
            dry[i] = wet + ((float) position / (float) fadeLength) * (dry[i] - wet);
    }
}

void LatencyAlignedBypass::advanceFade (int numSamples, bool bypassed) noexcept
{
    // Clamps to the same end the per-sample steps of mixProcessedInto reach, so the next chunk
    // starts where this one's mix stopped.
    fadePosition = bypassed ? std::min (fadeLength, fadePosition + numSamples)
                            : std::max (0, fadePosition - numSamples);
}
} // namespace quarmont
