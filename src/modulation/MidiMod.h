#pragma once

#include "AutoMod.h"
#include "Curve.h"

/** The MIDI modulator (kind 7): maps a per-note MIDI value through a response Curve, once per
    block. It reads no MIDI itself: the owner of a state (a synthesizer voice) writes the
    source value into the state's inputValue.

    Every source is written on one scale, 0 to 1, at note start and on every later change
    alike, so the curve reads the same value for the same gesture. Signed sources (pitch bend,
    a timbre offset) go through unitFromSigned, which puts their centre at 0.5. */
class MidiMod : public AutoMod,
                private juce::ChangeListener,
                public juce::ChangeBroadcaster
{
public:
    enum MidiType : int
    {
        velocity = 0,
        aftertouch,
        mpeX,
        mpeY,
        note,
        releaseVelocity
    };

    static constexpr int numMidiTypes = 6;
    static const juce::StringArray& getTypeNames();

    using ModList = juce::ReferenceCountedArray<AutoMod, juce::CriticalSection>;

    MidiMod();
    MidiMod (MidiType type, ModList* list);
    ~MidiMod() override;

    void processAutomation (const ModState::Ptr& state) override;
    void loadScene (juce::ValueTree tree) override;
    void saveScene (juce::ValueTree tree) override;
    juce::Component* getEditor() override;

    /** A signed source value (-1 to 1, centre 0) on the modulators' input scale (0 to 1,
        centre 0.5). */
    static float unitFromSigned (float signedValue) noexcept;

    Curve curve;
    std::atomic<int> midiType { velocity };
    ModList* modList = nullptr;  // the owner's MIDI modulators, for the editor; not owned

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMod)
};
