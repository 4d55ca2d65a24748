// quarmont-soak: a long session's worth of what a DAW does to the plug-in, in one host process, and
// what it costs in memory. Eight instances of the built bundle play noise in real time on one audio
// thread (blocks of 512 at 48 kHz) with their parameters automated, while the message thread opens
// and closes the editor of one of them, saves each instance's state and restores it into another,
// and saves presets that the next window lists. It prints the process's resident memory at the
// start and the end and its growth per hour.
//
//   quarmont-soak [--plugin PATH] [--minutes M]
//
// Run it under an X display (xvfb-run -a). HOME is a fresh temporary folder for the run, so the
// presets it saves are its own.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <thread>
#include <vector>

#include "hosting/PluginHost.h"
#include "support/XErrorTolerance.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numInstances = 8;

using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

/** The process's resident memory in MiB, as the kernel counts it. */
double residentMiB()
{
    std::ifstream status ("/proc/self/status");
    std::string key;

    while (status >> key)
    {
        if (key == "VmRSS:")
        {
            double kib = 0.0;
            status >> kib;
            return kib / 1024.0;
        }

        status.ignore (std::numeric_limits<std::streamsize>::max(), '\n');
    }

    return -1.0;
}

/** Plays noise through every instance at the pace of a real audio device and automates a few of
    each instance's parameters the way a host's automation lanes do, until destroyed. */
class RealTimeSession
{
public:
    explicit RealTimeSession (Instances& instancesToPlay)
        : instances (instancesToPlay), thread ([this] { run(); }) {}

    ~RealTimeSession()
    {
        running = false;
        thread.join();
    }

    std::atomic<long> blocks { 0 }, lateBlocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (11);
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto due = std::chrono::steady_clock::now();

        for (long block = 0; running; ++block)
        {
            for (size_t i = 0; i < instances.size(); ++i)
            {
                automate (*instances[i], block, (int) i);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int n = 0; n < blockSize; ++n)
                        buffer.setSample (ch, n, 0.3f * (2.0f * random.nextFloat() - 1.0f));

                instances[i]->processBlock (buffer, midi);
            }

            ++blocks;
            due += period;

            if (std::chrono::steady_clock::now() > due)
                ++lateBlocks;

            std::this_thread::sleep_until (due);
        }
    }

    /** Slow sweeps of a few parameters, a different phase for each instance. */
    static void automate (juce::AudioPluginInstance& instance, long block, int index)
    {
        const auto& parameters = instance.getParameters();

        for (int p = index; p < parameters.size(); p += 7)
        {
            const auto phase = (double) block * 0.002 + p * 0.37;
            parameters[p]->setValue ((float) (0.5 + 0.5 * std::sin (phase)));
        }
    }

    Instances& instances;
    std::atomic<bool> running { true };
    std::thread thread;
};

/** One round of the message thread's part: the editor of the first instance shown and closed,
    every state saved and restored into the next instance, and a preset saved for the next window
    to list. */
void messageThreadRound (Instances& instances, int round, const juce::File& presetFolder)
{
    if (std::unique_ptr<juce::AudioProcessorEditor> editor { instances.front()->createEditorIfNeeded() })
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        quarmont::hosting::runMessageLoopOnEvents (1500);
    }

    quarmont::hosting::runMessageLoopOnEvents (200);

    for (size_t i = 0; i < instances.size(); ++i)
    {
        const auto state = quarmont::hosting::getPluginState (*instances[i]);
        quarmont::hosting::restorePluginState (*instances[(i + 1) % instances.size()], state);

        if (i == 0)
            presetFolder.getChildFile ("Soak " + juce::String (round % 20) + ".quarmontpreset")
                .replaceWithData (state.getData(), state.getSize());
    }

    quarmont::hosting::runMessageLoopOnEvents (300);
}
} // namespace

int main (int argc, char* argv[])
{
    juce::File bundle { QUARMONT_VST3_BUNDLE };
    double minutes = 1.0;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);

        if (option == "--plugin")
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]);
        else if (option == "--minutes")
            minutes = juce::jmax (0.1, juce::String (argv[i + 1]).getDoubleValue());
    }

    // Nothing of the user's: the presets this run saves and the window lists are in a folder of its own.
    const auto home = juce::File::createTempFile ("quarmont-soak");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        quarmont::testing::tolerateXErrors();
        const auto presetFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                      .getChildFile ("Quarmont").getChildFile ("Presets");
        presetFolder.createDirectory();

        Instances instances;

        for (int i = 0; i < numInstances; ++i)
        {
            juce::String error;
            instances.push_back (quarmont::hosting::loadPlugin (bundle, sampleRate, blockSize, 2, error));

            if (instances.back() == nullptr)
            {
                std::cerr << error << "\n";
                home.deleteRecursively();
                return 1;
            }
        }

        std::cout << "Soak: " << numInstances << " instances of " << bundle.getFullPathName() << " for "
                  << minutes << " min\n";
        std::cout << std::fixed << std::setprecision (1);

        RealTimeSession session (instances);

        // The first round fills the caches, fonts and images a host keeps for its life.
        messageThreadRound (instances, 0, presetFolder);
        const auto startMiB = residentMiB();
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                     std::chrono::duration<double> (minutes * 60.0));
        std::cout << "resident memory at the start: " << startMiB << " MiB\n";

        int rounds = 0;
        auto nextReport = start + std::chrono::minutes (1);

        while (std::chrono::steady_clock::now() < end)
        {
            messageThreadRound (instances, ++rounds, presetFolder);

            if (std::chrono::steady_clock::now() >= nextReport)
            {
                const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
                std::cout << "  after " << elapsed / 60.0 << " min: " << residentMiB() << " MiB\n";
                nextReport += std::chrono::minutes (1);
            }
        }

        const auto hours = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() / 3600.0;
        const auto endMiB = residentMiB();
        std::cout << "resident memory at the end: " << endMiB << " MiB after " << hours * 60.0 << " min, "
                  << rounds << " rounds (editor shown, " << numInstances << " states saved and restored, a preset saved), "
                  << session.blocks.load() << " audio blocks of " << numInstances << " instances, "
                  << session.lateBlocks.load() << " late\n";
        std::cout << "growth: " << (endMiB - startMiB) / hours << " MiB per hour\n";

        if (startMiB < 0.0 || endMiB < 0.0)
            status = 1;
    }

    home.deleteRecursively();
    return status;
}
