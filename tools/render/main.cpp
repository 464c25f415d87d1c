// lumenara-render: the offline host. Loads the plug-in through its entry point (or hosts one of
// its internal effects instead) and renders MIDI and audio to a WAV file, with the message
// thread running as in a real host.

#include "ClipPlayerHosting.h"
#include "EffectHosting.h"
#include "OfflineRenderer.h"
#include "ParameterSetting.h"
#include "PresetHosting.h"

#include <iostream>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    /** Plays the host's audio thread while the main thread runs the message loop. */
    class RenderThread final : public juce::Thread
    {
    public:
        RenderThread (lumenara::render::OfflineRenderer& r) : juce::Thread ("lumenara-render audio"), renderer (r) {}

        void run() override
        {
            result = renderer.run();
            juce::MessageManager::callAsync ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
        }

        juce::Result result { juce::Result::ok() };

    private:
        lumenara::render::OfflineRenderer& renderer;
    };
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

    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto& options = parsed.options;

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

    // Every name is checked before anything is rendered.
    for (const auto& name : options.chainEffects)
    {
        lumenara::render::InternalEffectEntry effect;
        if (auto r = lumenara::render::findInternalEffect (name, effect); r.failed())
            return refuse (r);
    }

    if (auto* plugin = dynamic_cast<InternalPlugin*> (processor.get()))
    {
        if (auto r = lumenara::render::checkParameters (*plugin, options.parameters); r.failed())
            return refuse (r);

        if (options.listParameters)
        {
            lumenara::render::applyParameters (*plugin, options.parameters);
            std::cout << lumenara::render::describeParameters (*plugin);
            return 0;
        }

        if (options.listPresets)
        {
            std::cout << lumenara::render::describePresets (*plugin);
            return 0;
        }

        // A name that is not there is refused before anything is rendered.
        if (options.presetName.isNotEmpty())
            if (auto r = lumenara::render::checkPresetName (*plugin, options.presetName); r.failed())
                return refuse (r);
    }

    lumenara::render::OfflineRenderer renderer (*processor, parsed.options);
    RenderThread thread (renderer);
    thread.startThread();
    juce::MessageManager::getInstance()->runDispatchLoop();
    thread.waitForThreadToExit (-1);

    processor.reset();

    if (thread.result.failed())
    {
        std::cerr << "lumenara-render: " << thread.result.getErrorMessage() << std::endl;
        return 1;
    }

    std::cout << "wrote " << parsed.options.output.getFullPathName() << " ("
              << juce::String ((double) renderer.getSamplesWritten() / parsed.options.sampleRate, 2) << " s at "
              << parsed.options.sampleRate << " Hz)" << std::endl;

    if (renderer.getSavedPreset() != juce::File())
        std::cout << "saved the preset " << parsed.options.savePresetName.quoted() << " as "
                  << renderer.getSavedPreset().getFullPathName() << std::endl;
    return 0;
}
