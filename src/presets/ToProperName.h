#pragma once

#include <juce_core/juce_core.h>

/** The name normaliser every preset name, sample-bank name and bank file name passes through,
    so that "my_bank", "my bank" and "myBank" all name the same thing: "My Bank".

    Blanks and "_" separate words, and a run of them becomes one blank; the first character of
    each word is upper-cased and the others stay as written; a blank goes in front of an
    upper-case letter that follows a lower-case one. A name that begins with a separator keeps
    one leading blank. */
juce::String toProperName (const juce::String& name);
