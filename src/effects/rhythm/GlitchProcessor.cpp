/*
 * Records the input into a ring two measures long and replays slices of it over the passing
 * signal. Each block first fits the ring to the tempo, then captures its input, and only then
 * checks whether the write position has entered a new sixteenth. If the sequencer fires that step,
 * a slice is chosen, and rendering continues it block by block into a work buffer. That buffer
 * goes through filter, envelope and wet stage before it is added to the output. The sequencer's
 * lastStep doubles as the playing flag: below zero, rendering stays silent.
 */
#include "GlitchProcessor.h"

#include "dsp/CopyToCircularBuffer.h"
#include "framework/InternalPluginType.h"
#include "modulation/WaveGenMod.h"

namespace
{
    const juce::Identifier autoFilterChildId { "AutoFilter" };

    // The ring is made this long when the processor is prepared, so that tempi down to
    // 60 bpm in 4/4 never make the audio thread allocate: two measures of 4 s.
    constexpr double reservedSeconds = 8.0;

    // C++'s % keeps the sign of a negative index, so the length is added and the remainder taken
    // again: -3 in a ring of 10 gives 7. The length must be above zero.
    int wrapBufferIndex (int index, int length) noexcept
    {
        return ((index % length) + length) % length;
    }
}

GlitchProcessor::GlitchProcessor()
    : EmbeddingEffect()
{
    embed ({ &filter });
    pluginId = GLITCH_MACHINE_TYPE;
    workBuffer.clear();
    captureBuffer.clear();

    filter.enabledParam.setParamValue (1.0f);
    filter.setFilterType (3);
    filter.loadsDefaultPreset = false;
    mixParam.setValue (1.0f);

    // Parameters are later looked up by their place in this sequence, so the order of the addParam
    // calls must match ParameterIndex.
    addParam (std::make_unique<MidiParam> (enabledParam.getId().toString(), enabledParam));
    // Both stages' volumes are called "Volume": a slot's knobs and a host's lanes show them
    // under the names the editor gives them, the input's passing through as "Thru".
    addParam (std::make_unique<MidiParam> ("Dry", dryNode.volume))->setName ("Thru");
    addParam (std::make_unique<MidiParam> ("Wet", wetNode.volume))->setName ("Wet");

    auto* length = addParam ("Length", juce::NormalisableRange<float> (0.0f, 1.0f));
    length->setQProps (QuantizeBeat, { 0.015625f, 1.0f }, 0, false);
    length->setBeatQuant (BeatQuantizations::straight);
    length->setSkewFactorFromMidPoint (0.2);
    length->setRange (0.015625f, 1.0f);
    length->setUnits ("meas");
    length->setParamValue (0.5f);
    length->customPrefix = "1/";
    length->setDefaultValue (0.5f, true);

    auto* repeats = addParam ("Repeats", juce::NormalisableRange<float> (0.0f, 1.0f));
    repeats->getParam()->setIntegerOnly (true);
    repeats->setRange (1.0f, 16.0f);
    repeats->setParamValue (8.0f);
    repeats->setDefaultValue (0.5f, true);

    auto* decay = addParam ("Decay", juce::NormalisableRange<float> (0.0f, 1.0f));
    decay->setRange (0.0f, 3.0f);
    decay->setUnits ("dB");
    decay->setParamValue (0.2f);
    decay->setDefaultValue (0.5f, true);

    auto* pan = addParam (std::make_unique<MidiParam> ("Pan", wetNode.pan));
    pan->setRange (pan->getMaxRange().start, pan->getMaxRange().end);

    for (const auto* name : { "Reverse Chance", "Pitch Chance" })
    {
        auto* chance = addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
        chance->setRange (0.0f, 100.0f);
        chance->setUnits ("%");
        chance->setParamValue (0.0f);
        chance->setDefaultValue (0.5f, true);
    }

    auto* pitch = addParam ("Pitch Shift", juce::NormalisableRange<float> (0.0f, 1.0f));
    pitch->setQProps (QuantizePitch, { -12.0f, 12.0f }, 0, false);
    pitch->setPitchQuant (4095);
    pitch->setRange (-12.0f, 12.0f);
    pitch->setUnits ("semis");
    pitch->setParamValue (0.0f);
    pitch->setDefaultValue (0.5f, true);

    auto* ramp = addParam ("Pitch Ramp", juce::NormalisableRange<float> (0.0f, 1.0f));
    ramp->setRange (0.0f, 100.0f);
    ramp->setUnits ("%");
    ramp->setParamValue (50.0f);
    ramp->setDefaultValue (0.0f, true);

    // The filter's controls under this processor's names; its LFO controls are taken over by
    // this processor's own LFO below.
    for (int i = 0; i < filter.getNumParams(); ++i)
    {
        auto* source = filter.getControlParameter (i);
        const auto name = "Filter " + source->getName();
        addParam (std::make_unique<MidiParam> (name, *source))->setName (source->getName());
    }

    const std::pair<MidiParam*, float> envelopeControls[] { { &envelope->attackParam, 0.0f },
                                                            { &envelope->decayParam, 0.5f },
                                                            { &envelope->sustainParam, 1.0f },
                                                            { &envelope->releaseParam, 1.0f } };
    for (auto [source, defaultValue] : envelopeControls)
    {
        auto* p = addParam (std::make_unique<MidiParam> ("ADSR " + source->getName(), *source));
        p->setName (source->getName());
        p->setDefaultValue (defaultValue, true);
    }

    // Looks up the filter frequency by index, so it has to follow the addParam calls above.
    attachFilterLFO();

    // In an effect slot, where this processor's modulators run, they reach its parameters.
    for (int i = 0; i < getNumParams(); ++i)
        getControlParameter (i)->setModulationOn (true);

    initParams();
}

GlitchProcessor::~GlitchProcessor() = default;

AutoMod::Ptr GlitchProcessor::getFilterLFO() const
{
    return findBuiltInMod (AutoMod::LFO);
}

void GlitchProcessor::attachFilterLFO()
{
    auto* filterFreq = getControlParameter (filterFreqIndex);
    auto lfo = getOrCreateModFor (AutoMod::LFO, filterFreq);
    auto* wave = dynamic_cast<WaveGenMod*> (lfo.get());
    if (wave == nullptr)
        return;

    wave->builtIn = true;

    wave->linkControls (*this, lfoFreqIndex, true);
}

//==============================================================================
int GlitchProcessor::measureLength() const
{
    // At least 1, because callers divide by this value and take remainders with it.
    return juce::jmax (1, sharedData->getMeasureLengthSamples());
}

void GlitchProcessor::prepareToPlay_internal (double sampleRate, int blockSize)
{
    setPlayConfigDetails (2, 2, sampleRate, blockSize);

    workBuffer.setSize (2, blockSize, false, false, true);
    workBuffer.clear();

    // Room for slower tempi first, then the present length within that storage.
    {
        const juce::SpinLock::ScopedLockType sl (captureLock);
        // At 48 kHz and 120 bpm in 4/4 a measure is 96000 samples, so two need 192000 while 8 s
        // reserve 384000, which is also what two measures at 60 bpm take.
        const auto reserved = juce::jmax (2 * measureLength(), (int) (reservedSeconds * juce::jmax (sampleRate, sharedData->getSampleRate())));
        captureBuffer.setSize (2, reserved, false, false, true);
    }
    // Shrinking keeps the larger allocation, since setSize() is told to avoid reallocating.
    ensureCaptureLength (2 * measureLength());

    filter.loadsDefaultPreset = false;
    filter.prepareToPlay (sampleRate, blockSize);
    envelope->setSampleRate ((int) sampleRate);
    dryNode.prepare (sampleRate);
    wetNode.prepare (sampleRate);
}

void GlitchProcessor::ensureCaptureLength (int length)
{
    // The usual case returns without the lock, so the audio thread takes it only when the length
    // has changed.
    if (captureBuffer.getNumSamples() == length && captureBuffer.getNumChannels() == 2)
        return;

    const juce::SpinLock::ScopedLockType sl (captureLock);
    captureBuffer.setSize (2, length, false, false, true);
    captureBuffer.clear();

    // Whatever pointed into the old ring now points at silence or nowhere.
    writePos %= length;
    // A slice that no longer fits is dropped, and the negative lastStep keeps renderSlice()
    // silent. One that still fits keeps its bounds.
    if (sliceStart >= length || sliceEnd >= length)
    {
        sliceStart = sliceEnd = 0;
        sequencer.lastStep = -1;
    }
    readPos = std::fmod (readPos.load(), (float) length);
}

//==============================================================================
void GlitchProcessor::capture (const juce::AudioBuffer<float>& block)
{
    const auto n = block.getNumSamples();
    const auto N = captureLength();

    const auto position = sharedData->playHead.getPosition();
    // While the transport is stopped nothing is recorded and the write position goes back to 0, so
    // the next start counts its sixteenths from the beginning of the ring wherever the host's
    // position is.
    if (! (position.hasValue() && position->getIsPlaying()))
    {
        writePos = 0;
        return;
    }

    if (writePos >= N)
        writePos %= N;

    CopyToCircularBuffer (&captureBuffer, writePos, &block, 1.0f, 1.0f);
    // Summed in 64 bits so that it cannot overflow before the remainder. In a ring of 192000,
    // position 191900 plus a block of 512 ends at 412.
    writePos = (int) (((juce::int64) writePos + n) % N);
}

void GlitchProcessor::checkBoundaryTrigger()
{
    // The sixteenth is counted within the measure of the ring being written: counting whole
    // truncated sixteenths along the ring would start a measure's step 0 a few samples before
    // the ring wraps, where its slice would replay the measure before last.
    const auto m = measureLength();
    // With a measure of 96000 samples, write position 102000 lies 6000 into the second measure,
    // and 6000 * 16 / 96000 gives step 1. A measure shorter than 16 samples has only step 0.
    const auto idx = m >= ProbabilitySequencer::numSteps
                       ? (int) ((juce::int64) (writePos % m) * ProbabilitySequencer::numSteps / m)
                       : 0;

    // One decision at most per block: if a block is long enough to cross several sixteenths, only
    // the one it ends in is considered.
    if (idx == lastSixteenth)
        return;

    lastSixteenth = idx;

    // A step that does not fire leaves the slice's bounds, speed and read position alone, so the
    // release acts on the slice already there.
    if (! sequencer.stepFires (idx))
    {
        envelope->stopPlaying (true);
        return;
    }

    startSlice (idx, m);
}

void GlitchProcessor::startSlice (int idx, int m)
{
    const auto N = captureLength();
    const auto len = (int) (param (lengthIndex) * (float) m);

    envelope->startPlaying (true);

    // At 100 % the normalised chance is 1, which a draw below 1 cannot exceed, so the slice is
    // reversed. The pitch draw comes second and overrides the direction: +12 semitones give a
    // speed of 2, -12 give 0.5. triggerRate keeps the starting rate while speed glides.
    speed = triggerRate = random.nextFloat() > normalised (reverseChanceIndex) ? 1.0f : -1.0f;

    // A pitched slice always plays forwards.
    if (random.nextFloat() < normalised (pitchChanceIndex))
        speed = triggerRate = std::pow (2.0f, param (pitchShiftIndex) / 12.0f);

    // A slice never spans the whole ring: its end would fall on its start.
    auto start = (int) ((float) m * (float) idx * 0.0625f);
    // The span grows with the speed, so that a pass lasts about the same time at different
    // pitches. With a measure of 96000, step 4 starts at 24000; a length of 0.25 (24000 samples)
    // at speed 2 ends at 72000, which takes 24000 output samples to read.
    auto end = (start + juce::jmin ((int) (std::abs (speed) * (float) len), N - 1)) % N;

    // A slice over the place being written takes the same place one measure away, which
    // holds the previous measure.
    const auto covers = start < end ? (start <= writePos && writePos < end)
                                    : (end < start && (writePos > start || writePos < end));
    // For example, write position 24200 lies inside a slice from 24000 to 48000, which therefore
    // moves to 120000 to 144000 in a ring of 192000.
    if (covers)
    {
        start = (int) std::fmod ((float) m + (float) start, (float) (2 * m));
        end = (int) std::fmod ((float) m + (float) end, (float) (2 * m));
    }

    sliceStart = start % N;
    sliceEnd = end % N;
    repeatCount = 0;
    // The start stays the lower bound of a reversed slice too, which is read from its end
    // backwards.
    readPos = (float) (speed > 0.0f ? sliceStart.load() : sliceEnd.load());
}

void GlitchProcessor::renderSlice (int n)
{
    const auto N = captureLength();
    const auto m = measureLength();
    const auto rate = (float) sharedData->getSampleRate();
    const auto ramp = normalised (pitchRampIndex);
    const auto decay = param (decayIndex);
    const auto repeats = (int) param (repeatsIndex);
    const auto sliceSamples = (int) (param (lengthIndex) * (float) m);

    auto start = sliceStart.load(), end = sliceEnd.load();
    auto pos = readPos.load();
    // The distance is wrapped because a slice may cross the ring's end: from 180000 to 12000 in a
    // ring of 192000 is 24000 samples. The fade is then the smaller of a tenth of that, 2400, and
    // 20 ms, 960 at 48 kHz.
    const auto L = (float) wrapBufferIndex (end - start, N);
    const auto fadeLength = juce::jmin (L / 10.0f, rate / 50.0f);
    auto lastRate = speed;

    auto* out0 = workBuffer.getWritePointer (0);
    auto* out1 = workBuffer.getWritePointer (1);
    const auto* in0 = captureBuffer.getReadPointer (0);
    const auto* in1 = captureBuffer.getReadPointer (1);

    for (int i = 0; i < n; ++i)
    {
        // Tested for each sample because the loop itself ends the slice below. Skipped samples are
        // not written, so the work buffer must already be silent.
        if (sequencer.lastStep.load (std::memory_order_relaxed) < 0)
            continue;

        const auto sign = triggerRate < 0.0f ? -1.0f : 1.0f;
        const auto lossDb = decay * (float) repeatCount;
        // The first pass is at full level. With a decay of 0.2 dB the fourth pass, repeatCount 3,
        // is 0.6 dB down, a gain of about 0.93.
        repeatGain = repeatCount == 0 ? 1.0f : juce::Decibels::decibelsToGain (-lossDb);

        // Within a block the rate moves by up to 2 % of the ramp's share of the gap to normal
        // speed. From speed 2 with the ramp at 50 %, it goes from 2 to about 1.99.
        const auto s = juce::jlimit (-4.0f, 4.0f, speed + ramp * 0.02f * (sign - speed) * (float) i / (float) n);
        lastRate = s;
        pos += s;

        // The level falls in decibels towards the nearer edge, which softens the jump between
        // passes: halfway through the fade it is -50 dB, at the edge itself silence.
        const auto d = juce::jmin (std::abs (pos - (float) start), std::abs (pos - (float) end));
        const auto fade = d < fadeLength ? juce::Decibels::decibelsToGain (-100.0f * (1.0f - d / fadeLength)) : 1.0f;

        // A window one step wide rather than a plain "past the end" test, because a slice that
        // wraps has positions above its end while still playing: 185000 in a slice from 180000 to
        // 12000.
        const auto passEnds = s >= 0.0f ? ((float) end <= pos && pos <= (float) end + s)
                                        : ((float) start + s <= pos && pos < (float) start);
        if (passEnds)
        {
            ++repeatCount;
            const auto h = speed + ramp * (sign - speed);
            lastRate = h;
            // The start stays put, but the end is set anew from the present "Length", so a change
            // of that knob during a slice shows from its next pass.
            end = (start + N + juce::jmin ((int) (std::abs (h) * (float) sliceSamples), N - 1)) % N;
            pos = (float) (triggerRate > 0.0f ? start : end);

            // With 8 repeats the slice stops as its eighth pass ends. The rest of the block is
            // then skipped by the test at the top of the loop.
            if (repeatCount >= repeats)
            {
                sequencer.lastStep.store (-1, std::memory_order_relaxed);
                continue;
            }
        }

        if (pos >= (float) N)  pos -= (float) N;
        if (pos < 0.0f)        pos += (float) N;
        // Written as a negated range test because NaN fails both comparisons and is caught here
        // too, before it could become an index.
        if (! (pos >= 0.0f && pos < (float) N))   // a position gone wrong plays nothing
        {
            pos = (float) start;
            continue;
        }

        const auto p = (int) pos;
        const auto t = pos - (float) p;
        // Interpolates between neighbours: position 100.25 takes three quarters of sample 100 and
        // one quarter of 101. The ring's last sample has no neighbour after it and stands in for
        // its own.
        const auto p1 = p + 1 < N ? p + 1 : p;
        const auto gain = fade * repeatGain;
        out0[i] = (in0[p] + t * (in0[p1] - in0[p])) * gain;
        out1[i] = (in1[p] + t * (in1[p1] - in1[p])) * gain;
    }

    // Carried to the next block, which resumes the glide and the pass from here.
    speed = lastRate;
    sliceEnd = end;
    readPos = pos;
}

void GlitchProcessor::processBlock_internal (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();
    if (n < 1 || sharedData->getSampleRate() == 0.0)
        return;

    // Must come before the capture, so that the write position and the slice are valid for the
    // present tempo.
    ensureCaptureLength (2 * measureLength());

    if (workBuffer.getNumSamples() != n || workBuffer.getNumChannels() != 2)
    {
        workBuffer.setSize (2, n, false, false, true);
        workBuffer.clear();
    }
    else if (! workBuffer.hasBeenCleared())
    {
        // renderSlice() leaves samples untouched when no slice plays, so the previous block must
        // not remain here.
        workBuffer.clear();
    }

    capture (buffer);

    // The write position moves only between blocks, so a sixteenth begins at a block's start.
    checkBoundaryTrigger();
    workBuffer.setNotClear();
    renderSlice (n);

    // The filter's own "Enabled" and "Mix" (exposed here as "Filter Enabled" and "Filter Mix")
    // blend it with the unfiltered glitch signal, as an effect slot would.
    filter.processBlock (workBuffer, midi);
    filter.mixToBuffer (workBuffer);
    // The dry stage works in place on the input, after the capture, so the ring holds the signal
    // as it was before the "Dry" volume.
    dryNode.processAudio (buffer);
    envelope->applyToBlock (workBuffer);
    wetNode.processAudio (workBuffer);

    // A mono buffer receives only the left channel of the glitch signal.
    for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
    {
        if (buffer.hasBeenCleared())
            buffer.copyFrom (c, 0, workBuffer, c, 0, n);
        else
            buffer.addFrom (c, 0, workBuffer, c, 0, n);
    }
}

//==============================================================================
float GlitchProcessor::getPlayPosPercent() const noexcept
{
    const auto position = sharedData->playHead.getPosition();
    if (sharedData->getSampleRate() == 0.0 || (position.hasValue() && position->getBpm().orFallback (1.0) <= 0.0))
        return 0.0f;

    // A fraction rather than a percentage. Both measures of the ring fold onto one: read position
    // 120000 with a measure of 96000 gives 0.25.
    const auto m = (float) measureLength();
    return std::fmod (readPos.load(), m) / m;
}

double GlitchProcessor::getTailLengthSeconds() const
{
    const auto rate = sharedData->getSampleRate();
    if (rate == 0.0)
        return 0.0;

    const auto N = juce::jmax (1, captureBuffer.getNumSamples());
    const auto playing = wrapBufferIndex (sliceEnd.load() - sliceStart.load(), N);
    // The playing slice can be longer than the configured one when it is pitched up or "Length"
    // has since been lowered. A slice of 24000 samples repeated 8 times at 48 kHz gives 4 s.
    const auto configured = (int) (getControlParameter (lengthIndex)->getParamValue() * (float) measureLength());
    return (double) ((float) juce::jmax (playing, configured) * getControlParameter (repeatsIndex)->getParamValue() / (float) rate);
}

//==============================================================================
void GlitchProcessor::saveScene (juce::ValueTree tree)
{
    // The filter's whole state as the child "AutoFilter" of this tree; saved through a holder
    // so that the filter's preset metadata does not replace this tree's own properties.
    juce::ValueTree holder ("holder");
    filter.saveToTree (holder);

    // The child from an earlier save goes first, so that saving into the same tree again does not
    // pile up duplicates.
    tree.removeChild (tree.getChildWithName (autoFilterChildId), nullptr);
    if (auto child = holder.getChildWithName (autoFilterChildId); child.isValid())
        tree.appendChild (child.createCopy(), nullptr);

    sequencer.saveScene (tree);
}

void GlitchProcessor::loadScene (juce::ValueTree tree)
{
    juce::ValueTree holder ("holder");
    // A ValueTree node has one parent, so the holder gets a copy and the scene's tree keeps its
    // own child. A scene without that child gives the filter an empty holder.
    if (auto child = tree.getChildWithName (autoFilterChildId); child.isValid())
        holder.appendChild (child.createCopy(), nullptr);
    filter.loadFromTree (holder);

    sequencer.loadScene (tree);

    // Older scenes cannot change these.
    auto* repeats = getControlParameter (repeatsIndex);
    repeats->setRange (1.0f, 16.0f);
    repeats->getParam()->setIntegerOnly (true);

    auto* pitch = getControlParameter (pitchShiftIndex);
    pitch->setRange (-12.0f, 12.0f);
    pitch->setUnits ("semis");
    pitch->setQProps (QuantizePitch, { -12.0f, 12.0f }, 0, false);
    pitch->setPitchQuant (4095);

    auto* length = getControlParameter (lengthIndex);
    length->setBeatQuant (BeatQuantizations::straight);
    length->setSkewFactorFromMidPoint (0.2);
    length->setRange (0.015625f, 1.0f);
    length->setUnits ("meas");
    length->customPrefix = "1/";
    length->setDefaultValue (0.5f, true);

    // Done again after loading, so that the LFO is found or created and its controls are linked
    // anew.
    attachFilterLFO();
    sendChangeMessage();
}
