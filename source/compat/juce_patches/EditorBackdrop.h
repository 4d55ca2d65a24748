#pragma once

// JUCE's VST3 and LV2 clients show the editor inside a component of their own that fills itself
// black before the editor paints. JUCE's painting leaves out what lies beneath an opaque child,
// but not beneath a transformed one, and the clients scale the editor for a HiDPI screen with a
// transform: at content scale 2 every repaint (the spectrogram's thirty a second included) first
// filled its whole area black, about a tenth of the open window's cost. The patched clients
// (third_party/juce-patches) call this before their fill.

#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

namespace quarmont::jucepatches
{
/** Leaves out of G's clip (the paint of the component that EDITOR is a direct child of) the
    whole pixels that the editor covers, when it paints every one of them itself: visible, opaque,
    not faded, and scaled or moved but not rotated or sheared. Otherwise, or without an editor, G is
    left as it is. EDITOR is a juce::Component; it is a template parameter because JUCE's plug-in
    clients, which call this, define Component as a macro. */
template <typename Editor>
void excludeWhatAnOpaqueEditorCovers (juce::Graphics& g, const Editor* editor)
{
    if (editor == nullptr || ! editor->isVisible() || ! editor->isOpaque() || editor->getAlpha() < 1.0f)
        return;

    const auto transform = editor->getTransform();

    if (std::fpclassify (transform.mat01) != FP_ZERO || std::fpclassify (transform.mat10) != FP_ZERO)
        return;

    // A child's transform applies to its bounds in the parent.
    const auto covered = editor->getBounds().toFloat().transformedBy (transform);
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                                                                   (int) std::floor (covered.getRight()), (int) std::floor (covered.getBottom())));
}
} // namespace quarmont::jucepatches
