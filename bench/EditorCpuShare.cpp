// quarmont-editor-cpu: what the open window costs the host's message thread, measured as a user
// meets it. The built Quarmont.vst3 is loaded through JUCE's VST3 hosting (the host tool's code),
// its editor is shown under the X display, and a second thread plays noise in real time in blocks
// of 512 at 48 kHz. For each window state the message thread's CPU time over a stretch of wall
// time is printed as a share of one core, with the window closed for comparison, and beside it
// the pictures per second the window actually showed, counted from outside by the X server's
// DAMAGE extension: a window that skips frames on a busy machine would otherwise look cheaper.
// While measuring, the message loop sleeps until something happens, as a host's loop does.
//
// After the table it prints how soon the window answers after an idle spell (WindowLatency.h).
//
//   quarmont-editor-cpu [--plugin PATH] [--seconds S] [--only closed|default|large|scale2|latency]
//                       [--idle S] [--repeats N]
//
// --only measures one window state (and the closed window to compare with), for a profiler, or
// only the answers; --idle and --repeats set how long the window is left idle before each answer
// is timed (4 s) and how often each is timed (5).
// Run it under a virtual X server (xvfb-run -a) and with nothing else competing for the cores.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <thread>

#include "WindowLatency.h"
#include "WindowRepaintCounter.h"
#include "support/XErrorTolerance.h"
#include "hosting/PluginHost.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Plays noise through the instance at the pace of a real audio device, until destroyed. */
class RealTimeAudio
{
public:
    explicit RealTimeAudio (juce::AudioPluginInstance& instanceToPlay)
        : instance (instanceToPlay), thread ([this] { run(); }) {}

    ~RealTimeAudio()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (7);
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto due = std::chrono::steady_clock::now();

        while (running)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int n = 0; n < blockSize; ++n)
                    buffer.setSample (ch, n, 0.3f * (2.0f * random.nextFloat() - 1.0f));

            instance.processBlock (buffer, midi);
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (due);
        }
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true };
    std::thread thread;
};

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

struct Figures
{
    double share = 0.0;            // of one core, by the message thread
    double framesPerSecond = -1.0; // pictures the window showed; negative when not counted
};

/** The message thread's share of a core while it runs the message loop for the given time, and
    the window's pictures per second meanwhile when there is a counter. */
Figures measureStretch (double seconds, const quarmont::bench::WindowRepaintCounter* repaints)
{
    const auto counting = repaints != nullptr && repaints->isCounting();
    const auto repaintsStart = counting ? repaints->getRepaints() : 0;
    const auto cpuStart = threadCpuSeconds();
    const auto wallStart = juce::Time::getMillisecondCounterHiRes();
    quarmont::hosting::runMessageLoopOnEvents ((int) (seconds * 1000.0));
    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 0.001;

    Figures figures;
    figures.share = (threadCpuSeconds() - cpuStart) / wall;

    if (counting)
        figures.framesPerSecond = (double) (repaints->getRepaints() - repaintsStart) / wall;

    return figures;
}

struct WindowState
{
    const char* key; // for --only
    const char* name;
    bool open;
    int width, height;
    float scale; // the content scale a HiDPI host sets
};

/** Opens the window in the given state (if any), lets it settle, and measures. */
Figures measure (juce::AudioPluginInstance& instance, const WindowState& state, bool withAudio, double seconds)
{
    std::unique_ptr<RealTimeAudio> audio;

    if (withAudio)
        audio = std::make_unique<RealTimeAudio> (instance);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<quarmont::bench::WindowRepaintCounter> repaints; // destroyed before the window

    if (state.open)
    {
        editor.reset (instance.createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "The plug-in has no editor\n";
            return {};
        }

        quarmont::testing::tolerateXErrors();

        if (state.scale > 1.0f)
            editor->setScaleFactor (state.scale);

        editor->addToDesktop (0);
        editor->setVisible (true);

        // Counting starts with the host's window; the plug-in's view, made inside it shortly
        // after, is picked up as it appears.
        if (auto* peer = editor->getPeer())
            repaints = std::make_unique<quarmont::bench::WindowRepaintCounter> (
                (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());

        quarmont::hosting::pumpMessages (300);

        if (state.width > 0)
            editor->setSize (state.width, state.height);
    }

    // Opening, resizing and the first pictures are not what a user keeps paying for.
    quarmont::hosting::pumpMessages (1500);
    const auto figures = measureStretch (seconds, repaints.get());

    if (editor != nullptr)
    {
        std::cout << "    (" << state.name << (withAudio ? ", audio" : ", no audio") << ": host window "
                  << editor->getWidth() << " x " << editor->getHeight();

        if (repaints != nullptr && repaints->isCounting())
            std::cout << ", repaints counted on " << repaints->getNumWindowsWatched() << " X windows";
        else
            std::cout << ", no X DAMAGE extension to count repaints with";

        std::cout << ")\n";
    }

    repaints = nullptr;
    editor = nullptr;
    quarmont::hosting::pumpMessages (200);
    return figures;
}

juce::String percent (double share)
{
    return juce::String (share * 100.0, 1) + " %";
}

juce::String frames (const Figures& figures)
{
    return figures.framesPerSecond < 0.0 ? juce::String ("frames: n/a")
                                         : juce::String (figures.framesPerSecond, 1) + " frames/s";
}
} // namespace

int main (int argc, char* argv[])
{
    juce::File bundle { QUARMONT_VST3_BUNDLE };
    double seconds = 8.0, idleSeconds = 4.0;
    int repeats = 5;
    juce::String only;

    const WindowState states[] { { "closed", "closed", false, 0, 0, 1.0f },
                                 { "default", "1140 x 760 (default)", true, 0, 0, 1.0f },
                                 { "large", "2280 x 1520", true, 2280, 1520, 1.0f },
                                 { "scale2", "1140 x 760 at content scale 2", true, 0, 0, 2.0f } };

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);

        if (option == "--plugin")
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        else if (option == "--seconds")
            seconds = juce::jmax (1.0, juce::String (argv[i + 1]).getDoubleValue());
        else if (option == "--only")
            only = argv[i + 1];
        else if (option == "--idle")
            idleSeconds = juce::jmax (0.0, juce::String (argv[i + 1]).getDoubleValue());
        else if (option == "--repeats")
            repeats = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
    }

    const auto onlyLatency = only == "latency";

    if (only.isNotEmpty() && ! onlyLatency
        && std::none_of (std::begin (states), std::end (states), [&] (const auto& s) { return only == s.key; }))
    {
        std::cerr << "--only takes closed, default, large, scale2 or latency\n";
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    quarmont::testing::tolerateXErrors();
    juce::String error;
    auto instance = quarmont::hosting::loadVst3 (bundle, sampleRate, blockSize, 2, error);

    if (instance == nullptr)
    {
        std::cerr << error << "\n";
        return 1;
    }

    std::cout << "Message thread's share of one core, " << seconds << " s per figure, " << bundle.getFullPathName() << "\n";
    double closed[2] {};
    juce::StringArray rows;
    constexpr int nameWidth = 32, cellWidth = 52;

    for (const auto& state : states)
    {
        // The closed window is always measured: the others are told as what they add to it.
        if (onlyLatency || (only.isNotEmpty() && state.open && only != state.key))
            continue;

        Figures figures[2];

        for (int withAudio = 1; withAudio >= 0; --withAudio)
            figures[withAudio] = measure (*instance, state, withAudio != 0, seconds);

        if (! state.open)
        {
            closed[0] = figures[0].share;
            closed[1] = figures[1].share;
        }

        const auto cell = [&] (int withAudio)
        {
            const auto share = figures[withAudio].share;
            return (state.open ? percent (share - closed[withAudio]) + " beyond closed (" + percent (share) + "), "
                                     + frames (figures[withAudio])
                               : percent (share))
                .paddedRight (' ', cellWidth);
        };

        rows.add ((juce::String (state.name).paddedRight (' ', nameWidth) + cell (1) + cell (0)).trimEnd());
    }

    if (! onlyLatency)
    {
        std::cout << "\n" << juce::String ("window").paddedRight (' ', nameWidth)
                  << juce::String ("audio playing").paddedRight (' ', cellWidth) << "no audio, nothing changing\n";

        for (const auto& row : rows)
            std::cout << row << "\n";
    }

    if (only.isEmpty() || onlyLatency)
        quarmont::bench::printWindowLatencies (*instance, idleSeconds, repeats);

    return 0;
}
