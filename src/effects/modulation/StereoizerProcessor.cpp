#include "StereoizerProcessor.h"

#include "framework/InternalPluginType.h"
#include "framework/globals.h"

namespace
{
    constexpr int smallestFrame = 512;
    constexpr float driftStep = 0.002f, driftDepth = 0.15f, driftSpread = 0.02f;
    constexpr float boundGap = 0.1f;
    const juce::Identifier phaseSeedId { "phaseSeed" };
}

StereoizerProcessor::StereoizerProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = STEREOIZER_TYPE;

    // Every instance decorrelates with phases of its own.
    randomPhases.resize ((size_t) randomTableSize);
    setPhaseSeed (juce::Random().nextInt64());

    addParam (std::make_unique<MidiParam> ("Mix", mixParam))->setDefaultValue (1.0f, true);

    auto* width = addParam ("Width", juce::NormalisableRange<float> (0.0f, 1.0f));
    width->setRange (0.0f, 1.0f);
    width->setParamValue (0.5f);
    width->setDefaultValue (0.5f, true);

    const std::tuple<const char*, float, float> bounds[] { { "Min Freq", 20.0f, 200.0f },
                                                           { "Max Freq", 20000.0f, 8000.0f } };
    for (const auto& [name, value, defaultHz] : bounds)
    {
        auto* p = addParam (name, SpectrumRange::frequencyRange());
        p->setUnits ("Hz");
        p->setParamValue (value);
        p->setDefaultValue (defaultHz, false);
    }

    initParams();   // which also listens to every parameter
}

void StereoizerProcessor::setPhaseSeed (juce::int64 seed)
{
    phaseSeed = seed;

    juce::Random random (seed);
    for (auto& phase : randomPhases)
        phase = random.nextFloat() * juce::MathConstants<float>::twoPi - juce::MathConstants<float>::pi;
}

void StereoizerProcessor::saveScene (juce::ValueTree tree)
{
    tree.setProperty (phaseSeedId, phaseSeed, nullptr);
}

void StereoizerProcessor::loadScene (juce::ValueTree tree)
{
    if (tree.hasProperty (phaseSeedId))
        setPhaseSeed ((juce::int64) tree.getProperty (phaseSeedId));
}

void StereoizerProcessor::parameterValueChanged (int index, float value)
{
    InternalPlugin::parameterValueChanged (index, value);

    // A scene's values arrive one by one; a stored pair comes back as it was saved.
    if (isLoading())
        return;

    auto* minFreq = getControlParameter (minFreqIndex);
    auto* maxFreq = getControlParameter (maxFreqIndex);

    if (index == minFreqIndex && value > maxFreq->getValue() - boundGap)
    {
        const auto pushed = juce::jlimit (0.0f, 1.0f, value + boundGap);
        if (pushed != maxFreq->getValue())
            maxFreq->updateValue (pushed, true, 0.0);
    }
    else if (index == maxFreqIndex && value < minFreq->getValue() + boundGap)
    {
        const auto pushed = juce::jlimit (0.0f, 1.0f, value - boundGap);
        if (pushed != minFreq->getValue())
            minFreq->updateValue (pushed, true, 0.0);
    }
}

//==============================================================================
void StereoizerProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    // Frames of at least 10 ms whatever the host's block: the sound must not depend on how
    // the host cuts its stream.
    transform.setSize (juce::jmax (smallestFrame, juce::nextPowerOfTwo (juce::roundToInt (sampleRate * 0.01))));
    frameSize = transform.getSize();
    hop = frameSize / 4;

    // Blocks come in segments of the control grid, off the hop grid: the output waits until
    // every sample read is complete.
    latency = frameSize - 1;

    // The framework hands over up to four prepared blocks at once.
    mono.assign ((size_t) (4 * juce::jmax (1, blockSize)), 0.0f);

    for (auto* v : { &history, &frame, &leftFrame, &rightFrame })
        v->assign ((size_t) frameSize, 0.0f);

    for (auto* s : { &inputSpectrum, &leftSpectrum, &rightSpectrum })
        s->assign ((size_t) (frameSize / 2 + 1), {});

    outputRing.setSize (2, 4 * frameSize);
    outputRing.clear();
    samplesIn = 0;
    sinceHop = 0;
}

void StereoizerProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (enabledParam.getParamValue() != 0.0f)
        phaseStereoize (buffer);
}

void StereoizerProcessor::phaseStereoize (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto channels = juce::jmin (2, buffer.getNumChannels());

    if (frameSize == 0 || channels == 0)
        return;

    const auto ringLength = outputRing.getNumSamples();

    // In chunks of at most one frame, so that the ring always holds what is still to be read.
    for (int start = 0; start < n; start += frameSize)
    {
        const auto length = juce::jmin (frameSize, n - start);
        const auto* left = buffer.getReadPointer (0, start);
        const auto* right = channels > 1 ? buffer.getReadPointer (1, start) : nullptr;

        for (int i = 0; i < length; ++i)
        {
            // The pending hop gathers at the end of the history; it moves up when complete.
            history[(size_t) (frameSize - hop + sinceHop)] = right != nullptr ? 0.5f * (left[i] + right[i]) : left[i];

            if (++sinceHop == hop)
            {
                sinceHop = 0;
                samplesIn += hop;
                processFrame();
                std::copy (history.begin() + hop, history.end(), history.begin());
            }
        }

        const auto firstOut = samplesIn + sinceHop - length;
        for (int c = 0; c < channels; ++c)
        {
            auto* ring = outputRing.getWritePointer (c);
            auto* out = buffer.getWritePointer (c, start);

            for (int i = 0; i < length; ++i)
            {
                const auto index = (int) ((firstOut + i) % ringLength);
                out[i] = ring[index];
                ring[index] = 0.0f;
            }
        }
    }

    // A one-channel block carries the left side only.
    feedDisplay (buffer, n);
}

void StereoizerProcessor::processFrame() noexcept
{
    const auto n = frameSize;
    const auto* window = transform.getWindow();

    for (int k = 0; k < n; ++k)
        frame[(size_t) k] = history[(size_t) k] * window[k];

    transform.forward (frame.data(), inputSpectrum.data());

    const auto width = getControlParameter (widthIndex)->getParamValue();
    const auto lo = getControlParameter (minFreqIndex)->getParamValue();
    const auto hi = getControlParameter (maxFreqIndex)->getParamValue();
    const auto deviceRate = (float) sharedData->getSampleRate();

    // The left keeps each bin as it is; the right turns the bins of the band by their shift
    // (a turn keeps the magnitude and adds to the phase, as rebuilding from both would).
    for (int i = 0; i < n / 2; ++i)
    {
        const auto bin = inputSpectrum[(size_t) i];
        leftSpectrum[(size_t) i] = bin;

        const auto f = deviceRate * (float) i / (float) n;
        if (lo <= f && f <= hi)
        {
            const auto shift = width * (i < randomTableSize ? randomPhases[(size_t) i] : 0.0f)
                             + driftDepth * width * std::sin (driftSpread * (float) i + driftPhase);
            rightSpectrum[(size_t) i] = bin * std::polar (1.0f, shift);
        }
        else
        {
            rightSpectrum[(size_t) i] = bin;
        }
    }

    leftSpectrum[(size_t) (n / 2)] = rightSpectrum[(size_t) (n / 2)] = {};
    driftPhase += driftStep;

    transform.inversePair (leftSpectrum.data(), rightSpectrum.data(), leftFrame.data(), rightFrame.data());

    // The frame just made ends at input sample samplesIn - 1; it belongs latency later.
    const auto ringLength = outputRing.getNumSamples();
    const auto firstPosition = samplesIn - n + latency;
    auto* ringL = outputRing.getWritePointer (0);
    auto* ringR = outputRing.getWritePointer (1);

    for (int k = 0; k < n; ++k)
    {
        const auto index = (int) ((firstPosition + k) % ringLength);
        ringL[index] += leftFrame[(size_t) k] * window[k];
        ringR[index] += rightFrame[(size_t) k] * window[k];
    }
}

void StereoizerProcessor::feedDisplay (const juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const auto right = juce::jmin (1, buffer.getNumChannels() - 1);

    const auto count = n - displayPhase >= displayDecimation ? (n - displayPhase) / displayDecimation : 0;

    for (int j = 0; j < count; ++j)
    {
        const auto i = displayPhase + j * displayDecimation;
        const auto l = buffer.getSample (0, i), r = buffer.getSample (right, i);
        leftQueue->writeTo (&l, 1);
        rightQueue->writeTo (&r, 1);
    }

    displayPhase = (displayPhase + n) % displayDecimation;
}
