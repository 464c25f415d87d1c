#pragma once

#include "FrameDigest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

/** Pictures of small pieces of the look that the style sheet paints for any component (a
    section header, a rotary slider, a button's text), kept by what they show, so that a
    window repainting its controls on every frame lays each piece as a picture instead of
    filling its gradients, stroking its paths and laying out its text again.

    A piece names what it shows in a key (its size, colours, texts and positions); a piece
    whose key was drawn lately is laid from the picture of that key. Pieces painted opaque
    are kept without alpha and copied; see-through ones are laid only where they hold paint.
    The least lately used pictures go when more than `capacity` are kept.

    Each style sheet keeps its own (StyleSheet::getKeptPictures); message thread only. */
class KeptPictures
{
public:
    static constexpr size_t capacity = 96;

    /** What kind of piece a key names: the first value added to it. */
    enum Piece
    {
        sectionHeader = 1,
        rotarySlider,
        buttonText,
        buttonFace,
        linearSlider
    };

    /** Draws the piece keyed `key`, `width` by `height`, with its top left at `at` in g,
        painting it first with paintPiece (juce::Graphics&) into a clear picture when it is
        not kept. */
    template <typename PaintFunction>
    void draw (juce::Graphics& g, juce::Point<int> at, std::uint64_t key, int width, int height, bool opaque,
               PaintFunction&& paintPiece)
    {
        if (width <= 0 || height <= 0)
            return;

        FrameDigest full;
        full.add (key).add (width).add (height).add (opaque);

        auto* kept = find (full.value());
        if (kept == nullptr)
        {
            juce::Image picture (opaque ? juce::Image::RGB : juce::Image::ARGB, width, height, true);
            {
                juce::Graphics pg (picture);
                paintPiece (pg);
            }
            kept = &keep (full.value(), std::move (picture));
        }

        const auto& area = kept->painted;
        g.drawImage (kept->picture, at.x + area.getX(), at.y + area.getY(), area.getWidth(), area.getHeight(),
                     area.getX(), area.getY(), area.getWidth(), area.getHeight());
    }

    /** How many pictures are kept. */
    size_t size() const noexcept { return pictures.size(); }

private:
    struct Kept
    {
        juce::Image picture;
        juce::Rectangle<int> painted;   // where the picture holds any paint
        std::uint64_t lastUse = 0;
    };

    Kept* find (std::uint64_t key) noexcept;
    Kept& keep (std::uint64_t key, juce::Image picture);

    std::unordered_map<std::uint64_t, Kept> pictures;
    std::uint64_t uses = 0;
};
