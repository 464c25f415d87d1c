/*
 * Runs a row of plug-in slots over one audio buffer and keeps their number, order, scenes and MIDI
 * maps. Loading fills the first empty slot or appends one through addEffect, which needs the
 * message manager lock. In playback, applyEffects copies the dry signal, lets the loaded slots
 * rewrite the buffer in turn and crossfades the two by wetGain. hostingSlots, kept up to date
 * through slotHostingChanged, lets the audio path pass over an empty chain without touching the
 * slot array. A slot's index also determines its control ids and its keys in saved trees, so
 * moving a slot changes them.
 */
#include "EffectsHost.h"

#include "InternalPlugin.h"
#include "MidiAppender.h"
#include "OpenViews.h"
#include "Tolerance.h"
#include "dsp/SmoothedRamp.h"
#include "globals.h"

namespace
{
    // Gives each chain a running number for its default name; never decreased.
    std::atomic<int> effectsHostCount { 0 };

    // Reserved in the constructor and in prepareToPlay, so that copying a segment's MIDI into
    // effectMidi need not allocate while the events fit in this many bytes.
    constexpr int midiRoomBytes = 8192;

    juce::Identifier slotSceneId (int index)   { return juce::Identifier ("effect" + juce::String (index)); }
    juce::Identifier slotMapId (int index)     { return juce::Identifier ("plugRef" + juce::String (index)); }

    const juce::Identifier chainId ("effectsChain");
    const juce::Identifier numOfEffectsId ("numOfEffects");

    bool callingThreadShouldStop()
    {
        // getCurrentThread() is null on a thread that juce::Thread did not start, such as the
        // message thread, so loading there is never cut short.
        auto* thread = juce::Thread::getCurrentThread();
        return thread != nullptr && thread->threadShouldExit();
    }
}

EffectsHost::EffectsHost (InternalPlugin* ownerToUse)
    : fxEnable ("FX Enable", SpectrumRange::switchRange()),
      owner (ownerToUse)
{
    name = "Effect Host " + juce::String (++effectsHostCount);

    fxMix.setName ("Master FX Mix");
    fxMix.setRange (0.0f, 100.0f);
    fxMix.setUnits ("%");
    fxMix.setParamValue (100.0f);
    fxMix.setDefaultValue (1.0f, true);

    fxEnable.getParam()->setIntegerOnly (true);
    fxEnable.setDefaultValue (1.0f, true);
    fxEnable.setParamValue (1.0f);

    wetGain.setCurrentAndTargetValue (1.0f);
    effectMidi.ensureSize (midiRoomBytes);

    // A chain starts with one empty slot. If the building thread is being stopped, this adds none,
    // so other code must cope with a chain of zero slots.
    addEffect();
}

EffectsHost::~EffectsHost()
{
    // Weak references to the chain turn null before its slots are taken apart, so nobody reaches a
    // half-destroyed chain through one.
    masterReference.clear();

    // Slots are reference-counted and may outlive the chain while someone else holds one, so the
    // chain must withdraw as their listener.
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto slot = getSlot (i))
            slot->removeChangeListener (this);

    slots.clear();
}

//==============================================================================
PluginReferencer::Ptr EffectsHost::getSlot (int index) const
{
    // An index outside the array gives null, not an error; getEffect, getPlugin and getLastEffect
    // on an empty chain rely on this.
    return slots[index];
}

bool EffectsHost::addEffect()
{
    // Given the current thread, the lock attempt is abandoned once that thread is told to exit. A
    // loader thread therefore can't deadlock with a message thread that is waiting for it to stop.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    if (! mml.lockWasGained())
        return false;

    // Slots are numbered from 1 here, while their index in the array starts at 0.
    PluginReferencer::Ptr slot (new PluginReferencer (this, getNumEffects() + 1));
    slots.add (slot);
    slot->addChangeListener (this);
    sendChangeMessage();
    return true;
}

int EffectsHost::getNumEffects() const
{
    return slots.size();
}

PluginReferencer::Ptr EffectsHost::getPluginRef (int index)
{
    if (index < 0)
        return {};

    // One call may append several slots: index 4 on a chain of two adds three. If an addition
    // fails, those already added stay.
    while (getNumEffects() <= index)
        if (! addEffect())
            return {};

    return getSlot (index);
}

juce::AudioPluginInstance* EffectsHost::getPlugin (int index) const
{
    auto* effect = getEffect (index);
    return effect != nullptr ? effect->getPlugin() : nullptr;
}

PluginEffect* EffectsHost::getEffect (int index) const
{
    // A slot, and with it its effect, lives as long as the chain.
    auto slot = getSlot (index);
    return slot != nullptr ? slot->getEffect() : nullptr;
}

PluginEffect* EffectsHost::getLastEffect() const
{
    return getEffect (getNumEffects() - 1);
}

int EffectsHost::getEffectWithName (const juce::String& effectName) const
{
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto* effect = getEffect (i); effect != nullptr && effect->getName() == effectName)
            return i;

    return -1;
}

int EffectsHost::getIndexOfEffect (int uid) const
{
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto* effect = getEffect (i); effect != nullptr && effect->getUID() == uid)
            return i;

    return -1;
}

//==============================================================================
bool EffectsHost::loadEffect (std::unique_ptr<juce::PluginDescription> description)
{
    // A description without a name is refused before a slot is looked for, so it never makes the
    // chain grow.
    if (description == nullptr || description->name.isEmpty())
        return false;

    for (int i = 0; i < getNumEffects(); ++i)
    {
        if (auto slot = getSlot (i); slot != nullptr && ! slot->isLoaded())
        {
            slot->loadPlugin (*description, false);
            return true;
        }
    }

    if (! addEffect())
        return false;

    getSlot (getNumEffects() - 1)->loadPlugin (*description, false);
    return true;
}

bool EffectsHost::loadEffect (int knownListIndex)
{
    const auto types = sharedData->knownPluginList.getTypes();
    if (! juce::isPositiveAndBelow (knownListIndex, types.size()))
        return false;

    return loadEffect (std::make_unique<juce::PluginDescription> (types.getReference (knownListIndex)));
}

void EffectsHost::loadEffect (std::unique_ptr<juce::AudioPluginInstance> instance)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (instance == nullptr)
        return;

    int index = -1;
    // The second condition ends the search at the first empty slot; index stays -1 when all are
    // taken.
    for (int i = 0; i < getNumEffects() && index < 0; ++i)
        if (auto slot = getSlot (i); slot != nullptr && ! slot->isLoaded())
            index = i;

    const auto added = index < 0;
    if (added)
    {
        if (! addEffect())
            return;
        index = getNumEffects() - 1;
    }

    // An internal plug-in gets the same master as the chain's owner before the slot adopts it, so
    // the link is in place by the time adoptPlugin runs.
    if (auto* internal = dynamic_cast<InternalPlugin*> (instance.get()); internal != nullptr && owner != nullptr)
        internal->masterPlugin = owner->masterPlugin;

    getSlot (index)->adoptPlugin (std::move (instance));

    if (added)
        sendChangeMessage();
}

void EffectsHost::removeEffect (PluginEffect* effect)
{
    if (effect == nullptr)
        return;

    const juce::MessageManagerLock mml;

    // The emptied slot keeps its place, so the indices and control ids of the slots after it don't
    // shift.
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto slot = getSlot (i); slot != nullptr && slot->getEffect() == effect)
            slot->removePlugin();

    sendChangeMessage();
}

void EffectsHost::swapEffects (int a, int b)
{
    if (! juce::isPositiveAndBelow (a, getNumEffects()) || ! juce::isPositiveAndBelow (b, getNumEffects()))
        return;

    // Control ids and scene keys follow the index: swapping slots 0 and 1 moves parameter 3 of the
    // first from id 2003 to 2053. Both slots and the chain then announce the change.
    slots.swap (a, b);

    getSlot (a)->sendChangeMessage();
    getSlot (b)->sendChangeMessage();
    sendChangeMessage();
}

void EffectsHost::setName (const juce::String& newName)
{
    name = newName;

    for (int i = 0; i < getNumEffects(); ++i)
        if (auto slot = getSlot (i))
            slot->setHostName (newName);
}

void EffectsHost::setName (const juce::String& newName, const juce::String& nameToDisplay)
{
    setName (newName);
    displayName = nameToDisplay;
}

bool EffectsHost::isLoading() const
{
    // Only a slot that hosts a plug-in can be loading one's state.
    if (hostingSlots.load (std::memory_order_acquire) == 0)
        return false;

    // The audio thread asks several times a block: one pass under the array's lock, which is
    // only ever held to append, exchange or fetch a slot, without counting references.
    const juce::ScopedLock sl (slots.getLock());

    for (auto* slot : slots)
        if (slot != nullptr && slot->isLoading())
            return true;

    return false;
}

void EffectsHost::setFadeSpeed (int numSamples)
{
    // Both values are read first because reset() jumps the ramp to its target. Putting them back
    // starts a new ramp from where the gain stood: at 0.5 on the way to 1, it now covers the
    // remaining 0.5 in numSamples steps.
    const auto heading = wetGain.getTargetValue();
    const auto current = wetGain.getCurrentValue();
    wetGain.reset (numSamples);
    wetGain.setCurrentAndTargetValue (current);
    wetGain.setTargetValue (heading);
}

juce::String EffectsHost::getLoadedPluginNameFor (int slotIndex, const MidiParam* param) const
{
    auto slot = getSlot (slotIndex);
    if (slot == nullptr || param == nullptr || ! slot->isLoaded())
        return {};

    // A parameter matches as the same object or by sharing the underlying value, so a separate
    // control bound to a slot's parameter is found too.
    for (int i = 0; i < slot->getNumParams(); ++i)
        if (auto* p = slot->getControlParameter (i); p == param || (p != nullptr && p->getParam() == param->getParam()))
            return slot->getEffect()->getName();

    return {};
}

void EffectsHost::closePluginWindows()
{
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto* plugin = getPlugin (i))
            OpenViews::closeWindowsOf (plugin);
}

void EffectsHost::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Passes on a change in one slot as a change of the chain, so views need to listen to the
    // chain alone.
    sendChangeMessage();
}

//==============================================================================
void EffectsHost::prepareToPlay (double sampleRate, int blockSize)
{
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto* effect = getEffect (i))
            effect->prepareToPlay (sampleRate, blockSize);

    // Sized ahead so that the dry copy in applyEffects can reuse this memory, for up to two
    // channels of blockSize frames.
    dryBuffer.setSize (2, juce::jmax (1, blockSize), false, false, true);
    effectMidi.ensureSize (midiRoomBytes);

    // 50 ms in frames: 2400 at 48000. reset() also ends a ramp in progress by jumping to its
    // target.
    wetGain.reset ((int) std::floor (0.05 * sampleRate));
}

void EffectsHost::setPlayHead (juce::AudioPlayHead* playHead)
{
    for (int i = 0; i < getNumEffects(); ++i)
        if (auto* effect = getEffect (i))
            effect->setPlayHead (playHead);
}

void EffectsHost::processMidi (juce::MidiBuffer& midi, juce::MidiBuffer& midiOut)
{
    // The chain's own parameters see the MIDI first, then each slot in order.
    for (int i = 0; i < params.size(); ++i)
        params[i]->processMidi (midi, midiOut, {}, -1.0f);

    for (int i = 0; i < getNumEffects(); ++i)
    {
        auto slot = getSlot (i);
        if (slot == nullptr)
            continue;

        // The slot's parameters are re-linked under the effect's lock; skip them meanwhile.
        auto* effect = slot->getEffect();
        // A try-lock returns at once, so the caller never waits for a plug-in being exchanged;
        // this call's MIDI for that slot's learnt controls is passed over.
        const juce::ScopedTryLock sl (effect->getLock());
        if (! sl.isLocked())
            continue;

        for (int k = 0; k < slot->getNumParams(); ++k)
            slot->getControlParameter (k)->processMidi (midi, midiOut, {}, -1.0f);

        effect->processLearntControls (midi, midiOut);
    }
}

void EffectsHost::applyEffects (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, const ControlGrid& ownerGrid)
{
    // Both conditions are needed: after switching off, the slots must go on playing until the gain
    // has reached zero, or the fade-out would be cut off.
    if (fxEnable.getParamValue() == 0.0f && wetGain.getCurrentValue() == 0.0f)
        return;

    const auto n = buffer.getNumSamples();
    // The slots overwrite buffer in place, so the unprocessed signal has to be kept before the
    // first one runs.
    dryBuffer.makeCopyOf (buffer, true);

    // Only a slot that hosts a plug-in plays one; the slots are fetched under their array's
    // lock, which a chain hosting none need not take every segment.
    const auto slotCount = hostingSlots.load (std::memory_order_acquire) > 0 ? getNumEffects() : 0;

    for (int i = 0; i < slotCount; ++i)
    {
        auto slot = getSlot (i);
        if (slot == nullptr)
            continue;

        // Each effect gets the chain's incoming MIDI; what it sends out goes nowhere.
        if (slot->isLoaded())
        {
            effectMidi.clear();
            MidiAppender::addEvents (effectMidi, midi, 0, -1, 0);
            slot->getEffect()->processBlock (buffer, effectMidi, ownerGrid);
        }
    }

    // The switch and the mix share one ramp: switching off heads for 0 and switching on heads back
    // to the mix, so neither clicks.
    setTargetTolerant (wetGain, fxEnable.getParamValue() != 0.0f ? fxMix.getValue() : 0.0f);

    if (n > 0)
        SmoothedRamp::crossfade (wetGain, buffer, dryBuffer, n);
}

bool EffectsHost::restsOnSilence()
{
    if (fxEnable.getParamValue() == 0.0f && wetGain.getCurrentValue() == 0.0f)
        return true;

    // A hosted effect may still sound after its input falls silent, as a reverb or a delay does,
    // so a chain that hosts one is never reported as resting.
    if (hostingSlots.load (std::memory_order_acquire) > 0)
        return false;

    // Without the new target first, a mix control moved since the last segment would look like a
    // gain standing still, and its ramp would be missed.
    setTargetTolerant (wetGain, fxEnable.getParamValue() != 0.0f ? fxMix.getValue() : 0.0f);
    return ! wetGain.isSmoothing();
}

void EffectsHost::slotHostingChanged (bool hosts) noexcept
{
    // Each true must be matched by one false. Otherwise the count drifts, and the audio path would
    // skip loaded slots or keep visiting empty ones. The release here pairs with the acquire loads
    // of the readers.
    hostingSlots.fetch_add (hosts ? 1 : -1, std::memory_order_acq_rel);
}

//==============================================================================
void EffectsHost::saveEffectsChain (juce::ValueTree tree)
{
    // A ValueTree is a handle to shared data, so the edits reach the caller's scene. The old chain
    // goes first, or a second save would leave two of them.
    tree.removeChild (tree.getChildWithName (chainId), nullptr);

    juce::ValueTree chain (chainId);
    tree.appendChild (chain, nullptr);

    // A scene keeps as many slots as loading it restores.
    const auto total = getNumEffects();
    // With 14 slots, 12 are saved and slots 13 and 14 are named in the log if they host something.
    const auto saved = juce::jmin (total, maxSceneSlots);

    for (int i = saved; i < total; ++i)
        if (auto* effect = getEffect (i); effect != nullptr && effect->isLoaded())
            juce::Logger::writeToLog ("Effect slot " + juce::String (i + 1) + " (" + effect->getName() + ") is beyond the "
                                      + juce::String (maxSceneSlots) + " slots a scene keeps and is not saved");

    chain.setProperty (numOfEffectsId, saved, nullptr);

    for (int i = 0; i < saved; ++i)
    {
        juce::ValueTree child (slotSceneId (i));
        chain.appendChild (child, nullptr);
        getSlot (i)->saveScene (child);
    }
}

void EffectsHost::loadEffectsChain (juce::ValueTree tree)
{
    auto chain = tree.getOrCreateChildWithName (chainId, nullptr);
    // A scene without a count gives 1, and a count of 40 is cut to 12, so a damaged scene can't
    // make the chain grow without bound.
    const auto n = juce::jlimit (1, maxSceneSlots, (int) chain.getProperty (numOfEffectsId, 1));

    while (getNumEffects() < n)
        if (callingThreadShouldStop() || ! addEffect())
            return;

    // Surplus slots are emptied but stay: a scene of three loaded into a chain of five leaves
    // slots 3 and 4 without a plug-in.
    for (int i = n; i < getNumEffects(); ++i)
        getSlot (i)->removePlugin();

    // Runs from the last slot to the first and includes the surplus ones. A slot the scene has no
    // entry for gets an empty one, which is added to the tree.
    for (int i = getNumEffects(); --i >= 0;)
    {
        if (callingThreadShouldStop())
            return;

        getSlot (i)->loadScene (chain.getOrCreateChildWithName (slotSceneId (i), nullptr));
    }
}

void EffectsHost::saveMap (juce::ValueTree tree)
{
    tree.setProperty (numOfEffectsId, getNumEffects(), nullptr);

    // n exceeds the number of slots just when there are none, so this loop can only give an empty
    // chain its first slot.
    const auto n = juce::jlimit (1, maxSceneSlots, getNumEffects());
    while (getNumEffects() < n)
        if (! addEffect())
            return;

    // addEffect needs this same lock, so no other thread can append a slot while the maps are
    // written.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    if (! mml.lockWasGained())
        return;

    for (int i = 0; i < getNumEffects(); ++i)
        getSlot (i)->saveMap (tree.getOrCreateChildWithName (slotMapId (i), nullptr));

    fxEnable.saveSettings (tree);
    fxMix.saveSettings (tree);
}

void EffectsHost::loadMap (juce::ValueTree tree)
{
    // This count only makes the chain grow. Unlike loadEffectsChain, slots beyond it keep their
    // plug-ins, and the loop below still loads a map for each.
    const auto n = juce::jlimit (1, maxSceneSlots, (int) tree.getProperty (numOfEffectsId, 1));

    while (getNumEffects() < n)
        if (callingThreadShouldStop() || ! addEffect())
            return;

    for (int i = 0; i < getNumEffects(); ++i)
        getSlot (i)->loadMap (tree.getOrCreateChildWithName (slotMapId (i), nullptr));

    fxEnable.loadSettings (tree);
    fxMix.loadSettings (tree);
}

//==============================================================================
MidiParam* EffectsHost::getControlParameter (int controlId) const
{
    const auto d = controlId - firstControlId;
    // Must come before the division: integer division rounds toward zero, so id 1997 would
    // otherwise land in slot 0 with a negative parameter index.
    if (d < 0)
        return nullptr;

    // Id 2107 gives d = 107, hence slot 2 and parameter 7. An index past the effect's parameters
    // gives null.
    auto* effect = getEffect (d / controlIdsPerSlot);
    const auto k = d % controlIdsPerSlot;
    return effect != nullptr && k < effect->getNumParams() ? effect->getControlParameter (k) : nullptr;
}

juce::String EffectsHost::getControlParameterName (int controlId) const
{
    const auto d = controlId - firstControlId;
    auto* effect = d >= 0 ? getEffect (d / controlIdsPerSlot) : nullptr;

    if (effect == nullptr || ! effect->isLoaded())
        return "hmmm";

    auto* p = getControlParameter (controlId);
    return p != nullptr ? p->getName (10) : juce::String ("hmmm");
}

juce::PopupMenu EffectsHost::getEffectsAsMenu (int tickedId)
{
    juce::PopupMenu menu;

    for (int i = 0; i < getNumEffects(); ++i)
    {
        auto* effect = getEffect (i);
        juce::PopupMenu parameters;

        for (int j = effect->getNumParams(); --j >= 0;)
        {
            // The inverse of the split in getControlParameter: parameter 7 of slot 2 gets id 2107,
            // so a chosen item can be passed straight there.
            const auto id = firstControlId + controlIdsPerSlot * i + j;
            parameters.addItem (id, effect->getControlParameter (j)->getName(), true, id == tickedId);
        }

        menu.addSubMenu (effect->getName(), parameters, true);
    }

    juce::PopupMenu add;
    // KnownPluginList sets the ids of this submenu itself. Its getIndexChosenByMenu turns a choice
    // back into an index of the kind loadEffect (int) takes.
    juce::KnownPluginList::addToMenu (add, sharedData->knownPluginList.getTypes(), juce::KnownPluginList::sortByCategory);
    menu.addSubMenu ("Add Effect", add, true);
    return menu;
}

//==============================================================================
juce::StringArray EffectsHost::getListOfControls()
{
    // The plain chain has no controls of its own. A subclass overrides this and
    // createCustomControl, keeping the names in the order of the indices.
    return {};
}

juce::Component* EffectsHost::createCustomControl (int)
{
    return nullptr;
}

juce::Component* EffectsHost::createControlWithName (const juce::String& controlName)
{
    // Both calls are virtual, so a subclass gets creation by name without overriding this method.
    // An unknown name gives null.
    const auto index = getListOfControls().indexOf (controlName);
    return index >= 0 ? createCustomControl (index) : nullptr;
}

void EffectsHost::EffectsMixUI::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0, 128, 0));
}
