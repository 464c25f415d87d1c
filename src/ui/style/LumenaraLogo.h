#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The product's mark, drawn in vectors so it is sharp at every size: a glowing ring crossed
    by a waveform, with "Lumenara Synth" set beneath in the interface's typeface. Its bounds
    are a 200 x 200 square; drawables scale it to wherever it is placed. Message thread. */
namespace LumenaraLogo
{
    std::unique_ptr<juce::Drawable> create();
}
