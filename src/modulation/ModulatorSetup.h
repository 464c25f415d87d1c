#pragma once

#include "AutoMod.h"

#include <initializer_list>

/** Makes a modulator listen to broadcasters it owns (its parameters, its curve).

    Change listeners may only be added on the message thread, but modulators are also built on
    the load/save thread while a scene loads. On the message thread the registration happens at
    once; elsewhere it is posted, holding a weak reference, so a modulator destroyed before the
    call runs is skipped. The broadcasters must be members of the modulator: they die before it
    and so never call a listener that is gone. */
void listenOnMessageThread (AutoMod& modulator, juce::ChangeListener& listener,
                            std::initializer_list<juce::ChangeBroadcaster*> sources);

/** Gives a modulator parameter, built with the range 0 to 1, its real range (which also
    becomes its maximum range), its units and its skew. Values and defaults come after this,
    since they are read in the new range. */
void setUpModParam (MidiParam& param, float start, float end, const juce::String& units, double skew = 1.0);
