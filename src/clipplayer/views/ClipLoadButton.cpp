/*
 * Gives a load button its caption, icons, tooltip and colours.
 */
#include "ClipLoadButton.h"

void ClipLoadButton::style (juce::DrawableButton& button, const juce::Drawable* icon, const juce::Drawable* closeIcon,
                            juce::Colour background)
{
    button.setButtonText ("load");
    // 15 sets all four edge flags, so every side counts as joined to a neighbour.
    button.setConnectedEdges (15);
    // The last image shows while the button is toggled on.
    if (icon != nullptr)
        button.setImages (icon, nullptr, nullptr, nullptr, closeIcon);
    button.setWantsKeyboardFocus (false);
    button.setTooltip ("Load\nLoad a sample, or manage the library");
    button.setColour (juce::TextButton::buttonColourId, background);
    button.setColour (juce::TextButton::buttonOnColourId, background);
}
