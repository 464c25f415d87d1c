// The framework's block callback and the MIDI and modulation pass that every processor runs
// around its own processing.

#include "InternalPlugin.h"

#include "AudioSanity.h"
#include "MidiAppender.h"
#include "ParameterBlockPass.h"
#include "SoftClipper.h"
#include "Tolerance.h"
#include "dsp/SmoothedRamp.h"
#include "library/PreviewPlayer.h"
#include "modulation/WaveRenderQueue.h"

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    float fadeGain (float levelDb) noexcept
    {
        return levelDb <= -100.0f ? 0.0f : std::pow (10.0f, levelDb / 20.0f);
    }

    /** Exactly +0.0 everywhere, not merely equal to zero: the bits of every sample or'd. */
    bool holdsOnlyPositiveZeros (const float* d, int n) noexcept
    {
        int i = 0;
        juce::uint32 bits = 0;

       #if defined (__SSE2__) || defined (_M_X64)
        auto lanes = _mm_setzero_si128();
        for (; i + 4 <= n; i += 4)
            lanes = _mm_or_si128 (lanes, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (d + i)));
        bits = _mm_movemask_epi8 (_mm_cmpeq_epi32 (lanes, _mm_setzero_si128())) == 0xffff ? 0u : 1u;
       #endif

        for (; i < n; ++i)
        {
            juce::uint32 b;
            std::memcpy (&b, d + i, sizeof (b));
            bits |= b;
        }

        return bits == 0;
    }

    /** MIDI activity from a block: v of the last note-on, controller, wheel or aftertouch. */
    void followMidiLevel (std::atomic<float>& level, const juce::MidiBuffer& midi)
    {
        auto current = level.load (std::memory_order_relaxed);

        if (midi.isEmpty())
        {
            current *= 0.9f;
            level.store (current < 0.1f ? 0.0f : current, std::memory_order_relaxed);
            return;
        }

        // The pitch wheel's whole 14-bit travel spans 0 to 1 (16383 is its top; 127 × 127 would
        // let the top reach past a full meter).
        float v = 0.0f;
        for (const auto m : midi)
        {
            const auto msg = m.getMessage();
            if (msg.isNoteOn())               v = msg.getFloatVelocity();
            else if (msg.isController())      v = (float) msg.getControllerValue() / 127.0f;
            else if (msg.isPitchWheel())      v = (float) msg.getPitchWheelValue() / 16383.0f;
            else if (msg.isAftertouch())      v = (float) msg.getAfterTouchValue() / 127.0f;
            else if (msg.isChannelPressure()) v = (float) msg.getChannelPressureValue() / 127.0f;
        }

        current = v > current ? v : 0.1f * v + 0.9f * current;
        level.store (current < 0.05f ? 0.0f : current, std::memory_order_relaxed);
    }
}

//==============================================================================
void InternalPlugin::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock sl (getCallbackLock());

    // Below 44.1 kHz the processor works at a multiple of the host's rate, and everything it
    // runs is prepared for that rate and the block it makes of the host's (see
    // HostRateOversampler); from 44.1 kHz on, at the host's.
    const auto channels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());
    hostRateOversampler.prepare (sampleRate, channels, samplesPerBlock);
    const auto blockSize = samplesPerBlock * hostRateOversampler.getFactor();
    const auto rate = juce::jmax (HostRateOversampler::lowestWorkingRate, sampleRate * hostRateOversampler.getFactor());
    currentRate = (float) rate;

    // The work buffer carries one segment of the block, at most a control block: room for
    // four of them takes a segment of more channels than the layout's without allocating.
    // The dry copy is read by an owner that mixes a whole block of its own (mixToBuffer), and
    // takes each segment's copy of the work buffer, with all its channels (a side chain's
    // too), in the room made here.
    const auto frames = juce::jmax (blockSize, ControlGrid::frames);
    if (workBuffer.getNumChannels() != channels || workBuffer.getNumSamples() != 4 * ControlGrid::frames)
        workBuffer.setSize (channels, 4 * ControlGrid::frames);

    setRateAndBufferSizeDetails (rate, blockSize);
    setLatencyAtWorkingRate (workingLatency);
    inNode.prepare (juce::jmax (rate, sharedData->getSampleRate()));
    outNode.prepare (juce::jmax (rate, sharedData->getSampleRate()));

    fadeLevel.reset ((int) (rate / 100.0));
    fadeLevel.setCurrentAndTargetValue (-100.0f);
    fadedOut = true;

    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != 2 * frames)
        dryBuffer.setSize (channels, 2 * frames);

    mixSmoother.reset ((int) std::floor (rate * 0.005));
    mixSmoother.setCurrentAndTargetValue (mixSmoother.getTargetValue());

    // Room for the block's MIDI, so that copying it on the audio thread does not allocate.
    for (auto* m : { &processorMidi, &midiScratch, &segmentMidi, &controlMidi, &midiOut })
        m->ensureSize (8192);

    // The control grid counts from here.
    controlGrid.reset();
    idleStretch.end();
    controlMidi.clear();
    inputSquares = 0.0;

    if (isMaster)
    {
        if (juce::PluginHostType().isBitwigStudio())
            DawSupportsSyncAutomation = false;

        sharedData->setDeviceSetup (rate, blockSize);
        sharedData->getPreviewPlayer().prepareToPlay (blockSize, rate);
        getEffectsHost();

        // An LV2 host hears of values only through the blocks, and JUCE's wrapper drops a
        // report that reaches it while it hands over a host's value: the parameters report
        // at the start of a block, where no such hand-over runs.
        for (int i = 0; i < getNumParams(); ++i)
            if (auto* p = getControlParameter (i))
                p->setReportsFromBlocks (wrapperType == wrapperType_LV2);

        // Such a host knows no value it was not told: its first block tells it every one.
        reportValuesToLv2Host();

        // Room for every parameter being live, so that a block gathers them without allocating.
        liveParams.known = false;
        liveParams.params.clear();
        liveParams.params.reserve ((size_t) juce::jmax (256, 2 * getNumParams()));
    }

    if (effectsHost != nullptr)
    {
        effectsHost->prepareToPlay (rate, blockSize);
        effectsHost->addChangeListener (this);
    }

    prepareToPlay_internal (rate, blockSize);
    keyboardState.reset();
    lastBlockNoteHeld = -1.0f;
}

namespace
{
    /** The host's buffer as the master's input: the channels past the host's inputs silent,
        the rest free of what is not audio.

        Those channels hold no input at all, but what the host last left there: JUCE's LV2
        wrapper hands an instrument back its own last output. Heard through the dry side of a
        fade (a load, a new preparation) or of "Mix", that block would play again and again.
        They are silenced through their write pointers, so that the buffer is never marked
        clear while the block writes it through other views of its channels. */
    void takeHostInput (juce::AudioBuffer<float>& buffer, int numSamples, int hostInputs) noexcept
    {
        const auto inputs = juce::jmin (hostInputs, buffer.getNumChannels());

        for (int c = inputs; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);

        if (inputs > 0)
            AudioSanity::silenceNonAudio (buffer, numSamples);
    }
}

void InternalPlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (sharedData->noAudioProcessing)
    {
        idleStretch.end();
        midi.clear();
        if (! buffer.hasBeenCleared())
            buffer.clear();
        return;
    }

    const auto n = buffer.getNumSamples();

    // Audio arrives here from the host (the master's input), or from the processor or chain
    // that runs this one: what is not audio counts as silence before it reaches a meter, a
    // filter or a delay line. From the host that includes absurd levels; from inside, where an
    // effect may be loud on purpose, only values that are not finite.
    if (isMaster)
        takeHostInput (buffer, n, getTotalNumInputChannels());
    else
        AudioSanity::silenceNonFinite (buffer, n);

    if (getSampleRate() == 0.0)
        return;

    // Offline, a host waits for the block anyway: it plays what the instance is loading
    // rather than the silence of a load in progress.
    if (isMaster && isNonRealtime())
        waitForPendingLoads();

    const juce::ScopedLock blockInProgress (blockLock);
    stampBlockStart();

    if (n <= 0)
        return;

    // Only an open editor's CPU meter reads the block's load.
    const auto timed = openEditors.load (std::memory_order_relaxed) > 0;
    const auto startTicks = timed ? juce::Time::getHighResolutionTicks() : juce::int64 (0);
    auto* host = isMaster ? getPlayHead() : nullptr;

    if (isMaster)
    {
        postDefaultPresetLoad();

        if (host != nullptr)
        {
            if (syncToHost && wrapperType != wrapperType_Standalone)
                sharedData->playHead.followHost (host, getSampleRate(), hostRateOversampler.getFactor());
            else
                sharedData->playHead.runFree (getSampleRate());
        }

        midiOut.clear();
    }

    // The on-screen keyboard's notes join the host's before anything reads them.
    keyboardState.processNextMidiBuffer (midi, 0, n, true);
    watchHostMidi (midi);

    // Only MIDI moves the keyboard's notes (its own notes arrive in the block's MIDI too):
    // without any, the last block's answer stands.
    blockNoteHeld = midi.isEmpty() ? lastBlockNoteHeld : -1.0f;

    measuresInput = (isMaster || runsModulators.load (std::memory_order_relaxed))
                    && ! (getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone);

    // The host's block plays in segments that never cross the start of a control block, each
    // with its own MIDI; the master's transport moves on after each. A master that has idled
    // a whole block passes the next ones without asking every part of its way again. Below
    // 44.1 kHz all of it runs in working frames, factor of them to each of the host's.
    const auto factor = hostRateOversampler.getFactor();
    const auto movesTransport = host != nullptr;

    if (staysIdle (buffer, midi, n))
    {
        passIdle (n * factor, movesTransport);
    }
    else
    {
        restControlBlocks = 0;

        const auto play = [this, movesTransport] (juce::AudioBuffer<float>& audio, const juce::MidiBuffer& audioMidi, int start)
        {
            playSegments (audio, audioMidi, movesTransport, start);
        };

        if (factor == 1)
            play (buffer, midi, 0);
        else
            hostRateOversampler.process (buffer, midi, play);

        idleStretch.blockPlayed (n * factor, restControlBlocks);
    }

    // Outside a block the keyboard may change between passes.
    lastBlockNoteHeld = std::exchange (blockNoteHeld, -1.0f);

    if (isMaster)
    {
        midi.clear();
        if (factor == 1)
            MidiAppender::addEvents (midi, midiOut, 0, n, 0);
        else
            hostRateOversampler.addToHostMidi (midi, midiOut, n);
        followMidiLevel (midiOutLevel, midi);
    }

    if (timed && n > 64 && getSampleRate() > 0.0)
    {
        const auto elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
        cpuLoad.store ((float) (elapsed / ((double) (n * factor) / getSampleRate())), std::memory_order_release);
    }
}

void InternalPlugin::playSegments (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, bool movesTransport,
                                   int midiOutStart)
{
    const auto n = buffer.getNumSamples();

    for (int start = 0; start < n;)
    {
        const auto length = controlGrid.nextSegment (n - start);
        juce::AudioBuffer<float> segment (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        segmentMidi.clear();
        if (! midi.isEmpty())
            MidiAppender::addEvents (segmentMidi, midi, start, length, -start);
        processSegment (segment, segmentMidi);

        if (isMaster)
        {
            MidiAppender::addEvents (midiOut, processorMidi, 0, length, midiOutStart + start);
            if (movesTransport)
                sharedData->playHead.advance (length);
        }

        controlGrid.advance (length);
        start += length;
    }
}

void InternalPlugin::passIdle (int numSamples, bool movesTransport)
{
    // The block's control blocks, as ones passed at rest play them (see processSegment): the
    // modulators move on, then the transport.
    const auto slots = mods.acquire();

    for (int start = 0; start < numSamples; start += ControlGrid::frames)
    {
        startControlBlock (false, true, slots.get());
        if (movesTransport)
            sharedData->playHead.advance (ControlGrid::frames);
    }
}

void InternalPlugin::stampBlockStart() noexcept
{
    const auto now = juce::Time::getMillisecondCounter();
    lastBlockMs.store (now, std::memory_order_relaxed);
    ParameterValueObject::setBlockStartMs (now);
}

void InternalPlugin::processSegment (juce::AudioBuffer<float>& segment, juce::MidiBuffer& segMidi)
{
    const auto n = segment.getNumSamples();

    // Whether a state is being applied is asked once a segment: each answer walks the chain's
    // slots under their lock.
    const auto loading = isLoading();

    // The control block's work comes first, knowing only what came before its first frame.
    // A whole control block that rests, while only the sound reads what the modulators drive,
    // moves them on and leaves the values as the last block made them: the next block that
    // plays works them out afresh before anything reads them.
    if (controlGrid.atStart())
    {
        if (n == ControlGrid::frames && mayPassQuietly (loading) && playsAtRest (segment, segMidi, loading, true))
        {
            startControlBlock (loading, true);
            ++restControlBlocks;
            return;
        }

        startControlBlock (loading, false);
    }

    if (! segMidi.isEmpty())
        MidiAppender::addEvents (controlMidi, segMidi, 0, n, controlGrid.offset());

    if (playsAtRest (segment, segMidi, loading))
        return;

    inNode.processAudio (segment, controlGrid.atStart());
    workBuffer.makeCopyOf (segment, true);

    if (measuresInput && workBuffer.getNumChannels() > 0 && ! workBuffer.hasBeenCleared())
    {
        const auto* d = workBuffer.getReadPointer (0);
        double sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += (double) d[i] * (double) d[i];
        inputSquares += sum;
    }

    dryBuffer.makeCopyOf (workBuffer, true);
    processorMidi.clear();
    MidiAppender::addEvents (processorMidi, segMidi, 0, -1, 0);

    // While a state is being applied the loader owns the parameters, and the processor rests.
    if (loading)
    {
        setTargetTolerant (fadeLevel, -100.0f);
        if (! workBuffer.hasBeenCleared())
            workBuffer.clear();
    }
    else
    {
        setTargetTolerant (fadeLevel, 0.0f);
        processBlock_internal (workBuffer, processorMidi);

        // Nor does a value that is not finite leave a processor: should its own arithmetic have
        // run away, what follows it (or the processor embedding it) hears silence.
        AudioSanity::silenceNonFinite (workBuffer, n);

        if (mixInBase || isMaster)
            mixToBuffer (workBuffer);

        if (isMaster)
            sharedData->getPreviewPlayer().getNextAudioBlock (juce::AudioSourceChannelInfo (workBuffer));
    }

    SmoothedRamp::crossfade (fadeLevel, workBuffer, dryBuffer, n, [] (float db) noexcept { return fadeGain (db); });
    fadedOut.store (fadeLevel.getCurrentValue() <= -100.0f, std::memory_order_release);

    if (effectsHost != nullptr)
        effectsHost->applyEffects (workBuffer, segMidi, controlGrid);

    outNode.processAudio (workBuffer, controlGrid.atStart());

    if (isMaster)
        softClip (workBuffer);

    for (int c = 0; c < segment.getNumChannels(); ++c)
        segment.copyFrom (c, 0, workBuffer, c % 2 < workBuffer.getNumChannels() ? c % 2 : 0, 0, n);
}

bool InternalPlugin::playsAtRest (juce::AudioBuffer<float>& segment, const juce::MidiBuffer& segMidi, bool loading,
                                  bool valuesStand)
{
    // Silence in and no MIDI, through a way where nothing sounds or moves, comes out as
    // silence, and nothing on the way would change: the segment is played as that. Each
    // smoother takes its target first, as the way would; one that then ramps plays the way.
    // valuesStand: no value changed since the nodes last took their settings (a control block
    // passed quietly, see mayPassQuietly), so their gains' targets stand as they were.
    if (! segMidi.isEmpty() || sharedData->noAudioProcessing || loading || ! restsOnSilence())
        return false;

    if (! segment.hasBeenCleared())
        for (int c = 0; c < segment.getNumChannels(); ++c)
            if (! holdsOnlyPositiveZeros (segment.getReadPointer (c), segment.getNumSamples()))
                return false;

    const auto takeSettings = controlGrid.atStart() && ! valuesStand;
    if (! inNode.restsOnSilence (takeSettings))
        return false;

    setTargetTolerant (fadeLevel, 0.0f);
    if (fadeLevel.isSmoothing())
        return false;

    if ((mixInBase || isMaster) && ! isSaving() && dryBuffer.getNumChannels() > 0)
    {
        setTargetTolerant (mixSmoother, mixTarget());
        if (mixSmoother.isSmoothing())
            return false;
    }

    if (isMaster && sharedData->getPreviewPlayer().isPlaying())
        return false;

    if (effectsHost != nullptr && ! effectsHost->restsOnSilence())
        return false;

    if (! outNode.restsOnSilence (takeSettings))
        return false;

    segment.clear();
    processorMidi.clear();

    // The way's own copy of the segment is as wide as the segment (see processSegment).
    inNode.restFrames (segment.getNumSamples(), segment.getNumChannels());
    restFrames (segment);
    outNode.restFrames (segment.getNumSamples(), segment.getNumChannels());
    fadedOut.store (fadeLevel.getCurrentValue() <= -100.0f, std::memory_order_release);
    return true;
}

bool InternalPlugin::mayPassQuietly (bool loading) const noexcept
{
    // The block would visit only the live values (see processMods), and no view shows them.
    const auto& live = liveParams;
    return isMaster && ! loading && controlMidi.isEmpty() && openEditors.load (std::memory_order_relaxed) == 0
        && live.known && live.onlyTheSoundReads && live.numParams == getNumParams()
        && live.changeCount == ParameterValueObject::getChangeCount();
}

bool InternalPlugin::staysIdle (const juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Offline every block runs the whole way: nothing the host does waits on the stretch's
    // rechecks there, and a render plays what the parts answer at each control block.
    if (! isMaster || isNonRealtime() || ! midi.isEmpty() || ! controlGrid.atStart() || ViewFeedsInUse::any()
        || ! mayPassQuietly (false))
        return false;

    // The channels past the host's inputs hold silence already (takeHostInput).
    const auto inputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    for (int c = 0; c < inputs; ++c)
        if (! holdsOnlyPositiveZeros (buffer.getReadPointer (c), numSamples))
            return false;

    return idleStretch.takeBlock (numSamples * hostRateOversampler.getFactor());
}

void InternalPlugin::startControlBlock (bool loading, bool quiet, const ModSlotList::Snapshot* heldSlots)
{
    // An effect's modulators hear the level of the last whole control block of its input.
    const auto level = (float) std::sqrt (inputSquares / ControlGrid::frames);
    inputSquares = 0.0;

    // While a state is being applied the loader owns the parameters: modulation leaves them be.
    processMods (ControlGrid::frames, controlMidi, level, ! loading, quiet, heldSlots);

    // The chain's learnt controls only have something to do when MIDI came.
    if (effectsHost != nullptr && ! controlMidi.isEmpty())
    {
        emptyMidi.clear();
        effectsHost->processMidi (controlMidi, emptyMidi);
    }

    controlMidi.clear();
}

void InternalPlugin::watchHostMidi (const juce::MidiBuffer& midi)
{
    followMidiLevel (midiInLevel, midi);

    if (! isMaster)
        return;

    for (const auto m : midi)
    {
        const auto msg = m.getMessage();

        if (msg.isProgramChange())
        {
            const auto number = msg.getProgramChangeNumber();
            if (lastProgramNumber != -1)
            {
                if (number > lastProgramNumber && number <= lastProgramNumber + 10)
                    ++pendingPresetSteps;
                else if (number < lastProgramNumber && number >= lastProgramNumber - 10)
                    --pendingPresetSteps;

                if (pendingPresetSteps != 0)
                    presetStepper.trigger();
            }
            lastProgramNumber = number;
        }

        sharedData->midiMonitor.add (msg);
    }
}

void InternalPlugin::processEmbeddedBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto framePassesUnchanged = midi.isEmpty() && ! isMaster && effectsHost == nullptr && ! mixInBase
                                   && ! runsModulators.load (std::memory_order_relaxed)
                                   && ! sharedData->noAudioProcessing && getSampleRate() > 0.0
                                   && ! fadeLevel.isSmoothing() && fadeLevel.getCurrentValue() == 0.0f
                                   && inNode.passesUnchanged() && outNode.passesUnchanged()
                                   && buffer.getNumSamples() > 0 && ! isLoading();

    if (! framePassesUnchanged)
    {
        processBlock (buffer, midi);
        return;
    }

    stampBlockStart();

    // In the segments the whole way plays (see processBlock_internal).
    for (int start = 0, n = buffer.getNumSamples(); start < n;)
    {
        const auto length = controlGrid.nextSegment (n - start);
        juce::AudioBuffer<float> segment (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processBlock_internal (segment, midi);
        controlGrid.advance (length);
        start += length;
    }
}

void InternalPlugin::setLatencyAtWorkingRate (int frames)
{
    workingLatency = frames;

    const auto factor = hostRateOversampler.getFactor();
    setLatencySamples (factor == 1 ? frames
                                   : juce::roundToInt ((double) frames / factor + hostRateOversampler.getLatencyInHostFrames()));
}

void InternalPlugin::startFadedIn() noexcept
{
    fadeLevel.setCurrentAndTargetValue (0.0f);
    fadedOut = false;
}

bool InternalPlugin::hasPendingLoads() const
{
    const auto defaultPresetAwaited = loadsDefaultPreset && ! loadRequested && getCurrentPresetName().isEmpty();
    return defaultPresetAwaited || presetLoadsStarting.load() > 0 || isLoading() || WaveRenderQueue::hasUnfinishedJobs();
}

void InternalPlugin::waitForPendingLoads()
{
    // The loads run on the message thread and on worker threads, never on this one: the
    // block waits without its block lock, which they may need. A load that outlasts the
    // bound is not waited for again until everything pending has arrived.
    if (! hasPendingLoads())
    {
        offlineWaitGaveUp = false;
        return;
    }

    if (offlineWaitGaveUp || juce::MessageManager::existsAndIsCurrentThread())
        return;

    // The first block asks for the default preset; this one is not going to render before it.
    postDefaultPresetLoad();

    blockWaitsForLoads = true;
    const auto bound = offlineLoadWaitMs.load();
    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) bound;

    while (hasPendingLoads())
    {
        if (juce::Time::getMillisecondCounter() >= giveUpAt)
        {
            offlineWaitGaveUp = true;
            juce::Logger::writeToLog (getName() + ": rendering offline without what is still loading after "
                                      + juce::String (bound) + " ms; the block plays what is loaded");
            break;
        }

        juce::Thread::sleep (2);
    }

    blockWaitsForLoads = false;
}

bool InternalPlugin::isReceivingBlocks() const noexcept
{
    const auto last = lastBlockMs.load (std::memory_order_relaxed);
    return last != 0 && juce::Time::getMillisecondCounter() - last < 100;
}

void InternalPlugin::postDefaultPresetLoad()
{
    if (loadsDefaultPreset && ! loadRequested && getCurrentPresetName().isEmpty() && ! isLoading() && ! isSaving())
        defaultPresetLoader.trigger();
}

#if defined (__SSE2__) || defined (_M_X64)
namespace
{
    /** softClipSample of four samples, in its float operations in its order, bit for bit:
        each lane is passed as it is, clipped, or silenced where it is not finite. */
    inline __m128 softClipFour (__m128 x) noexcept
    {
        const auto sign = _mm_castsi128_ps (_mm_set1_epi32 (static_cast<int> (0x80000000u)));
        const auto one = _mm_set1_ps (1.0f);
        const auto a = _mm_andnot_ps (sign, x);

        const auto over = _mm_sub_ps (a, one);
        const auto bent = _mm_sub_ps (a, _mm_mul_ps (over, over));
        const auto onCurve = _mm_cmplt_ps (a, _mm_set1_ps (1.5f));
        const auto y = _mm_or_ps (_mm_and_ps (onCurve, bent), _mm_andnot_ps (onCurve, _mm_set1_ps (1.25f)));

        // Beyond full scale a sample's sign is its sign bit; what is not finite becomes 0.
        const auto finite = _mm_cmple_ps (a, _mm_set1_ps (std::numeric_limits<float>::max()));
        const auto clipped = _mm_and_ps (finite, _mm_or_ps (y, _mm_and_ps (sign, x)));

        const auto below = _mm_cmplt_ps (a, one);
        return _mm_or_ps (_mm_and_ps (below, x), _mm_andnot_ps (below, clipped));
    }
}
#endif

void InternalPlugin::softClip (juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return;

    const auto n = buffer.getNumSamples();

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        // A channel whose every sample lies below full scale passes as it is: that is looked
        // for first, in a loop without branches, rather than clipping sample by sample. What
        // is not a number fails the test and goes through the clipper.
        const auto* r = buffer.getReadPointer (c);
        int i = 0;

       #if defined (__SSE2__) || defined (_M_X64)
        // A dense mix sits above full scale often enough that the clipper itself runs four
        // samples at a time, in softClipSample's own float operations (see softClipFour).
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const auto one = _mm_set1_ps (1.0f);
        auto below = _mm_castsi128_ps (_mm_set1_epi32 (-1));

        for (; i + 4 <= n; i += 4)
            below = _mm_and_ps (below, _mm_cmplt_ps (_mm_and_ps (_mm_loadu_ps (r + i), magnitude), one));

        auto belowFullScale = _mm_movemask_ps (below) == 0xf;
       #else
        auto belowFullScale = true;
       #endif

        for (; i < n; ++i)
            belowFullScale &= std::abs (r[i]) < 1.0f;

        if (belowFullScale)
            continue;

        auto* d = buffer.getWritePointer (c);
        i = 0;

       #if defined (__SSE2__) || defined (_M_X64)
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps (d + i, softClipFour (_mm_loadu_ps (d + i)));
       #endif

        for (; i < n; ++i)
            d[i] = softClipSample (d[i]);
    }
}

void InternalPlugin::mixToBuffer (juce::AudioBuffer<float>& buffer)
{
    if (isLoading() || isSaving() || dryBuffer.getNumChannels() == 0)
        return;

    setTargetTolerant (mixSmoother, mixTarget());
    SmoothedRamp::crossfade (mixSmoother, buffer, dryBuffer, buffer.getNumSamples());
}

float InternalPlugin::mixTarget() const noexcept
{
    return enabledParam.getParamValue() == 0.0f ? 0.0f : mixParam.getParamValue() / 100.0f;
}

//==============================================================================
void InternalPlugin::processMods (int numFrames, juce::MidiBuffer& midi, float inputLevel, bool applyToParameters,
                                  bool outputsUnread, const ModSlotList::Snapshot* heldSlots)
{
    // Without MIDI the learnt controls have nothing to take.
    if (! midi.isEmpty() || ! outputsUnread)
    {
        midiScratch.clear();
        MidiAppender::addEvents (midiScratch, midi, 0, -1, 0);
        emptyMidi.clear();
        outNode.processMidi (midiScratch, emptyMidi);
    }

    // The master's values start their block (ParameterBlockPass) in the first pass over the
    // parameters: the MIDI pass when there is MIDI, since a learnt control moves its value by
    // the block's modulation total, else the modulation pass.
    const auto n = numFrames;
    const auto parameter = [this] (int i) { return getControlParameter (i); };
    const auto midiPass = ! midi.isEmpty();

    if (midiPass)
        ParameterBlockPass::run (getNumParams(), parameter, isMaster, n, [this] (MidiParam& p)
        {
            p.processMidi (midiScratch, emptyMidi, {}, p.getValue());
        });

    if (! (isMaster || runsModulators))
        return;

    // A caller that runs several control blocks in a row holds the list for all of them.
    ModSlotList::Snapshot::Ptr taken;
    if (heldSlots == nullptr)
    {
        taken = mods.acquire();
        heldSlots = taken.get();
    }

    const auto& slots = heldSlots->slots;
    const auto isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;

    // The keyboard takes a host block's notes before its first segment, so within a block the
    // answer stands: it is looked up once a block, when a modulator first asks.
    auto noteHeld = [this]
    {
        if (blockNoteHeld < 0.0f)
        {
            blockNoteHeld = 0.0f;
            for (int note = 0; note < 128 && blockNoteHeld == 0.0f; ++note)
                if (keyboardState.isNoteOnForChannels (0xffff, note))
                    blockNoteHeld = 1.0f;
        }
        return blockNoteHeld;
    };

    // A modulator whose frames no parameter adds up gives only its last output (its state
    // still steps through every frame); while the parameters are not applied none reads them.
    const auto framewise = applyToParameters ? framewiseModSlots() : juce::uint64 (0);

    for (size_t k = 0; k < slots.size(); ++k)
    {
        auto& slot = slots[k];
        if (slot.mod == nullptr || slot.mod->getType() == AutoMod::MIDI)
            continue;

        if (slot.mod->rebuild)
        {
            modsBroadcaster.sendChangeMessage();
            continue;
        }

        // An effect's block state is what its views show; the master's views follow the voice
        // that plays instead.
        slot.state->isPrimary = ! isMaster;
        slot.state->numSamples = n;
        slot.state->inputValue = isInstrument ? noteHeld() : inputLevel;
        slot.state->lastOutputOnly = k < 64 && (framewise & (juce::uint64 (1) << k)) == 0;
        slot.state->outputsUnread = outputsUnread;
        slot.mod->processAutomation (slot.state);
    }

    if (outputsUnread)
        return;

    const auto startBlocks = isMaster && ! midiPass;
    if (! (applyToParameters || startBlocks))
        return;

    // A master's block that starts and applies its values visits only the live ones while no
    // value changed since the last block that visited them all: every other one has been
    // started and applied, and nothing added to it since. Its own writes to the values it
    // visits leave the change count be, since it visits them again in the next block.
    const auto gathers = startBlocks && applyToParameters;
    const auto changeCount = ParameterValueObject::getChangeCount();
    auto& live = liveParams;
    const auto liveOnly = gathers && live.known && live.changeCount == changeCount && live.numParams == getNumParams();
    auto liveFits = true;

    if (! liveOnly)
    {
        live.known = false;
        live.params.clear();
        live.onlyTheSoundReads = true;
    }

    const auto work = [&] (MidiParam& param)
    {
        if (! applyToParameters)
            return;

        auto* p = &param;
        auto& value = *p->getParam();
        float sum = 0.0f;

        // Only the slots that modulate this parameter add anything (a zero amount leaves the
        // buffer, the sum and the colour as they are); most parameters have none.
        for (auto bits = value.getModulatedSlots(); bits != 0; bits &= bits - 1)
        {
            const auto k = (size_t) __builtin_ctzll (bits);   // the lowest slot left, in order
            if (k >= slots.size())
                break;

            const auto& slot = slots[k];
            if (slot.mod == nullptr || ! slot.mod->shouldRun() || slot.state->getNumOutputs() < n)
                continue;

            const auto a = value.readModScalar ((int) k);

            if (a != 0.0f && p->isModulationOn())
            {
                const auto frames = juce::jmin (n, ParameterValueObject::maxBlockSize);
                const auto* out = slot.state->outputs.data();

                if (! slot.state->lastOutputOnly)
                {
                    auto* buf = isMaster ? value.getModBufferInOwnPass() : value.getModBuffer();
                    for (int s = 0; s < frames; ++s)
                        buf[s] += a * out[s];
                }
                else if (readsModulationFrames (*p))
                {
                    // The amount came after this block's modulators ran: the block holds the
                    // last output throughout, and the next block gathers the slots afresh.
                    framewiseCache.known = false;
                    auto* buf = isMaster ? value.getModBufferInOwnPass() : value.getModBuffer();
                    for (int s = 0; s < frames; ++s)
                        buf[s] += a * out[n - 1];
                }
            }

            const auto c = a * slot.state->getLastOutput();
            p->modColour = p->modColour.interpolatedWith (slot.mod->colour, std::abs (c) * 0.4f);

            if (p->isModulationOn())
                sum += c;
        }

        // A value nobody moves keeps its conversion from block to block.
        const auto plain = p->blockFrom0to1 (p->getValue() + sum);

        if (isMaster)
        {
            if (sum != 0.0f && p->isModulationOn())
                value.addToModTotalInOwnPass (sum);
            value.setValueInOwnPass (plain);
        }
        else
        {
            if (sum != 0.0f)
                p->setModValue (sum);
            value.setValue (plain, false);
        }

        if (gathers && ! liveOnly && (value.getModulatedSlots() != 0 || value.getVisualModValue() != 0.0f))
        {
            // Pushed within the room prepareToPlay made; past it every block visits them all.
            if (live.params.size() < live.params.capacity())
                live.params.push_back (p);
            else
                liveFits = false;

            if (value.getModulatedSlots() != 0 && ! onlyTheSoundReads (*p))
                live.onlyTheSoundReads = false;
        }
    };

    if (liveOnly)
    {
        ParameterBlockPass::run ((int) live.params.size(), [&live] (int i) { return live.params[(size_t) i]; },
                                 true, n, work);
        return;
    }

    ParameterBlockPass::run (getNumParams(), parameter, startBlocks, n, work);

    if (gathers && liveFits)
    {
        live.changeCount = changeCount;
        live.numParams = getNumParams();
        live.known = true;
    }
}

juce::uint64 InternalPlugin::framewiseModSlots() noexcept
{
    // Gathered again only when the parameters' modulation may have changed.
    const auto layout = ParameterValueObject::getModulationLayoutCount();
    const auto count = getNumParams();
    auto& cache = framewiseCache;

    if (cache.known && cache.layout == layout && cache.numParams == count)
        return cache.bits;

    juce::uint64 bits = 0;
    for (int i = 0; i < count; ++i)
        if (auto* p = getControlParameter (i); p != nullptr && p->getParam() != nullptr && p->isModulationOn()
                                                 && readsModulationFrames (*p))
            bits |= p->getParam()->getModulatedSlots();

    cache = { bits, layout, count, true };
    return bits;
}

void InternalPlugin::applyPresetSteps()
{
    for (auto steps = pendingPresetSteps.exchange (0); steps != 0; steps += steps > 0 ? -1 : 1)
    {
        if (steps > 0)
            nextPreset();
        else
            prevPreset();
    }
}
