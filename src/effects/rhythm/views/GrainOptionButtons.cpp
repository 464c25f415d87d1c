/*
 * Ties two buttons to two options of a grain effect, reading each option once at set-up and
 * writing it on a click.
 */
#include "GrainOptionButtons.h"

#include "effects/rhythm/GrainSliceProcessor.h"

void showGrainOptionButtons (juce::Component& editor, juce::Button& gate, juce::Button& dynamics,
                             GrainSliceProcessor& effect)
{
    gate.setClickingTogglesState (true);
    gate.setToggleState (effect.getGateOption(), juce::dontSendNotification);
    // The button has already toggled when onClick runs, so its state is the new option.
    gate.onClick = [&effect, &gate] { effect.setGateOption (gate.getToggleState()); };
    editor.addAndMakeVisible (gate);

    dynamics.setClickingTogglesState (true);
    dynamics.setToggleState (effect.getDynamicsOption(), juce::dontSendNotification);
    dynamics.onClick = [&effect, &dynamics] { effect.setDynamicsOption (dynamics.getToggleState()); };
    editor.addAndMakeVisible (dynamics);
}
