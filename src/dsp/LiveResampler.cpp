/*
 * Reads audio at a changed speed, either a whole buffer at one ratio or block by block with a
 * speed per output sample, and tilts buffers with shelving filters. The whole-buffer methods share
 * a preparation step that designs the anti-alias filter and picks the side of the interpolation it
 * runs on. The per-sample readers take a start position and return the next one, so that blocks
 * can be chained. Filter memories, fade gain and design speed live in the object between calls, so
 * separate streams need separate instances. prepareToPlay comes first, as the designs need a
 * sample rate.
 */
#include "LiveResampler.h"

namespace
{
    constexpr float riaaCorners[3] = { 50.0f, 500.0f, 2122.0f };
    constexpr float riaaShelfQ = 0.70710677f;
    constexpr float riaaShelfGain = 0.5f;
    // A shelf halves one side of its corner, so with this make-up that side ends at about 0.706
    // and the other at 1.413. Over three corners in series the sides reach about 0.35 and 2.82, or
    // -9 dB and +9 dB.
    constexpr float riaaMakeUp = 1.4125376f;   // +3 dB after each shelf

    // Outputs beyond this are taken as a filter gone unstable, never as signal.
    constexpr float runawayLevel = 100.0f;

    /** True once the juce::Thread running this call has been asked to exit. The thread is
        looked up once; the flag itself is cheap to poll. */
    class ExitPoll
    {
    public:
        // On a thread that is not a juce::Thread the pointer is null, and the work then runs to
        // its end.
        ExitPoll() : thread (juce::Thread::getCurrentThread()) {}
        bool shouldExit() const   { return thread != nullptr && thread->threadShouldExit(); }

    private:
        juce::Thread* thread;
    };

    // Lets a mono source feed both output channels. The source must have at least one channel, or
    // the result is -1; the callers return early on an empty source for this reason.
    int sourceChannelFor (int channel, const juce::AudioBuffer<float>& source) noexcept
    {
        return juce::jmin (channel, source.getNumChannels() - 1);
    }
}

// The starting coefficients pass the signal unchanged, so the filters have a usable design before
// the first real one. They are first-order like the later designs, so the array keeps its size
// when it is overwritten.
LiveResampler::LiveResampler()
    : antiAliasCoefficients (new Coefficients (1.0f, 0.0f, 1.0f, 0.0f))
{
    // Jumps are rare; room for a block's worth keeps the circular read from allocating.
    jumpPositions.ensureStorageAllocated (4096);

    for (auto& filter : antiAliasFilters)
        filter.coefficients = antiAliasCoefficients;
}

void LiveResampler::prepareToPlay (int newSampleRate)
{
    interpolationWeight = 0.0f;

    if (newSampleRate == 0)
        return;

    // The shelves depend on nothing but the rate, so they are rebuilt only when it changes. Each
    // make call allocates a new coefficient object, which keeps this method off the audio thread.
    if ((float) newSampleRate != sampleRate)
    {
        sampleRate = (float) newSampleRate;

        for (int corner = 0; corner < 3; ++corner)
        {
            for (int channel = 0; channel < maxChannels; ++channel)
            {
                lowShelves[corner][channel].coefficients = Coefficients::makeLowShelf (sampleRate, riaaCorners[corner], riaaShelfQ, riaaShelfGain);
                highShelves[corner][channel].coefficients = Coefficients::makeHighShelf (sampleRate, riaaCorners[corner], riaaShelfQ, riaaShelfGain);
                lowShelves[corner][channel].reset();
                highShelves[corner][channel].reset();
            }
        }
    }

    refreshCoefficients (1.0f);
    resetFilters();
}

// speed is a magnitude: a negative one would end at the 1 Hz lower limit. The cached playSpeed
// makes repeated calls with the same speed cheap.
void LiveResampler::refreshCoefficients (float speed) noexcept
{
    if (speed == playSpeed || sampleRate <= 0.0f)
        return;

    playSpeed = speed;

    // The filter runs at the higher of the two rates, so the cutoff is a fraction of that rate. At
    // 48000 Hz, speed 2 gives 0.25 and 12000 Hz for the source; speed 0.5 also gives 0.25, applied
    // to the output.
    const auto fraction = speed > 1.0f ? 0.5f / speed : 0.5f * speed;

    // A first-order low-pass placed at Nyquist (speed 1) has its pole on the unit circle, and
    // float rounding can push it outside; just below Nyquist it is stable and still flat.
    const auto cutoff = juce::jlimit (1.0f, 0.49f * sampleRate, fraction * sampleRate);

    *antiAliasCoefficients = juce::dsp::IIR::ArrayCoefficients<float>::makeFirstOrderLowPass (sampleRate, cutoff);
}

// Clears memories only: the designs, playSpeed and jumpFadeGain stay. The shelves are cleared
// along with the rest, so a whole-buffer read also makes the next RIAA pass start from silence.
void LiveResampler::resetFilters() noexcept
{
    interpolationWeight = 0.0f;

    for (auto& channel : lastSamples)
        channel[0] = channel[1] = 0.0f;

    for (auto& filter : antiAliasFilters)
        filter.reset();

    for (int corner = 0; corner < 3; ++corner)
    {
        for (int channel = 0; channel < maxChannels; ++channel)
        {
            lowShelves[corner][channel].reset();
            highShelves[corner][channel].reset();
        }
    }
}

//==============================================================================
bool LiveResampler::prepareWholeBufferRead (juce::AudioBuffer<float>& source, float ratio)
{
    refreshCoefficients (ratio);
    resetFilters();

    // When decimating, the highs must go before the read, because once folded back they cannot be
    // told from the signal. Otherwise the filter has to follow the read, to smooth the images that
    // interpolation leaves.
    const auto decimating = ratio > filterPathSpeed;

    if (useFilters && decimating)
    {
        for (int channel = 0; channel < juce::jmin (maxChannels, source.getNumChannels()); ++channel)
        {
            // The filter handles a single channel, so each one is wrapped as a block of its own
            // and keeps its own memory. The caller's source is overwritten here; passing it in
            // again would filter it twice.
            auto* samples = source.getWritePointer (channel);
            juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) source.getNumSamples());
            antiAliasFilters[channel].process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    }

    return useFilters && ! decimating;
}

void LiveResampler::postFilterDestination (juce::AudioBuffer<float>& destination) noexcept
{
    for (int channel = 0; channel < juce::jmin (maxChannels, destination.getNumChannels()); ++channel)
    {
        auto* samples = destination.getWritePointer (channel);
        juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) destination.getNumSamples());
        antiAliasFilters[channel].process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void LiveResampler::resampleBufferNewPlaySpeed (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    const auto sourceLength = source.getNumSamples();
    const auto destinationLength = destination.getNumSamples();

    if (sourceLength == 0 || destinationLength == 0 || source.getNumChannels() == 0)
        return;

    // One sample less than the source in the ratio keeps the last read at or before the last
    // source sample.
    const auto ratio = (float) (sourceLength - 1) / (float) destinationLength;
    const auto postFilter = prepareWholeBufferRead (source, ratio);
    const ExitPoll exitPoll;

    for (int channel = juce::jmin (maxChannels, destination.getNumChannels()) - 1; channel >= 0; --channel)
    {
        const auto* in = source.getReadPointer (sourceChannelFor (channel, source));
        auto* out = destination.getWritePointer (channel);

        for (int j = 0; j < destinationLength; ++j)
        {
            // Leaving here also skips the filter pass over the destination, so an interrupted
            // result is neither complete nor filtered.
            if (exitPoll.shouldExit())
                return;

            // With 5 source and 8 destination samples the ratio is 0.5, and the last output, j =
            // 7, reads position 3.5 between in[3] and in[4]. Multiplying by j instead of adding up
            // the ratio keeps rounding errors from building up.
            const auto position = ratio * (float) j;
            const auto above = (int) std::ceil (position);

            // Catches a position that float rounding has carried past the end; the rest of the
            // channel then keeps its old contents.
            if (above >= sourceLength)
                break;

            const auto below = (int) std::floor (position);
            const auto weight = position - std::trunc (position);
            out[j] = in[below] + weight * (in[above] - in[below]);
        }
    }

    if (postFilter)
        postFilterDestination (destination);
}

template <typename Interpolator>
void LiveResampler::resampleWithInterpolator (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination,
                                              int chunkLength, bool checkMidChunk)
{
    const auto sourceLength = source.getNumSamples();
    const auto destinationLength = destination.getNumSamples();

    if (sourceLength == 0 || destinationLength == 0 || source.getNumChannels() == 0)
        return;

    const auto ratio = (float) sourceLength / (float) destinationLength;
    const auto postFilter = prepareWholeBufferRead (source, ratio);
    const ExitPoll exitPoll;

    for (int channel = 0; channel < juce::jmin (maxChannels, destination.getNumChannels()); ++channel)
    {
        const auto* in = source.getReadPointer (sourceChannelFor (channel, source));
        auto* out = destination.getWritePointer (channel);

        // The interpolator remembers its fractional position and recent input, so one instance
        // must serve all chunks of a channel, and the next channel needs a fresh one.
        Interpolator interpolator;
        int consumed = 0, produced = 0;

        while (produced < destinationLength && consumed < sourceLength)
        {
            if (exitPoll.shouldExit())
                return;

            // The chunk length sets how often the exit flag is polled. process returns how many
            // source samples it used, which moves the input on for the next chunk; with a last
            // argument of 0 it feeds zeros once the source runs out.
            const auto count = juce::jmin (chunkLength, destinationLength - produced);
            consumed += interpolator.process (ratio, in + consumed, out + produced, count, sourceLength - consumed, 0);
            produced += count;

            // This second poll also sees a request that arrives during the last chunk, which
            // spares the filter pass below.
            if (checkMidChunk && exitPoll.shouldExit())
                return;
        }
    }

    if (postFilter)
        postFilterDestination (destination);
}

void LiveResampler::resampleUsingLagrange (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    resampleWithInterpolator<juce::LagrangeInterpolator> (source, destination, 2048, true);
}

void LiveResampler::resampleUsingWindowedSinc (juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination)
{
    resampleWithInterpolator<juce::WindowedSincInterpolator> (source, destination, 4096, false);
}

//==============================================================================
template <typename Speed>
double LiveResampler::resampleFromCircularBuffer (juce::AudioBuffer<float>& circularBuffer, juce::AudioBuffer<float>& output,
                                                  const Speed* speeds, double readPosition, int numSamples)
{
    const auto length = circularBuffer.getNumSamples();
    // speeds must hold this many values, after the limit to the output's length.
    numSamples = juce::jmin (numSamples, output.getNumSamples());

    if (length == 0 || numSamples <= 0 || circularBuffer.getNumChannels() == 0)
        return readPosition;

    double speedSum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        speedSum += std::abs (speeds[i]);

    playSpeed = (float) (speedSum / output.getNumSamples());

    interpolationWeight = (float) (readPosition - std::trunc (readPosition));
    // clearQuick keeps the storage reserved in the constructor, so listing jumps does not allocate
    // until there are more than 4096 in a block.
    jumpPositions.clearQuick();

    const auto numChannels = juce::jmin (maxChannels, output.getNumChannels());
    double position = readPosition;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto speed = (double) speeds[i];

        // The output is made before the position moves, so the silent sample falls on the last one
        // before the leap. After a jump at output 10, output 11 already reads the new place at
        // gain 0.001 and output 510 is at about half level. The gain carries over from block to
        // block.
        if (std::abs (speed) > 64.0)
        {
            jumpFadeGain = 0.0f;
            jumpPositions.add ((float) i);
        }
        else if (jumpFadeGain < 1.0f)
        {
            jumpFadeGain = juce::jmin (1.0f, jumpFadeGain + 0.001f);
        }

        if (position >= 0.0 && position < length)
        {
            // Whatever the direction, the value at a position lies between the sample at or
            // before it and the one after; reading towards the one before would lag a
            // backward read by a whole sample.
            const auto base = (int) position;
            // The neighbour of the last sample is the first one: in a buffer of 1000, position
            // 999.25 mixes in[999] and in[0] at weight 0.25.
            const auto next = base + 1 < length ? base + 1 : 0;

            for (int channel = 0; channel < numChannels; ++channel)
            {
                const auto* in = circularBuffer.getReadPointer (sourceChannelFor (channel, circularBuffer));
                auto value = in[base];

                if (interpolationWeight != 0.0f)
                    value += interpolationWeight * (in[next] - value);

                output.setSample (channel, i, value * jumpFadeGain);
            }
        }

        position += speed;

        // One added length is enough for a step back of less than a whole turn: with length 1000,
        // position 10 and speed -20 give 990. The fmod below handles overshoot at the top, and
        // also the case where a tiny negative position plus length rounds to length itself.
        if (position < 0.0)
            position += length;

        position = std::fmod (position, (double) length);
        interpolationWeight = (float) (position - std::trunc (position));
    }

    return position;
}

// The template's body lives in this source file, so other files can link only against the speed
// types instantiated here.
template double LiveResampler::resampleFromCircularBuffer<float> (juce::AudioBuffer<float>&, juce::AudioBuffer<float>&, const float*, double, int);
template double LiveResampler::resampleFromCircularBuffer<double> (juce::AudioBuffer<float>&, juce::AudioBuffer<float>&, const double*, double, int);

//==============================================================================
void LiveResampler::pushSourceSample (const juce::AudioBuffer<float>& source, int numChannels, int index) noexcept
{
    // Pushes one source sample into each channel's history, so that lastSamples holds the two
    // newest filtered values for interpolation. The filter has memory, so samples must come in
    // reading order and without repeats.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto x = source.getSample (sourceChannelFor (channel, source), index);

        if (useFilters)
            x = antiAliasFilters[channel].processSample (x);

        lastSamples[channel][0] = lastSamples[channel][1];
        lastSamples[channel][1] = x;
    }
}

// Works in one of two ways per output. Above filterPathSpeed, source samples are filtered one by
// one and the output is interpolated from the last two; otherwise the output is interpolated
// straight from the source and filtered afterwards. Both use the same filters, and playSpeed
// decides between them.
float LiveResampler::resample_Using_Freq_Array (juce::AudioBuffer<float>* source, juce::AudioBuffer<float>& output,
                                                const juce::Array<float>& speeds, float startPosition, float)
{
    if (source == nullptr || source->getNumChannels() == 0 || speeds.isEmpty())
        return startPosition;

    const auto sourceLength = source->getNumSamples();
    const auto numChannels = juce::jmin (maxChannels, output.getNumChannels());
    const auto outputLength = output.getNumSamples();

    auto inRange = [sourceLength] (int index) { return index >= 0 && index < sourceLength; };

    // The next source sample to push through the anti-alias filters on the decimating path.
    int filterIndex = (int) (speeds.getFirst() < 0.0f ? std::floor (startPosition) : std::ceil (startPosition));

    // Pushes from filterIndex towards last (inclusive) while the source holds the samples, and
    // leaves filterIndex one step past the last one pushed. A filterIndex already past last
    // (after a change of direction) pushes nothing.
    auto pushUntil = [&] (int last, int step)
    {
        if (step > 0 ? filterIndex > last : filterIndex < last)
            return;

        while (inRange (filterIndex))
        {
            pushSourceSample (*source, numChannels, filterIndex);
            filterIndex += step;

            // Compares the sample just pushed with last, so last itself is included. At speed 1.5
            // from position 0 the outputs push sample 0, then 1 and 2, then 3.
            if (filterIndex - step == last)
                break;
        }
    };

    double position = startPosition;

    for (int i = 0; i < speeds.size(); ++i)
    {
        const auto speed = speeds.getUnchecked (i);
        const auto magnitude = std::abs (speed);

        // Small changes of speed keep the current design, which saves redesigning on every sample
        // of a glide: from a design at 1, speed 1.004 changes nothing. Near standstill the last
        // design stays too, as the cutoff would otherwise sink towards its lower limit.
        if (std::abs (playSpeed - magnitude) >= 0.005f && magnitude >= 0.01f)
            refreshCoefficients (magnitude);

        const auto forward = speed >= 0.0f;
        const auto step = forward ? 1 : -1;
        // near is the sample being left and far the one being approached. Forward at 7.25 they are
        // 7 and 8 with weight 0.25; backward they are 8 and 7 with weight 0.75, which gives the
        // same value.
        const auto below = (int) std::floor (position);
        const auto above = (int) std::ceil (position);
        const auto near = forward ? below : above;
        const auto far = forward ? above : below;

        // Measured from the near index, so the weight stays within 0 … 1 at any position.
        interpolationWeight = (float) (forward ? position - below : above - position);

        const auto decimating = playSpeed > filterPathSpeed;

        if (decimating)
            pushUntil (far, step);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            if (! decimating)
            {
                if (! inRange (near) || ! inRange (far))
                    continue;

                const auto* in = source->getReadPointer (sourceChannelFor (channel, *source));
                lastSamples[channel][0] = in[near];
                lastSamples[channel][1] = in[far];
            }

            // At a whole position the pushed pair ends on that very sample (near and far
            // coincide), so the value is the current one rather than the one before it.
            auto value = decimating && near == far
                           ? lastSamples[channel][1]
                           : lastSamples[channel][0] + interpolationWeight * (lastSamples[channel][1] - lastSamples[channel][0]);

            // Zeroing before the output filter keeps an outsized value out of that filter's
            // memory.
            if (std::abs (value) > runawayLevel)
                value = 0.0f;

            if (useFilters && ! decimating)
            {
                value = antiAliasFilters[channel].processSample (value);
                lastSamples[channel][0] = lastSamples[channel][1];
                lastSamples[channel][1] = value;

                // Here the filter's own memory has run away, so zeroing the output alone would not
                // stop it. The reset clears both channels.
                if (std::abs (value) > runawayLevel)
                {
                    resetFilters();
                    value = 0.0f;
                }
            }

            // Speeds beyond the output's length still move the position and run the filters; only
            // the write is left out.
            if (i < outputLength)
                output.addSample (channel, i, value);
        }

        position += speed;
    }

    // Bring the pre-filter up to the sample before the one a next call starting here pushes
    // first, so the filter runs on without a gap or a repeated sample.
    const auto lastSpeed = speeds.getLast();

    // Three speeds of 1.5 from position 0 end at 4.5 with sample 3 pushed last. The target is then
    // 4, and a call continuing from 4.5 starts by pushing 5. A last speed of zero gives no
    // direction to prepare for.
    if (playSpeed > filterPathSpeed && lastSpeed != 0.0f)
    {
        const auto forward = lastSpeed > 0.0f;
        const auto target = forward ? (int) std::ceil (position) - 1 : (int) std::floor (position) + 1;
        pushUntil (target, forward ? 1 : -1);
    }

    return (float) position;
}

//==============================================================================
void LiveResampler::applyRiaa (juce::AudioBuffer<float>& buffer, int startSample, Filter (&shelves)[3][maxChannels]) noexcept
{
    if (! riaaEnabled)
        return;

    for (int channel = 0; channel < juce::jmin (maxChannels, buffer.getNumChannels()); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (int i = juce::jmax (0, startSample); i < buffer.getNumSamples(); ++i)
        {
            auto x = samples[i];

            // The corners run in series, each followed by its make-up gain. Their memories
            // persist, so consecutive blocks join without a step.
            for (auto& corner : shelves)
                x = corner[channel].processSample (x) * riaaMakeUp;

            samples[i] = x;
        }

        // Sample-by-sample processing does not flush denormal values from the filter memory, so it
        // is done once per block.
        for (auto& corner : shelves)
            corner[channel].snapToZero();
    }
}

void LiveResampler::apply_RIAA_Recording (juce::AudioBuffer<float>& buffer, int startSample) noexcept
{
    applyRiaa (buffer, startSample, lowShelves);
}

// For each corner, the low shelf and this high shelf multiply to a constant 0.5, and the two
// make-up gains to about 1.995. A recording pass followed by a playback pass therefore gives back
// nearly the input level at every frequency.
void LiveResampler::apply_RIAA_Playback (juce::AudioBuffer<float>& buffer, int startSample) noexcept
{
    applyRiaa (buffer, startSample, highShelves);
}
