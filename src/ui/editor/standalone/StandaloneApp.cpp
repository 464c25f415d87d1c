// The Standalone application: JUCE's standalone plug-in application with the product's own
// main window (StandaloneWindow), which keeps the editor's limits whatever resizes it.

#include "ScreenMap.h"
#include "StandaloneWindow.h"

#include "framework/InternalPlugin.h"
#include "ui/style/DisplayRefreshCap.h"


namespace StandaloneAppDetail
{
    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
            options.folderName = "~/.config";
            properties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override           { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override        { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override                 { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            DisplayRefreshCap::apply();
            window = std::make_unique<StandaloneWindow> (getApplicationName(), properties.getUserSettings());
            window->setVisible (true);

            askForDefaultPreset();
            screenMap = ScreenMap::fromEnvironment();
        }

        void shutdown() override
        {
            screenMap.reset();
            window.reset();
            properties.saveIfNeeded();
        }

        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->pluginHolder->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (100, []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        /** A restored session names its sound; otherwise every audio block asks for the default
            preset until it loads, and without an audio device no block comes: the application
            asks in their place. */
        void askForDefaultPreset()
        {
            auto* plugin = window != nullptr ? dynamic_cast<InternalPlugin*> (window->getAudioProcessor()) : nullptr;
            if (plugin == nullptr || ! plugin->loadsDefaultPreset || plugin->loadRequested.load())
                return;

            // Asked again while the processor is busy (with its settings, at start).
            plugin->postDefaultPresetLoad();
            juce::Timer::callAfterDelay (250, [this] { askForDefaultPreset(); });
        }

        juce::ApplicationProperties properties;
        std::unique_ptr<StandaloneWindow> window;
        std::unique_ptr<ScreenMap> screenMap;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneAppDetail::StandaloneApp(); }
