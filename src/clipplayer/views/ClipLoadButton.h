#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look every clip view gives its "load" button: an icon that turns into a close cross while
    the library is open, on the view's own background, without taking keyboard focus.

    Message thread only. The caller owns the button; `icon` and `closeIcon` belong to the style
    sheet and may be null when no style sheet is installed (the button then shows its text). */
namespace ClipLoadButton
{
    void style (juce::DrawableButton& button, const juce::Drawable* icon, const juce::Drawable* closeIcon,
                juce::Colour background);
}
