// lumenara-render: the offline host. Loads the plug-in through its entry point (or hosts one of
// its internal effects instead) and renders MIDI and audio to a WAV file, with the message
// thread running as in a real host.
//
// Exit status: 0 when the job was done, 2 for options refused before anything was loaded,
// 1 for a job that failed later. A failed job leaves no output file.

#include "ClipPlayerHosting.h"
#include "EffectHosting.h"
#include "OfflineRenderer.h"
#include "ParameterSetting.h"
#include "PendingOutputs.h"
#include "PresetHosting.h"

#include "ui/style/WindowManagerAtoms.h"

#include <cstdlib>
#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace RenderMain
{
    /** Plays the host's audio thread while the main thread runs the message loop: prepares the
        job, then renders it, or only lists the parameters as the job's loads left them. */
    class RenderThread final : public juce::Thread
    {
    public:
        RenderThread (lumenara::render::OfflineRenderer& r, juce::AudioProcessor& p, bool listOnly)
            : juce::Thread ("lumenara-render audio"), renderer (r), processor (p), listParameters (listOnly) {}

        void run() override
        {
            result = renderer.prepare();

            if (result.wasOk() && listParameters)
            {
                if (auto* plugin = dynamic_cast<InternalPlugin*> (&processor))
                    lumenara::render::LoadWaiter::runOnMessageThread ([&] { listing = lumenara::render::describeParameters (*plugin); });
            }
            else if (result.wasOk())
            {
                if (showEditor)
                    lumenara::render::LoadWaiter::runOnMessageThread ([this] { window = std::make_unique<EditorWindow> (processor, renderer); });

                result = renderer.render();

                if (showEditor)
                    lumenara::render::LoadWaiter::runOnMessageThread ([this] { window.reset(); });
            }

            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        }

        juce::Result result { juce::Result::ok() };
        juce::String listing;
        bool showEditor = false;

    private:
        /** The processor's editor on the desktop; closing it ends the render. */
        struct EditorWindow final : juce::DocumentWindow
        {
            EditorWindow (juce::AudioProcessor& p, lumenara::render::OfflineRenderer& r)
                : juce::DocumentWindow (p.getName(), juce::Colours::black, juce::DocumentWindow::closeButton), renderer (r)
            {
                setUsingNativeTitleBar (false);
                if (auto* editor = p.createEditorIfNeeded())
                    setContentOwned (editor, true);
                setResizable (true, false);
                setTopLeftPosition (40, 40);
                setVisible (true);
            }

            ~EditorWindow() override { clearContentComponent(); }

            void closeButtonPressed() override { renderer.requestStop(); }

            lumenara::render::OfflineRenderer& renderer;
        };

        std::unique_ptr<EditorWindow> window;

        lumenara::render::OfflineRenderer& renderer;
        juce::AudioProcessor& processor;
        const bool listParameters;
    };

    /** Whether loading can give the processor parameter names it does not have yet: effects
        loaded into its chain rename its effect macros, and so may a state or preset. */
    bool namesMayComeWithLoads (InternalPlugin& plugin, const lumenara::render::RenderOptions& options)
    {
        return ! options.chainEffects.isEmpty() || options.presetName.isNotEmpty() || options.loadState != juce::File()
            || (plugin.loadsDefaultPreset && plugin.getPresetFile (plugin.defaultPresetName).existsAsFile());
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::CharPointer_UTF8 (argv[i]));

    const auto parsed = lumenara::render::parseRenderOptions (args, juce::File::getCurrentWorkingDirectory());

    if (! parsed.ok())
    {
        std::cerr << "lumenara-render: " << parsed.error << std::endl;
        return 2;
    }

    if (parsed.options.showHelp)
    {
        std::cout << lumenara::render::renderUsage();
        return 0;
    }

    // Rendering needs nothing from the maker's service, and asking it for the content list would
    // load the network stack and send a request on every run: the service stays off unless
    // LUMENARA_SERVICE_URL names one.
    ::setenv ("LUMENARA_SERVICE_URL", "", 0);

    // The editor's window sets properties under names that only a window manager creates: on a
    // display without one (Xvfb on a build machine) they are made here, before JUCE connects.
    const auto& asked = parsed.options;
    if (asked.showEditor && ! (asked.listParameters || asked.listPresets || asked.listEffects) && ! WindowManagerAtoms::ensure())
    {
        std::cerr << "lumenara-render: --show-editor needs an X display, and DISPLAY names none that opens" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    auto options = parsed.options;

    if (options.listEffects)
    {
        for (const auto& effect : lumenara::render::listInternalEffects())
            std::cout << effect.type << '\t' << effect.name << '\n';
        return 0;
    }

    auto refuse = [] (const juce::Result& r) { std::cerr << "lumenara-render: " << r.getErrorMessage() << std::endl; return 2; };

    std::unique_ptr<juce::AudioProcessor> processor;
    if (lumenara::render::isClipPlayerName (options.processorName))
    {
        processor = lumenara::render::createClipPlayer();
    }
    else if (options.processorName.isNotEmpty())
    {
        lumenara::render::InternalEffectEntry effect;
        if (auto r = lumenara::render::findInternalEffect (options.processorName, effect); r.failed())
            return refuse (r);
        processor = lumenara::render::createHostedEffect (effect.type);
    }
    else
    {
        processor.reset (createPluginFilter());
    }

    if (processor == nullptr)
    {
        std::cerr << "lumenara-render: the plug-in entry returned no processor" << std::endl;
        return 1;
    }

    // Every name is checked before anything is loaded or rendered.
    for (const auto& name : options.chainEffects)
    {
        lumenara::render::InternalEffectEntry effect;
        if (auto r = lumenara::render::findInternalEffect (name, effect); r.failed())
            return refuse (r);
    }

    if (auto* plugin = dynamic_cast<InternalPlugin*> (processor.get()))
    {
        if (auto r = lumenara::render::resolveParameterNames (*plugin, options.parameters, RenderMain::namesMayComeWithLoads (*plugin, options));
            r.failed())
            return refuse (r);

        if (options.listPresets)
        {
            std::cout << lumenara::render::describePresets (*plugin);
            return 0;
        }

        if (options.presetName.isNotEmpty())
            if (auto r = lumenara::render::checkPresetName (*plugin, options.presetName); r.failed())
                return refuse (r);

        if (options.savePresetName.isNotEmpty() && ! options.listParameters)
            if (auto r = lumenara::render::checkPresetNameToSave (*plugin, options.savePresetName); r.failed())
                return refuse (r);
    }

    // From here on files are written; whatever ends the process removes those not yet in place.
    lumenara::render::PendingOutputs::install();

    lumenara::render::OfflineRenderer renderer (*processor, options);
    RenderMain::RenderThread thread (renderer, *processor, options.listParameters);
    thread.showEditor = options.showEditor && ! options.listParameters;
    thread.startThread();
    juce::MessageManager::getInstance()->runDispatchLoop();
    thread.waitForThreadToExit (-1);

    processor.reset();

    if (thread.result.failed())
    {
        std::cerr << "lumenara-render: " << thread.result.getErrorMessage() << std::endl;
        return 1;
    }

    if (options.listParameters)
    {
        std::cout << thread.listing;
        return 0;
    }

    std::cout << "wrote " << options.output.getFullPathName() << " ("
              << juce::String ((double) renderer.getSamplesWritten() / options.sampleRate, 2) << " s at "
              << options.sampleRate << " Hz)" << std::endl;

    if (renderer.getSavedPreset() != juce::File())
        std::cout << "saved the preset " << options.savePresetName.quoted() << " as "
                  << renderer.getSavedPreset().getFullPathName() << std::endl;
    return 0;
}
