#include "WaveGenerator.h"

#include "framework/globals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{

    /** Neighbouring samples this far apart are a jump that gets a band-limited step. */
    constexpr double jumpThreshold = 0.1;

    /** The cycles of the wave packed into one table: 2^(tone offset / 12). */
    double cycleRatio (float toneRatio, float masterPitchOffset) noexcept
    {
        const auto ratio = std::exp2 ((12.0 * std::log2 (static_cast<double> (toneRatio))
                                       - 12.0 * std::log2 (static_cast<double> (masterPitchOffset))) / 12.0);

        return std::isfinite (ratio) && ratio > 0.0 ? ratio : 1.0;
    }
}

WaveGenerator::WaveRenderer::WaveRenderer (WaveGenerator& ownerToRenderFor)
    : owner (ownerToRenderFor)
{
    for (auto& table : waveTables)
        table.assign (static_cast<size_t> (resolution.load()), 0.0f);
}

WaveGenerator::WaveRenderer::~WaveRenderer()
{
    stop();
}

void WaveGenerator::WaveRenderer::stop()
{
    stopping.store (true, std::memory_order_release);
    queue->remove (*this);
}

void WaveGenerator::WaveRenderer::requestRender()
{
    ++requestedRenders;

    if (! shouldStop())
        queue->add (*this);
}

void WaveGenerator::WaveRenderer::renderQueued()
{
    // Requests are counted rather than flagged: one that arrives while a render runs queues
    // this renderer again, and that turn renders with the newer settings.
    const auto request = requestedRenders.load();

    if (request != finishedRenders.load() && rebuildWaveforms())
        finishedRenders = request;
}

bool WaveGenerator::WaveRenderer::rebuildWaveforms()
{
    // One reading of the shape settings serves all six tables.
    // Users may write the depth directly; a NaN would wreck the step generator's table.
    const auto depth = owner.blepOvertoneDepth.load();
    blepGenerator.setLimitingFreq (std::isfinite (depth) ? depth * (1.0f / 128.0f) * 0.5f : 0.5f);
    const auto ratio = cycleRatio (owner.toneRatio, owner.masterPitchOffset);
    const auto skew = owner.skew.load();
    const auto limited = owner.bandLimited.load();
    const auto samples = resolution.load();
    blepGenerator.clear();

    for (int type = 0; type < numWaveTypes; ++type)
        if (! renderTable (workTables[static_cast<size_t> (type)], type, samples, ratio, skew, limited))
            return false;

    publish();
    return ! shouldStop();
}

bool WaveGenerator::WaveRenderer::renderTable (std::vector<float>& table, int type, int samples,
                                               double ratio, float skew, bool bandLimited)
{
    table.resize (static_cast<size_t> (samples));

    for (int j = 0; j < samples; ++j)
    {
        if (shouldStop())
            return false;

        // With a ratio other than 1 the wave restarts at the table's end, as a hard-synced
        // oscillator would.
        const auto angle = static_cast<float> (std::fmod (ratio * (static_cast<double> (j) / samples * juce::MathConstants<double>::twoPi),
                                                          juce::MathConstants<double>::twoPi));
        const auto value = calculateWaveformValue (skewAngle (angle, skew), type);

        if (bandLimited && j >= 1)
        {
            const auto jump = static_cast<double> (table[static_cast<size_t> (j - 1)]) - value;

            if (std::abs (jump) >= jumpThreshold)
                blepGenerator.addBlep ({ static_cast<float> (-j), 1.0f, static_cast<float> (jump), 0.0f });
        }

        table[static_cast<size_t> (j)] = value;
    }

    if (! bandLimited)
        return true;

    const auto wrapJump = static_cast<double> (table.back()) - table.front();

    if (std::abs (wrapJump) >= jumpThreshold)
        blepGenerator.addBlep ({ 0.0f, 1.0f, static_cast<float> (wrapJump), 0.0f });

    // The table is one period, so corrections running past its end carry on at its start.
    // Each runs out within the stretched step table; more passes would mean one never ends.
    const auto maxPasses = 2 + (blepGenerator.getStretchedLength() + samples - 1) / samples;

    for (int pass = 0; ! blepGenerator.isClear(); ++pass)
    {
        if (shouldStop())
            return false;

        if (pass > maxPasses)
        {
            jassertfalse;
            blepGenerator.clear();
            break;
        }

        blepGenerator.processBlock (table.data(), samples);
    }

    return true;
}

void WaveGenerator::WaveRenderer::publish()
{
    const juce::ScopedLock sl (owner.tableLock);

    if (shouldStop())
        return;

    // Swapping hands the finished tables over without copying; the next render overwrites
    // every sample of the storage it gets back.
    for (size_t type = 0; type < waveTables.size(); ++type)
        waveTables[type].swap (workTables[type]);

    owner.refreshWave();
}

//==============================================================================
void WaveGenerator::WaveRenderer::setResolution (int newResolution)
{
    if (newResolution < 1 || newResolution == resolution.load())
        return;

    resolution = newResolution;
    requestRender();
}

bool WaveGenerator::WaveRenderer::isReady() const
{
    if (requestedRenders.load() != finishedRenders.load())
        return false;

    const juce::ScopedLock sl (owner.tableLock);
    const auto expected = static_cast<size_t> (resolution.load());

    return std::all_of (waveTables.begin(), waveTables.end(),
                        [expected] (const auto& table) { return table.size() == expected; });
}

std::vector<float> WaveGenerator::WaveRenderer::getWaveTable (int type) const
{
    if (! isValidWaveType (type))
        return {};

    const juce::ScopedLock sl (owner.tableLock);
    return waveTables[static_cast<size_t> (type)];
}

bool WaveGenerator::WaveRenderer::exportWave() const
{
    const auto table = getWaveTable (sine);
    const auto file = SharedFolders::getDesktop().getChildFile ("out.wav");

    if (table.empty() || ! file.getParentDirectory().createDirectory())
        return false;

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk() || ! stream->setPosition (0) || ! stream->truncate().wasOk())
        return false;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), 44100.0, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now

    const float* channels[] = { table.data() };
    return writer->writeFromFloatArrays (channels, 1, static_cast<int> (table.size()));
}

//==============================================================================
float WaveGenerator::WaveRenderer::calculateWaveformValue (float angle, int type) noexcept
{
    switch (type)
    {
        case sine:
            return std::sin (angle);

        case sawDown:
            return 1.0f - std::fmod (angle + juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi) / juce::MathConstants<float>::pi;

        case sawUp:
            return std::fmod (angle + juce::MathConstants<float>::pi, juce::MathConstants<float>::twoPi) / juce::MathConstants<float>::pi - 1.0f;

        case triangle:
        {
            const auto f = std::fmod (static_cast<double> (angle) + juce::MathConstants<double>::halfPi,
                                      juce::MathConstants<double>::twoPi)
                           / juce::MathConstants<double>::twoPi;
            const auto t = f < 0.5 ? 2.0 * f : 2.0 - 2.0 * f;
            return static_cast<float> (2.0 * (t - 0.5));
        }

        case square:
            return angle < juce::MathConstants<float>::pi ? 1.0f : -1.0f;

        case noise:
            return 2.0f * (random.nextFloat() - 0.5f);

        default:
            return 0.0f;
    }
}

float WaveGenerator::WaveRenderer::skewAngle (float angle, float skew) noexcept
{
    auto warped = angle;

    if (skew != 0.0f)
        warped += skew * std::cos (angle);

    warped = std::fmod (warped, juce::MathConstants<float>::twoPi);
    return warped < 0.0f ? warped + juce::MathConstants<float>::twoPi : warped;
}
