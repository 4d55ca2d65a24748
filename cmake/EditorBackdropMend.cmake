# A waste that JUCE's VST3 and LV2 clients share, mended in each client's mended copy
# (cmake/Vst3WrapperFixes.cmake, cmake/Lv2ClientFixes.cmake).
#
# Each client shows the editor inside a component of its own that fills itself black before the
# editor paints. JUCE's painting leaves out what lies beneath an opaque child, but not beneath a
# transformed one, and the clients scale the editor for a HiDPI screen (content scale 2) with a
# transform: so at scale 2 every repaint, the spectrogram's thirty a second included, first filled
# its whole area black, about a tenth of the open window's cost. The mended client leaves the black
# out beneath the whole pixels that an opaque editor, scaled and moved but not rotated, covers, and
# fills the rest as before.
include_guard(GLOBAL)

set(QUARMONT_EDITOR_BACKDROP_ORIGINAL "g.fillAll (Colours::black);")

# The mended fill, for a client whose editor is the std::unique_ptr<AudioProcessorEditor> named
# EDITOR_MEMBER.
function(quarmont_editor_backdrop_replacement editor_member out_replacement)
    set(e "${editor_member}")
    set(${out_replacement} "{
                // Quarmont: no black beneath an opaque editor (see cmake/EditorBackdropMend.cmake).
                if (${e} != nullptr && ${e}->isVisible() && ${e}->isOpaque() && ${e}->getAlpha() >= 1.0f
                    && ${e}->getTransform().mat01 == 0.0f && ${e}->getTransform().mat10 == 0.0f)
                {
                    const auto covered = getLocalArea (${e}.get(), ${e}->getLocalBounds().toFloat());
                    g.excludeClipRegion (Rectangle<int>::leftTopRightBottom ((int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                                                                             (int) std::floor (covered.getRight()), (int) std::floor (covered.getBottom())));
                }

                g.fillAll (Colours::black);
            }" PARENT_SCOPE)
endfunction()
