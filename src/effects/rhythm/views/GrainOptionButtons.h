#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GrainSliceProcessor;

/** Makes two buttons of an editor the Gate and Dynamics switches of a grain effect: toggles
    that show the effect's options and set them when clicked, added to the editor visible. The
    effect and the buttons outlive the handlers. Message thread. */
void showGrainOptionButtons (juce::Component& editor, juce::Button& gate, juce::Button& dynamics,
                             GrainSliceProcessor& effect);
