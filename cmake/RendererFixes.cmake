# A waste of JUCE's software renderer (juce_graphics), mended in a copy that quarmont_juce
# compiles instead of the original (cmake/JuceModuleMends.cmake).
#
# A window on Linux paints into an ARGB image. Drawing an opaque RGB picture into it, JUCE's
# renderer converts pixel by pixel through its general blend loop, with the pixel sizes read at
# run time: at 2280 x 1520 the copy of the spectrogram's picture was the largest single cost of
# the open window. The mended copy converts sixteen pixels at a time by one byte permute where the
# processor has AVX-512 VBMI, four at a time by one byte shuffle where it has SSSE3 (both chosen at
# run time), and four at a time by whole-word moves elsewhere, giving the same bytes
# (each pixel's colour, alpha 255), on little-endian machines where the pixel layouts are the ones
# it was written for (blue, green, red in memory); everywhere else it is JUCE's loop as before.
#
# The renderer's pixel loops are templates in native/juce_RenderingHelpers.h, which juce_graphics.h
# includes; the mended header is seen only by the module's own compile (juce_graphics.cpp), which
# is the only code that instantiates them: everything draws through the renderer it builds. A test
# (RendererMend.OnlyTheMendedModuleCarriesTheRenderersCode) reads the built library's objects
# and fails if any other object ever instantiates them.
#
# JUCE 7.0.5 and 8.0.12 have the same code. The mended header defines quarmont_renderer_mended,
# which every program linking quarmont_juce must link (the plug-in modules included).

include(${CMAKE_CURRENT_LIST_DIR}/JuceModuleMends.cmake)

quarmont_mend_module_native_file(
    MODULE juce_graphics
    INCLUDED_BY juce_graphics.h
    CANDIDATES native/juce_RenderingHelpers.h
    ORIGINAL [==[forcedinline void copyRow (DestPixelType* dest, SrcPixelType const* src, int width) const noexcept]==]
    REPLACEMENT [==[forcedinline void copyRow (DestPixelType* dest, SrcPixelType const* src, int width) const noexcept
        {
            // Quarmont: an RGB picture into an ARGB image four pixels at a time (see cmake/RendererFixes.cmake).
           #if JUCE_LITTLE_ENDIAN
            if constexpr (std::is_same_v<DestPixelType, PixelARGB> && std::is_same_v<SrcPixelType, PixelRGB>
                           && PixelRGB::indexB == 0 && PixelRGB::indexG == 1 && PixelRGB::indexR == 2
                           && PixelARGB::indexB == 0 && PixelARGB::indexG == 1 && PixelARGB::indexR == 2 && PixelARGB::indexA == 3)
            {
                if (destData.pixelStride == 4 && srcData.pixelStride == 3)
                {
                    quarmontCopyBgrIntoBgra (reinterpret_cast<uint8*> (dest), reinterpret_cast<const uint8*> (src), width);
                    return;
                }
            }
           #endif

            copyRowAsJuceDoes (dest, src, width);
        }

        // Quarmont: four 3-byte pixels at a time become four 4-byte pixels with alpha 255: by one
        // byte shuffle where the processor has SSSE3, else as three little-endian words.
        static void quarmontCopyBgrIntoBgra (uint8* dest, const uint8* src, int width) noexcept
        {
           #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
            static const bool canPermute = __builtin_cpu_supports ("avx512vbmi") && __builtin_cpu_supports ("avx512bw");
            static const bool canShuffle = __builtin_cpu_supports ("ssse3");

            if (canPermute)
            {
                quarmontCopyBgrIntoBgraByPermute (dest, src, width);
                return;
            }

            if (canShuffle)
            {
                quarmontCopyBgrIntoBgraByShuffle (dest, src, width);
                return;
            }
           #endif

            quarmontCopyBgrIntoBgraByWords (dest, src, width);
        }

       #if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
        typedef unsigned char QuarmontBytes16 __attribute__ ((vector_size (16)));

        __attribute__ ((target ("ssse3")))
        static void quarmontCopyBgrIntoBgraByShuffle (uint8* dest, const uint8* src, int width) noexcept
        {
            const QuarmontBytes16 opaque { 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff };

            // Each step reads 16 bytes and uses 12: it stops while at least 18 are left.
            for (; width >= 6; width -= 4, src += 12, dest += 16)
            {
                QuarmontBytes16 in;
                memcpy (&in, src, sizeof (in));
               #if defined (__clang__)
                const QuarmontBytes16 spread = __builtin_shufflevector (in, in, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
               #else
                const QuarmontBytes16 spread = __builtin_shuffle (in, QuarmontBytes16 { 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0 });
               #endif
                const QuarmontBytes16 out = spread | opaque;
                memcpy (dest, &out, sizeof (out));
            }

            quarmontCopyBgrIntoBgraByWords (dest, src, width);
        }

        typedef unsigned char QuarmontBytes64 __attribute__ ((vector_size (64)));

        // Sixteen pixels a step, by one permute across 64 bytes (AVX-512 VBMI), the rest as above.
        __attribute__ ((target ("avx512f,avx512bw,avx512vbmi")))
        static void quarmontCopyBgrIntoBgraByPermute (uint8* dest, const uint8* src, int width) noexcept
        {
            const QuarmontBytes64 opaque { 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff,
                                           0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff,
                                           0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff,
                                           0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff };

            // Each step reads 64 bytes and uses 48: it stops while at least 64 are left.
            for (; width >= 22; width -= 16, src += 48, dest += 64)
            {
                QuarmontBytes64 in;
                memcpy (&in, src, sizeof (in));
               #if defined (__clang__)
                const QuarmontBytes64 spread = __builtin_shufflevector (in, in, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0,
                                                                        12, 13, 14, 0, 15, 16, 17, 0, 18, 19, 20, 0, 21, 22, 23, 0,
                                                                        24, 25, 26, 0, 27, 28, 29, 0, 30, 31, 32, 0, 33, 34, 35, 0,
                                                                        36, 37, 38, 0, 39, 40, 41, 0, 42, 43, 44, 0, 45, 46, 47, 0);
               #else
                const QuarmontBytes64 spread = __builtin_shuffle (in, QuarmontBytes64 { 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0,
                                                                        12, 13, 14, 0, 15, 16, 17, 0, 18, 19, 20, 0, 21, 22, 23, 0,
                                                                        24, 25, 26, 0, 27, 28, 29, 0, 30, 31, 32, 0, 33, 34, 35, 0,
                                                                        36, 37, 38, 0, 39, 40, 41, 0, 42, 43, 44, 0, 45, 46, 47, 0 });
               #endif
                const QuarmontBytes64 out = spread | opaque;
                memcpy (dest, &out, sizeof (out));
            }

            quarmontCopyBgrIntoBgraByShuffle (dest, src, width);
        }
       #endif

        static void quarmontCopyBgrIntoBgraByWords (uint8* dest, const uint8* src, int width) noexcept
        {
            constexpr uint32 opaque = 0xff000000u;

            for (; width >= 4; width -= 4, src += 12, dest += 16)
            {
                uint32 in[3];
                memcpy (in, src, sizeof (in));
                const uint32 out[4] { in[0] | opaque,
                                      (in[0] >> 24) | (in[1] << 8) | opaque,
                                      (in[1] >> 16) | (in[2] << 16) | opaque,
                                      (in[2] >> 8) | opaque };
                memcpy (dest, out, sizeof (out));
            }

            for (; width > 0; --width, src += 3, dest += 4)
            {
                dest[0] = src[0];
                dest[1] = src[1];
                dest[2] = src[2];
                dest[3] = 0xff;
            }
        }

        forcedinline void copyRowAsJuceDoes (DestPixelType* dest, SrcPixelType const* src, int width) const noexcept]==]
    MARKER quarmont_renderer_mended
    REQUIRED_BY quarmont_juce
    WHAT "software renderer"
    UNMENDED "JUCE's renderer copies an RGB picture into a window's ARGB image pixel by pixel, which costs the open window CPU.")
