/*
 * Plays a wave table: the first channel of an audio file is cut into frames of equal length, one
 * cycle each, and a position from 0 to 1 blends between neighbouring frames. Loading fills the
 * frames and, from files beside the table, a set of transients. Rendering adds a transient and
 * then a stack of voices to one channel; the voices and getSample both reach the frames through
 * readTable. The frames get their full size at construction, which the raw copies and masked
 * indices rely on.
 */
#include "WaveTableProcessor.h"

#include "framework/AudioFileOpener.h"
#include "framework/AudioSanity.h"

WaveTableProcessor::WaveTableProcessor()
{
    for (auto& frame : frames)
        frame.insertMultiple (0, 0.0f, frameLength);
}

//==============================================================================
bool WaveTableProcessor::readFirstChannel (const juce::File& file, int maxSamples, juce::AudioBuffer<float>& destination, double& sampleRate)
{
    AudioFileOpener::Opened opened;
    if (AudioFileOpener::open (file, opened).failed())
        return false;

    const auto& reader = opened.reader;
    // Compared in 64 bits, as a file may hold more frames than an int can count; the result fits
    // because maxSamples does.
    const auto n = (int) juce::jmin ((juce::int64) maxSamples, opened.frames);
    destination.setSize (1, n);
    destination.clear();
    sampleRate = reader->sampleRate;

    if (! reader->read (&destination, 0, n, 0, true, true))
        return false;

    AudioSanity::silenceNonAudio (destination, n);
    return true;
}

bool WaveTableProcessor::loadFromFile (const juce::File& file)
{
    // Only whole frames are used, so no more than 256 of them are read.
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    if (! readFirstChannel (file, maxFrames * frameLength, audio, rate))
        return false;

    // The remainder after the last whole frame is dropped, and a file shorter than one frame fails
    // before the present table is touched.
    const auto whole = audio.getNumSamples() / frameLength;
    if (whole == 0)
        return false;

    numFrames = juce::jmin (whole, maxFrames);
    for (int k = 0; k < numFrames; ++k)
        juce::FloatVectorOperations::copy (frames[(size_t) k].getRawDataPointer(), audio.getReadPointer (0, k * frameLength), frameLength);

    int loaded = 0;
    for (const auto& candidate : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*Transient*"))
    {
        if (loaded == maxTransients)
            break;

        juce::AudioBuffer<float> transient;
        if (! readFirstChannel (candidate, std::numeric_limits<int>::max(), transient, transientSampleRate))
            continue;

        auto& target = transients[(size_t) loaded++];
        target.clearQuick();
        target.addArray (transient.getReadPointer (0), transient.getNumSamples());
    }

    return true;
}

void WaveTableProcessor::loadTransient (const juce::File& file)
{
    // The number in the name picks the slot here, whereas loadFromFile fills slots in the order
    // the folder is listed.
    for (int i = 0; i < maxTransients; ++i)
    {
        const auto candidate = file.getSiblingFile ("Transient_" + juce::String (i) + ".wav");
        juce::AudioBuffer<float> transient;
        if (! candidate.existsAsFile() || ! readFirstChannel (candidate, std::numeric_limits<int>::max(), transient, transientSampleRate))
            continue;

        transients[(size_t) i].clearQuick();
        transients[(size_t) i].addArray (transient.getReadPointer (0), transient.getNumSamples());
    }
}

//==============================================================================
float WaveTableProcessor::lerp (float a, float b, float t) noexcept
{
    if ((a <= 0.0f && b >= 0.0f) || (a >= 0.0f && b <= 0.0f))
        return t * b + (1.0f - t) * a;

    if (t == 1.0f)
        return b;

    const auto x = a + t * (b - a);
    // Keeps rounding from carrying the result past b: for a 0.2, b 0.6 and t 0.5 it returns the
    // smaller of 0.6 and 0.4.
    return (t > 1.0f) == (b > a) ? juce::jmax (b, x) : juce::jmin (b, x);
}

float WaveTableProcessor::readTable (double x, float position) const noexcept
{
    static_assert ((frameLength & (frameLength - 1)) == 0, "a frame is a power of two long");

    const auto M = numFrames - 1;
    const auto p = (position >= 0.0f ? (position <= 1.0f ? position : 1.0f) : 0.0f) * (float) M;   // NaN reads 0
    const auto f = (int) p;
    // With 5 frames a position of 0.6 gives p 2.4, which is 60% of frame 2 and 40% of frame 3. At
    // position 1 both indices are the last frame.
    const auto g = f < M ? f + 1 : M;

    // Any phase, a negative one too, reads inside the frame.
    const auto whole = std::floor (x);
    // An x of -0.25 floors to -1, which the mask turns into the last sample; its neighbour wraps
    // to 0 and t is 0.75.
    const auto i = (int) ((juce::int64) whole & (frameLength - 1));
    const auto i2 = (i + 1) & (frameLength - 1);
    const auto t = (float) (x - whole);

    const auto* a = frames[(size_t) f].begin();
    const auto* b = frames[(size_t) g].begin();
    return lerp (lerp (a[i], a[i2], t), lerp (b[i], b[i2], t), p - (float) f);
}

float WaveTableProcessor::getSample (float phase, float position) const noexcept
{
    // The phase is in radians, one turn per frame. One that is not finite gives 0, since casting
    // it to an integer has no defined result.
    const auto x = (double) phase / juce::MathConstants<double>::twoPi * frameLength;
    return std::isfinite (x) ? readTable (x, position) : 0.0f;
}

void WaveTableProcessor::getNextBlock (juce::AudioBuffer<float>& buffer, const UnisonRenderContext& context) const noexcept
{
    const auto n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || n < 1)
        return;

    auto* out = buffer.getWritePointer (0);

    // A negative start means no transient. This comes ahead of the voice checks, so a transient
    // sounds even with no voices.
    if (context.transientStart >= 0.0)
    {
        const auto& transient = transients[(size_t) juce::jlimit (0, maxTransients - 1, context.transientIndex)];
        const auto size = transient.size();

        if (size > 1)
            for (int i = 0; i < n; ++i)
            {
                const auto r = context.transientStart + i * context.transientIncrement;
                const auto j = (int) std::floor (r);
                if (j < 0 || j >= size)
                    continue;

                auto v = lerp (transient.getUnchecked (j), j + 1 < size ? transient.getUnchecked (j + 1) : 0.0f, (float) (r - j));
                // The state lives with the caller, so the smoothing can run on into the next
                // block: from 0 with smoothing 0.25, a value of 0.8 gives 0.2.
                if (context.smoothingState != nullptr)
                {
                    *context.smoothingState += context.smoothing * (v - *context.smoothingState);
                    v = (float) *context.smoothingState;
                }

                out[i] += 0.5f * v;
            }
    }

    if (context.numVoices < 1 || context.voiceRatios == nullptr || context.voicePans == nullptr)
        return;

    const auto W = (double) frameLength;
    // Four voices are scaled by 0.5 each, which keeps the power of unrelated voices near that of
    // one.
    const auto g = 1.0f / std::sqrt ((float) context.numVoices);

    for (int v = 0; v < context.numVoices; ++v)
    {
        const auto x = context.voiceRatios[v];
        const auto q = context.voicePans[v];
        const auto o = context.voicePhaseOffsets != nullptr ? context.voicePhaseOffsets[v] : 0.0;

        for (int j = 0; j < n; ++j)
        {
            // The start phase is multiplied by the voice's ratio, so it has to run on without
            // wrapping: at ratio 1.01, taking one frame off it would make the voice jump by 1% of
            // a frame.
            auto s = std::fmod (x * context.startPhase + o * W + x * context.phaseIncrement * j, W);
            if (s < 0.0)
                s += W;

            const auto value = readTable (s, context.positions != nullptr ? context.positions[j] : context.position);
            // Both shares of the pan land in the one channel: the block is mono.
            out[j] += value * g * (1.0f - q) / 2.0f + value * g * (1.0f + q) / 2.0f;
        }
    }
}
