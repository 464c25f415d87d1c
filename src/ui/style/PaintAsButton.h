#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The face every button of the interface is drawn on: the component's button colour (its
    button-on colour when on, or always when it carries the property "alwaysOn"), a little
    brighter under the mouse, faded when disabled, tinted by the component's place in its
    parent so that neighbours differ slightly, never more opaque than 0.45, and fading out
    toward the bottom. A plain rectangle when the property "square" is true, else rounded.
    Draws nothing on a component narrower or lower than 10 pixels. Message thread only. */
void paintAsButton (juce::Graphics& g, juce::Component& component, bool isMouseOver, bool isButtonDown, bool isOn);

/** The colour of that face at its top, where it is strongest (its alpha at most 0.45). */
juce::Colour buttonFaceColour (const juce::Component& component, bool isMouseOver, bool isButtonDown, bool isOn);

/** What a button's text is drawn on at the button's middle: the ground behind the button (the
    component's background colour) under the face as it shows there. */
juce::Colour buttonGroundBehindText (const juce::Component& component, bool isMouseOver, bool isButtonDown, bool isOn);

/** The hue shift that sets neighbouring buttons apart: (x + y) / 15000 of the position in
    the parent. */
float buttonPositionalHueShift (const juce::Component& component) noexcept;
