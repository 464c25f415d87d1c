/*
 * Hosts one plug-in in a slot of an effects chain, feeds it audio and MIDI, and blends its output
 * with the dry signal. A plug-in enters through setPlugin() or loadPlugin(), is swapped in by
 * install() and leaves through retire(). effectLock guards the instance and its buffers, and the
 * audio thread merely tries it; identityLock guards the description, names, last error and pending
 * state. Where both are needed, effectLock is taken first. Values travel between the slot's
 * entries and the plug-in's parameters by links for internal effects, and by listener calls for
 * others.
 */
#include "PluginEffect.h"

#include "AudioSanity.h"
#include "EffectsHost.h"
#include "InternalPlugin.h"
#include "MidiAppender.h"
#include "NativeEffectLookup.h"
#include "NativePlugins.h"
#include "OpenViews.h"
#include "Tolerance.h"
#include "VQ_PluginFormatManager.h"
#include "dsp/SmoothedRamp.h"
#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

namespace
{
    constexpr int initialEntries = 10;
    // Room reserved for the plug-in's MIDI outside the audio callback, so that copying a block's
    // events in processBlock() need not allocate while they fit.
    constexpr int hostedMidiRoomBytes = 8192;


    // Looks at the characters alone: "-12.5" passes, while "50 %", "-inf" and an empty text do
    // not. mirror() uses it to tell whether a parameter's text can serve as a range.
    bool isNumberText (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789.-");
    }

    // The plug-in works in place, so one buffer must hold its inputs and its outputs: no inputs
    // and two outputs need two channels, four inputs and two outputs need four.
    int channelsOf (const juce::AudioPluginInstance& p)
    {
        return juce::jmax (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    }
}

//==============================================================================
PluginEffect::PluginEffect (EffectsHost* chain)
    : AudioNode ({}),
      host (chain)
{
    auto* style = StyleSheet::getDefault();

    enabledParam.getParam()->setIntegerOnly (true);
    enabledParam.midiTriggerMode = MidiParam::toggle;
    enabledParam.setMaxRange (0.0f, 1.0f);
    enabledParam.setDefaultValue (1.0f, true);
    enabledParam.setValue (1.0f);
    enabledParam.setEnabled (true);
    enabledParam.getParam()->setColor (juce::Colours::gold, false);

    mixParam.setRange (0.0f, 100.0f);
    mixParam.setUnits ("%");
    mixParam.setDefaultValue (1.0f, true);
    mixParam.setParamValue (100.0f);

    liveParam.getParam()->setIntegerOnly (true);
    liveParam.midiTriggerMode = MidiParam::toggle;
    liveParam.setMaxRange (0.0f, 1.0f);
    liveParam.getParam()->setColor (juce::Colours::lightblue, false);

    if (style != nullptr)
    {
        enabledParam.getParam()->setIconPath (style->powerIcon.getPath());
        liveParam.getParam()->setIconPath (style->liveIcon.getPath());
    }

    liveParam.addChangeListener (this);
    enabledParam.addChangeListener (this);

    // These entries exist before any plug-in does; mirror() reuses them by index and adds more
    // when a plug-in has over ten parameters.
    for (int i = 0; i < initialEntries; ++i)
        addEntry ("plugEffectParam" + juce::String (i))->setName ("p" + juce::String (i));

    // The ramp length is set first, then the level: starting from 0, the first plug-in fades in
    // from the dry signal.
    wetGain.reset (fadeInSamples);
    wetGain.setCurrentAndTargetValue (0.0f);
}

PluginEffect::~PluginEffect()
{
    liveParam.removeChangeListener (this);
    enabledParam.removeChangeListener (this);
    for (int i = 0; i < getNumParams(); ++i)
        params[i]->removeChangeListener (this);

    // The instance is taken out under the lock but destroyed after it is released, since retire()
    // closes windows and may wait for a load or save job.
    std::unique_ptr<juce::AudioPluginInstance> last;
    {
        const juce::ScopedLock sl (effectLock);
        last = std::move (instance);
        hostedInternal = nullptr;
        hasInstance = false;
    }
    retire (std::move (last));
}

// The effect listens to each entry it makes, which is how a change to an entry reaches the plug-in
// through changeListenerCallback(). The destructor undoes this.
MidiParam* PluginEffect::addEntry (const juce::String& name)
{
    auto* p = addParam (name, juce::NormalisableRange<float> (0.0f, 1.0f));
    p->addChangeListener (this);
    return p;
}

//==============================================================================
juce::PluginDescription PluginEffect::describe (juce::AudioPluginInstance& p, const juce::PluginDescription* listedAs) const
{
    // A description given by the caller wins over what the plug-in reports about itself.
    if (listedAs != nullptr)
        return *listedAs;

    juce::PluginDescription d;
    p.fillInPluginDescription (d);

    // A processor may report another name or id than its list entry; scenes name the entry.
    if (NativePlugins::isNative (d))
        if (auto entry = NativeEffectLookup::findEntry (sharedData->knownPluginList, d.name, d.uniqueId))
            return *entry;

    return d;
}

// Takes ownership of an instance that is already open. A null one leaves the present plug-in in
// place.
void PluginEffect::setPlugin (std::unique_ptr<juce::AudioPluginInstance> p, const juce::PluginDescription* listedAs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (p == nullptr)
        return;

    // The description is worked out and the plug-in prepared while this method still owns it;
    // install() makes it visible to the audio thread. With a shared rate of 0, it is prepared at
    // 44100.
    const auto description = describe (*p, listedAs);
    p->prepareToPlay (juce::jmax (sharedData->getSampleRate(), 44100.0), sharedData->getBlockSize());
    install (std::move (p), description);

    // The pointer p is empty after the move, so the plug-in is fetched again. The notice comes
    // back through audioProcessorChanged(), as install() has made this effect a listener.
    if (auto* plugin = getPlugin())
        plugin->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));

    linkParameters();
}

// Opens the described plug-in and swaps it in. If it is already loaded, the method returns true at
// once and leaves the switch alone, whatever enable says. On a failure the present plug-in stays
// and getLastError() tells why.
bool PluginEffect::loadPlugin (const juce::PluginDescription& description, bool enable)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (description.createIdentifierString() == getPluginIdentifier())
        return true;

    juce::String error;
    auto p = VQ_PluginFormatManager().createPluginInstance (description, error);

    if (p == nullptr || error.isNotEmpty())
    {
        setLastError (error.isNotEmpty() ? error : juce::String ("the plug-in did not open"));
        return false;
    }

    // The layout is settled before prepareToPlay(), and before install() measures the channels to
    // size the work buffer. An instrument is asked for a stereo output and no input.
    juce::AudioProcessor::BusesLayout layout;
    if (! description.isInstrument)
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    p->setBusesLayout (layout);   // a plug-in that refuses keeps its own; the mix follows its channels

    p->prepareToPlay (sharedData->getSampleRate(), sharedData->getBlockSize());
    install (std::move (p), description);
    linkParameters();
    // Set after the parameters are linked, so the caller's choice is the last value the switch
    // gets here.
    enabledParam.setParamValue (enable ? 1.0f : 0.0f);
    sendChangeMessage();
    return true;
}

// Swaps a prepared plug-in into the slot. Listening, play head, buffers and name are all seen to
// before the lock is taken, so the audio thread is shut out just for the exchange.
void PluginEffect::install (std::unique_ptr<juce::AudioPluginInstance> p, const juce::PluginDescription& description)
{
    p->addListener (this);
    p->setPlayHead (&sharedData->playHead);

    // Everything the audio thread needs is allocated here, before the swap. An empty slot
    // holds no room for its plug-in's MIDI: the audio thread only hands MIDI to a plug-in.
    juce::AudioBuffer<float> buffer (juce::jmax (2, channelsOf (*p)), juce::jmax (1, preparedBlockSize, sharedData->getBlockSize()));
    juce::MidiBuffer midiRoom;
    midiRoom.ensureSize (hostedMidiRoomBytes);
    const auto native = NativePlugins::isNative (description);
    const auto name = p->getName();

    std::unique_ptr<juce::AudioPluginInstance> previous;
    {
        const juce::ScopedLock sl (effectLock);
        previous = std::exchange (instance, std::move (p));
        hostedInternal = dynamic_cast<InternalPlugin*> (instance.get());
        // The swaps leave the old buffers in the local variables, whose memory is freed when the
        // method returns, after the lock is released.
        std::swap (workBuffer, buffer);
        localMidi.swapWith (midiRoom);
        wetGain.setCurrentAndTargetValue (0.0f);   // every new plug-in fades in
        nativeInstance = native;
        // The exchange gives the former flag, so the host hears of an empty slot being filled but
        // not of one plug-in replacing another.
        if (! hasInstance.exchange (true) && host != nullptr)
            host->slotHostingChanged (true);

        // The identity changes while effectLock is still held, so plug-in and description agree
        // for whoever holds that lock. Taking effectLock while holding identityLock would reverse
        // this order and could deadlock.
        const juce::ScopedLock il (identityLock);
        loadedDescription = description;
        pluginIdentifier = description.createIdentifierString();
        hostedName = name;
        lastError = {};
    }

    // Run outside the locks because it can take long; for a slot that was empty it gets null and
    // returns.
    retire (std::move (previous));
    enabledParam.setEnabled (true);
}

// Ends a plug-in that has already been taken out of the slot. The caller must not hold effectLock,
// or audio blocks would pass dry for as long as this takes.
void PluginEffect::retire (std::unique_ptr<juce::AudioPluginInstance> p)
{
    if (p == nullptr)
        return;

    // Listening stops first, so nothing the plug-in reports while it is shut down reaches this
    // effect. Its windows close while the processor they show still exists.
    p->removeListener (this);
    p->suspendProcessing (true);
    OpenViews::closeWindowsOf (p.get());

    // No chain row may keep showing a view of a processor that is about to go. Rows live on
    // the message thread; a processor retired elsewhere (its effect's last reference dropped
    // on another thread) has no row left that holds its slot.
    if (juce::MessageManager::existsAndIsCurrentThread())
        OpenViews::clearRowsOf (p.get());

    // The processor's members go before its base stops the load/save thread, so a load or
    // save still running in it must end first.
    if (auto* internal = dynamic_cast<InternalPlugin*> (p.get()))
    {
        // PlugLoadSave::run() holds loadSaveLock for the whole of its work, so getting the lock
        // means that the job has ended. The guard sits in an inner block because the lock belongs
        // to the processor: it must be released before p.reset() destroys it.
        internal->stopLoadThreads();
        const juce::ScopedLock waitForJob (internal->loadSaveLock);
    }

    p->releaseResources();
    p.reset();
}

void PluginEffect::removePlugin()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isLoaded())
        return;

    // The switch goes off and is disabled while the slot is empty; install() enables it again.
    enabledParam.setParamValue (0.0f);
    enabledParam.setEnabled (false);

    std::unique_ptr<juce::AudioPluginInstance> removed;
    {
        const juce::ScopedLock sl (effectLock);
        removed = std::move (instance);
        hostedInternal = nullptr;
        // The counterpart of the exchange in install(): the host is told once, when the slot goes
        // from filled to empty.
        if (hasInstance.exchange (false) && host != nullptr)
            host->slotHostingChanged (false);
        nativeInstance = false;

        // Clearing the identifier also lets loadPlugin() open the same plug-in again, as its check
        // for an already loaded one compares identifiers.
        const juce::ScopedLock il (identityLock);
        loadedDescription = {};
        pluginIdentifier = {};
        hostedName = {};
    }

    retire (std::move (removed));
    sendChangeMessage();
}

//==============================================================================
void PluginEffect::linkParameters()
{
    // Held throughout, so the instance cannot be replaced while its parameters are being linked or
    // mirrored.
    const juce::ScopedLock sl (effectLock);

    // On a thread that has been asked to stop, linking is skipped; on the message thread this
    // check is false.
    if (instance == nullptr || juce::Thread::currentThreadShouldExit())
        return;

    if (auto* internal = hostedInternal)
    {
        // An internal effect shares the slot's parameter type, so its switch, live mode, mix and
        // entries are linked directly. That is why the listener methods leave native effects out.
        enabledParam.linkToParam (&internal->enabledParam, true, true);
        liveParam.linkToParam (&internal->liveParam, true, true);
        mixParam.linkToParam (&internal->mixParam, true, true);
        linkToOtherParamArray (internal);
        internal->sendChangeMessage();
    }
    else
    {
        // Another plug-in's parameters are matched to entries by index, and this index is what
        // both listener directions rely on later.
        const auto& pluginParams = instance->getParameters();
        for (int i = 0; i < pluginParams.size(); ++i)
            mirror (i, *pluginParams.getUnchecked (i));
    }

    // The slot listens to its own plug-in, so this ends in audioProcessorChanged() and a change
    // message to the slot's listeners.
    instance->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withParameterInfoChanged (true));
}

void PluginEffect::mirror (int index, juce::AudioProcessorParameter& p)
{
    // Entries made here are numbered from 1 past their index (plugEffectParam11 is the
    // eleventh): the names are the keys of users' MIDI maps.
    auto* entry = index < getNumParams() ? params[index] : addEntry ("plugEffectParam" + juce::String (index + 1));

    // The texts at both ends show whether the parameter reads as a plain number. "-60" and "12"
    // give the entry a range from -60 to 12 with the plug-in's unit; "Off" and "On", or ends that
    // do not ascend, give 0 to 1 without a unit.
    const auto text0 = p.getText (0.0f, 10);
    const auto text1 = p.getText (1.0f, 10);
    entry->setName (p.getName (10));

    if (isNumberText (text0) && isNumberText (text1) && text0.getFloatValue() < text1.getFloatValue())
    {
        entry->setMaxRange (text0.getFloatValue(), text1.getFloatValue());
        entry->setRange (text0.getFloatValue(), text1.getFloatValue());
        entry->setDefaultValue (p.getDefaultValue(), true);
        entry->setSkewFactor (1.0);
        entry->setUnits (p.getLabel());
    }
    else
    {
        entry->setMaxRange (0.0f, 1.0f);
        entry->setRange (0.0f, 1.0f);
        entry->setSkewFactor (1.0);
        entry->setUnits ({});
    }

    // The entry starts from the plug-in's value, or its next change message would push the
    // entry's stale value into the plug-in.
    entry->setValue (p.getValue());
}

//==============================================================================
void PluginEffect::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // Native effects are linked parameter to parameter, so their values need no copying here.
    if (isNativeEffect())
        return;

    // The comparison stops an echo: a value that came from the entry itself is not sent round
    // again.
    if (auto* entry = params[index]; entry != nullptr && entry->getValue() != newValue)
        entry->updateValue (newValue, true, 0.0);
}

void PluginEffect::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&)
{
    // The details are not looked at: whatever changed, listeners of the slot are told to look
    // again.
    sendChangeMessage();
}

// Handles three kinds of source: the live parameter, the switch, and the entries. An entry's new
// value is passed on to the plug-in.
void PluginEffect::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &liveParam)
    {
        applyLiveMode (liveParam.getParamValue() != 0.0f);
        return;
    }

    // The entries are enabled and disabled along with the switch.
    if (source == &enabledParam)
    {
        const auto on = enabledParam.getValue() != 0.0f;
        for (int i = 0; i < getNumParams(); ++i)
            params[i]->setEnabled (on);
        return;
    }

    auto* plugin = getPlugin();
    if (plugin == nullptr || isNativeEffect())
        return;

    const auto& pluginParams = plugin->getParameters();
    // Both counts bound the loop: there are ten entries even for a plug-in with three parameters,
    // and entries are not removed when a smaller plug-in follows.
    for (int i = 0; i < getNumParams() && i < pluginParams.size(); ++i)
    {
        if (params[i] != source)
            continue;

        // Both sides hold normalised values from 0 to 1 here, whatever range the entry displays. A
        // value that already agrees is not set again.
        auto* target = pluginParams.getUnchecked (i);
        if (target->getValue() != params[i]->getValue())
            target->setValue (params[i]->getValue());
        return;
    }
}

// Makes the switch momentary in live mode and a toggle otherwise, with light blue or gold to show
// which. The live parameter's callback, setLiveMode() and loadScene() all end here, so mode and
// colour cannot disagree between them.
void PluginEffect::applyLiveMode (bool live)
{
    liveParam.updateValue (live ? 1.0f : 0.0f, false, 0.0);

    enabledParam.midiTriggerMode = live ? MidiParam::momentary : MidiParam::toggle;
    enabledParam.setMaxRange (0.0f, 1.0f);
    enabledParam.setRange (0.0f, 1.0f);
    enabledParam.getParam()->setIntegerOnly (true);
    enabledParam.getParam()->setColor (live ? juce::Colours::lightblue : juce::Colours::gold, false);
    // This also returns to changeListenerCallback(), which brings the entries' enabled state in
    // line with the switch.
    enabledParam.sendChangeMessage();
}

void PluginEffect::setLiveMode (bool on)
{
    applyLiveMode (on);
}

//==============================================================================
void PluginEffect::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock sl (effectLock);

    // Kept even when the slot is empty, because install() sizes the buffers of a later plug-in by
    // it.
    preparedBlockSize = blockSize;
    AudioNode::prepare (juce::jmax (sampleRate, sharedData->getSampleRate()));

    if (instance == nullptr)
        return;

    localMidi.ensureSize (hostedMidiRoomBytes);

    instance->prepareToPlay (sampleRate, blockSize);
    // At least two channels and one frame are allocated. processBlock() then resizes within this
    // room, without allocating as long as its blocks are no longer than blockSize.
    workBuffer.setSize (juce::jmax (2, channelsOf (*instance)), juce::jmax (1, blockSize), false, false, true);
}

void PluginEffect::setPlayHead (juce::AudioPlayHead* playHead) noexcept
{
    // Published without a lock; processBlock() reads it with acquire and hands it to the plug-in
    // at its next block. While it is null, the plug-in keeps the play head install() gave it.
    hostPlayHead.store (playHead, std::memory_order_release);
}

void PluginEffect::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const ControlGrid& ownerGrid)
{
    if (! isLoaded())
        return;

    // The audio thread must not wait for a swap or a scene being saved. If the lock is taken, the
    // buffer stays as it came, which is the dry signal, and missedBlock makes the next block fade
    // in from there.
    const juce::ScopedTryLock sl (effectLock);
    if (! sl.isLocked() || instance == nullptr)
    {
        missedBlock = true;
        return;
    }

    const auto n = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    // Clearing keeps the reserved memory, so refilling does not allocate while the events fit.
    localMidi.clear();
    MidiAppender::addEvents (localMidi, midi, 0, -1, 0);

    if (auto* playHead = hostPlayHead.load (std::memory_order_acquire); playHead != nullptr && instance->getPlayHead() != playHead)
        instance->setPlayHead (playHead);

    // The plug-in gets as many channels as it has; missing ones start silent.
    const auto pluginChannels = channelsOf (*instance);
    // A mono plug-in gets channel 0 alone. A four-channel one on a stereo buffer gets channels 2
    // and 3 cleared, or it would hear what the last block left there.
    workBuffer.setSize (pluginChannels, n, false, false, true);
    for (int c = 0; c < pluginChannels; ++c)
    {
        if (c < numChannels)
            workBuffer.copyFrom (c, 0, buffer, c, 0, n);
        else
            workBuffer.clear (c, 0, n);
    }

    calculateCurrentVolume();

    if (hostedInternal != nullptr)
        hostedInternal->alignControlGrid (ownerGrid);

    instance->processBlock (workBuffer, localMidi);
    MidiAppender::addEvents (midi, localMidi, 0, n, 0);

    // Another maker's plug-in is audio from outside: what is not audio in its output counts as
    // silence. (Our own effects see to their output themselves.)
    if (hostedInternal == nullptr)
        AudioSanity::silenceNonAudio (workBuffer, n);

    // The mix value is normalised, so 50 % gives 0.5. The plug-in has already run by now even when
    // switched off, so its inner state goes on and switching merely moves the blend.
    auto wet = enabledParam.getParamValue() != 0.0f ? mixParam.getValue() : 0.0f;
    // An internal effect that is loading is faded out to the dry signal until it is done.
    if (hostedInternal != nullptr && hostedInternal->isLoading())
        wet = 0.0f;

    // The missed block was heard dry, so the wet share restarts at 0; going on from its former
    // level would make a jump.
    if (std::exchange (missedBlock, false))
        wetGain.setCurrentAndTargetValue (0.0f);

    setTargetTolerant (wetGain, wet);

    // Channels 0 and 1 take the mix, its share stepping frame by frame; a plug-in with fewer
    // channels feeds its last one to both.
    const auto mixed = pluginChannels > 0 ? juce::jmin (numChannels, 2) : 0;
    std::array<float, SmoothedRamp::chunkFrames> shares;

    // nextValues() runs once per chunk and both channels read the same shares, so left and right
    // stay in step. The last chunk is shorter when n is not a multiple of chunkFrames.
    for (int done = 0; done < n;)
    {
        const auto k = juce::jmin (SmoothedRamp::chunkFrames, n - done);
        float steady = 0.0f;
        const auto ramping = SmoothedRamp::nextValues (wetGain, shares.data(), k, steady);

        for (int c = 0; c < mixed; ++c)
        {
            auto* out = buffer.getWritePointer (c, done);
            const auto* wetIn = workBuffer.getReadPointer (juce::jmin (c, pluginChannels - 1), done);

            for (int i = 0; i < k; ++i)
            {
                const auto g = ramping ? shares[(size_t) i] : steady;
                // The two shares add up to 1. With g at 0.25, a dry 0.8 and a wet 0.4 give 0.6 +
                // 0.1 = 0.7; at 0 the input passes unchanged.
                out[i] = out[i] * (1.0f - g) + wetIn[i] * g;
            }
        }

        done += k;
    }

    // This gets the plug-in's full output before the blend. The mix is already written, so changes
    // made to workBuffer here would not be heard in this block.
    processAudio (workBuffer);
}

// Offers the block's MIDI to the mix, the switch and then the entries, so controllers assigned to
// them can move them. It needs no instance and takes no effectLock.
void PluginEffect::processLearntControls (juce::MidiBuffer& midi, juce::MidiBuffer& out)
{
    mixParam.processMidi (midi, out, {}, -1.0f);
    enabledParam.processMidi (midi, out, {}, -1.0f);
    for (int i = 0; i < getNumParams(); ++i)
        params[i]->processMidi (midi, out, {}, -1.0f);
}

void PluginEffect::setFadeSpeed (int numSamples)
{
    const juce::ScopedLock sl (effectLock);

    // Resetting the ramp jumps to its target, so level and target are saved and put back. A fade
    // at 0.3 on its way to 1.0 goes on from 0.3 and reaches 1.0 after numSamples.
    const auto heading = wetGain.getTargetValue();
    const auto current = wetGain.getCurrentValue();
    wetGain.reset (numSamples);
    wetGain.setCurrentAndTargetValue (current);
    wetGain.setTargetValue (heading);
}

//==============================================================================
void PluginEffect::setPendingState (const juce::ValueTree& slotScene)
{
    // A deep copy is kept, so later changes to the caller's tree do not alter it. It stays until
    // clearState() or the next call: refreshState() reads it without using it up.
    const juce::ScopedLock il (identityLock);
    pendingState = slotScene.createCopy();
}

void PluginEffect::clearState()
{
    const juce::ScopedLock il (identityLock);
    pendingState = {};
}

void PluginEffect::refreshState()
{
    // Linking comes first, so that the values loaded below meet parameters already tied to the
    // plug-in.
    linkParameters();

    // Just the reference is taken under identityLock. loadScene() needs effectLock, and calling it
    // with identityLock held would reverse the lock order.
    juce::ValueTree pending;
    {
        const juce::ScopedLock il (identityLock);
        pending = pendingState;
    }

    // For an internal effect a tree without properties counts as no state, and the default preset
    // is loaded if the effect wants one. Other plug-ins have no such preset and keep their present
    // state.
    if (auto* internal = getInternalPlugin())
    {
        if (pending.getNumProperties() > 0)
            loadScene (pending);
        else if (internal->loadsDefaultPreset)
            internal->loadPreset (internal->defaultPresetName, false);
    }
    else if (pending.isValid())
    {
        loadScene (pending);
    }

    sendChangeMessage();
}

void PluginEffect::saveScene (juce::ValueTree tree)
{
    enabledParam.saveScene (tree);
    mixParam.saveScene (tree);
    liveParam.saveScene (tree);

    // The slot's own controls are saved even when it is empty; from here on the instance must stay
    // put. Audio blocks that arrive while the plug-in writes its state pass dry.
    const juce::ScopedLock sl (effectLock);

    if (instance == nullptr)
    {
        tree.setProperty ("pluginName", juce::String(), nullptr);
        return;
    }

    const auto identifier = getPluginIdentifier();
    if (identifier.isEmpty())
        return;

    juce::MemoryBlock state;
    instance->getStateInformation (state);

    tree.setProperty ("pluginName", identifier, nullptr);
    // The bytes are written as hex pairs with a space between them: 10 and 255 become "0a ff".
    tree.setProperty ("state", juce::String::toHexString (state.getData(), (int) state.getSize(), 1), nullptr);
}

void PluginEffect::loadScene (juce::ValueTree tree)
{
    if (! isLoaded() || juce::Thread::currentThreadShouldExit())
        return;

    // The instance is checked again under the lock, as the plug-in may have been removed since the
    // first check.
    const juce::ScopedLock sl (effectLock);
    if (instance == nullptr)
        return;

    // The slot's controls are loaded before the state is examined, so they take effect even if the
    // state is absent, too large or meant for another plug-in.
    enabledParam.loadScene (tree);
    mixParam.loadScene (tree);
    liveParam.loadScene (tree);
    // Called directly so that the switch has its mode at once, without waiting for the live
    // parameter's change message.
    applyLiveMode (liveParam.getParamValue() != 0.0f);

    const auto hex = tree["state"].toString();
    if (hex.isEmpty())
        return;

    // A state is only ever given to the plug-in that wrote it (an internal effect may be named
    // by its own report or by its list entry).
    const auto named = tree["pluginName"].toString();
    if (! NativeEffectLookup::nameTheSameEffect (named, getPluginIdentifier()))
    {
        juce::Logger::writeToLog ("A plug-in state for \"" + named + "\" is not given to \"" + getPluginIdentifier() + "\"");
        return;
    }

    // Three characters of text per byte.
    if (hex.length() / 3 > maxStateBytes)
    {
        // The size is judged from the text's length, before any memory is taken for the decoded
        // bytes.
        reportProblem ("The state of \"" + getName() + "\" in this scene is larger than " + juce::String (maxStateBytes / (1024 * 1024))
                       + " MB and is not loaded.");
        return;
    }

    juce::MemoryBlock state;
    // Decoding skips the spaces between the pairs. If no bytes result, the plug-in is not called
    // and keeps its present state.
    state.loadFromHexString (hex);
    if (state.getSize() > 0)
        instance->setStateInformation (state.getData(), (int) state.getSize());
}

void PluginEffect::saveMap (juce::ValueTree tree)
{
    // Entries and the slot's three controls share one child node. The tree is a reference, so the
    // child is created in the caller's own tree.
    auto node = tree.getOrCreateChildWithName ("plugEffectNode", nullptr);
    ObjectWithParamArray::saveSettings (node);
    for (auto* param : { &enabledParam, &mixParam, &liveParam })
        param->saveSettings (node);
}

void PluginEffect::loadMap (juce::ValueTree tree)
{
    auto node = tree.getOrCreateChildWithName ("plugEffectNode", nullptr);
    ObjectWithParamArray::loadSettings (node);
    for (auto* param : { &enabledParam, &mixParam, &liveParam })
        param->loadSettings (node);
}

//==============================================================================
bool PluginEffect::isInstrument() const
{
    const juce::ScopedLock il (identityLock);
    return isLoaded() && loadedDescription.isInstrument;
}

bool PluginEffect::isInternalEffectLoading() const
{
    if (! isNativeEffect())
        return false;

    // The try-lock keeps the caller from waiting. False may therefore also mean that the lock was
    // taken and the answer is not known just now.
    const juce::ScopedTryLock sl (effectLock);
    if (! sl.isLocked())
        return false;

    return hostedInternal != nullptr && hostedInternal->isLoading();
}

juce::String PluginEffect::getName() const
{
    // The name was copied at install time, so asking for it neither calls the plug-in nor waits
    // for an audio block.
    const juce::ScopedLock il (identityLock);
    return isLoaded() ? hostedName : juce::String ("Effect");
}

// Found by searching the host's chain, so it follows when slots are moved. -1 means no host, or a
// host that does not list this effect.
int PluginEffect::getIndex() const
{
    if (host == nullptr)
        return -1;

    for (int i = 0; i < host->getNumEffects(); ++i)
        if (host->getEffect (i) == this)
            return i;

    return -1;
}

int PluginEffect::getUID() const
{
    const juce::ScopedLock il (identityLock);
    return isLoaded() ? loadedDescription.uniqueId : 0;
}

juce::PluginDescription PluginEffect::getLoadedPluginDesc() const
{
    const juce::ScopedLock il (identityLock);
    return loadedDescription;
}

juce::String PluginEffect::getPluginIdentifier() const
{
    const juce::ScopedLock il (identityLock);
    return pluginIdentifier;
}

// The text stays until the next failure replaces it or a successful install() clears it.
juce::String PluginEffect::getLastError() const
{
    const juce::ScopedLock il (identityLock);
    return lastError;
}

void PluginEffect::setLastError (const juce::String& text)
{
    const juce::ScopedLock il (identityLock);
    lastError = text;
}

ParameterValueObject* PluginEffect::getParamAsValue (int index) const
{
    // An empty slot gives null even though its entries still exist.
    if (! isLoaded())
        return nullptr;

    auto* p = params[index];
    return p != nullptr ? p->getParam() : nullptr;
}

void PluginEffect::reportProblem (const juce::String& text)
{
    juce::Logger::writeToLog (text);

    // The box is posted to the message thread and not waited for, as loadScene() calls this with
    // effectLock held. The lambda captures just the text, so the effect may be gone by the time it
    // shows.
    if (isDisplayAvailable())
        juce::MessageManager::callAsync ([text]
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", text);
        });
}
