#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

/** Stand-in for the account window's content, until the account views arrive: who is signed
    in. Message thread only. */
class AccountUI : public juce::Component
{
public:
    explicit AccountUI (InternalPlugin* processor);

    void paint (juce::Graphics&) override;

private:
    juce::String text;
};
