/*
 * Runs a processor at a power of two times the host rate, piece by piece, and puts the result back
 * into the host's buffer. prepare comes first and sets the factor, the stages and the longest
 * piece. Each piece then goes through upsample, the caller's play and downsample in that order,
 * because the stages hold the working audio in between.
 */
#include "HostRateOversampler.h"

#include "MidiAppender.h"

#include <juce_dsp/juce_dsp.h>

HostRateOversampler::HostRateOversampler() = default;
HostRateOversampler::~HostRateOversampler() = default;

int HostRateOversampler::factorFor (double hostRate) noexcept
{
    // 16000 needs 4, as 32000 is still too low; 22050 stops at 2, which gives exactly 44100. A
    // rate of 2000 ends at 16, still below the working rate.
    auto f = 1;
    while (hostRate > 0.0 && hostRate * f < lowestWorkingRate && f < 16)
        f *= 2;

    return f;
}

void HostRateOversampler::prepare (double hostRate, int numChannels, int maxHostBlock)
{
    factor = factorFor (hostRate);
    maxBlock = juce::jmax (1, maxHostBlock);
    preparedChannels = juce::jlimit (1, maxChannels, numChannels);

    // There are no stages at factor 1, so upsample and downsample must not be called then.
    if (factor == 1)
    {
        stages.reset();
        workingMidi = {};
        latency = 0.0f;
        return;
    }

    // The constructor takes the number of doublings, not the factor: 2 for a factor of 4.
    stages = std::make_unique<juce::dsp::Oversampling<float>> ((size_t) preparedChannels,
                                                                (size_t) juce::roundToInt (std::log2 (factor)),
                                                                juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                true);
    stages->initProcessing ((size_t) maxBlock);
    latency = stages->getLatencyInSamples();

    // Room for a block's worth of MIDI, so that moving it on the audio thread does not allocate.
    workingMidi.ensureSize (8192);
}

void HostRateOversampler::upsample (juce::AudioBuffer<float>& hostBuffer, const juce::MidiBuffer& hostMidi,
                                    int start, int length) noexcept
{
    const auto channels = juce::jmin (hostBuffer.getNumChannels(), preparedChannels);
    const juce::dsp::AudioBlock<float> host (hostBuffer.getArrayOfWritePointers(), (size_t) channels, (size_t) start, (size_t) length);
    const auto up = stages->processSamplesUp (host);

    // These point into the stages' own memory, so what play writes through working is what
    // processSamplesDown reads afterwards.
    for (int c = 0; c < channels; ++c)
        channelPointers[(size_t) c] = up.getChannelPointer ((size_t) c);

    working.setDataToReferTo (channelPointers.data(), channels, length * factor);

    workingMidi.clear();
    MidiAppender appender (workingMidi);

    // Positions become relative to the piece: at factor 2, an event at 515 in a piece from 512
    // lands on frame 6.
    for (auto it = hostMidi.findNextSamplePosition (start); it != hostMidi.cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition >= start + length)
            break;

        appender.add (event.data, event.numBytes, (event.samplePosition - start) * factor);
    }
}

void HostRateOversampler::downsample (juce::AudioBuffer<float>& hostBuffer, int start, int length) noexcept
{
    const auto channels = juce::jmin (hostBuffer.getNumChannels(), preparedChannels);
    juce::dsp::AudioBlock<float> host (hostBuffer.getArrayOfWritePointers(), (size_t) channels, (size_t) start, (size_t) length);
    stages->processSamplesDown (host);
}

void HostRateOversampler::copyToChannelsPastPrepared (juce::AudioBuffer<float>& hostBuffer) const noexcept
{
    // The sources already hold the finished block. With two or more prepared, channel 17 copies 1;
    // with one, each copies 0.
    for (int c = preparedChannels; c < hostBuffer.getNumChannels(); ++c)
        hostBuffer.copyFrom (c, 0, hostBuffer, c % 2 < preparedChannels ? c % 2 : 0, 0, hostBuffer.getNumSamples());
}

void HostRateOversampler::addToHostMidi (juce::MidiBuffer& hostMidi, const juce::MidiBuffer& workingBlockMidi, int numHostFrames) const
{
    MidiAppender appender (hostMidi);

    // Division rounds down: at factor 4, working frames 4 to 7 fall in host frame 1. The inner
    // jmax keeps the limits in order when the host block is empty.
    for (const auto event : workingBlockMidi)
        appender.add (event.data, event.numBytes, juce::jlimit (0, juce::jmax (0, numHostFrames - 1), event.samplePosition / factor));
}
