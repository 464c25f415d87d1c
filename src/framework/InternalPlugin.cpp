/*
 * Builds a processor's parameters, threads and links to the shared data, takes them down again,
 * and passes loads and saves from the host's calls and the message loop to the load/save thread.
 * Change messages meet in changeListenerCallback(), which starts those jobs or adjusts live mode
 * and then tells the processor's own listeners. The master also gets the effects chain and asks
 * once for its settings; the request stays pending, and isLoading() true, until they are read.
 * Parameter gestures, tracked under their own spin lock, drive live mode and modulation recording.
 */
#include "InternalPlugin.h"

#include "library/LibraryManager.h"

#include "BoundedThreadStop.h"
#include "OpenViews.h"
#include "QuietTimer.h"
#include "TreeContent.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // Set once per process by the first processor that finds a signed-in user.
    std::atomic<bool> refreshingUserData { false };

    // These parameters range from 0 to 1, so whole numbers leave just off and on, which the
    // comparisons with 0 and 1 below rely on.
    void makeSwitch (MidiParam& p)
    {
        p.getParam()->setIntegerOnly (true);
    }
}

InternalPlugin*& InternalPlugin::activeMasterPlugin() noexcept
{
    // One slot per thread, null at first; handing out the reference lets a caller set it, and a
    // processor built on that thread meanwhile takes it as its master.
    static thread_local InternalPlugin* active = nullptr;
    return active;
}

juce::String InternalPlugin::toIdentifierText (const juce::String& text)
{
    // Other characters are dropped, not replaced: "Band-Pass 2" becomes "BandPass2", so two names
    // may end up alike.
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

InternalPlugin::InternalPlugin (const BusesProperties& buses)
    : juce::AudioPluginInstance (buses)
{
    if (auto* master = activeMasterPlugin())
        masterPlugin = master;

    sharedData->refreshStyleSheet();

    // Gain: the value is set while the range is still 0 to 1; setting the range keeps it.
    gainParam.setParamValue (1.0f);
    gainParam.setUnits ("dB");
    gainParam.setRange (-20.0f, 20.0f);

    mixParam.setRange (0.0f, 100.0f);
    mixParam.setUnits ("%");
    mixParam.setDefaultValue (1.0f, true);
    mixParam.setParamValue (100.0f);

    makeSwitch (liveParam);
    liveParam.midiTriggerMode = MidiParam::toggle;
    liveParam.setName ("Live");
    liveParam.addChangeListener (this);

    makeSwitch (enabledParam);
    enabledParam.setName ("Enabled");
    enabledParam.setDefaultValue (1.0f, true);
    enabledParam.setParamValue (1.0f);
    enabledParam.midiTriggerMode = MidiParam::toggle;
    enabledParam.saveScope = MidiParam::saveInSessions;
    enabledParam.addChangeListener (this);

    if (auto* style = StyleSheet::getDefault())
    {
        enabledParam.getParam()->setIconPath (style->powerIcon.getPath());
        enabledParam.getParam()->setOnIconPath (style->powerIcon.getPath());
        enabledParam.getParam()->setColor (style->findColour (StyleSheet::accentColourId), false);
        liveParam.getParam()->setIconPath (style->liveIcon.getPath());
        liveParam.getParam()->setColor (juce::Colours::lightblue, false);
        recordSync.getParam()->setIconPath (style->metronomeIcon.getPath());
        recordSync.getParam()->setOnIconPath (style->metronomeIcon.getPath());
        recordSync.getParam()->setColor (style->findColour (StyleSheet::accentColourId), false);
    }
    enabledParam.sendChangeMessage();

    recordLength.addChangeListener (this);
    recordLength.setQProps (QuantizeBeat, { 0.25f, 4.0f }, 0, false);
    recordLength.setUnits ("meas");
    recordLength.setBeatQuant (BeatQuantizations::straight);
    recordLength.setParamValue (1.0f);
    // The value 1 goes to the middle of the travel, two doublings above 1/4 and two below 4, as
    // "1" is the third of the five texts.
    recordLength.setSkewFactorFromMidPoint (1.0);
    recordLength.valueTexts = { "1/4", "1/2", "1", "2", "4" };
    recordLength.valueTextsAreValues = true;

    makeSwitch (recordSync);
    recordSync.addChangeListener (this);

    inNode.setName ("Plugin");
    outNode.setName ("Plugin");

    // Made before loadRequest and saveRequest are listened to, since changeListenerCallback() uses
    // the thread without a null check.
    loadSaveThread = std::make_unique<PlugLoadSave> (*this);

    apiAdaptor.addChangeListener (this);
    loadRequest.addChangeListener (this);
    saveRequest.addChangeListener (this);

    mods.modify ([] (auto& list) { list.push_back (createModulator (AutoMod::NONE)); });

    apiAdaptor.setUserData (sharedData->getUserData());
    libraryWatcher = std::make_unique<ChangeCallback> (sharedData->getLibrary(), [this] { libraryChanged(); });
    // Comes last, so that other instances reach this one through getInstances() only once the
    // members above are set up.
    sharedData->registerInstance (this);
}

InternalPlugin::~InternalPlugin()
{
    // Comes first, because a call still pending would use the threads and lists taken down below.
    closeMessageThreadCalls();
    sharedData->deregisterInstance (this);

    // Editor windows of the chain's plug-ins must not outlive them (windows of other
    // instances in the same process stay open).
    if (isMaster && effectsHost != nullptr)
        effectsHost->closePluginWindows();

    if (presetScannerThread != nullptr)
        BoundedThreadStop::stop (*presetScannerThread, 10000);

    if (effectsHost != nullptr)
        effectsHost->removeChangeListener (this);

    // The thread's jobs run on this processor, so it has to end before the settings are saved and
    // the modulators cleared.
    BoundedThreadStop::stopForDestruction (*loadSaveThread, 3000);

    // From here on weak holders read null, such as the delayed retry in startPendingSettingsLoad()
    // and the effects built under this master.
    masterReference.clear();

    liveParam.removeChangeListener (this);
    enabledParam.removeChangeListener (this);
    recordLength.removeChangeListener (this);
    recordSync.removeChangeListener (this);
    apiAdaptor.removeChangeListener (this);
    loadRequest.removeChangeListener (this);
    saveRequest.removeChangeListener (this);

    if (isMaster)
    {
        // The dialogs of the instance (modulators, presets, parameters) must not outlive it.
        if (juce::MessageManager::existsAndIsCurrentThread())
            OpenViews::closeSettingsWindows();
        else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([] { OpenViews::closeSettingsWindows(); });

        saveSettings();
    }

    // The registered parameters belong to JUCE's processor, which deletes them after us; the
    // modulators go before the parameters they may refer to.
    mods.modify ([] (auto& list) { list.clear(); });
}

//==============================================================================
void InternalPlugin::initParams()
{
    // Starts behind what is registered already, so a second call adds just the new parameters:
    // with 6 registered of 9, indices 6 to 8 are visited.
    const auto& registered = getParameters();

    for (int i = registered.size(); i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        if (p == nullptr || registered.contains (p))
            continue;

        // Ownership leaves the parameter array before JUCE's processor takes it, or both would
        // delete the parameter.
        params.releaseOwnership (i);
        p->setStepsShownToHost (wrapperType != wrapperType_LV2);
        addHostedParameter (std::unique_ptr<HostedParameter> (p));
        p->addListener (this);
    }

    // The exchange comes last in the condition, so a processor without a signed-in user does not
    // use up the process's one refresh.
    const auto email = sharedData->getEmail();
    if (email != sharedData->getPlaceholderEmail() && ! refreshingUserData.exchange (true))
        refreshUserMeta (false);
}

void InternalPlugin::closeMessageThreadCalls() noexcept
{
    for (auto* call : { &settingsLoadStarter, &presetStepper, &defaultPresetLoader, &factoryPresetLoader })
        call->close();
}

void InternalPlugin::takeStartValuesAsHostDefaults()
{
    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<MidiParam*> (p))
            param->takeValueAsHostDefault();
}

void InternalPlugin::reportValuesToLv2Host() noexcept
{
    if (! isMaster || wrapperType != wrapperType_LV2)
        return;

    for (auto* p : getParameters())
    {
        if (auto* param = dynamic_cast<MidiParam*> (p))
        {
            param->setReportsFromBlocks (true);
            param->reportAgain();
        }
    }
}

void InternalPlugin::refreshUserMeta (bool synchronous)
{
    const auto email = sharedData->getEmail();
    if (email.isEmpty() || email == sharedData->getPlaceholderEmail() || sharedData->getUserData().hasProperty ("id"))
        return;

    auto reply = apiAdaptor.get_VQ_UserInfo (email, synchronous);
    if (synchronous && reply.isValid())
        sharedData->update_VQ_UserData (reply);
}

void InternalPlugin::setAsMasterProcessor (bool master)
{
    // Set first, as loadSettingsIfNeeded() at the end tests it. Passing false clears the flag but
    // leaves a chain already made in place.
    isMaster = master;

    if (master)
    {
        sharedData->registerInstance (this);
        presetSearcher->askForDeepRefresh();
    }

    for (int i = 0; i < getNumParams(); ++i)
        if (auto* p = getControlParameter (i))
            p->setModulationOn (true);

    if (master && effectsHost == nullptr)
    {
        effectsHost = std::make_unique<EffectsHost> (this);
        effectsHost->setName ("FXHost", "Effects Host");
        // The four slots are the ones getParameterName() asks for names. Listening starts after
        // they are made, so making them sends this processor nothing.
        while (effectsHost->getNumEffects() < 4)
            effectsHost->addEffect();
        effectsHost->addChangeListener (this);
    }

    loadSettingsIfNeeded();
}

void InternalPlugin::loadSettingsIfNeeded()
{
    // The master test comes before the exchange, so that a processor asked too early does not
    // spend its one request and can still load once it is the master.
    if (! isMaster || settingsRequested.exchange (true))
        return;

    // The master is usually still being built when it asks (its name and parameters come from
    // the derived class), so the load starts from the message loop once construction is over.
    settingsLoadPending = true;
    // The flag is up before the trigger, so isLoading() holds from the request on, with no gap
    // before the thread starts.
    settingsLoadStarter.trigger();
}

void InternalPlugin::startPendingSettingsLoad()
{
    if (! settingsLoadPending.load())
        return;

    // A state being restored takes the settings on itself when it ends, so they wait until
    // the thread is free rather than run twice.
    if (loadSaveThread->isBusy())
    {
        // Looks again every 20 ms, through a weak reference since the processor may be deleted
        // while the timer runs.
        QuietTimer::callAfterDelay (20, [weak = juce::WeakReference<InternalPlugin> (this)]
        {
            if (weak != nullptr)
                weak->startPendingSettingsLoad();
        });
        return;
    }

    loadSaveThread->startJob (PlugLoadSave::loadSettingsMode, {}, 1000);
}

void InternalPlugin::loadPendingSettings()
{
    if (! settingsLoadPending.load())
        return;

    if (juce::Thread::currentThreadShouldExit())
    {
        settingsLoadStarter.trigger();   // cut short before it began: try again when the thread is free
        return;
    }

    loadSettings();
    settingsLoadPending = false;         // only now, so that isLoading() never drops out in between
}

EffectsHost* InternalPlugin::getEffectsHost()
{
    // Made on first use for the master, without the four slots setAsMasterProcessor() adds; a
    // processor that was never the master gets null, so callers must test for it.
    if (isMaster && effectsHost == nullptr)
    {
        effectsHost = std::make_unique<EffectsHost> (this);
        effectsHost->addChangeListener (this);
    }

    return effectsHost.get();
}

void InternalPlugin::setSetting (const juce::String& key, const juce::var& value)
{
    settingsTree.setProperty (key, value, nullptr);
}

//==============================================================================
void InternalPlugin::focus()
{
    if (isFocused())
        return;

    // The shared focus moves before the instances hear of it, so isFocused() already gives the new
    // answer inside globalFocusChanged().
    sharedData->setFocused (this);

    for (auto* instance : sharedData->getInstances())
        instance->globalFocusChanged();

    sendChangeMessage();
}

bool InternalPlugin::isFocused() const
{
    return sharedData->getFocused() == this;
}

void InternalPlugin::setDirty (bool)
{
    if (metaTree.isValid())
        sendChangeMessage();
}

juce::String InternalPlugin::getCurrentPresetName() const
{
    const auto name = metaTree["name"].toString();
    // The metadata's name wins; the state's "loaded_preset" fills in when it is missing or empty.
    // With neither the result is empty, and getProgramName() falls back to the default preset's
    // name.
    return name.isNotEmpty() ? name : stateTree["loaded_preset"].toString();
}

void InternalPlugin::stopLoadThreads()
{
    BoundedThreadStop::stop (*loadSaveThread, 3000);
}

juce::Identifier InternalPlugin::getPlugID() const
{
    const auto text = toIdentifierText (getName());
    // An identifier must not be empty, so a name with no usable character gives "Plugin".
    return text.isNotEmpty() ? juce::Identifier (text) : juce::Identifier ("Plugin");
}

//==============================================================================
void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    if (newPlayHead == nullptr || newPlayHead == getPlayHead())
        return;

    juce::AudioProcessor::setPlayHead (newPlayHead);
}

bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannelSet();
    const auto out = layout.getMainOutputChannelSet();

    // A processor built without an input bus (an instrument) plays into its output alone.
    if (getBusCount (true) == 0)
        return ! out.isDisabled() && out.size() <= 2;

    // Mono to mono and stereo to stereo pass; mono to stereo is refused, as both sides must be the
    // same set.
    return ! in.isDisabled() && ! out.isDisabled()
        && in.size() <= 2 && out.size() <= 2
        && in == out;
}

const juce::String InternalPlugin::getParameterName (int index)
{
    auto* p = dynamic_cast<MidiParam*> (getParameters()[index]);
    if (p == nullptr)
        return {};

    // The cut to 10 characters comes before the prefix, so the result may be longer: "Cutoff
    // Frequency" in a slot holding "Chorus" gives "(Chorus) Cutoff Fre".
    auto text = p->getName().substring (0, 10);

    if (effectsHost != nullptr)
        for (int slot = 0; slot < 4; ++slot)
            if (auto name = effectsHost->getLoadedPluginNameFor (slot, p); name.isNotEmpty())
                text = "(" + name + ") " + text;

    return text;
}

const juce::String InternalPlugin::getProgramName (int index)
{
    if (index != 0)
        return {};

    const auto name = getCurrentPresetName();
    return name.isNotEmpty() ? name : defaultPresetName;
}

void InternalPlugin::setCurrentProgram (int index)
{
    if (index == 0 && isMaster && wrapperType == wrapperType_LV2)
        factoryPresetLoader.trigger();
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = d.descriptiveName = d.fileOrIdentifier = getName();
    d.uniqueId = pluginId;
    d.lastFileModTime = juce::Time (0);
    d.pluginFormatName = "custom";
    d.manufacturerName = "Harrowmint Software";
    d.category = "Native";
    d.version = "9.0.9";
    d.numInputChannels = getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
    d.isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;
}

juce::Component* InternalPlugin::getDebugView()
{
    sharedData->showDebug = true;
    return nullptr;
}

bool InternalPlugin::loadEffect (std::unique_ptr<juce::PluginDescription> description)
{
    if (auto* host = getEffectsHost())
        return host->loadEffect (std::move (description));

    return false;
}

//==============================================================================
bool InternalPlugin::isLoading() const
{
    // These two cover work not yet on the load/save thread: settings asked for but not started,
    // and a state whose parameters are still being set by its caller.
    if (settingsLoadPending.load() || parametersArriving.load() > 0)
        return true;

    if (loadSaveThread->isBusyWith ({ PlugLoadSave::loadSettingsMode, PlugLoadSave::loadSceneMode }))
        return true;

    return isMaster && effectsHost != nullptr && effectsHost->isLoading();
}

bool InternalPlugin::isSaving() const
{
    return loadSaveThread->isBusyWith ({ PlugLoadSave::savePresetMode });
}

bool InternalPlugin::waitForLoadToFinish (int timeoutMs)
{
    // Waiting on the message thread would hold back the call that starts a pending load.
    if (juce::MessageManager::existsAndIsCurrentThread())
        settingsLoadStarter.flush();

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // The loads are tested before the clock, so true comes back at once when nothing is loading,
    // even with a timeout of 0.
    while (isLoading())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

//==============================================================================
void InternalPlugin::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A load gets a copy, so that later changes to stateTree do not reach the running job; a save
    // gets the tree itself, which ValueTree shares rather than copies. A change in the chain hands
    // it the current play head again.
    if (source == &loadRequest)
        loadSaveThread->startJob (PlugLoadSave::loadSceneMode, stateTree.createCopy(), 3000);
    else if (source == &saveRequest)
        loadSaveThread->startJob (PlugLoadSave::savePresetMode, stateTree, 3000);
    else if (source == &liveParam)
        applyLiveMode();
    else if (effectsHost != nullptr && source == effectsHost.get() && getPlayHead() != nullptr)
        effectsHost->setPlayHead (getPlayHead());

    sendChangeMessage();
}

void InternalPlugin::applyLiveMode()
{
    const auto live = liveParam.getParamValue() != 0.0f;

    if (auto* style = StyleSheet::getDefault())
        enabledParam.getParam()->setColor (live ? juce::Colours::lightblue : style->findColour (StyleSheet::accentColourId), false);

    // Live mode keeps the effect on only while a control is held (see parameterGestureChanged), so
    // its MIDI trigger turns momentary too.
    enabledParam.midiTriggerMode = live ? MidiParam::momentary : MidiParam::toggle;
}

bool InternalPlugin::isAnyParameterGesturing() const
{
    const juce::SpinLock::ScopedLockType sl (gestureLock);
    return ! gesturingParams.isEmpty();
}

void InternalPlugin::parameterGestureChanged (int index, bool starting)
{
    {
        // The lock ends with this block: isAnyParameterGesturing() takes it again below, and a
        // juce::SpinLock cannot be taken twice by one thread.
        const juce::SpinLock::ScopedLockType sl (gestureLock);
        if (starting)
            gesturingParams.addIfNotAlreadyThere (index);
        else
            gesturingParams.removeFirstMatchingValue (index);
    }

    if (starting && recordMods)
        if (auto* p = dynamic_cast<MidiParam*> (getParameters()[index]); p != nullptr && ! p->isMetaParameter())
            startRecordingGesture (*p);

    if (liveParam.getParamValue() == 1.0f)
    {
        const auto anyHeld = isAnyParameterGesturing();
        const auto enabled = enabledParam.getParamValue() != 0.0f;

        // Touching a first control while disabled writes 1; a second finds 1 already and writes
        // nothing; letting go of the last writes 0.
        if (anyHeld != enabled)
        {
            enabledParam.startGesture();
            enabledParam.setParamValue (anyHeld ? 1.0f : 0.0f);
            enabledParam.endGesture();
        }
    }
}

void InternalPlugin::parameterValueChanged (int, float) {}

void InternalPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Read as a load reads them: a save of the untouched preset writes some children elsewhere.
    if (! TreeContent::same (stateTree, presetTree) || isLoadingOrSaving())
        return;

    // Only a change made while the state still reads as the preset gets this far; once they
    // differ, further edits are not announced here. The parameter is found by the tree's identity,
    // not its content.
    for (int i = 0; i < getNumParams(); ++i)
    {
        auto* p = getControlParameter (i);
        if (p == nullptr || p->paramState != tree)
            continue;

        if (! p->isMetaParameter() && metaTree.isValid())
            sendChangeMessage();
        return;
    }
}
