#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stand-in for the update window's content, until the account views arrive: the installed
    version. Message thread only. */
class UpdatePanel : public juce::Component
{
public:
    explicit UpdatePanel (juce::ValueTree userData);

    void paint (juce::Graphics&) override;

private:
    juce::ValueTree userData;
};
