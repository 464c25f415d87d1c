/*
 * Shifts pitch by taking short overlapping frames to the spectrum, moving their bins and adding
 * the results back together. Input goes into one ring and output comes from another, so the host's
 * block length and the hop are independent: a frame is made as soon as a hop of input waits, and
 * each frame finishes one hop of output. Both channels share the ring positions and counters,
 * while frame history and phases are kept per channel. Preparation must come first, because it
 * sets the frame size and the silent lead that the block counts on.
 */
#include "Vocoder.h"

#include "framework/InternalPluginType.h"

namespace
{
    // Bins with a magnitude below this are treated as empty, and their phase is not tracked.
    constexpr float quietestBin = 0.00001f;

    /** A phase folded into [-π, π). */
    float wrapPhase (float x) noexcept
    {
        // Subtracts the nearest whole number of turns: 3π/2 becomes -π/2, and π itself becomes -π.
        return x - juce::MathConstants<float>::twoPi * std::floor (x / juce::MathConstants<float>::twoPi + 0.5f);
    }
}

void Vocoder::ChannelState::resize (int n)
{
    // assign() overwrites every element even when the size stays the same, so each preparation
    // also wipes the phases and the overlap of the previous run.
    for (auto* v : { &analysisFrame, &resynthesised, &magnitude, &phase, &previousPhase, &trueFrequency,
                     &synthesisMagnitude, &synthesisFrequency, &synthesisPhase, &accumulator })
        v->assign ((size_t) n, 0.0f);

    spectrum.assign ((size_t) (n / 2 + 1), {});
    synthesisSpectrum.assign ((size_t) (n / 2 + 1), {});
}

//==============================================================================
Vocoder::Vocoder()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = VOCODER_TYPE;
    inputRing.clear();
    outputRing.clear();

    addParam (std::make_unique<MidiParam> ("Mix", mixParam));

    for (const auto* name : { "Pitch Shift", "Pitch Shift 2" })
    {
        auto* p = addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
        p->setMaxRange (-24.0f, 24.0f);
        p->setRange (-24.0f, 24.0f);
        p->setDefaultValue (0.5f, true);
        p->setParamValue (0.0f);
        p->setUnits ("semis");
    }

    initParams();   // which also listens to every parameter
}

void Vocoder::parameterValueChanged (int index, float value)
{
    InternalPlugin::parameterValueChanged (index, value);

    // No change message goes out until a sample rate is known.
    if (sharedData->getSampleRate() != 0.0)
        sendChangeMessage();
}

//==============================================================================
void Vocoder::prepareToPlay_internal (double sampleRate, int)
{
    // Frames of about 10 ms whatever the host's block: the sound must not depend on how the
    // host cuts its stream.
    transform.setSize (frameSizeFor (sampleRate));
    frameSize = transform.getSize();
    hop = frameSize / 4;

    inputRing.clear();
    outputRing.clear();
    inputWrite = inputRead = waiting = outputWrite = outputRead = ready = 0;

    // Blocks come in segments of the control grid, off the hop grid: a lead of silence of one
    // hop less one sample keeps every block full and the delay constant.
    outputWrite = ready = hop - 1;

    for (auto& state : states)
        state.resize (frameSize);
    for (auto& w : windowed)
        w.assign ((size_t) frameSize, 0.0f);

    // For a frame of 512 this is 512 - 128 + 127 = 511 samples. It has to be worked out while
    // ready still holds the lead alone.
    setLatencyAtWorkingRate (frameSize - hop + ready);
}

int Vocoder::frameSizeFor (double sampleRate) noexcept
{
    // 96 kHz gives 960 and so 1024. The floor of 4 keeps the hop, a quarter of the frame, at one
    // sample or more.
    return juce::nextPowerOfTwo (juce::jmax (4, juce::roundToInt (sampleRate * 0.01)));
}

void Vocoder::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    phaseVocoder (buffer, midi);
}

void Vocoder::phaseVocoder (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    // Before preparation there is no frame to fill, and the buffer stays as it is.
    if (frameSize == 0)
        return;

    // Channels beyond the first two come out silent.
    for (int c = 2; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, n);

    // Pieces that always fit the rings beside what still waits for analysis.
    constexpr int piece = ringLength / 2;
    for (int start = 0; start < n; start += piece)
        processChunk (buffer, start, juce::jmin (piece, n - start), channels);
}

void Vocoder::processChunk (juce::AudioBuffer<float>& buffer, int start, int n, int channels) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const auto* in = buffer.getReadPointer (c, start);
        auto* ring = inputRing.getWritePointer (c);
        const auto silent = buffer.hasBeenCleared();

        for (int i = 0, w = inputWrite; i < n; ++i, w = (w + 1) % ringLength)
            ring[w] = silent ? 0.0f : in[i];
    }

    // Moved once, after the loop, because every channel starts from the same position.
    inputWrite = (inputWrite + n) % ringLength;
    waiting += n;

    while (waiting >= hop)
    {
        // Reads at inputRead and writes at outputWrite without moving either; the lines below
        // advance both by the hop it used.
        makeFrames (channels);

        inputRead = (inputRead + hop) % ringLength;
        waiting -= hop;
        outputWrite = (outputWrite + hop) % ringLength;
        ready += hop;
    }

    // Thanks to the lead this equals n. The output is written only after all of the chunk's input
    // is in the ring, since both use the same buffer.
    const auto available = juce::jmin (ready, n);
    for (int c = 0; c < channels; ++c)
    {
        auto* out = buffer.getWritePointer (c, start);
        const auto* ring = outputRing.getReadPointer (c);
        juce::FloatVectorOperations::clear (out, n);

        for (int i = 0, r = outputRead; i < available; ++i, r = (r + 1) % ringLength)
            out[i] = ring[r];
    }

    outputRead = (outputRead + available) % ringLength;
    ready -= available;
}

void Vocoder::makeFrames (int channels) noexcept
{
    const auto n = frameSize;
    const auto* window = transform.getWindow();

    for (int c = 0; c < channels; ++c)
    {
        auto& s = states[c];
        const auto* ring = inputRing.getReadPointer (c);

        // Slides the history left by one hop and appends the newest hop at its end. The history
        // stays unwindowed, because each sample passes through four frames and meets a different
        // part of the window in each.
        std::copy (s.analysisFrame.begin() + hop, s.analysisFrame.end(), s.analysisFrame.begin());
        for (int i = 0, r = inputRead; i < hop; ++i, r = (r + 1) % ringLength)
            s.analysisFrame[(size_t) (n - hop + i)] = ring[r];

        for (int k = 0; k < n; ++k)
            windowed[c][(size_t) k] = s.analysisFrame[(size_t) k] * window[k];
    }

    // Both channels share one complex transform each way.
    if (channels == 2)
        transform.forwardPair (windowed[0].data(), windowed[1].data(), states[0].spectrum.data(), states[1].spectrum.data());
    else
        transform.forward (windowed[0].data(), states[0].spectrum.data());

    // 12 semitones give a ratio of 2, and -12 give 0.5.
    const auto ratio = (float) std::pow (2.0, (double) getControlParameter (pitchShiftIndex)->getParamValue() / 12.0);
    for (int c = 0; c < channels; ++c)
        alterFFT (states[c], ratio);

    if (channels == 2)
        transform.inversePair (states[0].synthesisSpectrum.data(), states[1].synthesisSpectrum.data(),
                               states[0].resynthesised.data(), states[1].resynthesised.data());
    else
        transform.inverse (states[0].synthesisSpectrum.data(), states[0].resynthesised.data());

    for (int c = 0; c < channels; ++c)
    {
        auto& s = states[c];

        // Four hops of the window squared add up to 1.5.
        for (int k = 0; k < n; ++k)
            s.accumulator[(size_t) k] += s.resynthesised[(size_t) k] * window[k] * (2.0f / 3.0f);

        // The first hop of the accumulator has now received all the frames that overlap it, so it
        // is final and can leave.
        auto* out = outputRing.getWritePointer (c);
        for (int i = 0, w = outputWrite; i < hop; ++i, w = (w + 1) % ringLength)
            out[w] = s.accumulator[(size_t) i];

        // The sums still in progress move up by a hop, and the tail is zeroed for the next frame
        // to add to.
        std::copy (s.accumulator.begin() + hop, s.accumulator.end(), s.accumulator.begin());
        std::fill (s.accumulator.end() - hop, s.accumulator.end(), 0.0f);
    }
}

void Vocoder::alterFFT (ChannelState& s, float ratio) noexcept
{
    const auto n = frameSize;
    const auto half = n / 2;
    // A ratio within 0.001 of 1, less than two cents, counts as no shift.
    const auto noShift = std::abs (ratio - 1.0f) < 0.001f;
    const auto expectedAdvance = juce::MathConstants<float>::twoPi * (float) hop / (float) n;   // per bin, per hop

    std::fill (s.synthesisMagnitude.begin(), s.synthesisMagnitude.end(), 0.0f);
    std::fill (s.synthesisFrequency.begin(), s.synthesisFrequency.end(), 0.0f);
    std::fill (s.synthesisSpectrum.begin(), s.synthesisSpectrum.end(), std::complex<float>());

    for (int k = 0; k < half; ++k)
    {
        const auto bin = s.spectrum[(size_t) k];
        const auto m = std::abs (bin);

        if (m < quietestBin)
        {
            // The remembered phase is dropped too, so when the bin sounds again its first
            // difference is measured from zero.
            s.magnitude[(size_t) k] = s.phase[(size_t) k] = s.previousPhase[(size_t) k] = 0.0f;
            s.trueFrequency[(size_t) k] = (float) k;
            continue;
        }

        const auto phi = std::arg (bin);
        // What remains after the advance that a partial exactly on bin k would make in one hop is
        // the partial's deviation from the bin's centre.
        const auto delta = phi - s.previousPhase[(size_t) k] - expectedAdvance * (float) k;
        // With a hop of a quarter frame, a remainder of π/4 means half a bin above k. The fold
        // limits what can be told to two bins either way.
        s.trueFrequency[(size_t) k] = (float) k + (float) n * wrapPhase (delta) / ((float) hop * juce::MathConstants<float>::twoPi);
        s.magnitude[(size_t) k] = m;
        s.phase[(size_t) k] = s.previousPhase[(size_t) k] = phi;

        if (noShift)
        {
            s.synthesisMagnitude[(size_t) k] = m;
            s.synthesisFrequency[(size_t) k] = s.trueFrequency[(size_t) k];
            // Storing the phase here lets a later shift carry on from the phase that was last
            // heard.
            s.synthesisPhase[(size_t) k] = phi;
            s.synthesisSpectrum[(size_t) k] = std::polar (m, phi);
        }
        else
        {
            // Rounds to the nearest bin. At a ratio of 0.5, bins 9 and 10 both land on 5: their
            // magnitudes add up, and the frequency of the later one stands. Large ratios can point
            // past the arrays, hence the bound.
            const auto d = (int) std::floor (ratio * (float) k + 0.5f);
            if (d >= 0 && d < n)
            {
                s.synthesisMagnitude[(size_t) d] += m;
                s.synthesisFrequency[(size_t) d] = s.trueFrequency[(size_t) k] * ratio;
            }
        }
    }

    if (noShift)
        return;

    // Bins that land at or above half the rate are not resynthesised.
    for (int j = 0; j < half; ++j)
    {
        const auto a = s.synthesisMagnitude[(size_t) j];
        if (a == 0.0f)
            continue;

        // Each target bin advances its own running phase by what its frequency covers in one hop,
        // π/2 per bin of frequency, so successive frames join up. Folding keeps the sum small and
        // the float precise. Bins without magnitude keep their phase unchanged.
        const auto p = wrapPhase (s.synthesisPhase[(size_t) j] + juce::MathConstants<float>::twoPi * (float) hop * s.synthesisFrequency[(size_t) j] / (float) n);
        s.synthesisSpectrum[(size_t) j] = std::polar (a, p);
        s.synthesisPhase[(size_t) j] = p;
    }
}
