// Moravelle's audio side: the band split, the gains, the detector and the curve lookup.

#include "MoravelleAP.h"

#include "dsp/BlockRms.h"
#include "dsp/SmoothedRamp.h"

namespace
{
    /** exp(k × 1000 / ms); a time of 0 follows at once. */
    float detectorCoefficient (double k, float ms) noexcept
    {
        // The share of the remaining distance a one-pole follower keeps per sample, with k = -1 /
        // rate. At 48 kHz, 10 ms is 480 samples and gives exp (-1/480), about 0.9979; after those
        // 480 samples some 37 % of the distance is left.
        return ms > 0.0f ? (float) std::exp (k * 1000.0 / ms) : 0.0f;
    }


    // Limits for historyRate wherever it is used. The lower one also fixes the storage of the
    // history meters in prepareToPlay_internal(), so lowering it enlarges them.
    constexpr float lowestHistoryRate = 20.0f, highestHistoryRate = 2000.0f;
}

//==============================================================================
void MoravelleAP::prepareToPlay_internal (double sampleRate, int blockSize)
{
    inputSquares[0] = inputSquares[1] = outputSquares[0] = outputSquares[1] = 0.0;
    inputAnalyser.prepareToPlay (sampleRate, blockSize);

    // Room for what the framework may hand over (up to four prepared blocks).
    const auto room = 4 * juce::jmax (1, blockSize);
    // The last argument keeps storage that is already large enough. A prepared block of 512
    // reserves 2048 samples, so fitBuffers() can later shrink and grow the buffers within that
    // without allocating.
    for (auto* b : { &bandWork, &detectorCopy, &outerBands })
        b->setSize (2, room, false, false, true);

    for (auto& gains : gainArrays)
        if ((int) gains.size() < room)
            gains.resize ((size_t) room);

    // The history meters' windows follow the history rate; their storage is made here for the
    // slowest rate, so no window the block sets allocates.
    const auto deviceRate = juce::jmax (sampleRate, sharedData->getSampleRate());
    // The same formula as the window in feedHistory(), taken at the slowest rate: 2 x 4800 = 9600
    // samples at 48 kHz. The two must stay in step, or a slow history rate would ask for more than
    // was reserved.
    const auto widest = 2 * (int) (2.0 * deviceRate / lowestHistoryRate);
    for (auto* meter : { &inputLevelMeter, &outputLevelMeter })
    {
        const auto window = meter->getWinSize();
        meter->setWinSize (widest);
        meter->setWinSize (window);
    }

    // Gain changes take 0.2 s, which is 9600 steps at 48 kHz. The integer picks the reset() that
    // counts steps.
    const auto ramp = (int) std::floor (sampleRate * 0.2);
    for (auto* smoother : { &inputGain, &driveGain, &makeupGain })
        smoother->reset (ramp);   // and stands at its target

    for (auto* filter : { &lowPassLo, &lowPassHi, &highPassLo, &highPassHi })
        filter->reset ((float) sampleRate);

    // The coefficients depend on the sample rate, while the block rebuilds only when a crossover
    // moves, so a new rate has to be dealt with here.
    rebuildFilters();
}

void MoravelleAP::rebuildFilters() noexcept
{
    // These are the frequencies the filters really stand at; the block compares the parameters
    // with them to see whether a rebuild is due.
    builtLoCrossover = param (loCrossoverIndex).getParamValue();
    builtHiCrossover = param (hiCrossoverIndex).getParamValue();

    const auto rate = (float) getSampleRate();
    constexpr float q = 0.70710677f;

    // Each crossover gets a low-pass and a high-pass at the same frequency and q, so neighbouring
    // bands meet at one point.
    lowPassLo.rebuildFilterCascades (rate, builtLoCrossover, q, 1.0f);
    lowPassHi.rebuildFilterCascades (rate, builtHiCrossover, q, 1.0f);
    highPassLo.rebuildFilterCascades (rate, builtLoCrossover, q, 1.0f);
    highPassHi.rebuildFilterCascades (rate, builtHiCrossover, q, 1.0f);
}

// The three buffers are resized together, so testing bandWork speaks for all of them. The size
// must be exact, because calculateGainArray() takes its number of samples from the band it is
// given.
void MoravelleAP::fitBuffers (int numChannels, int numSamples) noexcept
{
    if (bandWork.getNumChannels() == numChannels && bandWork.getNumSamples() == numSamples)
        return;

    for (auto* b : { &bandWork, &detectorCopy, &outerBands })
        b->setSize (numChannels, numSamples, false, true, true);
}

//==============================================================================
void MoravelleAP::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The buffer passes untouched, and filters, envelopes and ramps stand still until the effect
    // is enabled again.
    if (enabledParam.getValue() == 0.0f)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    const auto position = sharedData->playHead.getPosition();
    // Without a position from the host the transport counts as stopped.
    const auto transportPlays = position.hasValue() && position->getIsPlaying();

    inputAnalyser.processBlock (buffer, midi);

    // At least two channels, since the split and the histories use channels 0 and 1 without
    // asking; a mono input is copied into both.
    fitBuffers (juce::jmax (2, buffer.getNumChannels()), n);

    if (param (loCrossoverIndex).getParamValue() != builtLoCrossover
        || param (hiCrossoverIndex).getParamValue() != builtHiCrossover)
    {
        // A scene load bypasses the spacing kept by parameterValueChanged(), so a crossed pair can
        // arrive here. The low crossover is then brought down to the high one before the filters
        // are built.
        if (param (loCrossoverIndex).getParamValue() >= param (hiCrossoverIndex).getParamValue())
            param (loCrossoverIndex).setParamValue (param (hiCrossoverIndex).getParamValue());

        rebuildFilters();
    }

    inputGain.setTargetValue (juce::Decibels::decibelsToGain (param (preGainIndex).getParamValue()));
    SmoothedRamp::apply (inputGain, buffer, 0, n);

    // Measured after "PreGain" but before "Drive" and the curve, so the automatic makeup answers
    // the last two and leaves the effect of "PreGain" alone.
    for (int c = 0; c < 2; ++c)
        inputSquares[c] += blockSquares (buffer, c, n);

    splitBands (buffer);

    driveGain.setTargetValue (juce::Decibels::decibelsToGain (param (driveIndex).getParamValue()));
    // Applied after the split, so only the middle band is driven and the level the detector sees
    // rises with it.
    driveGain.applyGain (bandWork, n);

    calculateGainArray (bandWork, transportPlays);

    // Channels 0 and 1 have gains of their own and are not linked. Further channels borrow them in
    // turn, channel 2 from 0 and channel 3 from 1.
    for (int c = 0; c < bandWork.getNumChannels(); ++c)
        juce::FloatVectorOperations::multiply (bandWork.getWritePointer (c), gainArrays[c % 2].data(), n);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, bandWork, c, 0, n);

    if (! bandOnly.load (std::memory_order_relaxed))
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            buffer.addFrom (c, 0, outerBands, c, 0, n);

    // Taken before makeup and limiter, so the output history shows what the curve did and not the
    // final level.
    if (transportPlays)
        feedHistory (buffer, n);

    applyMakeup (buffer, n);
    // The limiter comes last so that it also acts on what the makeup has added.
    limiter.process (buffer);
}

void MoravelleAP::splitBands (const juce::AudioBuffer<float>& input) noexcept
{
    const auto n = input.getNumSamples();
    // The filters work in place, so each band starts from a fresh copy of the input. Channels the
    // input lacks repeat its last one.
    const auto copyInput = [&input, n] (juce::AudioBuffer<float>& to)
    {
        for (int c = 0; c < to.getNumChannels(); ++c)
            to.copyFrom (c, 0, input, juce::jmin (c, input.getNumChannels() - 1), 0, n);
    };

    // Despite its name this copy is not what the detector hears: it keeps the unsplit input for
    // the input history in feedHistory().
    copyInput (detectorCopy);

    copyInput (bandWork);
    lowPassLo.process (bandWork);
    for (int c = 0; c < 2; ++c)
        outerBands.copyFrom (c, 0, bandWork, c, 0, n);

    copyInput (bandWork);
    highPassHi.process (bandWork);
    for (int c = 0; c < 2; ++c)
        outerBands.addFrom (c, 0, bandWork, c, 0, n);

    // The middle band must be made last, because the caller goes on with whatever is left in
    // bandWork.
    copyInput (bandWork);
    lowPassHi.process (bandWork);
    highPassLo.process (bandWork);
}

//==============================================================================
float MoravelleAP::morphWeight() const noexcept
{
    // Uses the position and not the percentage: 25 % gives 0.25. With morphing off the weight is
    // exactly 0 or 1, so one blend formula serves both cases.
    if (morphOn.load (std::memory_order_relaxed))
        return juce::jlimit (0.0f, 1.0f, param (morphIndex).getValue());

    return bankBChosen.load (std::memory_order_relaxed) ? 1.0f : 0.0f;
}

float MoravelleAP::lookup (const GainTable& t, float levelDb) const noexcept
{
    constexpr auto n = tableSize;
    // Turns the level into a table position: -40 dB gives 333, and -30 dB gives 499.5, halfway
    // between entries 499 and 500. Both callers limit the level to -60 ... 0 dB, which keeps p
    // within 0 ... 999, so the wrap leaves it unchanged.
    auto p = std::fmod ((1.0f - levelDb / floorDb) * (float) (n - 1), (float) n);
    if (p < 0.0f)
        p += (float) n;

    const auto i0 = (int) std::floor (p), i1 = (int) std::ceil (p);
    const auto a = i0 < n ? t[(size_t) i0].load (std::memory_order_relaxed) : 0.0f;
    const auto b = i1 < n ? t[(size_t) i1].load (std::memory_order_relaxed) : 0.0f;
    return a + (b - a) * (p - (float) i0);
}

float MoravelleAP::getGainTargetFor (float level, float morph) const noexcept
{
    // Silence and anything below -60 dB count as -60 dB, and levels above full scale as 0 dB.
    const auto j = juce::jlimit (floorDb, 0.0f, juce::Decibels::gainToDecibels (level));
    // The tables hold minus the output level, so this is output minus input: a level of 0.01 is
    // -40 dB, the starting curve gives -20 dB, and the change is +20 dB. calculateGainArray()
    // repeats the formula; change both together.
    return -((1.0f - morph) * lookup (tableA, j) + morph * lookup (tableB, j)) - j;
}

void MoravelleAP::calculateGainArray (juce::AudioBuffer<float>& band, bool transportPlays) noexcept
{
    const auto n = band.getNumSamples();
    const auto m = morphWeight();
    const auto deviceRate = sharedData->getSampleRate();

    // Written as a negation so that NaN is caught along with zero, ahead of the division by the
    // rate.
    if (! (deviceRate > 0.0))
        return;

    const auto k = -1.0 / deviceRate;
    const auto attack = detectorCoefficient (k, param (attackIndex).getParamValue());
    auto release = detectorCoefficient (k, param (releaseIndex).getParamValue());
    const auto smoothing = (double) detectorCoefficient (k, param (smoothIndex).getParamValue());
    const auto usePeak = param (usePeakIndex).getParamValue() != 0.0f;
    const auto autoRelease = param (autoReleaseIndex).getParamValue() != 0.0f;
    // Samples between two detector history values: 80 at 48 kHz and 600 per second. At least 1, as
    // it is used as a divisor below.
    const auto detectorPeriod = juce::jmax (1, (int) (deviceRate / juce::jlimit (lowestHistoryRate, highestHistoryRate, historyRate.load())));

    band.setNotClear();
    if (band.getNumChannels() == 0)
        return;

    // A tenth of a millisecond, rounded down: 4 samples at both 44.1 and 48 kHz.
    const auto window = (int) (getSampleRate() / 10000.0);

    for (int c = 0; c < juce::jmin (2, band.getNumChannels()); ++c)
    {
        auto& meter = detectorMeters[c];
        if (window != meter.getWinSize())
            meter.setWinSize (window);

        auto& gains = gainArrays[c];
        if ((int) gains.size() < n)
            gains.resize ((size_t) n);   // only for a block longer than four prepared ones

        const auto* x = band.getReadPointer (c);
        auto env = envelope[c];
        auto sg = (double) smoothedGain[c];

        for (int i = 0; i < n; ++i)
        {
            meter.addSample (x[i]);
            const auto rms = meter.getCurrentRMS(), peak = meter.getCurrentPeak();
            const auto d = usePeak ? peak : rms;

            if (autoRelease && rms > 0.0f)
            {
                // The automatic release follows the ratio of peak to RMS, as milliseconds: equal
                // values give 20 ms, a peak twice the RMS gives 40 ms. The result is held between
                // 0.005 and 5000 ms, the first branch being the 0.005 ms case. At zero RMS the
                // last release stays.
                const auto q = 20.0f * peak / rms;
                release = q < 0.005f ? (float) std::exp (k * 200000.0) : detectorCoefficient (k, juce::jmin (q, 5000.0f));
            }

            // A rising level uses the attack and a falling one the release. With a coefficient of
            // 0 the envelope takes the new level at once.
            const auto coef = d > env ? attack : release;
            env = coef * (env - d) + d;

            const auto j = juce::jlimit (floorDb, 0.0f, juce::Decibels::gainToDecibels (env));
            const auto g = -((1.0f - m) * lookup (tableA, j) + m * lookup (tableB, j)) - j;
            const auto target = (double) juce::Decibels::decibelsToGain (g);
            // The linear gain is smoothed, not its decibels, and after the envelope, so "Smooth"
            // adds to the attack and release times. At 0 ms the gain equals its target
            // immediately.
            sg = smoothing * (sg - target) + target;
            gains[(size_t) i] = (float) sg;

            // Only channel 0 feeds the views, so the counter advances once per sample frame and
            // the histories are not doubled in stereo.
            if (c == 0)
            {
                detectorCounter = (detectorCounter + 1) % detectorPeriod;

                if (detectorCounter == 0 && transportPlays)
                {
                    detectorLevelQueue->push (juce::jlimit (floorDb, 0.0f, juce::Decibels::gainToDecibels (env)));
                    levelAfterGainQueue->push (juce::jlimit (floorDb, 0.0f, juce::Decibels::gainToDecibels ((float) sg * env)));
                    gainQueue->push (juce::jlimit (floorDb, -floorDb, juce::Decibels::gainToDecibels ((float) sg)));
                }

                // Counts within the history period: with a period of 80 it fires at 0, 20, 40 and
                // 60. Unlike the histories above, this trail also runs while the transport is
                // stopped.
                if (detectorCounter % 20 == 0)
                {
                    envelopeQueue->push (env);
                    envelopeAfterGainQueue->push (gains[(size_t) i] * env);
                }
            }
        }

        // Kept for the next block, so that the envelope and the gain go on without a jump at block
        // borders.
        envelope[c] = env;
        smoothedGain[c] = (float) sg;
    }
}

void MoravelleAP::feedHistory (const juce::AudioBuffer<float>& output, int n) noexcept
{
    const auto rate = juce::jlimit (lowestHistoryRate, highestHistoryRate, historyRate.load());
    // At 48 kHz and a rate of 600, w is 160: a pair of levels is pushed every 160 frames, each
    // measured over a window of 320, so neighbouring windows overlap by half.
    const auto w = juce::jmax (1, (int) (2.0 * sharedData->getSampleRate() / rate));

    for (auto* meter : { &inputLevelMeter, &outputLevelMeter })
        if (meter->getWinSize() != 2 * w)
            meter->setWinSize (2 * w);

    // For a mono output both halves of the sum below read channel 0, which gives its own level.
    const auto right = juce::jmin (1, output.getNumChannels() - 1);

    for (int i = 0; i < n; ++i)
    {
        inputLevelMeter.addSample (0.5f * std::abs (detectorCopy.getSample (0, i)) + 0.5f * std::abs (detectorCopy.getSample (1, i)));
        outputLevelMeter.addSample (0.5f * std::abs (output.getSample (0, i)) + 0.5f * std::abs (output.getSample (right, i)));

        if (historyCounter == 0)
        {
            inputLevelQueue->push (juce::jlimit (floorDb, 20.0f, juce::Decibels::gainToDecibels (inputLevelMeter.getCurrentRMS())));
            outputLevelQueue->push (juce::jlimit (floorDb, 20.0f, juce::Decibels::gainToDecibels (outputLevelMeter.getCurrentRMS())));
        }

        // The remainder also brings the counter back into range when a faster history rate has
        // made w smaller.
        historyCounter = (historyCounter + 1) % w;
    }
}

void MoravelleAP::applyMakeup (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // The automatic makeup compares the levels of whole control blocks and takes the next
    // control block's gain from them, so that it does not depend on how the blocks are cut.
    const auto automatic = param (autoMakeupIndex).getParamValue() == 1.0f;

    for (int c = 0; c < 2 && automatic; ++c)
        outputSquares[c] += blockSquares (buffer, c, n);

    if (getControlGridOffset() + n >= ControlGrid::frames)
    {
        // The inner root turns the ratio of energies into one of amplitudes and the outer root
        // halves it in decibels: an output 12 dB down has 1/16 of the energy and gets a gain of 2,
        // about +6 dB. A silent output keeps the earlier target and avoids a division by zero.
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()) && automatic; ++c)
            if (outputSquares[c] > 0.0)
                makeupGain.setTargetValue ((float) std::sqrt (std::sqrt (inputSquares[c] / outputSquares[c])));

        inputSquares[0] = inputSquares[1] = outputSquares[0] = outputSquares[1] = 0.0;
    }

    // Switching between manual and automatic only moves the target, so the change glides over the
    // same 0.2 s ramp.
    if (! automatic)
        makeupGain.setTargetValue (juce::Decibels::decibelsToGain (param (postGainIndex).getParamValue()));

    SmoothedRamp::apply (makeupGain, buffer, 0, n);
}
