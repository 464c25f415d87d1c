#include "FFTProcessor.h"


#include "framework/InternalPluginType.h"
#include "framework/globals.h"

#include <cstring>

namespace
{
    // 2^18 points is about six seconds at 44.1 kHz, far beyond any view's need; the bound keeps
    // a mistaken length from asking for gigabytes.
    constexpr int largestSize = 1 << 18;

    int toPowerOfTwo (int size) noexcept
    {
        return juce::nextPowerOfTwo (juce::jlimit (2, largestSize, size));
    }
}

//==============================================================================
void FFTProcessor::FFT_DataPipe::resetRing (int n)
{
    ring.clearQuick();
    ring.insertMultiple (0, 0.0f, n);
    readPosition = 0;
}

void FFTProcessor::FFT_DataPipe::drain (float* destination, int n)
{
    if (n <= 0)
        return;

    if (ring.size() < n)
        resetRing (n);

    const auto length = ring.size();
    const auto read = queue != nullptr ? queue->readToArray (&ring, readPosition) : 0;
    readPosition = (readPosition + read) % length;

    // readPosition is the oldest value; the newest n follow length - n places after it.
    const auto start = (readPosition + length - n) % length;
    const auto firstRun = juce::jmin (n, length - start);
    const auto* data = ring.getRawDataPointer();

    std::copy (data + start, data + start + firstRun, destination);
    std::copy (data, data + (n - firstRun), destination + firstRun);
}

//==============================================================================
FFTProcessor::TransformSet::TransformSet (int sizeToUse)
    : size (sizeToUse),
      fft (juce::findHighestSetBit ((juce::uint32) sizeToUse)),
      window ((size_t) sizeToUse),
      work ((size_t) (2 * sizeToUse), 0.0f),
      drainMain ((size_t) sizeToUse, 0.0f),
      drainDifference ((size_t) sizeToUse, 0.0f),
      packedFFT (sizeToUse),
      bins ((size_t) (sizeToUse / 2 + 1)),
      magnitudes ((size_t) (sizeToUse / 2 + 1), 0.0f)
{
    // The periodic (DFT-even) Hann window: w[0] = 0, and the window repeats seamlessly.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = 0.5f * (1.0f - std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) size));

    spectrum.insertMultiple (0, {}, size);
}

//==============================================================================
FFTProcessor::FFTProcessor()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
{
    pluginId = FFT_PROCESSOR_TYPE;
    loadsDefaultPreset = false;

    setResolution (2048);
    initParams();
}

FFTProcessor::~FFTProcessor() = default;

std::unique_ptr<FFTProcessor> FFTProcessor::createEmbedded (double sampleRate, int blockSize, juce::AudioPlayHead* head)
{
    auto analyser = std::make_unique<FFTProcessor>();

    for (auto* node : { &analyser->inNode, &analyser->outNode })
        node->setFadeSpeed (0.0f);

    if (head != nullptr)
        analyser->setPlayHead (head);

    analyser->prepareEmbedded (sampleRate, blockSize);
    return analyser;
}

void FFTProcessor::prepareEmbedded (double sampleRate, int blockSize)
{
    if (! (sampleRate > 0.0))
        return;

    prepareToPlay (sampleRate, juce::jmax (1, blockSize));
    startFadedIn();
}

//==============================================================================
void FFTProcessor::setResolution (int size, bool)
{
    const auto newSize = toPowerOfTwo (size);

    if (frameSpacing.load() == 0.0f)
        frameSpacing.store ((float) newSize / 2.0f);

    if (! hasStorage())
    {
        // Nothing to rebuild yet: the size waits for the storage to be built.
        if (getFFTSize() != newSize)
        {
            fftSize.store (newSize, std::memory_order_release);
            sendChangeMessage();
        }

        return;
    }

    if (getFFTSize() == newSize)
        return;

    buildStorage (newSize);
    sendChangeMessage();
}

void FFTProcessor::prepareStorage()
{
    if (! hasStorage())
        buildStorage (getFFTSize());
}

void FFTProcessor::buildStorage (int newSize)
{
    // Everything is built before any lock is taken, so neither the audio thread nor a reader
    // ever waits for an allocation.
    auto newSet = std::make_unique<TransformSet> (newSize);
    FFT_DataPipe newMain, newDifference;

    for (auto* pipe : { &newMain, &newDifference })
    {
        pipe->queue = new LockFreeQueue (2 * newSize);
        pipe->resetRing (newSize);
    }

    {
        const juce::ScopedLock sl (transformLock);

        if (transformSet != nullptr && transformSet->size == newSize)
            return;

        {
            const juce::SpinLock::ScopedLockType feedGuard (feedLock);
            std::swap (dataPipe, newMain);
            std::swap (differencePipe, newDifference);
            fftSize.store (newSize, std::memory_order_release);
            zerosQueued = 0;
        }

        std::swap (transformSet, newSet);
        bandValuesStale = true;
        storageReady.store (true, std::memory_order_release);
    }

    // The replaced storage is released here, outside both locks.
}

void FFTProcessor::setResMs (float ms, bool flag)
{
    const auto samples = (double) ms / 1000.0 * (double) currentRate;
    setResolution ((int) juce::jlimit (0.0, (double) largestSize, samples), flag);
}

//==============================================================================
void FFTProcessor::transform (TransformSet& set, const float* input, bool applyWindow, bool nonNegativeOnly) noexcept
{
    auto* work = set.work.data();
    const auto n = set.size;

    if (applyWindow)
        juce::FloatVectorOperations::multiply (work, input, set.window.data(), n);
    else
        juce::FloatVectorOperations::copy (work, input, n);

    juce::FloatVectorOperations::clear (work + n, n);
    set.fft.performRealOnlyForwardTransform (work, nonNegativeOnly);
}

void FFTProcessor::calculateFFT (const float* input, juce::Array<std::complex<float>>& output, bool applyWindow)
{
    prepareStorage();
    const juce::ScopedLock sl (transformLock);
    auto& set = *transformSet;

    jassert (output.size() >= set.size);   // callers size the output for the engine's N
    if (input == nullptr || output.size() < set.size)
        return;

    transform (set, input, applyWindow, true);
    std::memcpy (reinterpret_cast<float*> (output.getRawDataPointer()), set.work.data(), sizeof (float) * set.work.size());
}

void FFTProcessor::inverseFFT (float* output, const juce::Array<std::complex<float>>& input)
{
    prepareStorage();
    const juce::ScopedLock sl (transformLock);
    auto& set = *transformSet;

    jassert (input.size() == set.size);
    if (output == nullptr || input.size() != set.size)
        return;

    std::memcpy (set.work.data(), input.getRawDataPointer(), sizeof (float) * set.work.size());
    set.fft.performRealOnlyInverseTransform (set.work.data());
    juce::FloatVectorOperations::copy (output, set.work.data(), set.size);
}

//==============================================================================
// Nothing here depends on the rate or block size: the work storage follows the resolution,
// the feed works in fixed chunks and the capture follows the measure length. The storage is
// built here, off the audio thread, unless the owner waits for a view to ask for it.
void FFTProcessor::prepareToPlay_internal (double, int)
{
    if (! storageOnDemand)
        prepareStorage();
}

void FFTProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (enabledParam.getParamValue() == 0.0f)
        return;

    lastBlockTime.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    feedMonoMix (buffer);

    if (captureEnabled.load (std::memory_order_acquire))
        captureBlock (buffer, true);
}

void FFTProcessor::processSilence (const juce::AudioBuffer<float>& silence) noexcept
{
    if (enabledParam.getParamValue() == 0.0f || silence.getNumSamples() < 1)
        return;

    lastBlockTime.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    feedSilence (silence.getNumSamples());

    if (captureEnabled.load (std::memory_order_acquire))
        captureBlock (silence, true);
}

void FFTProcessor::feedSilence (int n) noexcept
{
    const juce::SpinLock::ScopedTryLockType feedGuard (feedLock);
    if (! feedGuard.isLocked() || dataPipe.queue == nullptr)
        return;

    auto* queue = dataPipe.queue.get();

    // A reader drains the queue and takes a spectrum of its newest N values once N / 4 wait
    // (FFTGraphView; getMelSpectrum takes one past N / 8, getCurrentFFT always): of N + N / 4
    // zeros queued it has drained N at least, or will, so its spectrum is one of silence now
    // and every later one would be the same.
    const auto size = fftSize.load (std::memory_order_relaxed);
    if (zerosQueued >= size + size / 4)
        return;

    static constexpr float zeros[mixChunk] {};

    for (int done = 0, count = n < size ? n : size - 1; done < count; done += mixChunk)
    {
        const auto m = juce::jmin (mixChunk, count - done);

        // What a full queue turns away is not counted; a reader draining meanwhile only makes
        // room for more than this counts.
        const auto room = queue->getTotalSize() - 1 - queue->getNumReady();
        feed (queue, zeros, m);
        zerosQueued += juce::jlimit (0, m, room);
    }
}

void FFTProcessor::feed (LockFreeQueue* queue, const float* samples, int count) noexcept
{
    if (queue != nullptr && samples != nullptr && count > 0)
        queue->writeTo (samples, count);
}

void FFTProcessor::feedMonoMix (const juce::AudioBuffer<float>& block) noexcept
{
    const auto n = block.getNumSamples();
    if (block.getNumChannels() < 1 || n < 1)
        return;

    const juce::SpinLock::ScopedTryLockType feedGuard (feedLock);
    if (! feedGuard.isLocked() || dataPipe.queue == nullptr)
        return;   // the queues are being replaced, or nobody has asked for them yet

    zerosQueued = 0;

    // Only the newest samples that one transform can use.
    const auto size = fftSize.load (std::memory_order_relaxed);
    const auto count = n < size ? n : size - 1;
    const auto* left = block.getReadPointer (0, n - count);
    const auto* right = block.getNumChannels() > 1 ? block.getReadPointer (1, n - count) : nullptr;

    for (int done = 0; done < count; done += mixChunk)
    {
        const auto m = juce::jmin (mixChunk, count - done);

        if (right != nullptr)
        {
            juce::FloatVectorOperations::add (mixScratch, left + done, right + done, m);
            juce::FloatVectorOperations::multiply (mixScratch, 0.5f, m);
        }
        else
        {
            juce::FloatVectorOperations::copy (mixScratch, left + done, m);
        }

        feed (dataPipe.queue.get(), mixScratch, m);
    }
}

void FFTProcessor::process_difference (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output)
{
    lastBlockTime.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);

    const juce::SpinLock::ScopedTryLockType feedGuard (feedLock);
    if (! feedGuard.isLocked())
        return;

    zerosQueued = 0;

    if (input.getNumChannels() > 0)
        feed (dataPipe.queue.get(), input.getReadPointer (0), input.getNumSamples());

    if (output.getNumChannels() > 0)
        feed (differencePipe.queue.get(), output.getReadPointer (0), output.getNumSamples());
}

//==============================================================================
int FFTProcessor::getNumReadyInQueue() const
{
    const juce::ScopedLock sl (transformLock);
    return dataPipe.queue != nullptr ? dataPipe.queue->getNumReady() : 0;
}

float FFTProcessor::deviceRate() const noexcept
{
    const auto rate = sharedData->getSampleRate();
    return rate > 0.0 ? (float) rate : 44100.0f;
}

void FFTProcessor::prepareBandValues (int numBands)
{
    // A new resolution zeroes the results, but only here, on the readers' side, so that a
    // view still holding the previous result never finds its storage replaced underneath.
    if (bandValuesStale)
    {
        bandValues.assign ((size_t) juce::jmax (transformSet->size, numBands), 0.0f);
        bandValuesStale = false;
    }
    else if ((int) bandValues.size() < numBands)
    {
        bandValues.resize ((size_t) numBands, 0.0f);
    }
}

float* FFTProcessor::getMelSpectrum (int numBands, bool logScale)
{
    prepareStorage();
    const juce::ScopedLock sl (transformLock);
    prepareBandValues (numBands);

    auto& set = *transformSet;

    if (dataPipe.queue->getNumReady() > set.size / 8)
    {
        dataPipe.drain (set.drainMain.data(), set.size);
        melTransform (set, set.drainMain.data(), bandValues.data(), numBands, logScale);
    }

    return bandValues.data();
}

float* FFTProcessor::getCurrentFFT()
{
    prepareStorage();
    const juce::ScopedLock sl (transformLock);

    auto& set = *transformSet;
    prepareBandValues (set.size);

    dataPipe.drain (set.drainMain.data(), set.size);
    transform (set, set.drainMain.data(), true, false);

    const auto* bins = reinterpret_cast<const std::complex<float>*> (set.work.data());
    for (size_t i = 0; i < bandValues.size(); ++i)
        bandValues[i] = i < (size_t) set.size ? std::abs (bins[i]) : 0.0f;

    return bandValues.data();
}

juce::String FFTProcessor::getNoteName (int midiNote)
{
    static const char* const names[] = { "C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B " };

    if (midiNote < 1 || midiNote > 119)
        return {};

    return juce::String (names[midiNote % 12]) + " " + juce::String (midiNote / 12);
}

float* FFTProcessor::getMelDiffSpec (int numBands)
{
    prepareStorage();
    const juce::ScopedLock sl (transformLock);
    prepareBandValues (numBands);

    auto& set = *transformSet;

    if (dataPipe.queue->getNumReady() > set.size / 8)
    {
        dataPipe.drain (set.drainMain.data(), set.size);
        differencePipe.drain (set.drainDifference.data(), set.size);
    }

    if (differenceWork.size() < bandValues.size())
        differenceWork.resize (bandValues.size(), 0.0f);

    const auto bands = juce::jmax (0, numBands);
    melTransform (set, set.drainMain.data(), differenceWork.data(), bands, false);
    melTransform (set, set.drainDifference.data(), bandValues.data(), bands, false);

    for (int b = 0; b < bands; ++b)
    {
        const auto second = bandValues[(size_t) b];

        if (second == -1.0f)
        {
            bandValues[(size_t) b] = 0.0f;
            continue;
        }

        const auto first = differenceWork[(size_t) b];
        const auto change = std::log10 (1.0f + std::abs (second - first));
        bandValues[(size_t) b] = second < first ? -change : change;
    }

    return bandValues.data();
}

void FFTProcessor::melTransform (TransformSet& set, const float* input, float* bands, int numBands, bool logScale)
{
    set.packedFFT.forward (input, set.window.data(), set.bins.data());

    // The bands overlap, so each bin's magnitude is taken once here rather than per band.
    const auto* bin = set.bins.data();
    auto* magnitude = set.magnitudes.data();

    for (size_t k = 0; k < set.bins.size(); ++k)
        magnitude[k] = std::sqrt (bin[k].real() * bin[k].real() + bin[k].imag() * bin[k].imag());

    set.melBands.prepare (numBands, deviceRate(), set.size / 2);   // allocates only on a new layout
    set.melBands.apply (magnitude, bands, logScale);
}

void FFTProcessor::buildMelSpec (const juce::Array<std::complex<float>>& spectrum, float* bands, int numBands,
                                 float sampleRate, juce::Array<float>* bandPhases, bool logScale)
{
    if (bands == nullptr || numBands <= 0 || sampleRate <= 0.0f)
        return;

    const auto nyquist = sampleRate / 2.0f;
    const auto half = spectrum.size() / 2;

    // Each band's upper edge is the next band's lower edge.
    auto f1 = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, 0.0f);

    for (int b = 0; b < numBands; ++b)
    {
        const auto f0 = f1;
        f1 = SpectrumRange::convertSpectrumFullRange_Mel (20.0f, 20000.0f, (float) (b + 1) / (float) numBands);
        const auto span = MelBandTable::spanOf (f0, f1, nyquist, half);

        if (span.reachesNoBin())
        {
            bands[b] = -1.0f;   // no bin: readers skip the band
            continue;
        }

        // A triangle of half-width `width` centred on the band's lower edge.
        float value = 0.0f, real = 0.0f, imaginary = 0.0f;

        for (int j = juce::jmax (0, span.first); j <= juce::jmin (span.last, half); ++j)
        {
            const auto weight = span.weightAt (nyquist * (float) j / (float) half);

            if (weight <= 0.0f)
                continue;

            const auto bin = j < spectrum.size() ? spectrum.getUnchecked (j) : std::complex<float>();
            value += weight * std::abs (bin);
            real += weight * bin.real();
            imaginary += weight * bin.imag();
        }

        if (bandPhases != nullptr && b < bandPhases->size())
            bandPhases->set (b, std::atan2 (imaginary, real));

        bands[b] = logScale ? std::log10 (value + 1.0f) : value;
    }
}
