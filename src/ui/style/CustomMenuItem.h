#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A pop-up menu row drawn by the style: an icon, optionally followed by a text, on the
    palette's hover tint and, for a ticked row, its "ticked" tint. A click on the row picks it
    and closes the menu. Without a text the icon is stretched across the row. Owners add it
    with PopupMenu::addCustomItem; the menu owns it. */
class CustomMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    /** Copies the icon (path, fill and stroke, drawn with a stroke of 1); a ticked flag other
        than 0 draws the ticked tint. */
    CustomMenuItem (const juce::DrawablePath* icon, juce::String text, int ticked);

    void paint (juce::Graphics&) override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    bool isTicked() const noexcept { return ticked; }
    const juce::String& getText() const noexcept { return text; }

private:
    juce::DrawablePath icon;
    juce::String text;
    bool ticked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMenuItem)
};
