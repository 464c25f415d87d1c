#pragma once

#include <juce_core/juce_core.h>

/** The name normaliser every preset name, sample-bank name and bank file name passes through,
    so that "my_bank", "my bank" and "myBank" all name the same thing: "My Bank".

    White space and "_" separate words and are dropped; each word after the first starts with
    one blank and an upper-case letter, as does the first; the other characters stay as written;
    a blank goes in front of an upper-case letter that follows a lower-case one. Separators at
    the end vanish ("warm_" is "Warm"); a name that begins with separators keeps one leading
    blank ("_lead" is " Lead"). */
juce::String toProperName (const juce::String& name);
