#pragma once

#include "framework/BlockRangeConversion.h"
#include "framework/ParameterValueObject.h"

#include <atomic>
#include <limits>

/** What a voice keeps of one of its controls: the value it reads (shared with the
    synthesizer's parameter, or with a parameter the voice owns), the identifier its scene
    stores the value under, and what is this voice's alone: whether it shows its modulation,
    the highlight its modulators leave, and the last conversion of its block.

    It is no host parameter: no name, no listeners, no MIDI learn. Fifteen voices each hold
    one per control, so it holds no more than a voice reads (a full parameter is about a
    kilobyte with what it allocates).

    Threads: share() while the voice pool is being built, off the audio thread; the reads and
    blockFrom0to1() on the audio thread of the voice; the modulation switch from any thread. */
class VoiceControl
{
public:
    /** Reads value from now on, stored in scenes under sceneId. */
    void share (ParameterValueObject* value, const juce::Identifier& sceneId);

    /** Reads value from now on, under the identifier it had; a voice gathers the values its
        modulators drive again when it changes. */
    void share (ParameterValueObject* value);

    ParameterValueObject* getParam() const noexcept     { return shared.get(); }
    const juce::Identifier& getId() const noexcept      { return id; }

    /** The base value, normalised in the value's maximum range (never inverted: the inversion
        a user gives a parameter for MIDI belongs to the synthesizer's parameter). */
    float getValue() const noexcept                     { return shared != nullptr ? shared->getNormalisedValue() : 0.0f; }

    /** The value as it plays, modulation included. */
    float getParamValue() const noexcept                { return shared != nullptr ? shared->getValue() : 0.0f; }

    const juce::NormalisableRange<float>& getNormalisableRange() const noexcept { return shared->getMaxRange(); }

    /** A normalised value in the plain range, as a host parameter converts it. */
    float from0to1 (float normalised) const noexcept;

    /** from0to1 for the voice's block: the last conversion is given again while the value
        and the range stand still. Inline: every span asks it of every value the voice's
        modulators drive. Audio thread only. */
    float blockFrom0to1 (float normalised) noexcept     { return blockConversion.from0to1 (normalised, getNormalisableRange()); }

    bool isModulationOn() const noexcept                { return modulationOn.load (std::memory_order_relaxed); }
    void setModulationOn (bool on) noexcept;

    /** The highlight the modulators driving this control leave while it shows them. */
    juce::Colour modColour { juce::Colours::white };

private:
    ParameterValueObject::Ptr shared;
    juce::Identifier id;
    std::atomic<bool> modulationOn { false };

    BlockRangeConversion blockConversion;
};
