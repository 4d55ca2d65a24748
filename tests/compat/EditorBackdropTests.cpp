// The rule by which the patched plug-in clients leave the black fill out beneath the editor.

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "compat/juce_patches/EditorBackdrop.h"

namespace
{
struct Editor final : juce::Component
{
    void paint (juce::Graphics&) override {}
};

struct BackdropCase
{
    const char* what;
    bool opaque = true;
    bool visible = true;
    float alpha = 1.0f;
    juce::AffineTransform transform;
    juce::Rectangle<int> editorBounds { 10, 10, 40, 20 };
    juce::Rectangle<int> leftOut; // the area of the backdrop the fill must leave out
};

/** The backdrop's fill as the patched client paints it, onto white: what stays white was left out. */
juce::Image paintBackdrop (const BackdropCase& c)
{
    juce::Component backdrop;
    backdrop.setBounds (0, 0, 200, 100);
    Editor editor;
    editor.setOpaque (c.opaque);
    editor.setVisible (c.visible);
    editor.setAlpha (c.alpha);
    editor.setBounds (c.editorBounds);
    editor.setTransform (c.transform);
    backdrop.addChildComponent (editor);

    juce::Image image (juce::Image::ARGB, 200, 100, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);
    quarmont::jucepatches::excludeWhatAnOpaqueEditorCovers (g, &editor);
    g.fillAll (juce::Colours::black);
    return image;
}

TEST (EditorBackdrop, LeavesOutExactlyTheWholePixelsAnOpaqueEditorCovers)
{
    const BackdropCase cases[] {
        { "an opaque editor", true, true, 1.0f, {}, { 10, 10, 40, 20 }, { 10, 10, 40, 20 } },
        // The clients scale the editor for a HiDPI screen with a transform.
        { "scaled by 2", true, true, 1.0f, juce::AffineTransform::scale (2.0f), { 10, 10, 40, 20 }, { 20, 20, 80, 40 } },
        // 1.5 times 11 is 16.5: only the whole pixels it covers are left out.
        { "scaled by 1.5", true, true, 1.0f, juce::AffineTransform::scale (1.5f), { 11, 11, 41, 21 }, { 17, 17, 61, 31 } },
        { "not opaque", false, true, 1.0f, {}, { 10, 10, 40, 20 }, {} },
        { "hidden", true, false, 1.0f, {}, { 10, 10, 40, 20 }, {} },
        { "faded", true, true, 0.5f, {}, { 10, 10, 40, 20 }, {} },
        { "rotated", true, true, 1.0f, juce::AffineTransform::rotation (0.3f), { 10, 10, 40, 20 }, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = paintBackdrop (c);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto expected = c.leftOut.contains (x, y) ? juce::Colours::white : juce::Colours::black;
                ASSERT_EQ (image.getPixelAt (x, y).getARGB(), expected.getARGB()) << "at " << x << ", " << y;
            }
    }
}

TEST (EditorBackdrop, WithoutAnEditorTheFillCoversEverything)
{
    juce::Image image (juce::Image::ARGB, 20, 10, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    quarmont::jucepatches::excludeWhatAnOpaqueEditorCovers (g, static_cast<const juce::Component*> (nullptr));
    g.fillAll (juce::Colours::black);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), juce::Colours::black.getARGB());
}
} // namespace
