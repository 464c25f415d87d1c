#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

/** The row loop of views that show themselves as one opaque picture: kept ARGB layers laid
    over an opaque base and written as a row of an RGB picture, which the renderer then copies
    instead of blending. The base is either a row of another opaque picture (what lies behind
    the view, as a view laid over another one sees it) or one colour.

    Layers are rows of JUCE's native premultiplied ARGB words, laid in order with the
    arithmetic of PixelARGB::blend (each channel becomes above + below * (256 - above's alpha)
    / 256, saturated at 255), so the result equals filling the base and blending each layer
    over it. Eight pixels a step where the processor runs AVX2 (asked once), stretches where a
    layer is clear skipped, and a row's last few pixels as one more step over padded copies
    (a view laid in two parts, as a ring of columns is, ends a stretch mid-step on every row);
    elsewhere a pixel at a time.

    Any thread; nothing here allocates. */
class OpaqueRowLayers
{
public:
    /** How lay runs: the widest loop the processor allows, or a pixel at a time. */
    enum class Loop { widest, plain };

    /** Writes n pixels of dest: the layers (null entries are skipped) laid over backdrop, or
        over the opaque colour base (a native ARGB word) when backdrop is null. dest must not
        overlap backdrop or a layer. */
    static void lay (juce::PixelRGB* dest, const juce::PixelRGB* backdrop, juce::uint32 base,
                     std::initializer_list<const juce::uint32*> layers, int n, Loop loop = Loop::widest) noexcept;

    /** The same with the layers in an array of numLayers rows. */
    static void lay (juce::PixelRGB* dest, const juce::PixelRGB* backdrop, juce::uint32 base,
                     const juce::uint32* const* layers, int numLayers, int n, Loop loop = Loop::widest) noexcept;
};
