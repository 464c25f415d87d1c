#include "WaveGenerator.h"

#include "framework/globals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <mutex>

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

//==============================================================================
bool WaveGenerator::WaveRenderer::Shape::operator== (const Shape& other) const noexcept
{
    return samples == other.samples && ratio == other.ratio && skew == other.skew && bandLimited == other.bandLimited
        && (! bandLimited || blepDepth == other.blepDepth);
}

/** The tables of the shapes rendered last in this process, for every generator to copy: a
    synthesizer instance alone makes sixteen generators of one shape. Noise is not kept; each
    generator draws its own. Any thread. */
class WaveGenerator::WaveRenderer::SharedTables
{
public:
    using Tables = std::array<std::vector<float>, numWaveTypes>;

    static SharedTables& get()
    {
        static SharedTables instance;
        return instance;
    }

    /** Copies the tables of shape into tables (all but noise) when they are kept. */
    bool copy (const Shape& shape, Tables& tables) const
    {
        const std::lock_guard<std::mutex> sl (lock);

        for (const auto& entry : entries)
        {
            if (! (entry.shape == shape))
                continue;

            for (int type = 0; type < numWaveTypes; ++type)
                if (type != noise)
                    tables[(size_t) type] = entry.tables[(size_t) type];

            return true;
        }

        return false;
    }

    void keep (const Shape& shape, const Tables& tables)
    {
        const std::lock_guard<std::mutex> sl (lock);

        for (const auto& entry : entries)
            if (entry.shape == shape)
                return;

        if (entries.size() >= maxEntries)
            entries.erase (entries.begin());

        entries.push_back ({ shape, tables });
        entries.back().tables[(size_t) noise].clear();
    }

private:
    SharedTables() = default;

    static constexpr size_t maxEntries = 8;

    struct Entry
    {
        Shape shape;
        Tables tables;
    };

    mutable std::mutex lock;
    std::vector<Entry> entries;   // oldest first
};

bool WaveGenerator::WaveRenderer::rebuildWaveforms()
{
    // One reading of the shape settings serves all six tables.
    Shape shape;
    shape.samples = resolution.load();
    shape.ratio = cycleRatio (owner.toneRatio, owner.masterPitchOffset);
    shape.skew = owner.skew.load();
    shape.bandLimited = owner.bandLimited.load();
    shape.blepDepth = owner.blepOvertoneDepth.load();

    auto& shared = SharedTables::get();
    const auto reused = shared.copy (shape, workTables);

    for (int type = 0; type < numWaveTypes; ++type)
        if ((type == noise || ! reused) && ! renderTable (workTables[static_cast<size_t> (type)], type, shape))
            return false;

    if (! reused)
        shared.keep (shape, workTables);

    publish();
    return ! shouldStop();
}

MinBlepGenerator& WaveGenerator::WaveRenderer::getBlepGenerator (float depth)
{
    if (blepGenerator == nullptr)
        blepGenerator = std::make_unique<MinBlepGenerator>();

    // Users may write the depth directly; a NaN would wreck the step generator's table.
    const auto limit = std::isfinite (depth) ? depth * (1.0f / 128.0f) * 0.5f : 0.5f;

    if (limit != blepLimit)
    {
        blepGenerator->setLimitingFreq (limit);
        blepLimit = limit;
    }

    blepGenerator->clear();
    return *blepGenerator;
}

bool WaveGenerator::WaveRenderer::renderTable (std::vector<float>& table, int type, const Shape& shape)
{
    const auto samples = shape.samples;
    const auto ratio = shape.ratio;
    const auto skew = shape.skew;
    const auto bandLimited = shape.bandLimited;
    auto* bleps = bandLimited ? &getBlepGenerator (shape.blepDepth) : nullptr;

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
                bleps->addBlep ({ static_cast<float> (-j), 1.0f, static_cast<float> (jump), 0.0f });
        }

        table[static_cast<size_t> (j)] = value;
    }

    if (! bandLimited)
        return true;

    const auto wrapJump = static_cast<double> (table.back()) - table.front();

    if (std::abs (wrapJump) >= jumpThreshold)
        bleps->addBlep ({ 0.0f, 1.0f, static_cast<float> (wrapJump), 0.0f });

    // The table is one period, so corrections running past its end carry on at its start.
    // Each runs out within the stretched step table; more passes would mean one never ends.
    const auto maxPasses = 2 + (bleps->getStretchedLength() + samples - 1) / samples;

    for (int pass = 0; ! bleps->isClear(); ++pass)
    {
        if (shouldStop())
            return false;

        if (pass > maxPasses)
        {
            jassertfalse;
            bleps->clear();
            break;
        }

        bleps->processBlock (table.data(), samples);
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
