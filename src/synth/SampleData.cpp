#include "SampleData.h"

#include "dsp/HalfBandDecimator.h"

#include <algorithm>
#include <cmath>

namespace SampleDataDetail
{
    /** A level shorter than a few filter lengths holds nothing worth playing an octave lower. */
    constexpr int shortestLevel = 2 * HalfBandDecimator::numTaps;

    /** Frames a reader's interpolation may reach beyond the stretch it plays, at any level. */
    constexpr int readReach = 4;

    /** Outputs of the half-band filter computed in one go. */
    constexpr int chunkFrames = 8192;

    /** Source frames within which a stretch to copy is taken to the end of the file. */
    constexpr int nearFileEnd = 256;

    int levelLength (int sourceFrames, int level) noexcept
    {
        for (int k = 0; k < level; ++k)
            sourceFrames = (sourceFrames + 1) / 2;

        return sourceFrames;
    }
}

SampleData::SampleData (juce::AudioBuffer<float>&& frames, double rate)
    : floatFrames (std::move (frames)),
      numChannels (juce::jmax (1, floatFrames.getNumChannels())),
      numFrames (floatFrames.getNumSamples()),
      sourceRate (rate > 0.0 ? rate : internalRate)
{
    // Computed in double: a 44.1 kHz second is 96000 internal frames, not one more.
    lengthAt96k = (int) std::ceil ((double) numFrames * internalRate / sourceRate - 1.0e-9);
}

SampleData::SampleData (IntegerFrames&& frames, double rate)
    : integerFrames (std::move (frames)),
      numChannels (juce::jmax (1, (int) integerFrames.size())),
      numFrames (integerFrames.empty() ? 0 : (int) integerFrames.front().size()),
      sourceRate (rate > 0.0 ? rate : internalRate)
{
    if (integerFrames.empty())
        integerFrames.emplace_back();

    lengthAt96k = (int) std::ceil ((double) numFrames * internalRate / sourceRate - 1.0e-9);
}

SampleData::Ptr SampleData::decodedOnDemand (std::unique_ptr<juce::AudioFormatReader> reader, int numFrames, int channels)
{
    IntegerFrames frames ((size_t) juce::jlimit (1, 2, channels));

    for (auto& channel : frames)
        channel.resize ((size_t) juce::jmax (0, numFrames));

    const auto rate = reader->sampleRate;
    Ptr sample (new SampleData (std::move (frames), rate));

    auto& p = *(sample->pending = std::make_unique<Pending>());
    p.reader = std::move (reader);
    p.numPages = (numFrames + framesPerPage - 1) / framesPerPage;
    p.pages = std::make_unique<std::atomic<std::uint8_t>[]> ((size_t) p.numPages);

    for (int i = 0; i < p.numPages; ++i)
        p.pages[(size_t) i].store (Pending::empty, std::memory_order_relaxed);

    p.remaining.store (p.numPages, std::memory_order_release);
    return sample;
}

SampleData::~SampleData() = default;

bool SampleData::holdsFrames (int first, int end) const noexcept
{
    if (pending == nullptr)
        return true;

    const auto& p = *pending;

    if (p.remaining.load (std::memory_order_acquire) == 0)
        return true;

    const auto firstPage = juce::jmax (0, first) / framesPerPage;
    const auto endPage = juce::jmin (p.numPages, (juce::jmin (end, numFrames) + framesPerPage - 1) / framesPerPage);

    for (int page = firstPage; page < endPage; ++page)
        if (p.pages[(size_t) page].load (std::memory_order_acquire) != Pending::held)
            return false;

    return true;
}

void SampleData::ask (int first, int end) const noexcept
{
    if (pending == nullptr)
        return;

    auto& p = *pending;
    const auto firstPage = juce::jmax (0, first) / framesPerPage;
    const auto endPage = juce::jmin (p.numPages, (juce::jmin (end, numFrames) + framesPerPage - 1) / framesPerPage);

    for (int page = firstPage; page < endPage; ++page)
    {
        auto expected = (std::uint8_t) Pending::empty;
        p.pages[(size_t) page].compare_exchange_strong (expected, Pending::asked, std::memory_order_relaxed);
    }
}

void SampleData::fill (int first, int end) const
{
    if (holdsFrames (first, end))
        return;

    auto& p = *pending;
    const std::lock_guard<std::mutex> sl (p.lock);
    const auto firstPage = juce::jmax (0, first) / framesPerPage;
    const auto endPage = juce::jmin (p.numPages, (juce::jmin (end, numFrames) + framesPerPage - 1) / framesPerPage);

    for (int page = firstPage; page < endPage; ++page)
        decodePage (page);
}

void SampleData::fillRemaining (const std::function<bool()>& shouldStop) const
{
    if (pending == nullptr)
        return;

    auto& p = *pending;

    while (p.remaining.load (std::memory_order_acquire) > 0 && ! shouldStop())
    {
        const std::lock_guard<std::mutex> sl (p.lock);

        // A page a voice waits for goes first; then the file in order, as it decodes fastest.
        auto page = -1;

        for (int i = 0; i < p.numPages && page < 0; ++i)
            if (p.pages[(size_t) i].load (std::memory_order_relaxed) == Pending::asked)
                page = i;

        while (page < 0 && p.nextInOrder < p.numPages)
        {
            if (p.pages[(size_t) p.nextInOrder].load (std::memory_order_relaxed) != Pending::held)
                page = p.nextInOrder;

            ++p.nextInOrder;
        }

        if (page < 0)
            break;

        decodePage (page);
    }
}

void SampleData::decodePage (int page) const
{
    // Called with the pending lock held.
    auto& p = *pending;

    if (p.pages[(size_t) page].load (std::memory_order_relaxed) == Pending::held)
        return;

    const auto first = page * framesPerPage;
    const auto count = juce::jmin (framesPerPage, numFrames - first);
    const auto channels = (int) integerFrames.size();

    // Integer readers give the frames left-justified in 32 bits; what the file does not give
    // (it changed or broke since it was opened) is silence.
    int chunk[2][framesPerPage];
    int* chunkChannels[2] { chunk[0], chunk[1] };

    if (p.reader == nullptr || ! p.reader->read (chunkChannels, channels, first, count, channels > 1))
    {
        for (auto& c : chunk)
            std::fill (c, c + count, 0);

        p.damaged.store (true, std::memory_order_release);
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* out = integerFrames[(size_t) ch].data() + first;

        for (int i = 0; i < count; ++i)
            out[i] = static_cast<std::int16_t> (chunk[ch][i] >> 16);
    }

    p.pages[(size_t) page].store (Pending::held, std::memory_order_release);

    // Everything in: the file is let go.
    if (p.remaining.fetch_sub (1, std::memory_order_acq_rel) == 1)
        p.reader.reset();
}

SampleData::View SampleData::getFrames() const noexcept
{
    View view;
    view.numFrames = numFrames;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto source = juce::jmin (ch, numChannels - 1);

        if (holdsIntegers())
            view.integers[ch] = integerFrames[(size_t) source].data();
        else if (floatFrames.getNumChannels() > 0)
            view.floats[ch] = floatFrames.getReadPointer (source);
    }

    return view;
}

float SampleData::getFrame (int channel, int index) const
{
    if (index < 0 || index >= numFrames)
        return 0.0f;

    fill (index, index + 1);

    const auto view = getFrames();
    const auto ch = juce::jlimit (0, 1, channel);
    return view.integers[ch] != nullptr ? (float) view.integers[ch][index] * integerScale : view.floats[ch][index];
}

int SampleData::levelForReadRate (double internalFramesPerRead) const noexcept
{
    auto framesPerRead = internalFramesPerRead * getFramesPer96k();
    int level = 0;

    while (framesPerRead > 1.0 && level + 1 < maxLevels)
    {
        framesPerRead *= 0.5;
        ++level;
    }

    return level;
}

//==============================================================================
SampleData::View SampleData::Copies::getLevel (int level) const noexcept
{
    View view;
    const auto& buffer = levels[(size_t) juce::jlimit (0, maxLevels - 1, level)];
    view.numFrames = buffer.getNumSamples();

    if (view.numFrames > 0)
        for (int ch = 0; ch < 2; ++ch)
            view.floats[ch] = buffer.getReadPointer (juce::jmin (ch, buffer.getNumChannels() - 1));

    return view;
}

bool SampleData::Copies::covers (int firstSourceFrame, int lastSourceFrame, int deepestLevel) const noexcept
{
    return deepest >= deepestLevel && sourceFirst <= firstSourceFrame && lastSourceFrame <= sourceLast;
}

size_t SampleData::Copies::getMemoryBytes() const noexcept
{
    size_t total = 0;
    for (const auto& level : levels)
        total += (size_t) level.getNumChannels() * (size_t) level.getNumSamples() * sizeof (float);
    return total;
}

SampleData::Copies::Ptr SampleData::copiesFor (int startAt96k, int length96k, int deepestLevel, const CopiesAllowance& allowance)
{
    using namespace SampleDataDetail;

    // Levels stop where the one above is too short to halve usefully.
    int deepest = 0;
    while (deepest < juce::jmin (deepestLevel, maxLevels - 1) && levelLength (numFrames, deepest) >= shortestLevel)
        ++deepest;

    if (deepest <= 0 || length96k <= 0)
        return nullptr;

    auto firstSource = juce::jlimit (0, numFrames, (int) std::floor ((double) startAt96k * getFramesPer96k()));
    auto lastSource = juce::jlimit (0, numFrames, (int) std::ceil ((double) (startAt96k + length96k) * getFramesPer96k()));

    // A stretch that comes this close to an end of the file is copied to that end, so that
    // regions over (nearly) the whole file, whose lengths often round a frame or two apart,
    // share one set of copies, and voices reading them alike share their reads (see
    // PlayingSound::readDoubledFramesOf). A copied frame is the same whichever stretch holds it.
    if (firstSource < nearFileEnd)
        firstSource = 0;

    if (numFrames - lastSource < nearFileEnd)
        lastSource = numFrames;

    const std::lock_guard<std::mutex> sl (copiesLock);

    for (auto* made : copies)
        if (made->covers (firstSource, lastSource, deepest))
            return made;

    // What each level must hold: the stretch at its rate with the reader's reach, and whatever
    // the level below it reads to make its own. Worked out from the deepest level up.
    std::array<juce::Range<int>, maxLevels> ranges;

    for (int k = deepest; k >= 1; --k)
    {
        const auto length = levelLength (numFrames, k);
        auto range = juce::Range<int> ((firstSource >> k) - readReach, ((lastSource + (1 << k) - 1) >> k) + readReach);

        if (k < deepest)
        {
            const auto& below = ranges[(size_t) k + 1];
            range = range.getUnionWith ({ 2 * below.getStart() - HalfBandDecimator::delay,
                                          2 * (below.getEnd() - 1) + HalfBandDecimator::delay + 1 });
        }

        ranges[(size_t) k] = range.getIntersectionWith ({ 0, length });
    }

    if (allowance != nullptr)
    {
        juce::int64 held = (juce::int64) getFramesMemoryBytes(), needed = 0;

        for (auto* made : copies)
            held += (juce::int64) made->getMemoryBytes();

        for (int k = 1; k <= deepest; ++k)
            needed += (juce::int64) ranges[(size_t) k].getLength() * juce::jmin (2, numChannels) * (juce::int64) sizeof (float);

        if (! allowance (held, needed))
            return nullptr;
    }

    // The first level is made from these of the file's own frames.
    fill (2 * ranges[1].getStart() - HalfBandDecimator::delay, 2 * (ranges[1].getEnd() - 1) + HalfBandDecimator::delay + 1);

    Copies::Ptr made (new Copies());
    made->deepest = deepest;
    made->sourceFirst = firstSource;
    made->sourceLast = lastSource;

    for (int k = 1; k <= deepest; ++k)
    {
        const auto& range = ranges[(size_t) k];
        made->levels[(size_t) k].setSize (juce::jmin (2, numChannels), range.getLength());
        made->first[(size_t) k] = range.getStart();

        for (int done = range.getStart(); done < range.getEnd(); done += chunkFrames)
        {
            if (juce::Thread::currentThreadShouldExit())
                return nullptr;

            computeLevel (*made, k, done, juce::jmin (range.getEnd(), done + chunkFrames));
        }
    }

    copies.add (made);
    return made;
}

void SampleData::computeLevel (Copies& made, int level, int firstOut, int endOut) const
{
    // Output i is the half-band filter centred on frame 2i of the level above, which reads as
    // silence outside the file.
    const auto outputs = endOut - firstOut;
    const auto windowStart = 2 * firstOut - HalfBandDecimator::delay;
    const auto windowLength = 2 * outputs - 2 + HalfBandDecimator::numTaps;

    const auto above = level == 1 ? getFrames() : made.getLevel (level - 1);
    const auto aboveFirst = level == 1 ? 0 : made.getFirstFrame (level - 1);
    const auto aboveLength = SampleDataDetail::levelLength (numFrames, level - 1);

    std::vector<float> window ((size_t) windowLength);
    auto& out = made.levels[(size_t) level];

    // The frames the level above holds, within the file; the rest of the window is silence.
    const auto heldFirst = juce::jlimit (windowStart, windowStart + windowLength, juce::jmax (0, aboveFirst));
    const auto heldEnd = juce::jlimit (heldFirst, windowStart + windowLength, juce::jmin (aboveLength, aboveFirst + above.numFrames));
    auto* w = window.data();

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        std::fill (w, w + (heldFirst - windowStart), 0.0f);
        std::fill (w + (heldEnd - windowStart), w + windowLength, 0.0f);

        auto* held = w + (heldFirst - windowStart);
        const auto from = heldFirst - aboveFirst;
        const auto count = heldEnd - heldFirst;

        if (const auto* integers = above.integers[ch]; integers != nullptr)
        {
            for (int j = 0; j < count; ++j)
                held[j] = (float) integers[from + j] * integerScale;
        }
        else
        {
            std::copy (above.floats[ch] + from, above.floats[ch] + from + count, held);
        }

        HalfBandDecimator::decimate (w, out.getWritePointer (ch, firstOut - made.first[(size_t) level]), outputs);
    }
}

size_t SampleData::getFramesMemoryBytes() const noexcept
{
    return holdsIntegers() ? (size_t) numChannels * (size_t) numFrames * sizeof (std::int16_t)
                           : (size_t) floatFrames.getNumChannels() * (size_t) numFrames * sizeof (float);
}

size_t SampleData::getMemoryBytes() const
{
    auto total = getFramesMemoryBytes();

    const std::lock_guard<std::mutex> sl (copiesLock);
    for (auto* made : copies)
        total += made->getMemoryBytes();

    return total;
}

juce::int64 SampleData::estimateMemoryBytes (juce::int64 frames, int channels, bool asIntegers) noexcept
{
    return frames * juce::jlimit (1, 2, channels) * (juce::int64) (asIntegers ? sizeof (std::int16_t) : sizeof (float));
}
