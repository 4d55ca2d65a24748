/*
 * Prints Google Benchmark's usual console output, then a summary of its own at the end. ReportRuns
 * passes each batch of runs to the console reporter and collects three per-benchmark maps, keyed
 * "function/args": the best CPU time per iteration, the frames per block and the highest real-time
 * factor. Finalize runs after all benchmarks and reads only these maps and the startup figures. It
 * rates engine frames against the FFT pairs, gives each processBlock run a cost per frame, and
 * checks real-time factors and spectrogram times against fixed targets, printing "met" or
 * "MISSED".
 */
#include "SummaryReporter.h"

#include <algorithm>
#include <cstdio>

#include "engine/EngineConstants.h"
#include "engine/RealFft.h"

namespace quarmont::bench
{
namespace
{
// Stereo 48 kHz through processBlock in blocks of 512.
constexpr double minimumRealTimeFactorDefault = 1400.0;
// Only names starting with "processorRealTime/default" use the default target, and every other
// real-time factor is held to this one, the tiny-input and host-bypassed runs included.
constexpr double minimumRealTimeFactorAllBandsActive = 900.0;

bool startsWith (const std::string& text, const std::string& prefix)
{
    return text.compare (0, prefix.size(), prefix) == 0;
}
} // namespace

void SummaryReporter::ReportRuns (const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns (runs);

    for (const auto& run : runs)
    {
        // Skips aggregate rows such as means and medians, and failed or empty runs; zero
        // iterations would otherwise divide by zero on the next lines.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            continue;

        // For example, function "spectrogramPaint" with args "defaultWindow_width4" becomes
        // "spectrogramPaint/defaultWindow_width4", the form Finalize's prefix tests expect.
        const auto name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        const auto perIteration = run.cpu_accumulated_time / (double) run.iterations;
        const auto known = cpuSecondsPerIteration.find (name);

        // Keeps the fastest repetition: if one run takes 2.1 us and a later one 1.9 us, 1.9 us is
        // stored.
        if (known == cpuSecondsPerIteration.end() || perIteration < known->second)
            cpuSecondsPerIteration[name] = perIteration;

        if (const auto counter = run.counters.find ("frames_per_block"); counter != run.counters.end())
            framesPerIteration[name] = (double) counter->second;

        if (const auto counter = run.counters.find ("realtime_factor"); counter != run.counters.end())
            realTimeFactors[name] = std::max (realTimeFactors[name], (double) counter->second);
    }
}

void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::printf ("\nSummary (CPU time per iteration; best of repetitions)\n");

    const auto find = [this] (const char* name)
    {
        const auto found = cpuSecondsPerIteration.find (name);
        // A missing or non-positive time comes back as 0.0, which every check below treats as not
        // measured.
        return found != cpuSecondsPerIteration.end() && found->second > 0.0 ? found->second : 0.0;
    };

    const auto complexPair = find ("fftwFloor");
    const auto realPair = find ("fftwRealFloor");
    const auto enginePair = find ("engineTransformPair");

    if (complexPair > 0.0)
        std::printf ("  FFTW complex pair, forward + inverse 2048 points:     %8.2f us\n", complexPair * 1.0e6);

    if (realPair > 0.0)
        std::printf ("  FFTW r2c + c2r pair, 2048 points:                     %8.2f us\n", realPair * 1.0e6);

#if ! QUARMONT_BENCH_HAS_FFTW
    std::printf ("  FFTW floor: unavailable (the benchmarks were built without FFTW)\n");
#endif

    if (enginePair > 0.0)
    {
        std::printf ("  the engine's own frame transform, forward + inverse:  %8.2f us\n", enginePair * 1.0e6);
        std::printf ("    on %s\n", quarmont::RealFft (quarmont::fftOrder).describeTransform().c_str());
    }

    for (const auto& [name, seconds] : cpuSecondsPerIteration)
    {
        if (! startsWith (name, "engineFrame"))
            continue;

        std::printf ("  %-40s %8.2f us per frame", name.c_str(), seconds * 1.0e6);

        if (realPair > 0.0)
            std::printf ("  = %5.2f x r2c + c2r pair", seconds / realPair);

        if (complexPair > 0.0)
            std::printf ("  = %5.2f x complex pair", seconds / complexPair);

        std::printf ("\n");
    }

    // A whole block through processBlock, bypass and all, per frame it runs.
    for (const auto& [name, frames] : framesPerIteration)
    {
        // If a block took 100 us and ran 8 frames, this gives 12.5 us per frame; blocks with no
        // recorded time give 0 and are skipped.
        const auto seconds = find (name.c_str()) / frames;

        if (seconds <= 0.0)
            continue;

        std::printf ("  %-40s %8.2f us per frame through processBlock", name.c_str(), seconds * 1.0e6);

        if (complexPair > 0.0)
            std::printf ("  = %5.2f x complex pair", seconds / complexPair);

        std::printf ("\n");
    }

    for (const auto& [name, factor] : realTimeFactors)
    {
        const auto target = startsWith (name, "processorRealTime/default") ? minimumRealTimeFactorDefault
                                                                           : minimumRealTimeFactorAllBandsActive;
        // A factor of 1350 against the 1400 target prints MISSED.
        std::printf ("  %-40s real-time factor %7.1f (target >= %.0f: %s)\n", name.c_str(), factor,
                     target, factor >= target ? "met" : "MISSED");
    }

    if (startup.firstSeconds > 0.0)
        std::printf ("  construct + prepare one instance: first in the process %8.2f ms, a later one %8.2f ms\n",
                     startup.firstSeconds * 1.0e3, startup.laterSeconds * 1.0e3);

    // The display's share of the message thread at 30 ticks and 30 paints a second.
    for (const auto& [name, seconds] : cpuSecondsPerIteration)
    {
        const auto isTick = startsWith (name, "spectrogramTick");

        if (! isTick && ! startsWith (name, "spectrogramPaint"))
            continue;

        // A paint of the whole display at the default size within 1 ms keeps a window that repaints
        // its plot 30 times a second at a few per cent of a core.
        const auto targetMs = isTick ? 0.2 : (startsWith (name, "spectrogramPaint/defaultWindow") ? 1.0 : 0.0);
        std::printf ("  %-46s %8.3f ms", name.c_str(), seconds * 1.0e3);

        if (targetMs > 0.0)
            std::printf ("  (target <= %.1f ms: %s)", targetMs, seconds * 1.0e3 <= targetMs ? "met" : "MISSED");

        std::printf ("\n");
    }

    std::fflush (stdout);
}
} // namespace quarmont::bench
