/*
 * Keeps what the plug-in instances of one process share: settings, the known plug-in list, the
 * audio device with its rate and block size, the library and the preview player. The constructor
 * loads the stored state, and the destructor stops listening, saves the user data and then frees
 * the larger parts in a set order. The command manager, plug-in formats and device manager are
 * made on first use, on the message thread. Changes to the device or the plug-in list come back
 * through changeListenerCallback, which stores them. Only the instance list is guarded by a lock
 * here.
 */
#include "MySharedData.h"

#include "BoundedXmlRead.h"
#include "CrashLog.h"
#include "InstallerArchives.h"
#include "NativePlugins.h"
#include "framework/views/PluginListWindow.h"
#include "SafeFileWriter.h"
#include "StrictTreeReader.h"
#include "globals.h"
#include "library/LibraryManager.h"
#include "online/ServiceConnection.h"
#include "library/PreviewPlayer.h"
#include "ui/style/StyleSheet.h"

MySharedData::MySharedData()
    : user (systemSettings, getCurrentProductName(), (double) getCurrentProductVersion())
{
    systemSettings.loadFrom (SystemSettings::getDefaultFile());

    refreshStyleSheet();
    workingDirectory = SharedFolders::getDesktop().getFullPathName();
    // Starting values until a device reports its own; initAudioDevice and audioDeviceChanged
    // replace them only with positive ones.
    setDeviceSetup (44100.0, 512);

    // Made before anything can ask for it: the audio thread may be the first to reach it.
    previewPlayer = std::make_unique<AudioPlayer>();
    library = std::make_unique<LibraryManager>();

    // Listening starts before the load, so entries added while loading also send a change message,
    // and the list file is rewritten once that message is delivered.
    knownPluginList.addChangeListener (this);
    loadPluginList();
    CrashLog::install();
    loadUserData();
    checkForNewInstallers();
}

MySharedData::~MySharedData()
{
    // The broadcasters hold a plain pointer to this object, so it is taken off them before
    // anything is torn down. The device manager exists only if something asked for it.
    knownPluginList.removeChangeListener (this);
    if (deviceManager != nullptr)
        deviceManager->removeChangeListener (this);

    saveUserData();

    // Explicit resets fix the order whatever the order of declaration: deleting the device manager
    // closes its device before the preview player is freed.
    library.reset();
    deviceManager.reset();
    previewPlayer.reset();
}

juce::ApplicationCommandManager& MySharedData::getCommandManager()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (commandManager == nullptr)
    {
        commandManager = std::make_unique<juce::ApplicationCommandManager>();
        // This calls back into getAllCommands and getCommandInfo, so a new command must be added
        // to both, and to perform, to work.
        commandManager->registerAllCommandsForTarget (this);
        commandManager->setFirstCommandTarget (this);
    }

    return *commandManager;
}

//==============================================================================
void MySharedData::registerInstance (InternalPlugin* p)
{
    const juce::ScopedLock sl (instanceLock);
    // Registering twice keeps one entry, so a single deregisterInstance is enough.
    instances.addIfNotAlreadyThere (p);
}

void MySharedData::deregisterInstance (InternalPlugin* p)
{
    const juce::ScopedLock sl (instanceLock);
    instances.removeAllInstancesOf (p);
}

// Returns a copy made under the lock, so callers can walk it without holding the lock. The
// pointers are not owned: an instance deleted meanwhile leaves a dangling one in the copy.
juce::Array<InternalPlugin*> MySharedData::getInstances() const
{
    const juce::ScopedLock sl (instanceLock);
    return instances;
}

void MySharedData::setFocused (juce::WeakReference<InternalPlugin> p)
{
    // Held weakly, so getFocused gives nullptr once the focused processor has been deleted, with
    // no call needed to clear it.
    focusedProcessor = std::move (p);
}

InternalPlugin* MySharedData::getFocused() const
{
    return focusedProcessor.get();
}

//==============================================================================
juce::File MySharedData::getSettingsFileFor (const juce::String& pluginName)
{
    return SharedFolders::getUserFolder ("Settings").getChildFile (pluginName + ".settings");
}

// The first request for a name reads its file and keeps the tree under allSettings; later ones get
// that same node. Value trees share their data, so a property set by one caller is seen by the
// others. Setting one does not write the file here.
juce::ValueTree MySharedData::getSettingsFor (const juce::String& pluginName)
{
    // An Identifier must not be empty, so an empty name shares the entry and the file of "Plugin".
    const auto name = pluginName.isNotEmpty() ? pluginName : juce::String ("Plugin");
    const juce::Identifier type (name);

    if (auto existing = allSettings.getChildWithName (type); existing.isValid())
        return existing;

    // Only properties and children are copied from the file, so the entry keeps the type it is
    // looked up by, even if the stored root has another.
    juce::ValueTree entry (type);
    const auto file = getSettingsFileFor (name);

    if (file.existsAsFile())
    {
        juce::MemoryBlock data;
        if (file.loadFileAsData (data) && data.getSize() > 0)
        {
            const auto stored = readWholeValueTree (data.getData(), data.getSize());
            if (stored.isValid())
                entry.copyPropertiesAndChildrenFrom (stored, nullptr);
            else
                juce::Logger::writeToLog ("Ignoring unreadable settings file " + file.getFullPathName());
        }
    }

    // Added even when the file is missing or unreadable, so the disk is tried, and a failure
    // logged, once per name.
    allSettings.appendChild (entry, nullptr);
    return entry;
}

//==============================================================================
juce::File MySharedData::getPluginListFile()
{
    return SharedFolders::getUserRoot().getChildFile ("plugins.xml");
}

void MySharedData::loadPluginList()
{
    const auto file = getPluginListFile();

    if (file.existsAsFile())
    {
        std::unique_ptr<juce::XmlElement> xml;
        const auto read = BoundedXmlRead::parseFile (file, maxPluginListBytes, xml);

        if (read.wasOk())
            knownPluginList.recreateFromXml (*xml);
        else if (file.getSize() > 0)
        {
            // The list is rewritten on its next change; keep the damaged file for the user.
            const auto kept = file.getSiblingFile ("plugins.xml.unreadable");
            // The kept copy has a fixed name, so a list damaged later replaces the one kept
            // before.
            file.copyFileTo (kept);
            juce::Logger::writeToLog ("The plug-in list cannot be read (" + read.getErrorMessage() + "); it is kept as "
                                      + kept.getFullPathName() + " and only the internal effects are listed");
        }
    }

    // Must follow recreateFromXml, which clears the list first. It runs whether or not a file was
    // read, so a first start has these entries too.
    AddNativePlugs (&knownPluginList);
}

void MySharedData::writePluginList()
{
    // A failed save is only logged; the list in memory stays as it is, and its next change tries
    // again.
    if (auto xml = knownPluginList.createXml())
        if (auto r = SafeFileWriter::replaceWithText (getPluginListFile(), xml->toString()); r.failed())
            juce::Logger::writeToLog ("Cannot save the plug-in list: " + r.getErrorMessage());
}

void MySharedData::clearPluginList()
{
    // Clearing drops the native entries as well, so they are put back at once. The file is written
    // later, by the change message.
    knownPluginList.clear();
    AddNativePlugs (&knownPluginList);
}

namespace
{
    // Gives one kind of plug-in in the known list's order. With A, B and C added in turn, temp
    // holds C, B, A, and reversing gives A, B, C again.
    juce::Array<juce::PluginDescription> listOf (const juce::KnownPluginList& known, bool instruments)
    {
        juce::KnownPluginList temp;
        for (auto& d : known.getTypes())
            if (d.isInstrument == instruments)
                temp.addType (d);

        auto types = temp.getTypes();
        // addType puts each new entry first; give them back in the known list's order.
        std::reverse (types.begin(), types.end());
        return types;
    }
}

juce::AudioPluginFormatManager& MySharedData::getFormatManager()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (formatManager.getNumFormats() == 0)
    {
        // The manager takes ownership of the formats. This one is added in every build, so the
        // count is never 0 afterwards and the block runs once.
        formatManager.addFormat (new juce::VST3PluginFormat());
       #if JUCE_PLUGINHOST_LV2
        formatManager.addFormat (new juce::LV2PluginFormat());
       #endif
    }

    return formatManager;
}

juce::Array<juce::PluginDescription> MySharedData::getEffectsList() const     { return listOf (knownPluginList, false); }
juce::Array<juce::PluginDescription> MySharedData::getInstrumentsList() const { return listOf (knownPluginList, true); }

// Change messages arrive later on the message thread, and several sent in a row are merged, so a
// scan that adds many plug-ins does not write the file for each.
void MySharedData::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &knownPluginList)
        writePluginList();
    else if (deviceManager != nullptr && source == deviceManager.get())
        audioDeviceChanged();
}

//==============================================================================
juce::AudioDeviceManager& MySharedData::getDeviceManager()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (deviceManager == nullptr)
    {
        deviceManager = std::make_unique<juce::AudioDeviceManager>();
        // Added before any device is opened, so the first opening is heard too.
        deviceManager->addChangeListener (this);
    }

    return *deviceManager;
}

void MySharedData::initAudioDevice (int inputs, int outputs)
{
    auto& devices = getDeviceManager();
    auto* current = devices.getCurrentAudioDevice();

    // A negative count stands for the inputs now active, or 1 without a device, so a first call
    // with -1 asks for the recording permission unless it is granted. The answer is not waited
    // for.
    if (inputs < 0)
        inputs = current != nullptr ? current->getActiveInputChannels().countNumberOfSetBits() : 1;

    if (outputs < 0)
        outputs = current != nullptr ? current->getActiveOutputChannels().countNumberOfSetBits() : 2;

    if (inputs > 0 && ! juce::RuntimePermissions::isGranted (juce::RuntimePermissions::recordAudio))
        juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio, [] (bool) {});

    // Whatever the counts, the device opens with two of each: the processors are stereo. The
    // remembered setup is text from a settings file, read as any XML from outside.
    const auto remembered = getSettingsFor (getCurrentProductName())["audioDevice"].toString();
    if (remembered.isNotEmpty())
    {
        std::unique_ptr<juce::XmlElement> state;
        if (const auto read = BoundedXmlRead::parse (remembered, state); read.wasOk())
            devices.initialise (2, 2, state.get(), true);
        else
            juce::Logger::writeToLog ("The remembered audio device setup " + read.getErrorMessage() + "; the default device is opened");
    }

    // Reached without a device when nothing was remembered, the setup could not be parsed, or
    // opening it failed. A device that is already open is kept.
    if (devices.getCurrentAudioDevice() == nullptr)
        devices.initialise (2, 2, nullptr, true);

    // A machine without a device leaves the working rate alone: a rate of 0 would stop every
    // processor's timing (the change message of a device that did open sets it).
    if (const auto setup = devices.getAudioDeviceSetup(); setup.sampleRate > 0.0 && setup.bufferSize > 0)
        setDeviceSetup (setup.sampleRate, setup.bufferSize);
}

void MySharedData::audioDeviceChanged()
{
    // A device that closed, or one that has not started yet, leaves everything as it is.
    const auto setup = deviceManager->getAudioDeviceSetup();
    if (setup.sampleRate <= 0.0 || setup.bufferSize <= 0)
        return;

    setDeviceSetup (setup.sampleRate, setup.bufferSize);

    midiInputs = juce::MidiInput::getAvailableDevices();
    midiOutputs = juce::MidiOutput::getAvailableDevices();

    // createStateXml gives nullptr while no setup has been chosen explicitly; the property then
    // keeps its earlier value. initAudioDevice reads it back.
    if (const auto state = deviceManager->createStateXml())
        getSettingsFor (getCurrentProductName()).setProperty ("audioDevice", state->toString(), nullptr);

    previewPlayer->prepareToPlay (setup.bufferSize, setup.sampleRate);
}

//==============================================================================
void MySharedData::setDeviceSetup (double sampleRate, int blockSize) noexcept
{
    // Two separate relaxed stores: another thread may briefly see the new rate with the old block
    // size, so neither value vouches for the other.
    deviceSampleRate.store (sampleRate, std::memory_order_relaxed);
    deviceBlockSize.store (blockSize, std::memory_order_relaxed);
}

int MySharedData::getMeasureLengthSamples() const
{
    const auto rate = getSampleRate();
    if (rate == 0.0)
        return 44100;

    const auto pos = playHead.getPosition();
    if (! pos.hasValue() || ! pos->getTimeSignature().hasValue())
        return 44100;

    // At 44100 Hz, 120 bpm and 4/4 a beat is 0.5 s, so the result is 44100 * 0.5 * 4 = 88200
    // samples. The numerator is held to 2 to 20, and a missing or zero tempo counts as 120 bpm.
    const auto beats = juce::jlimit (2, 20, pos->getTimeSignature()->numerator);
    const auto beat = pos->getBpm().hasValue() && *pos->getBpm() > 0.0 ? 60.0 / *pos->getBpm() : 0.5;
    return (int) (rate * beat * beats);
}

//==============================================================================
LibraryManager& MySharedData::getLibrary()
{
    return *library;
}

AudioPlayer& MySharedData::getPreviewPlayer()
{
    return *previewPlayer;
}

// Can be called repeatedly: a StyleSheet that is already the default is kept, and a new one is
// made only when another look-and-feel is in place.
void MySharedData::refreshStyleSheet()
{
    // JUCE's default look-and-feel holds no ownership; the style sheet deletes itself at
    // shutdown (it is a DeletedAtShutdown).
    if (dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());
}

//==============================================================================
juce::File MySharedData::getUserDataFile()
{
    return SharedFolders::getUserFolder ("Settings").getChildFile ("user");
}

void MySharedData::loadUserData()
{
    user.load (getUserDataFile(), workingDirectory);
}

void MySharedData::saveUserData()
{
    // Within the first ten seconds of the system's uptime nothing is written.
    if (juce::Time::getMillisecondCounter() < 10000)
        return;

    if (auto r = user.save (getUserDataFile(), workingDirectory); r.failed())
        juce::Logger::writeToLog ("Cannot save the user data: " + r.getErrorMessage());
}

bool MySharedData::isOnline() const noexcept
{
    return ServiceConnection::isServiceReachable();
}

void MySharedData::checkForNewInstallers()
{
    InstallerArchives (SharedFolders::getUserRoot()).checkForNewInstallers();
}

//==============================================================================
void MySharedData::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (managePluginsCommand);
    commands.add (downloadPluginsCommand);
}

// An id that is neither of the two leaves info as it came.
void MySharedData::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    if (id == managePluginsCommand)
        info.setInfo ("Manage Plugins", "Manage the plugin list", "General", 0);
    else if (id == downloadPluginsCommand)
        info.setInfo ("Download Plugins", {}, "General", 0);
}

bool MySharedData::perform (const InvocationInfo& info)
{
    if (info.commandID == managePluginsCommand)
    {
        new PluginListWindow();   // owns itself until closed
        return true;
    }

    if (info.commandID == downloadPluginsCommand)
    {
        systemSettings.productsPage.launchInDefaultBrowser();
        return true;
    }

    // False tells the command manager that the command was not handled here, so it can try the
    // next target.
    return false;
}
