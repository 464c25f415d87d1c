#pragma once

#include "synth/ZL_SamplerSound.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** Real files for the synth tests: WAVs written through JUCE's own writer (32-bit float, so
    values survive exactly) and SFZ texts. */
namespace synthtest
{
    using FrameValue = std::function<float (int channel, int frame)>;

    juce::File writeWav (const juce::File& file, double sampleRate, int numFrames, int numChannels,
                         const FrameValue& value, const juce::StringPairArray& metadata = {});

    juce::File writeText (const juce::File& file, const juce::String& text);

    /** A 96 kHz, two-channel buffer of n frames holding value(channel, frame). */
    juce::AudioBuffer<float> makeBuffer (int numFrames, const FrameValue& value);

    /** A region tree from "name=value" pairs separated by blanks (values without blanks). */
    juce::ValueTree makeRegion (const juce::String& pairs);

    /** A sample of n frames at rate holding value(channel, frame). */
    SampleData::Ptr makeSample (int numFrames, const FrameValue& value, double rate = 96000.0);

    /** A 96 kHz, two-channel 16-bit FLAC of n frames holding value(channel, frame), and its
        frames decoded on demand (nothing decoded yet). */
    juce::File writeFlac (const juce::File& file, int numFrames, const FrameValue& value);
    SampleData::Ptr decodeOnDemand (const juce::File& flac);

    /** A sound built from the region's pairs over the whole of a sample. */
    ZL_SamplerSound::Ptr makeSound (const juce::String& pairs, SampleData::Ptr sample);
}
