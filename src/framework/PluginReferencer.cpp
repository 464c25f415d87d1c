/*
 * Reconciles the plug-in chosen for an effect slot with the one actually hosted, in two steps
 * joined by a change message. Menu, scene and removal calls rewrite the choice under choiceLock
 * and post through descriptionChanged; changeListenerCallback then runs refreshLoadedPlugin, which
 * compares identifiers and ends in finishRefresh, failedRefresh or destroyPlugin. adoptPlugin goes
 * the other way: it installs an instance first and derives the choice from it. A pending state has
 * to be set or cleared before the choice is posted, since the reconciliation restores what it
 * finds pending.
 */
#include "PluginReferencer.h"

#include "EffectsHost.h"
#include "InternalPlugin.h"
#include "NativeEffectLookup.h"
#include "NativePlugins.h"

namespace
{
    // Shared by all slots; held as an int so that it can be read and set from any thread without a
    // lock.
    std::atomic<int> plugSortMethod { juce::KnownPluginList::sortByManufacturer };

    /** The plug-in's name inside an identifier string ("format-name-hash-id"). */
    juce::String nameInIdentifier (const juce::String& identifier)
    {
        // Cuts one field from the front and two from the back, so hyphens inside the name survive:
        // "VST3-My-Verb-1a2b-3c4d" becomes "My-Verb-1a2b-3c4d", then "My-Verb-1a2b", then
        // "My-Verb". Text without a hyphen gives an empty result and is returned whole below.
        const auto name = identifier.fromFirstOccurrenceOf ("-", false, false)
                                    .upToLastOccurrenceOf ("-", false, false)
                                    .upToLastOccurrenceOf ("-", false, false);
        return name.isNotEmpty() ? name : identifier;
    }
}

PluginReferencer::PluginReferencer (EffectsHost* host, int slotNumber)
    : hostedEffect (new PluginEffect (host))
{
    if (host != nullptr)
        hostName = host->displayName;

    // Slot 2 gets "FX2.0" to "FX2.9" as its parameter names; the empty setName leaves no label to
    // show until a plug-in is linked.
    for (int i = 0; i < numSlotParams; ++i)
        addParam ("FX" + juce::String (slotNumber) + "." + juce::String (i), juce::NormalisableRange<float> (0.0f, 1.0f))->setName ({});

    descriptionChanged.addChangeListener (this);
    hostedEffect->addChangeListener (this);
}

PluginReferencer::~PluginReferencer()
{
    // Weak references turn null first, so nobody reaches the slot through one while it is being
    // taken apart.
    masterReference.clear();
    descriptionChanged.removeChangeListener (this);
    // The effect is reference-counted and may outlive the slot, so it must not keep a pointer to
    // this listener.
    hostedEffect->removeChangeListener (this);
}

//==============================================================================
void PluginReferencer::loadPlugin (int menuIndex, bool effects, bool instruments)
{
    juce::Array<juce::PluginDescription> list;

    if (effects && instruments)
        list = sharedData->knownPluginList.getTypes();
    else if (effects)
        list = sharedData->getEffectsList();
    else if (instruments)
        list = sharedData->getInstrumentsList();
    else
        return;

    // The menu result is only meaningful against the same list the menu was built from, hence the
    // choice by flags above. A result that belongs to no plug-in entry comes back negative.
    const auto index = juce::KnownPluginList::getIndexChosenByMenu (list, menuIndex);
    if (index < 0)
        return;

    loadPlugin (list[index], true);
}

void PluginReferencer::loadPlugin (const juce::PluginDescription& description, bool resetState)
{
    // An empty name in chosenDescription means "no plug-in", so it is not accepted as a choice
    // here; removePlugin is the way to empty a slot.
    if (description.name.isEmpty())
        return;

    // An internal effect is found by its type number; without one the description names
    // nothing that can be built (the user's scanned plug-ins are left alone).
    if (NativePlugins::isNative (description) && description.uniqueId == 0)
    {
        juce::Logger::writeToLog ("\"" + description.name + "\" has no type number and is not loaded");
        return;
    }

    if (resetState)
    {
        // Done before the choice is posted, otherwise the reconciliation could restore an earlier
        // scene's state into the fresh plug-in.
        hostedEffect->clearState();
        hostedEffect->enabledParam.setParamValue (1.0f);
    }

    {
        const juce::ScopedLock sl (choiceLock);
        chosenDescription = description;
        // A choice that keeps the pending state comes from a scene, and its failure empties the
        // slot; a fresh choice falls back to the plug-in already there.
        emptyOnFailure = ! resetState;
        ++choiceGeneration;
        lastLoadError = {};
    }

    // Delivered later on the message thread. Several choices made before delivery merge into one
    // reconciliation, which sees only the latest.
    descriptionChanged.sendChangeMessage();
}

void PluginReferencer::removePlugin()
{
    {
        const juce::ScopedLock sl (choiceLock);
        // Both tests are needed: a plug-in may be chosen but not yet created, or still hosted
        // although the choice is already empty.
        if (chosenDescription.name.isEmpty() && ! isLoaded())
            return;

        chosenDescription = {};
        emptyOnFailure = false;
        ++choiceGeneration;
    }

    // The share fades out now; the plug-in itself goes when the change message is handled.
    if (isLoaded())
        hostedEffect->enabledParam.setParamValue (0.0f);

    hostedEffect->clearState();
    descriptionChanged.sendChangeMessage();
}

void PluginReferencer::adoptPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin)
{
    JUCE_ASSERT_MESSAGE_THREAD

    hostedEffect->setPlugin (std::move (plugin));

    {
        const juce::ScopedLock sl (choiceLock);
        // Taken from the hosted effect after the swap, so a change message still under way finds
        // matching identifiers and does not replace the adopted instance.
        chosenDescription = hostedEffect->getLoadedPluginDesc();
        emptyOnFailure = false;
        ++choiceGeneration;
    }

    {
        const juce::ScopedLock sl (hostedEffect->getLock());
        linkToOtherParamArray (hostedEffect.get());
    }

    sendChangeMessage();
}

//==============================================================================
void PluginReferencer::refreshLoadedPlugin()
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::PluginDescription chosen;
    bool emptyIfFailed;
    int generation;
    {
        // Copies the choice and lets go of the lock, because creating a plug-in can take long and
        // other threads must be able to choose meanwhile.
        const juce::ScopedLock sl (choiceLock);
        chosen = chosenDescription;
        emptyIfFailed = emptyOnFailure;
        generation = choiceGeneration;
    }

    if (chosen.name.isEmpty())
    {
        destroyPlugin();
        return;
    }

    // With equal identifiers the running instance is kept and only its state is refreshed, as when
    // two successive scenes use the same plug-in.
    if (chosen.createIdentifierString() != hostedEffect->getPluginIdentifier())
    {
        if (NativePlugins::isNative (chosen))
        {
            auto processor = InternalPlugin::CreatePluginInstance (chosen.uniqueId);
            if (processor == nullptr)
            {
                failedRefresh (chosen, generation, emptyIfFailed, "this effect is not available in this version");
                return;
            }

            // Set before the hand-over, since the pointer is empty once it has been moved.
            processor->runsModulators = true;
            hostedEffect->setPlugin (std::move (processor), &chosen);
        }
        else if (! hostedEffect->loadPlugin (chosen, true))
        {
            failedRefresh (chosen, generation, emptyIfFailed, hostedEffect->getLastError());
            return;
        }
    }

    finishRefresh();
}

void PluginReferencer::finishRefresh()
{
    // The state comes before the linking, so the slot's parameters are tied to the effect's list
    // as the refresh leaves it.
    hostedEffect->refreshState();

    {
        const juce::ScopedLock sl (hostedEffect->getLock());
        linkToOtherParamArray (hostedEffect.get());
    }

    sendChangeMessage();
}

void PluginReferencer::failedRefresh (const juce::PluginDescription& attempted, int generation, bool emptyIfFailed,
                                      const juce::String& reason)
{
    {
        // The check and the fallback share one lock, so no choice can slip in between and be
        // overwritten. If attempt 5 fails when the counter is already 6, it returns without a
        // report.
        const juce::ScopedLock sl (choiceLock);

        // A newer choice is on its way and will be reconciled on its own.
        if (generation != choiceGeneration)
            return;

        // With nothing hosted, the fallback description is empty too, and the slot counts as
        // having no choice.
        chosenDescription = emptyIfFailed ? juce::PluginDescription() : hostedEffect->getLoadedPluginDesc();
    }

    const auto text = "Sorry, Plugin cannot load.\n\n" + attempted.name + ": " + reason
                    + (emptyIfFailed ? "\nIts effect slot is left empty." : "");
    setLastLoadError (text);
    PluginEffect::reportProblem (text);

    // The plug-in in place never gets the failed one's state, nor does a saved scene pair
    // its name with another plug-in's state: a scene's slot is emptied, a user's choice keeps
    // the plug-in there with its own state.
    hostedEffect->clearState();
    if (emptyIfFailed)
        destroyPlugin();

    sendChangeMessage();
}

void PluginReferencer::destroyPlugin()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! isLoaded())
        return;

    hostedEffect->removePlugin();

    // The parameters let go of the removed plug-in's values: sharing them, a control would go
    // on showing what it was (a switch, a stepped range, its colour) over an empty slot.
    {
        const juce::ScopedLock sl (hostedEffect->getLock());
        linkToOtherParamArray (nullptr);
    }

    // Unlinked parameters get the labels "p.0", "p.1" and so on, with the plain 0 to 1 range and
    // no units; each then notifies its own listeners.
    for (int k = 0; k < getNumParams(); ++k)
    {
        auto* p = params[k];
        p->setName ("p." + juce::String (k));
        p->setMaxRange (0.0f, 1.0f);
        p->setRange (0.0f, 1.0f);
        p->setUnits ({});
        p->sendChangeMessage();
    }

    sendChangeMessage();
}

//==============================================================================
juce::PluginDescription PluginReferencer::getChosenDescription() const
{
    // Returned by value: the copy is complete before the lock is released.
    const juce::ScopedLock sl (choiceLock);
    return chosenDescription;
}

juce::String PluginReferencer::getLastLoadError() const
{
    const juce::ScopedLock sl (choiceLock);
    return lastLoadError;
}

void PluginReferencer::setLastLoadError (const juce::String& text)
{
    const juce::ScopedLock sl (choiceLock);
    lastLoadError = text;
}

void PluginReferencer::setSortBy (juce::KnownPluginList::SortMethod method) noexcept
{
    plugSortMethod = (int) method;
}

juce::KnownPluginList::SortMethod PluginReferencer::getSortBy() noexcept
{
    return (juce::KnownPluginList::SortMethod) plugSortMethod.load();
}

void PluginReferencer::setHostName (const juce::String& name)
{
    const juce::ScopedLock sl (choiceLock);
    hostName = name;
}

juce::String PluginReferencer::getHostName() const
{
    const juce::ScopedLock sl (choiceLock);
    return hostName;
}

//==============================================================================
void PluginReferencer::saveScene (juce::ValueTree slotScene)
{
    // An empty slot writes nothing, so the scene node gets no plug-in name from here.
    if (isLoaded())
        hostedEffect->saveScene (slotScene);
}

void PluginReferencer::loadScene (juce::ValueTree slotScene)
{
    // Set before any choice below is posted, because the message thread may reconcile at once when
    // this runs on another thread.
    hostedEffect->setPendingState (slotScene);

    const auto name = slotScene["pluginName"].toString();

    if (name.isEmpty())
    {
        removePlugin();
    }
    else if (auto found = NativeEffectLookup::findByIdentifier (sharedData->knownPluginList, name))
    {
        loadPlugin (*found, false);
    }
    else if (auto unlisted = NativeEffectLookup::findUnlisted (name))
    {
        loadPlugin (*unlisted, false);
    }
    else
    {
        const auto text = "This scene uses the plug-in \"" + nameInIdentifier (name)
                        + "\", which is not installed or not in the plug-in list. Its effect slot is left empty.";
        removePlugin();
        setLastLoadError (text);
        PluginEffect::reportProblem (text);
    }

    // The chosen plug-in may not have been created yet, so this looks at what is hosted right now.
    if (! isLoaded())
        hostedEffect->enabledParam.setValue (0.0f);
}

void PluginReferencer::saveMap (juce::ValueTree tree)
{
    // The effect and the slot write into the same child node, and loadMap reads both back from it.
    // A ValueTree is a handle to shared data, so the additions reach the caller's tree.
    auto node = tree.getOrCreateChildWithName ("plugRefNode", nullptr);
    hostedEffect->saveMap (node);
    ObjectWithParamArray::saveSettings (node);
}

void PluginReferencer::loadMap (juce::ValueTree tree)
{
    // Creates an empty child when the map has none, so both loaders are still given a node.
    auto node = tree.getOrCreateChildWithName ("plugRefNode", nullptr);
    hostedEffect->loadMap (node);
    ObjectWithParamArray::loadSettings (node);
}

//==============================================================================
void PluginReferencer::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &descriptionChanged)
    {
        // Runs outside choiceLock, which refreshLoadedPlugin takes for itself.
        refreshLoadedPlugin();
    }
    else if (source == hostedEffect.get())
    {
        // The slot's controls are active only while a plug-in is hosted and its switch is on; a
        // switched-off plug-in greys them just as an empty slot does.
        const auto on = hostedEffect->isLoaded() && hostedEffect->enabledParam.getValue() != 0.0f;
        for (int i = 0; i < getNumParams(); ++i)
            params[i]->setEnabled (on);
    }

    // Passes either kind of change on to the slot's own listeners. It merges with a message
    // already sent by the reconciliation, so they are not called twice for it.
    sendChangeMessage();
}
