// The Linux windows the editor is shown in, and JUCE's drawing into them, both patched for cost
// (third_party/juce-patches): the pixels about to be repainted are cleared only beneath a component
// that is not opaque, since an opaque one paints them all itself (linux-peer-opaque-clear); an RGB
// picture is copied into a window's ARGB image many pixels at a time (renderer-rgb-into-argb).
// A window that has had nothing to show for a while still shows the next repaint within a few
// display ticks.

#include <gtest/gtest.h>

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "support/MessageLoop.h"
#include "support/ScreenPixels.h"
#include "support/XErrorTolerance.h"

namespace
{
constexpr juce::uint32 red = 0xff0000, green = 0x00ff00, black = 0x000000;
constexpr int windowSize = 48, markerSize = 8;

/** Fills itself red on its first paint; after that it paints only a green marker in its top left
    corner, so that the marker on the screen shows that a later paint has reached it. */
class PaintsRedOnce final : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour (paints++ == 0 ? 0xffff0000 : 0xff00ff00));

        if (paints == 1)
            g.fillAll();
        else
            g.fillRect (0, 0, markerSize, markerSize);
    }

private:
    int paints = 0;
};

struct WindowCase
{
    const char* name;
    bool opaque;
    juce::uint32 besideTheMarker; // what the screen shows where the later paint drew nothing
    int left;                     // each kind's window has a place of its own on the screen, so
                                  // that the tests may run at once
};

// By name: gtest would print the case's bytes, a pointer among them, into the test's name.
void PrintTo (const WindowCase& kind, std::ostream* out) { *out << kind.name; }

class WindowPainting : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P (WindowPainting, LaterPaintsClearOnlyBeneathAComponentThatIsNotOpaque)
{
    using quarmont::testing::readScreenPixels;
    using quarmont::testing::runMessagesUntil;

    PaintsRedOnce window;
    window.setOpaque (GetParam().opaque);
    window.setBounds (GetParam().left, 120, windowSize, windowSize);
    // Xvfb runs no window manager; the few X errors that follow from it are harmless.
    quarmont::testing::tolerateXErrors();
    window.addToDesktop (0);
    window.setVisible (true);

    const auto screenAt = [&window] (int x, int y)
    {
        const auto pixels = readScreenPixels (window.getScreenX() + x, window.getScreenY() + y, 1, 1);
        return pixels.empty() ? 0xffffffffu : pixels.front();
    };

    ASSERT_TRUE (runMessagesUntil ([&] { return screenAt (windowSize / 2, windowSize / 2) == red; }))
        << "the first paint never reached the screen";

    window.repaint();

    ASSERT_TRUE (runMessagesUntil ([&] { return screenAt (1, 1) == green; }))
        << "the later paint never reached the screen";

    // The marker and the rest of the window come with the same blit.
    for (const auto& [x, y] : { std::pair { windowSize / 2, windowSize / 2 }, std::pair { markerSize + 1, 1 }, std::pair { windowSize - 1, windowSize - 1 } })
        EXPECT_EQ (screenAt (x, y), GetParam().besideTheMarker) << "at " << x << ", " << y;
}

/** Fills itself with the colour it is given. */
class PaintsColour final : public juce::Component
{
public:
    juce::Colour colour { 0xffff0000 };

    void paint (juce::Graphics& g) override { g.fillAll (colour); }
};

/** Display ticks, with no clock: JUCE calls a vblank attachment from the timer that hands a
    window its pending repaints, at the display's rate. Counted on a window of their own, so that
    the window under test has no vblank listener, which would keep its timer running. */
class DisplayTicks
{
public:
    explicit DisplayTicks (juce::Component& window) : attachment (&window, [this] { ++ticks; }) {}

    int count() const noexcept { return ticks; }

private:
    int ticks = 0;
    juce::VBlankAttachment attachment;
};

/** After the window had nothing to show (for a spell of display ticks: a short one, and one long
    enough that JUCE gives the window's image back), a repaint reaches the screen within a few
    display ticks: the timer that hands repaints to the window still runs at the display's rate,
    or is back at it at once. */
TEST (WindowTimer, ARepaintAfterAnIdleSpellReachesTheScreenWithinAFewDisplayTicks)
{
    using quarmont::testing::readScreenPixels;
    using quarmont::testing::runMessagesUntil;

    quarmont::testing::tolerateXErrors();
    PaintsColour window, reference;

    for (auto* w : { &window, &reference })
    {
        w->setOpaque (true);
        w->setBounds (w == &window ? 280 : 360, 120, windowSize, windowSize);
        w->addToDesktop (0);
        w->setVisible (true);
    }

    DisplayTicks ticks (reference);

    const auto screenAtCentre = [&window]
    {
        const auto pixels = readScreenPixels (window.getScreenX() + windowSize / 2, window.getScreenY() + windowSize / 2, 1, 1);
        return pixels.empty() ? 0xffffffffu : pixels.front();
    };

    ASSERT_TRUE (runMessagesUntil ([&] { return screenAtCentre() == red; })) << "the first paint never reached the screen";

    // A repaint shows at the window's next tick, and the screen a little after: a few ticks is
    // the bound, well short of an idle timer's.
    constexpr int ticksToShow = 5;
    // JUCE gives the image back 3 s after the last paint: 400 ticks is longer at 100 Hz, the rate
    // where the display names none (as here), and at any display's rate up to 130 Hz.
    struct Step { juce::uint32 colour; int idleTicks; };

    for (const auto step : { Step { green, 400 }, Step { red, 60 }, Step { green, 10 }, Step { red, 0 } })
    {
        const auto idleUntil = ticks.count() + step.idleTicks;
        ASSERT_TRUE (runMessagesUntil ([&] { return ticks.count() >= idleUntil; })) << "the display ticks stopped";

        window.colour = juce::Colour (0xff000000 | step.colour);
        window.repaint();
        const auto asked = ticks.count();
        ASSERT_TRUE (runMessagesUntil ([&] { return screenAtCentre() == step.colour; }))
            << "a repaint after " << step.idleTicks << " idle ticks never reached the screen";
        EXPECT_LE (ticks.count() - asked, ticksToShow) << "after " << step.idleTicks << " idle ticks";
    }
}

INSTANTIATE_TEST_SUITE_P (EachKind, WindowPainting,
                          ::testing::Values (
                              // An opaque component's pixels are left for it to paint: what it
                              // does not paint again keeps what it painted before.
                              WindowCase { "Opaque", true, red, 120 },
                              // Beneath any other, the window is cleared before each paint.
                              WindowCase { "NotOpaque", false, black, 200 }),
                          [] (const ::testing::TestParamInfo<WindowCase>& kind) { return std::string (kind.param.name); });

/** An RGB picture drawn into an ARGB image, as a window's paint draws the kept waterfall picture:
    each pixel lands where it belongs with its own colour and alpha 255, whatever the width and the
    offset (groups of sixteen, groups of four and the pixels left over), and nothing beside it is
    touched. */
TEST (RendererMend, AnRgbPictureIntoAnArgbImageKeepsEveryPixel)
{
    constexpr juce::uint32 untouched = 0xff123456;
    juce::Random random (1234);

    for (const auto width : { 1, 2, 3, 4, 5, 7, 8, 9, 21, 22, 37, 70 })
    {
        for (const auto offset : { 0, 1, 3 })
        {
            SCOPED_TRACE (testing::Message() << "width " << width << ", offset " << offset);
            juce::Image picture (juce::Image::RGB, width, 3, false, juce::SoftwareImageType());
            std::vector<juce::Colour> colours;

            for (int y = 0; y < picture.getHeight(); ++y)
                for (int x = 0; x < width; ++x)
                {
                    colours.push_back (juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                     (juce::uint8) random.nextInt (256)));
                    picture.setPixelAt (x, y, colours.back());
                }

            juce::Image target (juce::Image::ARGB, width + 8, 5, false, juce::SoftwareImageType());
            target.clear (target.getBounds(), juce::Colour (untouched));
            {
                juce::Graphics g (target);
                g.drawImageAt (picture, offset, 1);
            }

            for (int y = 0; y < target.getHeight(); ++y)
                for (int x = 0; x < target.getWidth(); ++x)
                {
                    const auto inside = y >= 1 && y < 4 && x >= offset && x < offset + width;
                    const auto expected = inside ? colours[(size_t) ((y - 1) * width + x - offset)].getARGB() : untouched;
                    ASSERT_EQ (target.getPixelAt (x, y).getARGB(), expected) << "at " << x << ", " << y;
                }
        }
    }
}
} // namespace
