// Host state: the processor's whole state as a value tree (and the older XML form), accepted
// on the caller's thread and applied on the load/save thread.

#include "InternalPlugin.h"

#include "BoundedThreadStop.h"
#include "BoundedXmlRead.h"
#include "HostParameterMoves.h"
#include "StrictTreeReader.h"

#include <utility>

namespace
{
    const juce::Identifier sessionId ("session");
    const juce::Identifier numOfModsId ("numOfMods");
    const juce::Identifier modTypeId ("modType");
    const juce::Identifier loadedPresetId ("loaded_preset");

    juce::Identifier modChildId (int i) { return juce::Identifier ("mod" + juce::String (i)); }

    /** The kind of an older modulator child without "modType"; -1 when it cannot be told. */
    int legacyModKind (const juce::ValueTree& child)
    {
        if (child.getChildWithName ("Phase").isValid())  return AutoMod::LFO;
        if (child.getChildWithName ("Attack").isValid()) return AutoMod::ADSR;
        if (child.getChildWithName ("Steps").isValid())  return AutoMod::STEP_SEQUENCE;
        if (child.hasProperty ("midiType"))              return AutoMod::MIDI;
        return child.getNumChildren() == 0 ? AutoMod::NONE : -1;
    }

}

//==============================================================================
void InternalPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    juce::MemoryOutputStream out (destData, false);
    SaveVar (true).writeToStream (out);
}

void InternalPlugin::setStateInformation (const void* data, int size)
{
    // Counted before the lock is taken, so that a default preset being accepted meanwhile
    // gives way to this state (see loadPreset).
    ++hostStatesReceived;
    const juce::ScopedLock sl (stateAcceptLock);

    if (setStateFromData (data, size, true))
        hostStateAccepted = true;
}

bool InternalPlugin::setStateFromData (const void* data, int size, bool session)
{
    if (data == nullptr || size <= 0)
    {
        juce::Logger::writeToLog (getName() + ": ignoring an empty state");
        return false;
    }

    // The older XML form: read here, not by getXmlFromBinary, whose parser would take any
    // bytes and any nesting.
    if (BoundedXmlRead::isXmlState (data, (size_t) size))
    {
        std::unique_ptr<juce::XmlElement> xml;
        if (const auto r = BoundedXmlRead::parseState (data, (size_t) size, xml); r.failed())
        {
            juce::Logger::writeToLog (getName() + ": the state in XML form " + r.getErrorMessage() + "; the current state is kept");
            return false;
        }

        loadRequested = true;
        LoadXml (xml.get(), session);
        return true;
    }

    auto tree = readWholeValueTree (data, (size_t) size);
    if (! tree.isValid())
    {
        juce::Logger::writeToLog (getName() + ": the state (" + juce::String (size) + " bytes) is damaged or not a state of this plug-in; "
                                  "the current state is kept");
        return false;
    }

    loadRequested = true;
    LoadVar (tree, false);
    return true;
}

//==============================================================================
void InternalPlugin::saveParameters (juce::ValueTree& root, bool session)
{
    enabledParam.saveScene (root);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            if (p->saveScope == MidiParam::saveInScenes || (session && p->saveScope == MidiParam::saveInSessions))
                p->saveScene (root);
}

void InternalPlugin::saveParametersAndStages (juce::ValueTree& root, bool session)
{
    if (session)
        saveSession (root.getOrCreateChildWithName (sessionId, nullptr));

    saveParameters (root, session);

    inNode.saveScene (root.getOrCreateChildWithName ("inNode", nullptr));
    outNode.saveScene (root.getOrCreateChildWithName ("outNode", nullptr));
}

juce::ValueTree InternalPlugin::SaveVar (bool session)
{
    // A load that is still being applied is not cut short: wait a little for it, and when it
    // takes longer, save the accepted state. (The per-plugin settings alone change nothing
    // that a state holds.)
    if (isLoading() && ! waitForLoadToFinish (1000) && isApplyingState())
        return saveAcceptedState (session);

    auto root = stateTree.getType() == getPlugID() ? stateTree.createCopy() : juce::ValueTree (getPlugID());

    saveParametersAndStages (root, session);

    const auto slots = mods.acquire();
    root.setProperty (numOfModsId, (int) slots->slots.size(), nullptr);
    for (size_t i = 0; i < slots->slots.size(); ++i)
    {
        auto child = root.getOrCreateChildWithName (modChildId ((int) i), nullptr);
        child.setProperty (modTypeId, (int) slots->slots[i].mod->getType(), nullptr);
        slots->slots[i].mod->saveScene (child);
    }

    saveScene (root);

    if (metaTree.hasProperty ("name"))
        root.setProperty (loadedPresetId, metaTree["name"], nullptr);

    presetTree = stateTree.createCopy();
    return root;
}

juce::ValueTree InternalPlugin::saveAcceptedState (bool session)
{
    // The accepted state, whose parameters were set when it was accepted, with the values
    // they hold now: a host's moves since then stand, so they belong to the state too.
    auto root = stateTree.getType() == getPlugID() ? stateTree.createCopy() : juce::ValueTree (getPlugID());
    saveParameters (root, session);

    const auto since = stateAcceptedReading.load();
    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        float hostValue = 0.0f;
        if (p != nullptr && p->wasSetByHostAfter (since, hostValue))
            root.getOrCreateChildWithName (p->getTreeId(), nullptr).setProperty ("value", (double) p->from0to1 (hostValue), nullptr);
    }

    return root;
}

bool InternalPlugin::isApplyingState() const
{
    return parametersArriving.load() > 0
        || loadSaveThread->isBusyWith ({ PlugLoadSave::loadSceneMode })
        || (isMaster && effectsHost != nullptr && effectsHost->isLoading());
}

void InternalPlugin::keepValuesSetByHost()
{
    const auto since = stateAcceptedReading.load();

    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        float hostValue = 0.0f;
        if (p != nullptr && p->wasSetByHostAfter (since, hostValue))
            p->updateValue (hostValue, true, 0.0);
    }
}

void InternalPlugin::LoadVar (juce::ValueTree tree, bool)
{
    if (! tree.isValid())
        return;

    // A job still applying the previous state reads the trees changed below.
    if (juce::Thread::getCurrentThread() != loadSaveThread.get())
        BoundedThreadStop::stop (*loadSaveThread, 3000);

    // Kept as accepted: what loading fills in goes to the tree the load reads (see
    // requestLoad), and the preset counts as changed only when the sound is.
    stateTree = tree.createCopy();

    if (tree.hasProperty (loadedPresetId))
    {
        const auto file = getPresetFile (tree[loadedPresetId].toString());
        if (file.existsAsFile())
        {
            auto preset = loadPresetXml (file);
            if (preset.isValid())
            {
                juce::MemoryBlock bytes;
                bytes.loadFromHexString (preset["state"].toString());
                if (auto stored = readWholeValueTree (bytes.getData(), bytes.getSize()); stored.isValid())
                    presetTree = stored;

                metaTree.copyPropertiesFrom (preset, nullptr);
                metaTree.removeProperty ("state", nullptr);

                auto asset = preset.getChildWithName ("asset");
                metaTree.removeChild (metaTree.getChildWithName ("asset"), nullptr);
                metaTree.addChild (asset.isValid() ? asset.createCopy() : juce::ValueTree ("asset"), 0, nullptr);
            }
        }
    }

    if (juce::Thread::getCurrentThread() != loadSaveThread.get())
        acceptParametersAndLoad (tree);
}

void InternalPlugin::LoadXml (const juce::XmlElement* xml, bool session)
{
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    if (juce::Thread::getCurrentThread() != loadSaveThread.get())
        BoundedThreadStop::stop (*loadSaveThread, 3000);

    // In this form the root doubles as the preset's metadata: the library's entry of the
    // preset and its asset learn what the state knew.
    updateLibraryMeta (tree);
    if (const auto asset = tree.getChildWithName ("asset"); asset.hasProperty ("id"))
        addAssetMetaData (asset, false);

    if (! session)
        tree.removeChild (tree.getChildWithName (sessionId), nullptr);

    stateTree = tree.createCopy();

    // Saved by another version of the product: what the service knows of the preset may have
    // changed since.
    if (isMaster && (float) tree.getProperty ("product_version", 0.0f) != MySharedData::getCurrentProductVersion())
        refreshPresetMeta (false);

    if (juce::Thread::getCurrentThread() != loadSaveThread.get())
        acceptParametersAndLoad (tree);
}

void InternalPlugin::acceptParametersAndLoad (juce::ValueTree tree)
{
    // A host reads the parameters back as soon as it has handed a state over (a VST3 host
    // copies them into its controller before setState returns), and may draw automation or
    // render at once: the parameter values are in place before this returns. Everything else,
    // and the slow part (modulators, nodes, the processor's own scene with its instruments and
    // hosted plug-ins), follows on the load/save thread, which sets the same values again.
    // The block treats the processor as loading from the first value on, so it never renders
    // the new values with the old modulators and scene.
    ++parametersArriving;

    // What a host sets from here on stands over this state, at whatever point of the load it
    // arrives (a host sets values right after an instance starts or a session is restored).
    stateAcceptedReading = HostParameterMoves::currentReading();

    // A job that does not stop within the bound (a slow instrument on a busy machine) still
    // gets the new values now: the load queued below runs after it and sets them again, so
    // whatever the old job writes meanwhile does not last.
    if (! BoundedThreadStop::stop (*loadSaveThread, 3000))
        juce::Logger::writeToLog (getName() + ": a load was still running when a state arrived; its values are set now and again after it");

    {
        const MidiParam::ScopedImmediateHostReports reportNow;
        applyParameters (tree);
        keepValuesSetByHost();
    }

    reportValuesToLv2Host();
    requestLoad (tree);
    --parametersArriving;
}

void InternalPlugin::applyParameters (juce::ValueTree tree)
{
    if (! isMaster)
        enabledParam.loadScene (tree);

    const auto hasSession = tree.getChildWithName (sessionId).isValid();

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            if (p->saveScope == MidiParam::saveInScenes || (hasSession && p->saveScope == MidiParam::saveInSessions))
                p->loadScene (tree);
}

void InternalPlugin::requestLoad (juce::ValueTree tree)
{
    if (loadStartHeld)
    {
        loadWaiting = tree;
        return;
    }

    // The default preset is always the user's own. Marked here, on the thread that accepted
    // the state, so that the load/save thread never writes the metadata.
    if (getCurrentPresetName() == defaultPresetName)
        setPresetOwned (true);

    // Started here rather than through a change message, so a host that restores a state from
    // another thread than the message thread gets the same behaviour. The load reads the tree
    // the parameters were read from, as a copy of its own: what it fills in while it reads (a
    // modulator's scene, a node's) never meets another thread, and the state as accepted stays
    // as it came, to tell a preset changed since.
    loadSaveThread->startJob (PlugLoadSave::loadSceneMode, tree.createCopy(), 3000);
    sendChangeMessage();
}

void InternalPlugin::saveToTree (juce::ValueTree& parent)
{
    const auto state = SaveVar (false);

    auto child = parent.getOrCreateChildWithName (getPlugID(), nullptr);
    child.copyPropertiesAndChildrenFrom (state, nullptr);

    parent.copyPropertiesFrom (metaTree, nullptr);

    if (auto asset = metaTree.getChildWithName ("asset"); asset.isValid())
        parent.addChild (asset.createCopy(), 0, nullptr);
}

void InternalPlugin::loadFromTree (juce::ValueTree& parent)
{
    BoundedThreadStop::stop (*loadSaveThread, 3000);
    clearMetaAndState();
    setMetadata (parent);

    if (auto child = parent.getChildWithName (getPlugID()); child.isValid())
        LoadVar (child, false);
}

//==============================================================================
void InternalPlugin::applyStateTree (juce::ValueTree tree)
{
    auto* thread = juce::Thread::getCurrentThread();
    auto shouldStop = [thread] { return thread != nullptr && thread->threadShouldExit(); };

    // While this runs the block fades to the dry signal. The master waits for that fade, but
    // only while blocks keep coming: a host that has stopped calling the block (without
    // suspending) would otherwise keep it loading for good.
    if (isMaster)
    {
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 2000;
        // A block that waits for this load (offline) renders nothing meanwhile.
        while (! fadedOut.load (std::memory_order_acquire) && ! blockWaitsForLoads.load() && ! isSuspended() && isReceivingBlocks()
               && juce::Time::getMillisecondCounter() < giveUpAt)
        {
            if (shouldStop())
                return;
            // Short steps: an offline block that starts waiting meanwhile ends this wait.
            juce::Thread::sleep (juce::jmin (5, (int) (giveUpAt - juce::Time::getMillisecondCounter())));
        }
    }

    if (tree.getNumChildren() == 0 || shouldStop())
        return;

    const auto n = juce::jlimit (0, maxModSlots, (int) tree.getProperty (numOfModsId, 4));
    if ((int) tree.getProperty (numOfModsId, 4) != n)
        juce::Logger::writeToLog (getName() + ": the state asks for " + tree[numOfModsId].toString() + " modulators; "
                                  + juce::String (n) + " are made");
    setNumMods (n);

    for (int i = 0; i < n; ++i)
    {
        if (shouldStop())
            return;

        auto child = tree.getOrCreateChildWithName (modChildId (i), nullptr);

        // Only what the slot holds now, not a hold on its modulator: once replaced, that must
        // go on the message thread (see ModSlotList), never at the end of this loop.
        const auto [builtIn, currentKind] = [this, i]
        {
            const auto current = getMod (i);
            return std::pair<bool, int> (current != nullptr && current->builtIn, current != nullptr ? current->getType() : AutoMod::NONE);
        }();

        if (child.hasProperty (modTypeId))
        {
            const auto kind = (int) child[modTypeId];
            if (builtIn && currentKind != kind)
                continue;

            setMod (i, (AutoMod::MOD_TYPE) kind);
        }
        else
        {
            const auto kind = legacyModKind (child);
            if (kind < 0 || (kind == AutoMod::NONE && builtIn))
                continue;

            setMod (i, (AutoMod::MOD_TYPE) kind);
        }

        if (auto mod = getMod (i))
            mod->loadScene (child);
    }

    applyParameters (tree);

    if (shouldStop())
        return;

    inNode.loadScene (tree.getOrCreateChildWithName ("inNode", nullptr));
    outNode.loadScene (tree.getOrCreateChildWithName ("outNode", nullptr));

    if (const auto session = tree.getChildWithName (sessionId); session.isValid())
        loadSession (session);

    loadScene (tree);

    if (shouldStop())
        return;

    // The modulators' and the processor's own scenes set parameters too (the envelopes' times,
    // the filter LFO's rate): what a host set meanwhile is put back.
    keepValuesSetByHost();

    if (isMaster)
    {
        loadSettingsIfNeeded();
        loadPendingSettings();
    }

    reportValuesToLv2Host();
    sendChangeMessage();
    updateHostDisplay (ChangeDetails().withProgramChanged (true).withParameterInfoChanged (true).withLatencyChanged (true)
                                      .withNonParameterStateChanged (false));
}
