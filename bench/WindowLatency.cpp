#include "WindowLatency.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "editor/EditorLayout.h"
#include "hosting/PluginHost.h"
#include "support/ScreenPixels.h"
#include "support/XErrorTolerance.h"

namespace quarmont::bench
{
namespace
{
using Clock = std::chrono::steady_clock;

// How long a change may take before it counts as never shown.
constexpr auto giveUpAfter = std::chrono::seconds (3);

/** Watches a rectangle of the X screen on a thread of its own, from the picture it shows when the
    watch starts until that picture changes, and keeps the moment it did. One watch at a time: the
    screen reader's X connection is used from the watch's thread only. */
class ScreenChangeWatch
{
public:
    explicit ScreenChangeWatch (juce::Rectangle<int> screenArea)
        : area (screenArea), thread ([this] { run(); })
    {
        while (! baselineTaken)
            std::this_thread::yield();
    }

    ~ScreenChangeWatch()
    {
        stopping = true;
        thread.join();
    }

    /** When the screen first showed something else, once it has. */
    std::optional<Clock::time_point> changedAt() const
    {
        if (! changed)
            return std::nullopt;

        return Clock::time_point (Clock::duration (changeTicks.load()));
    }

    bool couldRead() const noexcept { return readable; }

private:
    std::vector<std::uint32_t> grab() const
    {
        return quarmont::testing::readScreenPixels (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }

    void run()
    {
        const auto baseline = grab();
        readable = ! baseline.empty();
        baselineTaken = true;

        while (readable && ! stopping && ! changed)
        {
            if (grab() != baseline)
            {
                changeTicks = Clock::now().time_since_epoch().count();
                changed = true;
            }
        }
    }

    const juce::Rectangle<int> area;
    std::atomic<bool> baselineTaken { false }, readable { false }, stopping { false }, changed { false };
    std::atomic<Clock::rep> changeTicks { 0 };
    std::thread thread;
};

/** A real pointer click at a point of the screen, through the X server's XTest extension. */
bool clickAt (juce::Point<int> screenPoint)
{
    static Display* const display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (display == nullptr || ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        return false;

    XTestFakeMotionEvent (display, -1, screenPoint.x, screenPoint.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XFlush (display);
    return true;
}

/** Leaves the window idle, starts watching the area, acts, and runs the message loop as a host's
    loop does until the screen shows a change. Returns the milliseconds, or nothing if no change
    was shown within giveUpAfter. */
std::optional<double> timeUntilShown (juce::Rectangle<int> screenArea, double idleSeconds, const std::function<void()>& act)
{
    quarmont::hosting::runMessageLoopOnEvents ((int) (idleSeconds * 1000.0));
    ScreenChangeWatch watch (screenArea);

    if (! watch.couldRead())
        return std::nullopt;

    const auto start = Clock::now();
    act();

    while (! watch.changedAt().has_value() && Clock::now() - start < giveUpAfter)
        quarmont::hosting::runMessageLoopOnEvents (20);

    if (const auto shown = watch.changedAt())
        return std::chrono::duration<double, std::milli> (*shown - start).count();

    return std::nullopt;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

juce::String describe (std::vector<double> milliseconds, int attempts)
{
    if (milliseconds.empty())
        return "never shown";

    std::sort (milliseconds.begin(), milliseconds.end());
    const auto ms = [] (double v) { return juce::String (v, 1); };
    auto text = ms (milliseconds.front()) + " / " + ms (milliseconds[milliseconds.size() / 2]) + " / "
                + ms (milliseconds.back()) + " ms";

    if ((int) milliseconds.size() < attempts)
        text << " (" << (attempts - (int) milliseconds.size()) << " of " << attempts << " never shown)";

    return text;
}
} // namespace

void printWindowLatencies (juce::AudioPluginInstance& instance, double idleSeconds, int repeats)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (editor == nullptr)
    {
        std::cout << "The plug-in has no editor\n";
        return;
    }

    quarmont::testing::tolerateXErrors();
    editor->addToDesktop (0);
    editor->setVisible (true);
    quarmont::hosting::pumpMessages (1500);

    // The plug-in's view fills the host's window from its top-left corner, laid out as the editor
    // lays itself out.
    const auto origin = editor->getScreenPosition();
    const auto layout = quarmont::computeEditorLayout (editor->getLocalBounds());
    const auto onScreen = [origin] (juce::Rectangle<int> r) { return r + origin; };

    auto* bypass = findParameter (instance, "Band 1 Bypass");
    auto* upperEdge = findParameter (instance, "Band 1 Frequency High");

    struct Kind
    {
        const char* name;
        juce::Rectangle<int> watched;
        std::function<void (int)> act; // given the attempt's number
    };

    const Kind kinds[] {
        { "click on \"After\" / \"Before\"", onScreen (layout.afterButton.getUnion (layout.beforeButton)),
          [&] (int i) { clickAt (onScreen (i % 2 == 0 ? layout.afterButton : layout.beforeButton).getCentre()); } },
        { "band 1 bypass set by the host", onScreen (layout.bands[0].bandButton),
          [&] (int i) { if (bypass != nullptr) bypass->setValue (i % 2 == 0 ? 1.0f : 0.0f); } },
        { "band 1 upper edge set by the host", onScreen (layout.spectrogram),
          [&] (int i) { if (upperEdge != nullptr) upperEdge->setValue (i % 2 == 0 ? 0.8f : 0.6f); } },
    };

    std::cout << "\nFrom the action to the X screen showing it, the window idle for " << idleSeconds
              << " s before each, " << repeats << " times (fastest / median / slowest):\n";

    for (const auto& kind : kinds)
    {
        std::vector<double> milliseconds;

        for (int i = 0; i < repeats; ++i)
            if (const auto shown = timeUntilShown (kind.watched, idleSeconds, [&] { kind.act (i); }))
                milliseconds.push_back (*shown);

        std::cout << "  " << juce::String (kind.name).paddedRight (' ', 36) << describe (milliseconds, repeats) << "\n";
    }

    editor = nullptr;
    quarmont::hosting::pumpMessages (200);
}
} // namespace quarmont::bench
