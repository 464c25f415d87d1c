#include "ZL_SamplerSound.h"

#include "PlayingSound.h"
#include "SfzKeyNames.h"

#include "dsp/CubicHermite.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /** A position in the source file's frames moved onto the 96 kHz frames, before
        truncation. Done in double so that long files keep whole-frame accuracy. */
    double toBufferFrames (double fileFrames, float ratio) noexcept
    {
        return fileFrames / static_cast<double> (ratio);
    }

    /** Truncates toward zero into 0..INT_MAX - 1: loop points come from outside and must
        neither overflow nor point before the audio. */
    int toFrameIndex (double frames) noexcept
    {
        if (! std::isfinite (frames) || frames <= 0.0)
            return 0;

        return static_cast<int> (std::min (frames, static_cast<double> (std::numeric_limits<int>::max() - 1)));
    }

    int loopModeFromText (const juce::String& text) noexcept
    {
        if (text == "no_loop" || text == "one_shot")  return ZL_SamplerSound::noLoop;
        if (text == "loop_sustain")                   return ZL_SamplerSound::loopSustain;

        return ZL_SamplerSound::loopContinuous;
    }
}

void ZL_SamplerSound::buildSound (juce::ValueTree& region, SampleData::Ptr source, int first, int end,
                                  const SampleData::CopiesAllowance& allowance)
{
    setStretch (std::move (source), first, end);

    transpose = 0;
    lowVelocity = 0.0f;
    highVelocity = 1.0f;
    pan = 0.5f;
    volumeGain = 1.0f;
    crossfadeInLow = crossfadeInHigh = crossfadeOutLow = crossfadeOutHigh = -1;
    loopStart = loopEnd = 0;
    loopMode = noLoop;
    lowVelocityNumber = 0.0;
    highVelocityNumber = 127.0;
    panGains = { 1.0f, 1.0f };

    loadSFZRegion (region, sample != nullptr ? sample->getRatio() : 1.0f);
    placeEdgeFades();
    makeCopies (allowance);

    built.store (true, std::memory_order_release);
}

void ZL_SamplerSound::makeCopies (const SampleData::CopiesAllowance& allowance)
{
    copies = nullptr;

    if (sample == nullptr || keys.isZero() || length <= 0)
        return;

    // The most a voice reads of this stretch per read: its highest key, bent up, at the lowest
    // working rate, read twice per output frame.
    constexpr double lowestWorkingRate = 44100.0;
    const auto semitones = (double) keys.getHighestBit() - rootKey + (double) transpose + bendHeadroomSemitones;
    const auto pitch = juce::jlimit (PlayingSound::minPitchRatio, PlayingSound::maxPitchRatio, std::pow (2.0, semitones / 12.0));
    const auto step = juce::jmin ((double) PlayingSound::maxStep, SampleData::internalRate / lowestWorkingRate * pitch);

    if (const auto deepest = sample->levelForReadRate (0.5 * step); deepest > 0)
        copies = sample->copiesFor (start, length, deepest, allowance);
}

void ZL_SamplerSound::setStretch (SampleData::Ptr source, int first, int end)
{
    sample = std::move (source);
    const auto available = sample != nullptr ? sample->getLengthAt96k() : 0;

    if (end == 0)
    {
        first = 0;
        end = available;
    }

    // Positions come from region opcodes; keep every read inside the sample.
    start = juce::jlimit (0, available, first);
    length = juce::jlimit (start, available, end) - start;
    cutLength = length;
}

bool ZL_SamplerSound::holdsFramesFor (double from, double to) const noexcept
{
    if (sample == nullptr)
        return true;

    const auto scale = sample->getFramesPer96k();
    return sample->holdsFrames ((int) std::floor ((start + from) * scale) - readMargin, (int) std::ceil ((start + to) * scale) + readMargin);
}

bool ZL_SamplerSound::holdsAllFrames() const noexcept
{
    return sample == nullptr || sample->holdsAllFrames() || holdsFramesFor (0.0, (double) length);
}

void ZL_SamplerSound::askForFrames() const noexcept
{
    if (sample == nullptr)
        return;

    const auto scale = sample->getFramesPer96k();
    sample->ask ((int) std::floor (start * scale) - readMargin, (int) std::ceil ((start + length) * scale) + readMargin);
}

void ZL_SamplerSound::fillFrames() const
{
    if (sample == nullptr)
        return;

    const auto scale = sample->getFramesPer96k();
    sample->fill ((int) std::floor (start * scale) - readMargin, (int) std::ceil ((start + length) * scale) + readMargin);
}

juce::AudioBuffer<float> ZL_SamplerSound::renderAtRate (double rate) const
{
    if (sample == nullptr || length <= 0 || ! (rate > 0.0))
        return juce::AudioBuffer<float> (2, 0);

    fillFrames();

    // The copy closest above the rate asked for holds nothing that rate cannot carry.
    int level = 0;
    while (level + 1 < SampleData::maxLevels && sample->getSourceRate() / (1 << (level + 1)) >= rate)
        ++level;

    SampleData::Copies::Ptr levelCopies;
    if (level > 0)
        levelCopies = sample->copiesFor (start, length, level);

    if (levelCopies == nullptr)
        level = 0;
    else
        level = juce::jmin (level, levelCopies->getDeepestLevel());

    const auto source = level == 0 ? sample->getFrames() : levelCopies->getLevel (level);
    const auto firstFrame = level == 0 ? 0 : levelCopies->getFirstFrame (level);
    const auto last = source.numFrames - 1;
    const auto levelRate = sample->getSourceRate() / (1 << level);
    const auto first = start * sample->getFramesPer96k() / (1 << level) - firstFrame;
    const auto step = levelRate / rate;
    const auto frames = (int) ((juce::int64) length * (juce::int64) rate / (juce::int64) SampleData::internalRate);

    juce::AudioBuffer<float> out (2, frames);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* floats = source.floats[ch];
        const auto* integers = source.integers[ch];
        auto* dest = out.getWritePointer (ch);

        const auto at = [floats, integers, last] (int index)
        {
            index = juce::jlimit (0, last, index);
            return integers != nullptr ? (float) integers[index] * SampleData::integerScale : floats[index];
        };

        for (int i = 0; i < frames; ++i)
        {
            const auto x = first + i * step;
            const auto i1 = juce::jmin ((int) x, last);
            dest[i] = cubicHermite (at (i1 - 1), at (i1), at (i1 + 1), at (i1 + 2), (float) (x - i1))
                    * getEdgeGain ((double) i * SampleData::internalRate / rate);
        }
    }

    return out;
}

void ZL_SamplerSound::loadSFZRegion (juce::ValueTree region, float ratio)
{
    regionTree = region;

    if (juce::Thread::currentThreadShouldExit())
        return;

    if (! (ratio > 0.0f) || ! std::isfinite (ratio))
        ratio = 1.0f;

    readKeys (region);

    if (region.hasProperty ("transpose"))   transpose = region["transpose"].toString().getIntValue();

    if (region.hasProperty ("lovel"))
    {
        lowVelocityNumber = region["lovel"].toString().getDoubleValue();
        lowVelocity = static_cast<float> (lowVelocityNumber / 127.0);
    }

    if (region.hasProperty ("hivel"))
    {
        const auto v = region["hivel"].toString().getDoubleValue();
        highVelocityNumber = v;
        highVelocity = static_cast<float> ((v < 127.0 ? v + 1.0 : v) / 127.0);
    }

    if (region.hasProperty ("volume"))
    {
        // Held below a gain a float can carry: the gain is applied to every frame the region plays.
        const auto dB = region["volume"].toString().getDoubleValue();
        volumeGain = dB > -100.0 ? static_cast<float> (std::pow (10.0, juce::jmin (dB, maxVolumeDecibels) / 20.0)) : 0.0f;
    }

    readPan (region);
    if (region.hasProperty ("xfin_lokey"))   crossfadeInLow = region["xfin_lokey"].toString().getIntValue();
    if (region.hasProperty ("xfin_hikey"))   crossfadeInHigh = region["xfin_hikey"].toString().getIntValue();
    if (region.hasProperty ("xfout_lokey"))  crossfadeOutLow = region["xfout_lokey"].toString().getIntValue();
    if (region.hasProperty ("xfout_hikey"))  crossfadeOutHigh = region["xfout_hikey"].toString().getIntValue();

    readLoop (region, ratio);
}

void ZL_SamplerSound::readKeys (const juce::ValueTree& region)
{
    // As in every SFZ player, "key" sets the range and the root at once: a drum kit's
    // "<region> sample=kick.wav key=36" answers to key 36 alone, at the sample's own pitch.
    // "lokey", "hikey" and "pitch_keycenter" each win over it where the region gives them.
    const auto hasKey = region.hasProperty ("key");
    const auto keyText = region["key"].toString();
    const auto lowText = region.getProperty ("lokey", hasKey ? keyText : "0").toString();
    const auto highText = region.getProperty ("hikey", hasKey ? keyText : "127").toString();

    // Limited to the MIDI notes: a huge hikey would otherwise grow the bit set without bound.
    const auto low = juce::jmax (0, SfzKeyNames::getKeyNumber (lowText));
    const auto high = juce::jmin (lastKey, SfzKeyNames::getKeyNumber (highText));

    if (high >= low)
        keys.setRange (low, high - low + 1, true);

    // A region that names no key at all plays its sample at its own pitch on middle C, as SFZ
    // instruments expect; the lowest key of its range would put the plainest
    // "<region> sample=kick.wav" five octaves away.
    const auto rootText = region.hasProperty ("pitch_keycenter") ? region["pitch_keycenter"].toString()
                        : hasKey                                 ? keyText
                        : region.hasProperty ("lokey")           ? lowText
                                                                 : juce::String (defaultRootKey);
    rootKey = SfzKeyNames::getKeyNumber (rootText);
}

void ZL_SamplerSound::readPan (const juce::ValueTree& region)
{
    if (! region.hasProperty ("pan"))
        return;

    // Kept as written, and played as SFZ means it: -100 is the left channel alone, 100 the
    // right one alone. The centre leaves both whole, as a region without "pan" plays.
    pan = region["pan"].toString().getFloatValue();
    const auto position = region["pan"].toString().getDoubleValue();

    if (! std::isfinite (position) || position == 0.0)
        return;

    if (position <= -100.0 || position >= 100.0)
    {
        panGains = position < 0.0 ? std::array { juce::MathConstants<float>::sqrt2, 0.0f }
                                  : std::array { 0.0f, juce::MathConstants<float>::sqrt2 };
        return;
    }

    const auto angle = (position + 100.0) / 200.0 * juce::MathConstants<double>::halfPi;
    panGains = { static_cast<float> (juce::MathConstants<double>::sqrt2 * std::cos (angle)),
                 static_cast<float> (juce::MathConstants<double>::sqrt2 * std::sin (angle)) };
}

void ZL_SamplerSound::placeEdgeFades() noexcept
{
    constexpr auto none = std::numeric_limits<double>::infinity();
    edgeFades = { -none, none };

    if (cutLength <= edgeFadeFrames)
        return;

    const auto loops = loopMode != noLoop;

    if (! (loops && loopStart < edgeFadeFrames))
        edgeFades.fadeInStart = 0.0;

    if (! (loops && loopEnd > cutLength - edgeFadeFrames))
        edgeFades.fadeOutEnd = cutLength;
}

void ZL_SamplerSound::readLoop (const juce::ValueTree& region, float ratio)
{
    const auto hasStart = region.hasProperty ("loopstart") || region.hasProperty ("loop_start");

    if (! hasStart)
        return;

    auto textOf = [&region] (const char* preferred, const char* other)
    {
        return region.hasProperty (preferred) ? region[preferred].toString() : region[other].toString();
    };

    const auto modeRead = region.hasProperty ("loop_mode") ? loopModeFromText (region["loop_mode"].toString())
                                                           : static_cast<int> (loopContinuous);

    // Loop points are written in the file's frames and counted from the file's start; the
    // sound's frames start at the region's offset.
    const auto offset = toBufferFrames (static_cast<double> (region["offset"].toString().getLargeIntValue()), ratio);
    const auto shift = static_cast<double> (toFrameIndex (offset));

    auto toSoundFrames = [&] (const juce::String& text)
    {
        const auto p = toBufferFrames (text.getDoubleValue(), ratio);
        return toFrameIndex (p >= shift ? p - shift : p);
    };

    const auto start = toSoundFrames (textOf ("loopstart", "loop_start"));
    const auto hasEnd = region.hasProperty ("loopend") || region.hasProperty ("loop_end");
    const auto end = hasEnd ? toSoundFrames (textOf ("loopend", "loop_end")) : length;

    if (end > start)
    {
        loopStart = start;
        loopEnd = end;
        loopMode = modeRead;
    }
    else
    {
        loopMode = noLoop;
    }

    // A continuous loop never plays past its end, so the stretch stops there.
    if (modeRead == loopContinuous && end < length)
        length = juce::jmax (0, end);
}

bool ZL_SamplerSound::appliesToNote (int note) const noexcept
{
    return isBuilt() && note >= 0 && note <= lastKey && keys[note];
}

int ZL_SamplerSound::getDistanceFromViableNote (int note) const noexcept
{
    if (! isBuilt() || keys[note])
        return 0;

    const auto highest = keys.getHighestBit();

    if (note > highest)
        return highest - note;

    auto lowest = highest;

    while (lowest > 0 && keys[lowest - 1])
        --lowest;

    return note - lowest;
}

float ZL_SamplerSound::getVolumeForNote (int note) const noexcept
{
    // Crossfade keys come straight from the file: computed in 64 bits so no value overflows.
    auto fadePosition = [note] (int low, int high)
    {
        return static_cast<double> (static_cast<juce::int64> (note) - (low - juce::int64 (1)))
             / static_cast<double> ((high + juce::int64 (1)) - (low - juce::int64 (1)));
    };

    double gain = 1.0;

    if (crossfadeInLow != -1 && crossfadeInLow <= note && note <= crossfadeInHigh)
        gain = fadePosition (crossfadeInLow, crossfadeInHigh);

    if (crossfadeOutLow != -1 && crossfadeOutLow <= note && note <= crossfadeOutHigh)
        gain = 1.0 - fadePosition (crossfadeOutLow, crossfadeOutHigh);

    return static_cast<float> (gain);
}

void ZL_SamplerSound::saveSFZRegion (juce::ValueTree dest) const
{
    for (int i = 0; i < regionTree.getNumProperties(); ++i)
    {
        const auto name = regionTree.getPropertyName (i);
        dest.setProperty (name, regionTree[name], nullptr);
    }

    for (const auto& child : regionTree)
        dest.appendChild (child.createCopy(), nullptr);
}
