/*
 * Shared construction helpers for the modulators: one registers change listeners on the thread
 * that allows it, the other sets up a parameter's range.
 */
#include "ModulatorSetup.h"

#include <vector>

void listenOnMessageThread (AutoMod& modulator, juce::ChangeListener& listener,
                            std::initializer_list<juce::ChangeBroadcaster*> sources)
{
    // The initializer list's array ends with the caller's statement, so a posted call needs its
    // own copy of the pointers.
    std::vector<juce::ChangeBroadcaster*> list (sources);

    auto registerAll = [list, &listener]
    {
        for (auto* source : list)
            source->addChangeListener (&listener);
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        registerAll();
        return;
    }

    juce::WeakReference<AutoMod> weak (&modulator);
    juce::MessageManager::callAsync ([weak, registerAll]
    {
        if (weak.get() != nullptr)
            registerAll();
    });
}

void setUpModParam (MidiParam& param, float start, float end, const juce::String& units, double skew)
{
    param.setRange (start, end);
    param.setUnits (units);

    if (skew != 1.0)
        param.setSkewFactor (skew);
}
