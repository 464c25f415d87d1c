#pragma once

#include "LumenaraSynthUI.h"

#include "EffectsRack.h"

/** The keyboard strip: the wheels at the left, "Poly" with the bend-range and glide sliders
    at the right, the keyboard between them and the note display exactly over the keyboard.
    It lays out children that the editor owns. */
class LumenaraSynthUI::KeyboardContainer : public juce::Component
{
public:
    KeyboardContainer (PitchWheel&, ModWheel&, juce::Button& poly, VQ_Slider& bendRange, VQ_Slider& glide,
                       VQ_MidiKeyboardComponent&, MPE_NoteDisplay&);

    void resized() override;

    static constexpr int wheelWidth = 30, sideWidth = 60, polyHeight = 20, top = 6;

private:
    PitchWheel& pitchWheel;
    ModWheel& modWheel;
    juce::Button& poly;
    VQ_Slider& bendRange;
    VQ_Slider& glide;
    VQ_MidiKeyboardComponent& keyboard;
    MPE_NoteDisplay& noteDisplay;
};

/** The filter strip: the filter's response over the output spectrum in its upper half, with
    resonance left of it, frequency under it and the output meter at its right. */
class LumenaraSynthUI::FilterContainer : public juce::Component
{
public:
    FilterContainer (FilterGraph&, FFTGraphView& spectrum, VQ_Slider& frequency, VQ_Slider& resonance,
                     AudioLevelIndicator& meter);

    void resized() override;

    /** The graph area: where the response and spectrum views go. */
    juce::Rectangle<int> getGraphArea() const noexcept;

    static constexpr int sliderThickness = 14, meterWidth = 40, meterGap = 6, rightMargin = 12;

private:
    FilterGraph& graph;
    FFTGraphView& spectrum;
    VQ_Slider& frequency;
    VQ_Slider& resonance;
    AudioLevelIndicator& meter;
};

/** The effects strip: a small "EFFECTS" header over the rack of the synthesizer's effect
    slots, which it owns. */
class LumenaraSynthUI::EffectsContainer : public juce::Component
{
public:
    explicit EffectsContainer (EffectsHost* host);

    void paint (juce::Graphics&) override;
    void resized() override;

    EffectsRack& getRack() noexcept { return rack; }

    static constexpr int headerHeight = 10;

private:
    EffectsRack rack;
};
