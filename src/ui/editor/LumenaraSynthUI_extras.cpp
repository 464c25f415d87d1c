// The three section containers of the synthesizer's editor.

#include "LumenaraSynthUI_extras.h"

#include "ui/style/StyleSheet.h"

// Only references are kept, so the controls must outlive the strip. Adding them here makes them
// its children, and resized() then places them in the strip's own coordinates.
LumenaraSynthUI::KeyboardContainer::KeyboardContainer (PitchWheel& pitch, ModWheel& mod, juce::Button& polyButton,
                                                       VQ_Slider& bend, VQ_Slider& glideSlider,
                                                       VQ_MidiKeyboardComponent& keys, MPE_NoteDisplay& notes)
    : pitchWheel (pitch), modWheel (mod), poly (polyButton), bendRange (bend), glide (glideSlider),
      keyboard (keys), noteDisplay (notes)
{
    // False for the strip itself, true for its children: a click in a gap between the controls
    // falls through to whatever lies behind.
    setInterceptsMouseClicks (false, true);

    // The casts give the braced list a single element type, which the loop cannot deduce from
    // unlike classes.
    for (juce::Component* c : { (juce::Component*) &keyboard, (juce::Component*) &noteDisplay, (juce::Component*) &pitchWheel,
                                (juce::Component*) &modWheel, (juce::Component*) &poly, (juce::Component*) &bendRange,
                                (juce::Component*) &glide })
        addAndMakeVisible (c);
}

// The side widths are fixed and the keys take the rest. In a strip 950 wide the wheels end at x =
// 60, the keys start at 66 and are 818 wide, and so end at 884, 6 pixels short of the side column
// at 890.
void LumenaraSynthUI::KeyboardContainer::resized()
{
    const auto w = getWidth(), h = getHeight();

    pitchWheel.setBounds (0, top, wheelWidth, h - top);
    modWheel.setBounds (wheelWidth, top, wheelWidth, h - top);
    poly.setBounds (w - sideWidth, top, sideWidth, polyHeight);

    // The two sliders share the column below the button, 30 pixels each, so the button must have
    // its bounds before its bottom edge is read.
    const auto d = poly.getBottom();
    bendRange.setBounds (w - sideWidth, d, sideWidth / 2, h - d);
    glide.setBounds (w - sideWidth / 2, d, sideWidth / 2, h - d);

    const auto keysLeft = 2 * wheelWidth + top;
    keyboard.setBounds (keysLeft, top, w - sideWidth - keysLeft - top, h - top);

    // The note display lies exactly over the keys; it takes no clicks, so they stay playable.
    noteDisplay.setBounds (keyboard.getBounds());
    // Raises the display above its siblings; false means it does not take the keyboard focus.
    noteDisplay.toFront (false);
}

//==============================================================================
LumenaraSynthUI::FilterContainer::FilterContainer (FilterGraph& filterGraph, FFTGraphView& spectrumView, VQ_Slider& freq,
                                                   VQ_Slider& res, AudioLevelIndicator& levelMeter)
    : graph (filterGraph), spectrum (spectrumView), frequency (freq), resonance (res), meter (levelMeter)
{
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (graph);
    // Over the graph, which still gets the mouse: the spectrum view takes none.
    addAndMakeVisible (spectrum);
    addAndMakeVisible (frequency);
    addAndMakeVisible (resonance);
    addAndMakeVisible (meter);
}

// Shared by the layout below, so both views and the controls around them follow one rectangle. At
// 400 x 220 the width is 400 - 14 - 40 - 12 = 334 and the height (220 - 14 - 6) / 2 = 100, any
// half pixel being cut off.
juce::Rectangle<int> LumenaraSynthUI::FilterContainer::getGraphArea() const noexcept
{
    const auto a = getWidth() - sliderThickness - meterWidth - rightMargin;
    const auto b = (int) ((float) (getHeight() - sliderThickness - meterGap) * 0.5f);
    return { sliderThickness, 0, a, b };
}

void LumenaraSynthUI::FilterContainer::resized()
{
    const auto graphArea = getGraphArea();
    const auto a = graphArea.getWidth(), b = graphArea.getHeight();

    graph.setBounds (graphArea);
    spectrum.setBounds (graphArea);

    resonance.setBounds (0, 0, sliderThickness, b);
    frequency.setBounds (sliderThickness, b, a, sliderThickness);
    // The gap comes out of the right margin: with a = 334 the meter spans x = 354 to 394, leaving
    // 6 of the 12 pixels at the edge.
    meter.setBounds (a + sliderThickness + meterGap, 0, meterWidth, b);
}

//==============================================================================
LumenaraSynthUI::EffectsContainer::EffectsContainer (EffectsHost* host)
    : rack (host)
{
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (rack);
}

void LumenaraSynthUI::EffectsContainer::resized()
{
    rack.setBounds (getLocalBounds().withTrimmedTop (headerHeight));
}

void LumenaraSynthUI::EffectsContainer::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.setFont (juce::Font ((float) headerHeight, juce::Font::italic));
    g.setColour (findColour (StyleSheet::paleAccentTextColourId, true));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) headerHeight, 4.0f);
    g.setColour (findColour (StyleSheet::lightAccentTextColourId, true));
    // The text is inset by 10 pixels on each side; the limit keeps its width from going negative
    // in a strip narrower than 20.
    g.drawText (juce::String ("Effects").toUpperCase(), juce::Rectangle<int> (10, 0, juce::jmax (w - 20, 0), headerHeight),
                juce::Justification::centred, false);
}
