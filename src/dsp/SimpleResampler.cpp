#include "SimpleResampler.h"

#include <numeric>

namespace
{
    int wrapIndex (int index, int length) noexcept
    {
        if (index >= 0 && index < length)
            return index;

        index %= length;
        return index < 0 ? index + length : index;
    }

    template <typename Filter>
    void runInPlace (Filter& filter, float* samples, int numSamples) noexcept
    {
        juce::dsp::AudioBlock<float> block (&samples, 1, (size_t) numSamples);
        filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

SimpleResampler::SimpleResampler()
{
    tripledSource.ensureStorageAllocated (1024);
    tripledOutput.ensureStorageAllocated (1024);

    // Made here rather than at the first design, so that a design on the audio thread only
    // retunes them; they pass samples unchanged until filtersDesigned is set.
    for (auto& filter : svFilters)
    {
        filter.prepare ({ nominalRate, 1024, 1 });
        filter.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    }
}

float SimpleResampler::cutoffForSpeed (double speed) noexcept
{
    speed = juce::jlimit (0.0001, 10000.0, speed);

    // The lower of the two Nyquist limits: the output's (in source terms) when reading faster
    // than the source, the source's (in output terms) when slower.
    const auto fraction = speed > 1.0 ? 0.5 / speed : 0.5 * speed;

    if (fraction < 0.025)
        return 1200.0f;

    return (float) (juce::jmin (fraction, 0.45) * nominalRate);
}

void SimpleResampler::refreshCoefficients (float speed)
{
    const auto mean = (float) ((designedSpeed + speed) / 2.0);

    // A redesign only when the speed moved by 5 % of the mean of old and new speed, so that a
    // per-sample call costs a comparison.
    if (mean < 0.01f || std::abs (designedSpeed - speed) < 0.05 * mean)
        return;

    designedSpeed = speed;
    cutoffHz = cutoffForSpeed (speed);

    for (auto& filter : svFilters)
        filter.setCutoffFrequency (cutoffHz);

    filtersDesigned = true;
}

void SimpleResampler::designEllipticFilters (double speed)
{
    const auto sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderEllipticMethod (
        cutoffForSpeed (speed), nominalRate, 0.025f, -1.0f, -48.0f);

    // The section count varies with the cutoff; sections left over from an earlier, longer
    // design would filter with a response that belongs to another ratio, so the chain is
    // rebuilt whole.
    ellipticFilters.clear();

    for (auto* section : sections)
        ellipticFilters.add (new juce::dsp::IIR::Filter<float> (section));

    ellipticDesignSpeed = speed;
}

void SimpleResampler::runEllipticFilters (juce::Array<float>& samples) noexcept
{
    for (auto* filter : ellipticFilters)
        runInPlace (*filter, samples.getRawDataPointer(), samples.size());
}

double SimpleResampler::resampleBuffer (juce::Array<float>& destination, const juce::Array<float>& source)
{
    const auto sourceLength = source.size();
    const auto destinationLength = destination.size();

    if (sourceLength == 0 || destinationLength == 0)
        return 0.0;

    // Three periods in a row give the interpolator and the filters a settled middle period.
    tripledSource.clearQuick();
    tripledSource.ensureStorageAllocated (3 * sourceLength);

    for (int copy = 0; copy < 3; ++copy)
        tripledSource.addArray (source);

    const auto first = source.getFirst();
    juce::FloatVectorOperations::add (tripledSource.getRawDataPointer(), -first, tripledSource.size());

    // The exact ratio is used for the interpolation (and the elliptic design) so that the copy
    // always holds one whole period, even when the speed hysteresis kept the previous design.
    const auto ratio = (double) sourceLength / (double) destinationLength;
    refreshCoefficients ((float) ratio);

    const auto filtering = usePreFilter && filtersDesigned;

    if (filtering && ellipticDesignSpeed != ratio)
        designEllipticFilters (ratio);

    if (filtering && ratio > filterPathSpeed)
    {
        reset (0.0f);
        runEllipticFilters (tripledSource);
    }

    tripledOutput.clearQuick();
    tripledOutput.insertMultiple (0, 0.0f, 3 * destinationLength);

    juce::WindowedSincInterpolator interpolator;
    interpolator.process (ratio, tripledSource.getRawDataPointer(), tripledOutput.getRawDataPointer(),
                          tripledOutput.size(), tripledSource.size(), 0);

    if (filtering && ratio <= filterPathSpeed)
        runEllipticFilters (tripledOutput);

    auto* out = destination.getRawDataPointer();
    juce::FloatVectorOperations::copy (out, tripledOutput.getRawDataPointer() + destinationLength / 2, destinationLength);

    const auto mean = std::accumulate (out, out + destinationLength, 0.0) / destinationLength;
    juce::FloatVectorOperations::add (out, (float) -mean, destinationLength);

    return (double) destinationLength;
}

void SimpleResampler::reset (float value)
{
    indexA = indexB = noIndex;
    valueA = valueB = value;

    for (auto* filter : ellipticFilters)
        filter->reset (value);

    for (auto& filter : svFilters)
        filter.reset (value);

    filteredIndex = 0;
}

float SimpleResampler::filterSample (float x) noexcept
{
    if (! usePreFilter || ! filtersDesigned)
        return x;

    return svFilters[1].processSample (0, svFilters[0].processSample (0, x));
}

void SimpleResampler::preFilterUntil (int targetIndex, const float* source, int sourceLength, bool forward, bool loop) noexcept
{
    if (! usePreFilter || filteredIndex == targetIndex || sourceLength <= 0)
        return;

    // At most one trip around the source: a target that cannot be reached (outside the source
    // while looping) must not hold the audio thread.
    for (int pushed = 0; pushed <= sourceLength; ++pushed)
    {
        auto next = filteredIndex + (forward ? 1 : -1);

        if (loop)
            next = wrapIndex (next, sourceLength);

        filteredIndex = next;

        if (next < 0 || next >= sourceLength)
            return;

        indexA = indexB;
        valueA = valueB;
        indexB = next;
        valueB = filterSample (source[next]);

        if (next == targetIndex)
            return;
    }
}

double SimpleResampler::readForward (float* destination, const float* source, int sourceLength, double position,
                                     int numSamples, float speed, bool loop) noexcept
{
    const auto last = sourceLength - 1;

    if (loop)
        position = std::fmod (position, (double) sourceLength);

    for (int i = 0; i < numSamples; ++i)
    {
        auto base = (int) position;
        auto weight = (float) (position - base);
        auto next = base + 1;

        if (loop)
        {
            if (next > last)
                next -= sourceLength;
        }
        else if (next > last)
        {
            base = juce::jmin (base, last);
            next = last;
            weight = 0.0f;
        }

        const auto a = source[base];
        destination[i] = a + weight * (source[next] - a);

        position += speed;
        if (loop && position >= (double) sourceLength)
            position -= (double) sourceLength;
    }

    // The general path caches a pair of frames; after this one the cache must be read again.
    indexA = indexB = -1;
    filteredIndex = (int) position;
    return (double) speed * numSamples;
}

template <typename SpeedAt>
SimpleResampler::BlockEnd SimpleResampler::resampleBlock (float* destination, const float* source, int sourceLength,
                                                          float startPosition, int numSamples, SpeedAt speedAt,
                                                          bool refreshPerSample, bool loop)
{
    double position = startPosition;
    double advance = 0.0;

    if (sourceLength <= 0)
    {
        // Nothing to read: silence, but the caller still advances as asked.
        for (int i = 0; i < numSamples; ++i)
        {
            destination[i] = 0.0f;
            advance += speedAt (i);
        }

        return { position + advance, advance };
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto speed = speedAt (i);
        const auto forward = speed >= 0.0f;

        // Weights measured from the base index itself, so that they stay within 0 … 1 at
        // negative positions (a looping read wraps to them) and a backward read at a whole
        // position lands on that sample rather than the one before it.
        int baseIndex, nextIndex;
        float weight;

        if (forward)
        {
            baseIndex = (int) std::floor (position);
            nextIndex = baseIndex + 1;
            weight = (float) (position - baseIndex);
        }
        else
        {
            baseIndex = (int) std::ceil (position);
            nextIndex = baseIndex - 1;
            weight = (float) (baseIndex - position);
        }

        if (loop)
        {
            baseIndex = wrapIndex (baseIndex, sourceLength);
            nextIndex = wrapIndex (nextIndex, sourceLength);
        }
        else
        {
            baseIndex = juce::jlimit (0, sourceLength - 1, baseIndex);
            nextIndex = juce::jlimit (0, sourceLength - 1, nextIndex);
        }

        const auto magnitude = std::abs (speed);

        if (refreshPerSample)
            refreshCoefficients (magnitude);

        if (magnitude > filterPathSpeed && usePreFilter)
        {
            preFilterUntil (nextIndex, source, sourceLength, forward, loop);
        }
        else
        {
            filteredIndex = (int) position;

            if (baseIndex != indexA)
            {
                indexA = baseIndex;
                valueA = source[baseIndex];
            }

            if (nextIndex != indexB)
            {
                indexB = nextIndex;
                valueB = source[nextIndex];
            }
        }

        auto out = valueA + weight * (valueB - valueA);

        // Fades to silence towards a standstill rather than holding a frozen sample.
        if (magnitude < 0.01f)
            out *= magnitude / 0.01f;

        position += speed;

        // A step never crosses the source more than once, so a subtraction wraps it (a
        // division per sample cost more than the rest of the read).
        if (loop)
        {
            if (position >= (double) sourceLength)
                position = position - (double) sourceLength < (double) sourceLength ? position - (double) sourceLength
                                                                                      : std::fmod (position, (double) sourceLength);
            else if (position <= -(double) sourceLength)
                position = std::fmod (position, (double) sourceLength);
        }

        if (magnitude <= filterPathSpeed && usePreFilter)
            out = filterSample (out);

        destination[i] = out;
        advance += speed;
    }

    return { position, advance };
}

void SimpleResampler::catchUpPreFilter (double position, float lastSpeed, const float* source, int sourceLength, bool loop) noexcept
{
    // Leaves the pre-filter and the interpolation pair ready for a next block that starts
    // where this one ended.
    if (std::abs (lastSpeed) > filterPathSpeed && sourceLength > 0)
    {
        const auto forward = lastSpeed >= 0.0f;
        auto target = (int) (forward ? std::ceil (position) : std::floor (position)) % sourceLength;

        if (loop)
            target = wrapIndex (target, sourceLength);

        if (target != filteredIndex)
            preFilterUntil (target, source, sourceLength, forward, loop);
    }

    for (auto& filter : svFilters)
        filter.snapToZero();
}

double SimpleResampler::resample (float* destination, const float* source, int sourceLength, float startPosition,
                                  const juce::Array<float>& speeds, bool loop)
{
    const auto numSamples = speeds.size();
    const auto* speedData = speeds.begin();

    const auto end = resampleBlock (destination, source, sourceLength, startPosition, numSamples,
                                    [speedData] (int i) { return speedData[i]; }, true, loop);

    if (numSamples > 0)
        catchUpPreFilter (end.position, speeds.getLast(), source, sourceLength, loop);

    return end.advance;
}

double SimpleResampler::resampleConstantRate (float* destination, const float* source, int sourceLength, float startPosition,
                                              int numSamples, float speed, bool loop)
{
    // The common case of a voice: forward at a steady speed with no filtering. Plain linear
    // interpolation, without the general loop's per-sample branches.
    if (! usePreFilter && speed >= 0.01f && speed < (float) sourceLength && startPosition >= 0.0f && sourceLength > 1)
        return readForward (destination, source, sourceLength, startPosition, juce::jmax (0, numSamples), speed, loop);

    refreshCoefficients (std::abs (speed));

    const auto end = resampleBlock (destination, source, sourceLength, startPosition, juce::jmax (0, numSamples),
                                    [speed] (int) { return speed; }, false, loop);

    catchUpPreFilter (end.position, speed, source, sourceLength, loop);
    return end.advance;
}
