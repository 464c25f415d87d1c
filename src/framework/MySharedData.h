#pragma once

#include "CustomPlayHead.h"
#include "MidiMonitor.h"
#include "SystemSettings.h"
#include "UserData.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;
class LibraryManager;
class MidiParam;
class AudioPlayer;
class AutoMod;

/** The one object of process-wide state behind every processor, effect slot and view: user
    data and the settings cache, the known plug-in list, the shared transport, the working
    rate and block size (and a device of its own for a use without a host), the registry of
    live processors, the staff switches, the content library and the preview player, and two
    commands.

    Never created directly: every holder keeps a juce::SharedResourcePointer<MySharedData>, so
    the first holder creates it and the last one destroys it. */
class MySharedData : public juce::ChangeListener,
                     public juce::ApplicationCommandTarget
{
public:
    MySharedData();
    ~MySharedData() override;

    enum CommandIDs
    {
        managePluginsCommand = 204,
        downloadPluginsCommand = 208
    };

    //==========================================================================
    void registerInstance (InternalPlugin*);
    void deregisterInstance (InternalPlugin*);
    juce::Array<InternalPlugin*> getInstances() const;

    /** Makes a processor the focused one (null allowed). The processor taking the focus tells
        the registered ones (InternalPlugin::focus): the shared data knows processors only by
        name, so that it stands below them. */
    void setFocused (juce::WeakReference<InternalPlugin>);
    InternalPlugin* getFocused() const;

    /** The per-plugin settings of a name, shared by every holder; read from its file on first use. */
    juce::ValueTree getSettingsFor (const juce::String& pluginName);
    static juce::File getSettingsFileFor (const juce::String& pluginName);

    //==========================================================================
    /** The formats that scan for and open external plug-ins (VST3, then LV2). Made on the first
        call: making the LV2 format reads every LV2 bundle of the machine, which a process that
        hosts no plug-in never needs. Message thread. */
    juce::AudioPluginFormatManager& getFormatManager();

    juce::Array<juce::PluginDescription> getEffectsList() const;
    juce::Array<juce::PluginDescription> getInstrumentsList() const;
    void clearPluginList();
    void loadPluginList();
    static juce::File getPluginListFile();

    /** The largest plug-in list read: thousands of plug-ins' descriptions. */
    static constexpr juce::int64 maxPluginListBytes = juce::int64 (64) * 1024 * 1024;

    //==========================================================================
    /** The working rate and block size of the process: 44100 Hz and 512 until the master
        prepares. Written by the master's preparation, read from any thread. */
    void setDeviceSetup (double sampleRate, int blockSize) noexcept;
    double getSampleRate() const noexcept { return deviceSampleRate.load (std::memory_order_relaxed); }
    int getBlockSize() const noexcept     { return deviceBlockSize.load (std::memory_order_relaxed); }

    /** One bar in samples at the working rate and the transport's tempo and metre. */
    int getMeasureLengthSamples() const;

    //==========================================================================
    // An audio device of the process's own, for a use without a host (in a host, the host's
    // device plays and none of this is made). Message thread.

    /** The device manager, made (and followed) on first use. */
    juce::AudioDeviceManager& getDeviceManager();

    /** Opens an audio device of two inputs and two outputs: the one the product's settings
        remember ("audioDevice", read as BoundedXmlRead reads XML from outside and left aside
        with a line in the log when refused), else the system's default. Negative counts stand
        for what the open device has; the counts only decide whether microphone access is asked for.
        Once a device plays, the working rate and block size follow it (see
        changeListenerCallback); without one they stay as they are. */
    void initAudioDevice (int inputs, int outputs);

    /** The MIDI devices present when the audio device last changed. */
    const juce::Array<juce::MidiDeviceInfo>& getMidiInputs() const noexcept    { return midiInputs; }
    const juce::Array<juce::MidiDeviceInfo>& getMidiOutputs() const noexcept   { return midiOutputs; }

    //==========================================================================
    LibraryManager& getLibrary();
    AudioPlayer& getPreviewPlayer();
    void refreshStyleSheet();
    static juce::String getCurrentProductName() { return "Lumenara Synth"; }
    static float getCurrentProductVersion() noexcept { return 9.09f; }

    //==========================================================================
    void loadUserData();
    void saveUserData();
    static juce::File getUserDataFile();
    juce::ValueTree getUserData() const { return user.getTree(); }
    int getUserId() const               { return user.getUserId(); }
    bool is_Logged_In() const           { return user.is_Logged_In(); }
    juce::String getEmail() const       { return user.getEmail(); }
    /** The address of an account used here before; empty when there is none (the placeholder
        address that getEmail gives then is no account's). */
    juce::String getAccountEmail() const { const auto e = getEmail(); return e == getPlaceholderEmail() ? juce::String() : e; }
    juce::String getUserName() const    { return user.getUserName(); }
    float getUserBalance() const        { return user.getUserBalance(); }
    void setUserBalance (int b)         { user.setUserBalance (b); }
    /** Empties the user data (this product's installed record stays) and writes it to its file
        at once, so a signed-out account is not signed in again at the next start. */
    void logout()                       { user.logout(); saveUserData(); }
    void update_VQ_UserData (const juce::ValueTree& reply) { user.update_VQ_UserData (reply); }
    juce::ValueTree getProductNode()    { return user.getProductNode(); }
    bool isUserAdmin() const            { return user.isUserAdmin(); }
    juce::Rectangle<int> getSavedBounds (const juce::String& name) const          { return user.getSavedBounds (name); }
    void setSavedBounds (const juce::String& name, juce::Rectangle<int> bounds)   { user.setSavedBounds (name, bounds); }
    const juce::String& getPlaceholderEmail() const noexcept { return systemSettings.placeholderEmail; }

    void checkForNewInstallers();

    /** Nothing to do: the signed-in user's data is asked for by the first processor that
        registers its parameters (InternalPlugin::initParams). */
    void refreshUserData() {}

    /** The online flag: whether the service answered the latest request of any client of the
        process (true until one finds it unreachable). Any thread. */
    bool isOnline() const noexcept;

    /** The commands of the effect menus, made on first use. Message thread. Made lazily
        because a command manager brings up the desktop, and with it the windowing libraries
        and a settings probe that processors rendering without a window never need. */
    juce::ApplicationCommandManager& getCommandManager();

    //==========================================================================
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>&) override;
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform (const InvocationInfo&) override;

    //==========================================================================
    juce::ValueTree allSettings { "ALLSettings" };
    bool showDebug = false;
    bool hideSearchOverlay = true;
    bool highlightControls = false;
    juce::Colour highlightColour { 0xff0000ff };
    std::atomic<bool> noGraphPainting { false };
    std::atomic<bool> noAudioProcessing { false };
    /** While on, only clip players whose output "Solo" is on are mixed (a mixer of players sets it). */
    std::atomic<bool> soloActive { false };

    // Modulation linking, message thread only: the parameter whose control was pressed last
    // (the modulation views follow it), and while linkMode is on, the modulator waiting to be
    // linked to the next control clicked and its colour.
    juce::WeakReference<MidiParam> lastTouchedParam;
    bool linkMode = false;
    juce::Colour linkColour;
    juce::WeakReference<AutoMod> linkingMod;

    juce::KnownPluginList knownPluginList;
    MidiMonitor midiMonitor;
    CustomPlayHead playHead;
    juce::String workingDirectory;
    SystemSettings systemSettings;

private:
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void writePluginList();
    void audioDeviceChanged();

    juce::Array<InternalPlugin*> instances;
    juce::CriticalSection instanceLock;
    juce::WeakReference<InternalPlugin> focusedProcessor;

    std::atomic<double> deviceSampleRate { 44100.0 };
    std::atomic<int> deviceBlockSize { 512 };

    juce::AudioPluginFormatManager formatManager;   // empty until getFormatManager
    UserData user;
    std::unique_ptr<AudioPlayer> previewPlayer;
    std::unique_ptr<LibraryManager> library;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    juce::Array<juce::MidiDeviceInfo> midiInputs, midiOutputs;

    JUCE_DECLARE_NON_COPYABLE (MySharedData)
};
