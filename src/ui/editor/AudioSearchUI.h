#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stand-in for the content library's audio search, until the library views arrive: the
    panel of the sidebar's " Library " tab, named "Library". */
class AudioSearchUI : public juce::Component
{
public:
    AudioSearchUI() : juce::Component ("Library") {}
};
