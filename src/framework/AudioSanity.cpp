#include "AudioSanity.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define LUMENARA_SANITY_SSE2 1
#else
 #define LUMENARA_SANITY_SSE2 0
#endif

int AudioSanity::silenceNonAudio (float* data, int numSamples) noexcept
{
    int i = 0;

   #if LUMENARA_SANITY_SSE2
    // Four samples at a time while all of them are audio, as nearly always; from the first
    // four that are not, one by one. |x| <= ceiling fails for NaN as isAudio does.
    const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const auto limit = _mm_set1_ps (ceiling);

    const auto fits = [&] (int at) noexcept { return _mm_cmple_ps (_mm_and_ps (_mm_loadu_ps (data + at), magnitude), limit); };

    for (; i + 16 <= numSamples; i += 16)
        if (_mm_movemask_ps (_mm_and_ps (_mm_and_ps (fits (i), fits (i + 4)), _mm_and_ps (fits (i + 8), fits (i + 12)))) != 0xf)
            break;

    for (; i + 4 <= numSamples; i += 4)
        if (_mm_movemask_ps (fits (i)) != 0xf)
            break;
   #endif

    int replaced = 0;

    for (; i < numSamples; ++i)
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
    // formats give floats of their own whatever bit depth they report. JUCE's reader never
    // opens 64-bit floats: those a WAV-named reader gives come from the opener's own reader.
    if (reader.getFormatName().startsWith ("WAV") && reader.usesFloatingPointData && reader.bitsPerSample != 32 && reader.bitsPerSample != 64)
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
