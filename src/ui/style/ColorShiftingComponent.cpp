/*
 * Shades the parent's colours and stores the results as the view's own. refreshColors is the usual
 * entry: it compares the parent's seed colour and the shading factors with those of the last
 * derivation, and on a difference derives the palette and then the standard JUCE ids. Since a view
 * reads only its direct parent, a change moves down one level per refresh, and a parent has to
 * refresh before its children; JUCE's parent-first painting gives that order.
 */
#include "ColorShiftingComponent.h"

#include "ColourLookup.h"

#include <tuple>

namespace
{
    // The palette ids a view shades for itself, in the order they are derived.
    constexpr int paletteIds[] = { 10021, 10001, 10020, 10000, 10002, 10034, 10031, 10032 };
}

// A parent without its own copy of the colour answers from its look-and-feel; grandparents are not
// searched. A view without a parent starts from its own colour.
juce::Colour ColorShiftingComponent::derivedFromParent (int colourId) const
{
    const auto* parent = getParentComponent();
    return shade (ColourLookup::ownOrLookAndFeel (parent != nullptr ? *parent : static_cast<const juce::Component&> (*this), colourId));
}

juce::Colour ColorShiftingComponent::shade (juce::Colour c) const
{
    // The factors compound with nesting: at 0.95, a brightness of 0.8 becomes 0.76 in a child and
    // 0.722 in a grandchild.
    return c.withRotatedHue (hueShift)
            .withMultipliedSaturation (saturationFactor)
            .withMultipliedBrightness (brightnessFactor);
}

void ColorShiftingComponent::refreshColors()
{
    // Reset before anything is shaded, so colours derived here keep the parent's hue whatever the
    // field held.
    hueShift = 0.0f;

    if (getParentComponent() == nullptr)
        return;

    // The seed colour tells whether anything above changed since the last derivation. Views
    // ask on every frame, so the common answer (nothing changed) is found without shading
    // the parent's seed anew.
    constexpr int seedId = paletteIds[0];
    const auto parentSeed = ColourLookup::ownOrLookAndFeel (*getParentComponent(), seedId);
    // No own seed means nothing has been derived yet, so the full derivation below runs at once.
    if (const auto own = ColourLookup::ownColour (*this, seedId))
    {
        const auto shades = std::tie (parentSeed, saturationFactor, brightnessFactor);
        // The own seed is compared too, so a seed overwritten from outside fails the test and
        // leads to a new derivation.
        if (lastSeed.has_value() && shades == std::tie (lastSeed->parent, lastSeed->saturation, lastSeed->brightness)
            && *own == lastSeed->shaded)
            return;

        const auto shaded = shade (parentSeed);
        lastSeed = SeedShade { parentSeed, saturationFactor, brightnessFactor, shaded };
        // Reached on the second call after a first derivation: the colours are already right and
        // only the record was absent. From then on the test above answers.
        if (*own == shaded)
            return;
    }

    // Only the seed is watched, so a parent that changes another palette colour alone does not
    // bring views here.
    for (auto id : paletteIds)
        setColour (id, derivedFromParent (id));

    refreshCompColors();
}

void ColorShiftingComponent::refreshCompColors()
{
    // Each source colour is read from the parent, so the writes below cannot feed a shaded colour
    // into a later derivation while there is a parent.
    const auto text = derivedFromParent (10006);
    const auto secondText = derivedFromParent (10007);
    auto same = [this] (int id) { setColour (id, derivedFromParent (id)); };

    setColour (10006, text);
    setColour (10007, secondText);

    same (juce::ComboBox::outlineColourId);
    setColour (juce::ComboBox::textColourId, text);
    same (juce::ListBox::backgroundColourId);
    same (juce::ListBox::outlineColourId);
    setColour (juce::ListBox::textColourId, text);

    for (auto id : { juce::Slider::backgroundColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId,
                     juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId })
        same (id);
    setColour (juce::Slider::textBoxTextColourId, text);
    for (auto id : { juce::Slider::textBoxBackgroundColourId, juce::Slider::textBoxHighlightColourId,
                     juce::Slider::textBoxOutlineColourId })
        same (id);

    setColour (juce::TextEditor::backgroundColourId, derivedFromParent (10000));
    setColour (juce::TextEditor::textColourId, text);
    // Selected text gets a 40 percent wash of the text colour, with the second text colour drawn
    // over it.
    setColour (juce::TextEditor::highlightColourId, text.withAlpha (0.4f));
    setColour (juce::TextEditor::highlightedTextColourId, secondText);
    setColour (juce::TextEditor::focusedOutlineColourId, derivedFromParent (10002));
    setColour (juce::TextEditor::outlineColourId, derivedFromParent (10020));

    setColour (juce::Label::backgroundColourId, derivedFromParent (10000));
    setColour (juce::Label::textColourId, text);
    // Fixed rather than derived, so labels show no outline at any depth.
    setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
}

void ColorShiftingComponent::setBaseColorShift (float hue, float saturation) noexcept
{
    baseHueShift = hue;
    // Takes effect at the next refreshColors, which finds the factor different from the recorded
    // one; nothing is repainted here.
    saturationFactor = saturation;
}
