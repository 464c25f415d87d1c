// Host state: the processor's whole state as a value tree (and the older XML form), accepted
// on the caller's thread and applied on the load/save thread.

#include "InternalPlugin.h"

#include "BoundedThreadStop.h"
#include "StrictTreeReader.h"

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
    setStateFromData (data, size, true);
}

void InternalPlugin::setStateFromData (const void* data, int size, bool session)
{
    if (data == nullptr || size <= 0)
    {
        juce::Logger::writeToLog (getName() + ": ignoring an empty state");
        return;
    }

    if (auto xml = getXmlFromBinary (data, size))
    {
        loadRequested = true;
        LoadXml (xml.get(), session);
        return;
    }

    auto tree = readWholeValueTree (data, (size_t) size);
    if (! tree.isValid())
    {
        juce::Logger::writeToLog (getName() + ": the state (" + juce::String (size) + " bytes) is damaged or not a state of this plug-in; "
                                  "the current state is kept");
        return;
    }

    loadRequested = true;
    LoadVar (tree, false);
}

//==============================================================================
void InternalPlugin::saveParametersAndStages (juce::ValueTree& root, bool session)
{
    if (session)
        saveSession (root.getOrCreateChildWithName (sessionId, nullptr));

    enabledParam.saveScene (root);

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            if (p->saveScope == MidiParam::saveInScenes || (session && p->saveScope == MidiParam::saveInSessions))
                p->saveScene (root);

    inNode.saveScene (root.getOrCreateChildWithName ("inNode", nullptr));
    outNode.saveScene (root.getOrCreateChildWithName ("outNode", nullptr));
}

juce::ValueTree InternalPlugin::SaveVar (bool session)
{
    // A load that is still being applied is not cut short: wait a little for it, and when it
    // takes longer, save the accepted state whole.
    if (isLoading() && ! waitForLoadToFinish (1000))
        return stateTree.createCopy();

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

void InternalPlugin::LoadVar (juce::ValueTree tree, bool)
{
    if (! tree.isValid())
        return;

    stateTree = tree;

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

    if (! session)
        tree.removeChild (tree.getChildWithName (sessionId), nullptr);

    stateTree = tree;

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

    // A job that does not stop within the bound (a slow instrument on a busy machine) still
    // gets the new values now: the load queued below runs after it and sets them again, so
    // whatever the old job writes meanwhile does not last.
    if (! BoundedThreadStop::stop (*loadSaveThread, 3000))
        juce::Logger::writeToLog (getName() + ": a load was still running when a state arrived; its values are set now and again after it");

    {
        const MidiParam::ScopedImmediateHostReports reportNow;
        applyParameters (tree);
    }

    requestLoad();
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

void InternalPlugin::requestLoad()
{
    // Started here rather than through a change message, so a host that restores a state from
    // another thread than the message thread gets the same behaviour.
    loadSaveThread->startJob (PlugLoadSave::loadSceneMode, stateTree, 3000);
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
        while (! fadedOut.load (std::memory_order_acquire) && ! isSuspended() && isReceivingBlocks()
               && juce::Time::getMillisecondCounter() < giveUpAt)
        {
            if (shouldStop())
                return;
            juce::Thread::sleep (juce::jmin (200, (int) (giveUpAt - juce::Time::getMillisecondCounter())));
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
        auto current = getMod (i);

        if (child.hasProperty (modTypeId))
        {
            const auto kind = (int) child[modTypeId];
            if (current != nullptr && current->builtIn && current->getType() != kind)
                continue;

            setMod (i, (AutoMod::MOD_TYPE) kind);
        }
        else
        {
            const auto kind = legacyModKind (child);
            if (kind < 0 || (kind == AutoMod::NONE && current != nullptr && current->builtIn))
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

    if (getCurrentPresetName() == defaultPresetName)
        setPresetOwned (true);

    if (isMaster)
    {
        loadSettingsIfNeeded();
        loadPendingSettings();
    }

    sendChangeMessage();
    updateHostDisplay (ChangeDetails().withProgramChanged (true).withParameterInfoChanged (true).withLatencyChanged (true)
                                      .withNonParameterStateChanged (false));
}
