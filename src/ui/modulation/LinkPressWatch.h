#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Hears every press on the desktop, but only while a modulator tile's link is armed: the
    press on a knob in any window that the link goes to.

    JUCE polls the pointer ten times a second (a round trip to the display server each time)
    for as long as any listener of the whole desktop is registered, so a tile that listened all
    its life would keep an idle editor waking. The tile turns the watch on as its link arms and
    off as it disarms; a press that finds the link armed for another tile turns it off too.

    Message thread only. Owned by the tile it serves; the call never outlives it. */
class LinkPressWatch : private juce::MouseListener
{
public:
    explicit LinkPressWatch (std::function<void (const juce::MouseEvent&)> pressed)
        : onPress (std::move (pressed))
    {
    }

    ~LinkPressWatch() override { setListening (false); }

    void setListening (bool shouldListen)
    {
        if (shouldListen == listening)
            return;

        listening = shouldListen;
        if (listening)
            juce::Desktop::getInstance().addGlobalMouseListener (this);
        else
            juce::Desktop::getInstance().removeGlobalMouseListener (this);
    }

    bool isListening() const noexcept { return listening; }

private:
    void mouseDown (const juce::MouseEvent& e) override { onPress (e); }

    std::function<void (const juce::MouseEvent&)> onPress;
    bool listening = false;

    JUCE_DECLARE_NON_COPYABLE (LinkPressWatch)
};
