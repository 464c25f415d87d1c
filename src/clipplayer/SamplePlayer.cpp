// The clip player's construction, parameters, identity and play modes.

#include "SamplePlayer.h"
#include "ClipTempo.h"

#include "LoopRecordHelper.h"
#include "SamplePlayerEffectsHost.h"
#include "SamplePlayerMidiAdaptor.h"
#include "ScannerPresetUploader.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "ui/style/StyleSheet.h"

namespace SamplePlayerDetail
{
    // Atomic, so that players made on different threads get different numbers. The destructor does
    // not give a number back.
    std::atomic<int> instanceCounter { 0 };

    MidiParam* setPlain (MidiParam* p, float lo, float hi, float value)
    {
        // The range comes first because the value is given in the plain units of that range.
        p->setMaxRange (lo, hi);
        p->setRange (lo, hi);
        p->setParamValue (value);
        return p;
    }

    StyleSheet* style()
    {
        // Null when another look and feel is the default; the callers then go without icons or use
        // fixed colours.
        return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    }

    void setIcons (MidiParam* p, const juce::DrawablePath* icon, const juce::DrawablePath* onIcon)
    {
        // Either icon may be null, which leaves that one unset: "Stack" passes a single icon.
        if (icon != nullptr)
            p->getParam()->setIconPath (icon->getPath());
        if (onIcon != nullptr)
            p->getParam()->setOnIconPath (onIcon->getPath());
    }
}

juce::WeakReference<InternalPlugin>& SamplePlayer::focusedSampler()
{
    // One reference shared by all players. Being weak, it reads as null once the focused player
    // has been deleted.
    static juce::WeakReference<InternalPlugin> focused;
    return focused;
}

SamplePlayer* SamplePlayer::getFocusedSampler()
{
    // Null when no player has the focus.
    return dynamic_cast<SamplePlayer*> (focusedSampler().get());
}

void SamplePlayer::takeFocus()
{
    focusedSampler() = this;

    // Focus moves between processors on the message thread; the block only marks the player.
    if (juce::MessageManager::existsAndIsCurrentThread())
        InternalPlugin::focus();
}

//==============================================================================
SamplePlayer::SamplePlayer()
    : InternalPlugin (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      clip (std::make_unique<AudioClip>())
{
    index = SamplePlayerDetail::instanceCounter++;
    pluginId = -1;
    envelope.setSampleRate (44100);

    enabledParam.setParamValue (1.0f);

    const float initialCues[numCues] { 0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f };
    // The cues start evenly spaced, an eighth apart.
    for (int i = 0; i < numCues; ++i)
        cuePoints[(size_t) i] = initialCues[i];

    // Until the player is prepared its clip reads at the working rate, so a clip loaded early
    // has samples; preparing at another rate reads it again.
    clip->setSampleRate ((float) sharedData->getSampleRate());
    outNode.mute.setParamValue (0.0f);

    addPlayerParameters();
    initParams();

    midiAdaptor = std::make_unique<SamplePlayerMidiAdaptor> (*this);
    recordThread = std::make_unique<LoopRecordHelper> (*this);

    // An effects host that is already there is dropped for the player's own kind. This object must
    // stop listening to the old one before it goes.
    if (effectsHost != nullptr)
        effectsHost->removeChangeListener (this);
    effectsHost = std::make_unique<SamplePlayerEffectsHost> (*this);
    // The internal name counts from 0 and the shown name from 1: the first player is "Sampler0"
    // and "Sampler 1".
    effectsHost->setName ("Sampler" + juce::String (index), "Sampler " + juce::String (index + 1));
    effectsHost->addChangeListener (this);

    // The callback captures this and runs on the loader thread, which is why the destructor stops
    // the load threads before it lets go of the clip.
    clip->onBufferReady = [this] (int length) { takeInClip (length); };
    clip->addChangeListener (this);
    recordThread->addChangeListener (this);
    sharedData->getLibrary().addChangeListener (this);
    sharedData->getLibrary().getServiceClient().addChangeListener (this);
    metaTree.addListener (this);

    // Reserved here so that filling these later needs no allocation up to the reserved sizes.
    freqPath.ensureStorageAllocated (10 * 512);
    freqSlice.ensureStorageAllocated (10 * 512);
    timedPoints.ensureStorageAllocated (64);

    // The audio thread makes itself the focused player through a weak reference: the
    // reference's shared pointer is made here, so that never allocates there. So is the
    // static reference itself: made first on the audio thread, registering its destructor to
    // run at exit can allocate.
    juce::ignoreUnused (juce::WeakReference<InternalPlugin> (this), focusedSampler());
}

SamplePlayer::~SamplePlayer()
{
    // Focus is given up only if this player holds it; another player's focus stays as it is.
    if (focusedSampler().get() == this)
        focusedSampler() = nullptr;

    // Pending message-thread work and the loaders end first, since both could still call into a
    // player that is being taken apart.
    clearOnMessageThread.cancel();
    recordOnMessageThread.cancel();
    stopLoadThreads();

    // The listeners come off while the clip and the record helper still exist; both are destroyed
    // further down.
    metaTree.removeListener (this);
    clip->removeChangeListener (this);
    recordThread->removeChangeListener (this);
    sharedData->getLibrary().removeChangeListener (this);
    sharedData->getLibrary().getServiceClient().removeChangeListener (this);
    if (effectsHost != nullptr)
        effectsHost->removeChangeListener (this);

    // The scan and the helper work on the player and its clip: they go first.
    scanner.reset();
    recordThread.reset();
    fileChooser.reset();
    clip.reset();
    midiAdaptor.reset();
}

void SamplePlayer::addPlayerParameters()
{
    using namespace SamplePlayerDetail;
    // Other methods fetch parameters by index, such as launchParam or firstCueParam + i, so the
    // order of creation here matters. A parameter inserted in the middle shifts the index of those
    // after it.
    auto* sheet = style();

    const auto button = [this] (const juce::String& name) { return addParam (name, SpectrumRange::switchRange()); };
    const auto unit = [this] (const juce::String& name) { return addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f)); };
    const auto stepped = [] (MidiParam* p, int mode)
    {
        // Range and integer steps together leave 0 and 1 as the possible values; the mode decides
        // between a toggle and a momentary button.
        p->setMaxRange (0.0f, 1.0f);
        p->setRange (0.0f, 1.0f);
        p->getParam()->setIntegerOnly (true);
        p->midiTriggerMode = mode;
        return p;
    };

    auto* launch = button ("Launch");
    launch->meta = true;
    launch->getParam()->setColor (juce::Colours::green, false);

    auto* record = stepped (button ("Record"), MidiParam::toggle);
    record->getParam()->setColor (juce::Colours::red, false);

    // "Play" carries the velocity of what plays it, so it is not cut to whole steps.
    auto* play = unit ("Play");
    play->midiTriggerMode = MidiParam::momentary;
    play->meta = true;
    play->getParam()->setColor (juce::Colours::green, false);

    auto* stopButton = stepped (button ("Stop"), MidiParam::momentary);
    stopButton->meta = true;
    stopButton->getParam()->setColor (juce::Colours::blue, false);

    auto* stack = stepped (button ("Stack"), MidiParam::toggle);
    stack->getParam()->setColor (juce::Colours::red, false);

    stepped (button ("Clear"), MidiParam::momentary);

    for (int i = 0; i < numCues; ++i)
    {
        auto* cue = stepped (button ("Cue" + juce::String (i + 1)), MidiParam::momentary);
        cue->meta = true;
        cue->getParam()->setColor (juce::Colours::lightyellow.withRotatedHue ((float) i / 12.0f), false);
    }

    // A second loop rather than two parameters per pass: it keeps the cues next to each other, as
    // firstCueParam + i requires. A cue and its clear button get the same hue.
    for (int i = 0; i < numCues; ++i)
    {
        auto* clearCue = stepped (unit ("Clear Cue" + juce::String (i + 1)), MidiParam::momentary);
        clearCue->getParam()->setColor (juce::Colours::lightyellow.withRotatedHue ((float) i / 12.0f), false);
    }

    if (sheet != nullptr)
    {
        setIcons (launch, &sheet->playIcon, &sheet->playOnIcon);
        setIcons (play, &sheet->playIcon, &sheet->playOnIcon);
        setIcons (record, &sheet->recordIcon, &sheet->recordOnIcon);
        setIcons (stopButton, &sheet->stopIcon, &sheet->stopOnIcon);
        setIcons (stack, &sheet->layersIcon, nullptr);
    }

    for (auto* copied : { &outNode.volume, &outNode.pan, &outNode.mute, &outNode.solo })
    {
        // A parameter with an empty name is entered as "invalid", so that none goes in nameless.
        const auto name = copied->getName (100);
        addParam (std::make_unique<MidiParam> (name.isNotEmpty() ? name : juce::String ("invalid"), *copied));
    }
    outNode.solo.setParamValue (0.0f);

    auto* stackDecay = setPlain (button ("Stack Decay"), 0.0f, 100.0f, 0.0f);
    stackDecay->setUnits ("%");
    stackDecay->setSkewFactorFromMidPoint (20.0);
    stackDecay->setDefaultValue (0.0f, true);

    // The start values are positions from 0 to 1, not plain units: the loop passes them to
    // updateValue(), which setParam() feeds with the result of to0to1().
    const std::pair<MidiParam*, float> stages[] { { &envelope.attackParam, 0.0f }, { &envelope.decayParam, 0.0f },
                                                  { &envelope.sustainParam, 1.0f }, { &envelope.releaseParam, 0.02f } };
    for (auto [stage, start] : stages)
    {
        auto* copy = addParam (std::make_unique<MidiParam> (stage->getName(), *stage));
        copy->setDefaultValue (start, true);
        copy->updateValue (start, true, 0.0);
    }

    auto* tempo = setPlain (unit ("Tempo"), 0.125f, 8.0f, 1.0f);
    tempo->setSkewFactor (0.4);
    // Set once more after the skew, which changes how plain values map to the 0 to 1 range.
    tempo->setParamValue (1.0f);
    tempo->setDefaultValue (1.0f, false);

    auto* pitch = setPlain (unit ("PitchSemis"), -12.0f, 12.0f, 0.0f);
    pitch->setUnits ("semis");
    // With true the default is a position in the range: 0.5 of -12 to 12 is 0 semitones. "Tempo"
    // passes false and gives its default in plain units.
    pitch->setDefaultValue (0.5f, true);
    pitch->setQProps (QuantizePitch, { -12.0f, 12.0f }, 0, false);
    // Takes the second scale of the list, so the list must hold at least two.
    pitch->setPitchQuant (MusicalScales::getAll()[1].value);

    auto* speed = setPlain (unit ("Speed"), -24.0f, 24.0f, 0.0f);
    speed->setUnits ("semis");
    speed->setDefaultValue (0.5f, true);
    speed->setQProps (QuantizePitch, { -24.0f, 24.0f }, 0, false);

    // The default position matches the start value: 0.5078125 of a range 128 wide is 65, and 65 -
    // 64 = 1.
    setPlain (unit ("Freq"), -64.0f, 64.0f, 1.0f)->setDefaultValue (0.5078125f, true);
    // The number of measures a loop spans; takeInClip() writes its estimate here.
    setPlain (unit ("Measure Length Base"), 0.125f, 32.0f, 1.0f);

    auto* slice = unit ("Slice Trigger");
    slice->getParam()->setColor (juce::Colour (0xffffd700), false);
    if (sheet != nullptr)
        setIcons (slice, &sheet->powerIcon, nullptr);

    // In measures, from 1/64 (0.015625) to 16, starting at a quarter of a measure.
    auto* sliceLength = setPlain (unit ("Slice Length"), 0.015625f, 16.0f, 0.25f);
    sliceLength->setUnits ("meas");
    sliceLength->setSkewFactor (0.2);
    sliceLength->setQProps (QuantizeBeat, { 0.015625f, 16.0f }, 0, false);
    sliceLength->setBeatQuant (BeatQuantizations::straight);
    sliceLength->customPrefix = "1/";
    sliceLength->setParamValue (0.25f);

    unit ("Slice Offset");

    auto* resyncButton = stepped (unit ("Resync"), MidiParam::toggle);
    resyncButton->getParam()->setColor (juce::Colour (0xffffd700), false);

    auto* syncPosition = stepped (unit ("Sync Position"), MidiParam::toggle);
    syncPosition->setDefaultValue (1.0f, true);
    syncPosition->getParam()->setColor (juce::Colours::white, false);

    auto* syncLock = stepped (unit ("Sync Lock"), MidiParam::toggle);
    syncLock->setDefaultValue (1.0f, true);
    syncLock->setParamValue (1.0f);
    syncLock->getParam()->setColor (juce::Colour (0xffffd700), false);
    if (sheet != nullptr)
        setIcons (syncLock, &sheet->lockIcon, nullptr);

    // Checks the count in debug builds, not the order: two parameters swapped above would pass
    // unnoticed.
    jassert (getNumParams() == numPlayerParams);
    // Runs after all parameters exist, because it fetches them by index.
    setUpTriggers();
}

void SamplePlayer::setUpTriggers()
{
    // "Launch", "Play" and the cues keep every change with its sample time for the block.
    for (auto i : { (int) launchParam, (int) playParam })
        getControlParameter (i)->getParam()->setRecording (true);

    // A parameter's learner name is the name the host shows: the cues keep "Cue1" and so on.
    for (int i = 0; i < numCues; ++i)
        getControlParameter (firstCueParam + i)->getParam()->setRecording (true);
}

//==============================================================================
bool SamplePlayer::isParamOn (int i) const
{
    // Any value other than 0 counts as on, which matters for "Play", whose value is a velocity. An
    // index without a parameter reads as off.
    auto* p = getControlParameter (i);
    return p != nullptr && p->getParamValue() != 0.0f;
}

float SamplePlayer::paramValue (int i) const
{
    auto* p = getControlParameter (i);
    return p != nullptr ? p->getParamValue() : 0.0f;
}

void SamplePlayer::setParam (int i, float plainValue, bool notifyHost)
{
    if (auto* p = getControlParameter (i))
    {
        // The two calls take different units: setParamValue() the plain value, updateValue() a
        // position from 0 to 1, hence the conversion. takeInClip() uses the second way from the
        // loader thread.
        if (notifyHost)
            p->setParamValue (plainValue);
        else
            p->updateValue (p->to0to1 (plainValue), false, 0.0);
    }
}

//==============================================================================
void SamplePlayer::setIndex (int newIndex)
{
    index = newIndex;
    // The first name is kept and the shown one renumbered: index 2 becomes "Sampler 3".
    if (effectsHost != nullptr)
        effectsHost->setName (effectsHost->getName(), "Sampler " + juce::String (newIndex + 1));
}

juce::String SamplePlayer::getTrackTitle() const
{
    // The metadata's title wins; without one the processor's own name is shown.
    return metaTree.isValid() && metaTree.hasProperty ("title") ? metaTree["title"].toString() : getName();
}

juce::String SamplePlayer::getTrackArtist() const
{
    return metaTree.isValid() && metaTree.hasProperty ("artist") ? metaTree["artist"].toString() : juce::String ("unknown");
}

void SamplePlayer::setPlayHead (juce::AudioPlayHead* p)
{
    InternalPlugin::setPlayHead (p);
    if (effectsHost != nullptr && p != nullptr)
        effectsHost->setPlayHead (p);
}

SamplePlayerEffectsHost& SamplePlayer::getPlayerEffectsHost() noexcept
{
    // An unchecked cast that relies on the constructor having installed a SamplePlayerEffectsHost.
    // Putting another kind of host into effectsHost would break it.
    return *static_cast<SamplePlayerEffectsHost*> (effectsHost.get());
}

bool SamplePlayer::isRecordThreadRunning() const
{
    // The helper is null until the constructor makes it and again once the destructor has reset
    // it.
    return recordThread != nullptr && recordThread->isThreadRunning();
}

//==============================================================================
void SamplePlayer::setPlayMode (PlayMode m)
{
    playMode = m;
    if (m == Loop)
        setLooping (true);
}

void SamplePlayer::setLooping (bool loop)
{
    // Nothing to do if the loop state is already as asked. A false therefore leaves Sample and
    // Track modes alone and turns Loop alone into Drum.
    if (loop == (getPlayMode() == Loop))
        return;

    playMode = loop ? Loop : Drum;
    outNode.scaleVolumeTarget (1.0f);

    // The tempo is matched at once only while a finished clip is playing with the sync lock on;
    // during a recording the length is not settled yet.
    if (loop && isParamOn (syncLockParam) && clipReady() && ! isRecording() && ! isRecordThreadRunning()
        && getPlayState() == Playing)
        setParam (tempoParam, (float) calculateSyncTempo());
}

void SamplePlayer::toggleMode()
{
    // Steps from Loop to Drum to Sample and back to Loop. A track keeps its mode, since its length
    // decides that.
    switch (getPlayMode())
    {
        case Track:
            break;
        case Loop:
            playMode = Drum;
            outNode.scaleVolumeTarget (1.0f);
            break;
        case Drum:
            playMode = Sample;
            break;
        case Sample:
            // A clip becomes a loop only if it fills at least 80 % of a measure. With a measure of
            // 88200 samples that takes 70560; a shorter clip goes back to Drum.
            if ((float) clipLength() >= 0.8f * (float) sharedData->getMeasureLengthSamples())
                setLooping (true);
            else
                playMode = Drum;
            break;
    }

    refreshMode();
    sendChangeMessage();
}

void SamplePlayer::takeInClip (int length)
{
    // Loader thread, the clip's lock held: only atomics and parameter values change here;
    // the rest of the take-in (metadata, ranges, ownership) follows on the message thread.
    if (isRecording() || length <= 0)
        return;

    // The length was counted at the clip's own rate, so the limit uses that rate: at 44100 a clip
    // of more than 2646000 samples, over 60 seconds, becomes a track and loses its sync lock.
    const auto rate = (double) clip->getSampleRate();
    if ((double) length > 60.0 * rate)
    {
        playMode = Track;
        setParam (syncLockParam, 0.0f, false);
    }
    else if (getPlayMode() == Loop)
    {
        // Only a usable estimate replaces the measure count and opens the loop to the whole clip
        // (in at 0, out at 1). Without one the earlier values stay, but the sync lock is turned on
        // either way.
        if (const auto measures = ClipTempo::likelyMeasures ((double) length, (int) rate); measures > 0.0)
        {
            setParam (measureLengthBaseParam, (float) measures, false);
            inParam.updateValue (0.0f, false, 0.0);
            outParam.updateValue (1.0f, false, 0.0);
        }
        setParam (syncLockParam, 1.0f, false);
    }
}

void SamplePlayer::refreshMode()
{
    const auto rate = sharedData->getSampleRate();
    // With a rate of 0 the limit below would be 0 and any clip with samples would pass for a
    // track.
    if (rate == 0.0)
        return;

    // clipLength() is 0 while a clip is loading, so a player in Track mode falls to Drum if this
    // runs before the load is done.
    if ((double) clipLength() > 60.0 * rate)
    {
        playMode = Track;
    }
    else if (getPlayMode() == Loop)
    {
        setLooping (true);
        resetSlipPosToMaster();
        // Loops run without the envelope's decay stage; the other branch turns it back on for Drum
        // and Sample.
        envelope.decayEnabled = false;
        envelope.sendChangeMessage();
    }
    else
    {
        if (getPlayMode() == Track)
            playMode = Drum;

        envelope.decayEnabled = true;
        envelope.sendChangeMessage();

        // Outside loop mode attack and release are free of the beat grid and get a range from 0.1
        // to 6000.
        for (auto i : { (int) attackParam, (int) releaseParam })
        {
            auto* p = getControlParameter (i);
            p->setBeatQuant (BeatQuantizations::off);
            p->setMaxRange (0.1f, 6000.0f);
            p->setRange (0.1f, 6000.0f);
        }
    }

    // The tempo returned is deliberately dropped here; setLooping() is where it is written to
    // "Tempo".
    juce::ignoreUnused (calculateSyncTempo());
    // Not while scratching, as a resync would pull the position away from the hand.
    if (isParamOn (syncLockParam) && ! isScratching())
        resync();
}

void SamplePlayer::setPlayState (SamplerState s)
{
    // Exchanging and comparing in one atomic step means that two threads setting the same state at
    // once send one message, and that setting the current state again sends none.
    if (samplerState.exchange (s) != s)
        sendChangeMessage();
}

void SamplePlayer::toggleOnOff()
{
    if (! isLoaded())
        return;

    isOn = ! isOn.load();
    // Recalculated after the switch has changed, so that it can take the new state into account.
    outNode.calculateCurrentVolume();

    if (isOn.load())
        takeFocus();
}

bool SamplePlayer::isPlaying() const noexcept
{
    // The states are compared by number, so reordering the SamplerState values changes what counts
    // as playing. The on/off switch plays no part: a loop switched off with toggleOnOff() still
    // counts.
    const auto state = samplerState.load();
    return clipReady() && ! isRecording() && ! isRecordThreadRunning() && state >= 2 && state <= 4;
}

bool SamplePlayer::isLoaded() const
{
    // The order of the tests decides. A recording counts as loaded whatever the clip holds, a clip
    // still loading does not, and a clip without a file, such as one that was recorded, counts if
    // it has samples.
    if (isRecording())
        return true;
    if (clip->isLoading())
        return false;
    if (clip->getLoadedFile() != juce::File())
        return true;
    return ! clip->isLoading() && clip->getLength() > 0;
}

bool SamplePlayer::PosIsInSample() const noexcept
{
    // Read once, so that both comparisons see the same value even if the position moves on
    // meanwhile. The end is exclusive, and a clip that is not ready has length 0, so the answer is
    // false.
    const auto p = position.load();
    return p >= 0.0 && p < (double) clipLength();
}

bool SamplePlayer::isTrack() const noexcept
{
    // Goes by length and not by the play mode: at 48000 the limit is 2880000 samples, and a clip
    // of exactly 60 seconds is not a track.
    return (double) clipLength() > 60.0 * sharedData->getSampleRate();
}

void SamplePlayer::setScratching (bool b)
{
    scratching = b;
}

bool SamplePlayer::clipReady() const noexcept
{
    // The null test comes first because the destructor resets the clip before the MIDI adaptor.
    return clip != nullptr && ! clip->isLoading() && clip->getLength() > 0;
}

int SamplePlayer::clipLength() const noexcept
{
    return clipReady() ? clip->getLength() : 0;
}

void SamplePlayer::refreshCache()
{
    clip->refreshFullRMS();
    sendChangeMessage();
}

float SamplePlayer::getLoopIn() const
{
    return inParam.getParamValue();
}

float SamplePlayer::getLoopOut() const
{
    return outParam.getParamValue();
}

float SamplePlayer::getCuePoint (int cue) const noexcept
{
    // An index out of range, such as -1, gives 0, the start.
    return juce::isPositiveAndBelow (cue, (int) numCues) ? cuePoints[(size_t) cue].load() : 0.0f;
}

//==============================================================================
juce::Colour SamplePlayer::getStateColour() const
{
    auto* sheet = SamplePlayerDetail::style();
    const auto face = sheet != nullptr ? sheet->findColour (10001) : juce::Colours::grey;
    auto c = sheet != nullptr ? sheet->findColour (10000) : juce::Colours::black;

    // Recording must be tested first, because isLoaded() is also true during a recording and would
    // hide the red. While playing, the brightness follows the output: a level of 0.5 gives 0.2 +
    // 0.15 = 0.35.
    if (isRecording() || isStacking())
        c = c.interpolatedWith (juce::Colours::red, 0.66f);
    else if (isPlaying() && position.load() < (double) clipLength())
        c = (getPlayMode() == Loop ? juce::Colours::yellowgreen : juce::Colours::green)
                .withBrightness (0.2f + 0.3f * outNode.getOutputLevel (-1));
    else if (isLoaded())
        c = c.interpolatedWith (face, 0.66f);
    else if (const_cast<SamplePlayer*> (this)->isLoadingOrSaving())
        c = c.interpolatedWith (juce::Colours::orange, 0.66f);
    else if (isDownloading())
        c = c.interpolatedWith (juce::Colours::skyblue, 0.66f);

    // Applied on top of whichever state colour was chosen, so the focused player stands out in any
    // state.
    if (isFocused())
        c = c.withBrightness (c.getBrightness() * 2.0f).withRotatedHue (0.08f);

    return c.interpolatedWith (face.withBrightness (0.5f), 0.33f);
}

juce::Path SamplePlayer::getStatePath() const
{
    auto* sheet = SamplePlayerDetail::style();
    if (sheet == nullptr)
        return {};

    const auto loop = getPlayMode() == Loop;

    // A recording passes this test, since isLoaded() is true for it. What remains is an empty or
    // loading player, which shows whether it is armed.
    if (! isLoaded())
        return (armToRec ? sheet->recordIcon : sheet->folderIcon).getPath();
    if (loop && (isRecording() || isStacking()))
        return sheet->recordOnIcon.getPath();
    if (loop && isPlaying())
        return sheet->loopOnIcon.getPath();
    // Loop mode ends here at the latest, so the tests below deal with the other modes.
    if (loop)
        return sheet->loopIcon.getPath();
    if (isRecording())
        return sheet->recordOnIcon.getPath();
    if (isStacking())
        return sheet->loopOnIcon.getPath();   // the views draw it in dark red
    // Tested before the general playing case: a long track offers stop, while a short clip shows
    // the lit play icon.
    if (isPlaying() && isTrack())
        return sheet->stopIcon.getPath();
    if (isPlaying())
        return sheet->playOnIcon.getPath();
    return sheet->playIcon.getPath();
}
