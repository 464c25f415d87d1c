#include "AudioSanity.h"

int AudioSanity::silenceNonAudio (float* data, int numSamples) noexcept
{
    int replaced = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto keep = isAudio (data[i]);
        replaced += keep ? 0 : 1;
        data[i] = keep ? data[i] : 0.0f;
    }

    return replaced;
}

int AudioSanity::silenceNonAudio (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    int replaced = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        replaced += silenceNonAudio (buffer.getWritePointer (c), numSamples);

    return replaced;
}

int AudioSanity::silenceNonFinite (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0;

    numSamples = juce::jmin (numSamples, buffer.getNumSamples());
    int replaced = 0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);

        for (int i = 0; i < numSamples; ++i)
        {
            // x - x is 0 for every finite x and NaN otherwise; unlike std::isfinite it leaves the
            // loop free of calls, so it runs on whole vectors.
            const auto keep = data[i] - data[i] == 0.0f;
            replaced += keep ? 0 : 1;
            data[i] = keep ? data[i] : 0.0f;
        }
    }

    return replaced;
}

juce::String AudioSanity::describeUnreadableFormat (const juce::AudioFormatReader& reader)
{
    // Only JUCE's WAV reader takes the size from the header; the decoders of compressed
    // formats give floats of their own whatever bit depth they report.
    if (reader.getFormatName().startsWith ("WAV") && reader.usesFloatingPointData && reader.bitsPerSample != 32)
        return "declares " + juce::String (reader.bitsPerSample) + "-bit floating-point samples, a format that cannot be read";

    return {};
}

juce::String AudioSanity::describeReplaced (int count)
{
    if (count <= 0)
        return {};

    return juce::String (count) + (count == 1 ? " sample that is" : " samples that are")
         + " not a number, infinite or far beyond full scale, read as silence";
}
