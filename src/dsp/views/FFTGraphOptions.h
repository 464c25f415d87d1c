#pragma once

#include "ui/style/ColorShiftingComponent.h"

#include <array>
#include <functional>

/** The small panel of the parametric response graph that chooses its spectra: which
    analysers show ("Out", "In/Out", "Diff"), how they are coloured ("Spectrum", "Mono",
    "Highlight") and how long a window the analysers take ("S", "M", "L": 50, 100 or 250 ms).

    It only keeps the three choices and tells its owner of them (onChange for the display and
    colour modes, onLengthChange for the window); the owner applies them. Message thread. */
class FFTGraphOptions : public ColorShiftingComponent
{
public:
    enum DisplayMode { outputOnly = 0, inputAndOutput, difference };
    enum ColourMode { spectrum = 0, mono, highlight };

    static constexpr int numChoices = 3;

    FFTGraphOptions();

    /** Each button shows whether its row's mode is its own. */
    void refreshUI();

    /** The analysis window of a length mode, in milliseconds. */
    static float windowMsFor (int lengthMode) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void (int displayMode, int colourMode)> onChange;
    std::function<void (int lengthMode)> onLengthChange;

    int displayMode = outputOnly, colourMode = spectrum, lengthMode = 0;

    juce::TextButton& getTypeButton (int i) noexcept        { return *typeButtons[(size_t) i]; }
    juce::DrawableButton& getColourButton (int i) noexcept  { return *colourButtons[(size_t) i]; }
    juce::TextButton& getLengthButton (int i) noexcept      { return *lengthButtons[(size_t) i]; }

private:
    void buildColourIcons();

    std::array<std::unique_ptr<juce::TextButton>, numChoices> typeButtons, lengthButtons;
    std::array<std::unique_ptr<juce::DrawableButton>, numChoices> colourButtons;
    std::array<juce::DrawablePath, numChoices> colourIcons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTGraphOptions)
};
