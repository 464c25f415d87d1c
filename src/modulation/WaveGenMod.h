#pragma once

#include "AutoMod.h"
#include "WaveGenerator.h"

class ObjectWithParamArray;

/** The LFO modulator (kind 1): reads its wave from a WaveGenerator and writes one value per
    sample into each state it runs for. Its rate is in Hz, or, while "Freq" is beat-quantised,
    a cycle length in measures of the shared transport. Free-running, every state keeps its own
    phase; with "Sync" on, each block takes its phase from the song position.

    Output: with "Range" on (bipolar) from -Amp/2 to Amp/2, with it off from 0 to Amp, Amp as
    a fraction of 1. */
class WaveGenMod : public AutoMod,
                   private juce::ChangeListener
{
public:
    WaveGenMod();
    ~WaveGenMod() override;

    void processAutomation (const ModState::Ptr& state) override;
    void loadScene (juce::ValueTree tree) override;
    void saveScene (juce::ValueTree tree) override;
    juce::Component* getEditor() override;

    /** The phase after frames steps of increment, each added in float and wrapped into
        [0, 2pi) as the per-frame outputs do, bit for bit, without taking every step one by
        one. What a state's phase moves by over a block of which only the last output is read. */
    static float stepPhase (float phase, float increment, int frames) noexcept;

    /** Tells the generator the present rate, so that its graph's time window follows it. */
    void calculateAngleDelta();

    /** The rate in Hz at the transport's present tempo and metre. */
    float getRateHz() const noexcept;

    /** Links four consecutive parameters of an effect, from firstIndex on, to this LFO's
        "Freq", "Amp", "Skew" and "Phase", so that the effect's copies show and set them; one
        linked already is left as it is. takeName as for MidiParam::linkToParam. */
    void linkControls (const ObjectWithParamArray& effect, int firstIndex, bool takeName);

    /** Shared with the editor's graph. */
    WaveGenerator::Ptr generator;

    MidiParam freqParam { "Freq", { 0.0f, 1.0f } };
    MidiParam ampParam { "Amp", { 0.0f, 1.0f } };
    MidiParam offsetParam { "Offset", { 0.0f, 1.0f } };  // kept in scenes; nothing reads it
    MidiParam phaseParam { "Phase", { 0.0f, 1.0f } };
    MidiParam skewParam { "Skew", { 0.0f, 1.0f } };

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool isFreqInMeasures() const noexcept;

    static constexpr float noPhaseRequest = std::numeric_limits<float>::quiet_NaN();
    std::atomic<float> requestedPhaseAngle { noPhaseRequest };

    /** 1 while "Range" is off (the output is unipolar), else 0: what getParamValueProp()
        reads of the switch, read again only once the parameters' change count has moved. */
    float unipolarOffset() noexcept;

    /** The settings as a block's frames use them, each converted again (a division) only
        when what it comes from has changed. */
    class Conversions
    {
    public:
        float increment (float rateHz, float sampleRate) noexcept;   // radians per frame
        float amount (float percent) noexcept;
        float phaseOffset (float degrees) noexcept;                  // radians

    private:
        /** Bit for bit: a conversion kept for one value is the one of the other (unlike ==,
            which takes -0 for 0 and no NaN for itself). */
        static bool same (float a, float b) noexcept;

        float rateHz = 0.0f, sampleRate = 0.0f, step = 0.0f;
        float percent = 0.0f, fraction = 0.0f;
        float degrees = 0.0f, radians = 0.0f;
        bool stepKnown = false, fractionKnown = false, radiansKnown = false;
    };

    // What the thread that evaluates the states (the owner's audio thread) last read, for
    // every voice asks in every span and all of it changes rarely: the generator's table as it
    // last took it up, the "Range" switch with the change count it was read at, and the
    // settings' conversions.
    LiveWaveTable::Copy tableCopy { (size_t) generator->renderer.getResolution() };
    float rangeOffset = 1.0f;
    juce::uint32 rangeReadAt = 0;
    bool rangeRead = false;
    Conversions conversions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenMod)
};
