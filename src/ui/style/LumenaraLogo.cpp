/*
 * Assembles the drawable from three paths in one 200-unit coordinate space: an ellipse, a sampled
 * curve and glyph outlines. They stack in the order they are added, so the curve lies over the
 * ring. Each child is handed over with release(), since the composite deletes its children when it
 * goes.
 */
#include "LumenaraLogo.h"

#include "StyleSheet.h"

namespace LumenaraLogo
{

std::unique_ptr<juce::Drawable> create()
{
    auto logo = std::make_unique<juce::DrawableComposite>();

    juce::Path ring;
    ring.addEllipse (40.0f, 18.0f, 120.0f, 120.0f);
    auto halo = std::make_unique<juce::DrawablePath>();
    halo->setPath (ring);
    halo->setFill (juce::FillType (juce::ColourGradient (juce::Colour (0xfff5c96b), 100.0f, 40.0f,
                                                         juce::Colour (0xff6b3fd1), 100.0f, 138.0f, false)));
    halo->setStrokeType (juce::PathStrokeType (6.0f));
    halo->setStrokeFill (juce::Colour (0xfffff1c4));
    logo->addAndMakeVisible (halo.release());

    // One and a half periods of a sine, fading in and out across the ring.
    juce::Path wave;
    // Both ends sit at the ring's centre height, y = 78, where the envelope is 0. At i = 10 the
    // envelope is 0.5 and the sine 1, so y = 78 - 17 = 61; at i = 30 the envelope is 1 and the
    // sine -1, so y = 112.
    for (int i = 0; i <= 60; ++i)
    {
        const auto x = 48.0f + (float) i * (104.0f / 60.0f);
        const auto envelope = std::sin (juce::MathConstants<float>::pi * (float) i / 60.0f);
        const auto y = 78.0f - 34.0f * envelope * std::sin (3.0f * juce::MathConstants<float>::pi * (float) i / 60.0f);
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    auto line = std::make_unique<juce::DrawablePath>();
    line->setPath (wave);
    line->setStrokeType (juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    line->setStrokeFill (juce::Colours::white);
    logo->addAndMakeVisible (line.release());

    // The word mark as outlines, so it needs no font where it is drawn.
    juce::SharedResourcePointer<StyleSheet::Typefaces> typefaces;
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (typefaces->regular).withHeight (26.0f), "Lumenara Synth",
                          0.0f, 150.0f, 200.0f, 40.0f, juce::Justification::centred, 1, 1.0f);
    juce::Path letters;
    glyphs.createPath (letters);
    auto wordMark = std::make_unique<juce::DrawablePath>();
    wordMark->setPath (letters);
    wordMark->setFill (juce::Colour (0xfffff1c4));
    logo->addAndMakeVisible (wordMark.release());

    logo->setContentArea ({ 0.0f, 0.0f, 200.0f, 200.0f });
    // The same square as the content area, so the children's coordinates map one to one.
    logo->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 200.0f, 200.0f));
    return logo;
}

}
