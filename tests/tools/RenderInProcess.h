#pragma once

// The offline renderer run inside the test program, as lumenara-render runs it.

#include "EffectHosting.h"
#include "OfflineRenderer.h"

#include "support/MessagePump.h"

#include <atomic>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace renderinprocess
{
    /** The synthesizer on its default instrument, which the tests otherwise leave out. */
    inline std::unique_ptr<juce::AudioProcessor> createSynthWithDefaultInstrument()
    {
        ::unsetenv ("LUMENARA_DEFAULT_INSTRUMENT");
        std::unique_ptr<juce::AudioProcessor> synth (createPluginFilter());
        ::setenv ("LUMENARA_DEFAULT_INSTRUMENT", "", 1);
        return synth;
    }

    /** An effect type alone on a 440 Hz tone for some seconds, into effect.wav in a folder.
        Every render restores the state of one new instance (effect.state in the folder), so
        that an effect drawing its own random phases or noise draws the same ones each time;
        options.loadState is left empty when it could not be written. */
    inline lumenara::render::RenderOptions effectOnATone (int type, const juce::File& folder, double seconds)
    {
        lumenara::render::RenderOptions options;
        juce::MemoryBlock state;
        lumenara::render::createHostedEffect (type)->getStateInformation (state);
        if (const auto file = folder.getChildFile ("effect.state"); file.replaceWithData (state.getData(), state.getSize()))
            options.loadState = file;

        options.useDemoPhrase = false;
        options.toneHz = 440.0;
        options.seconds = seconds;
        options.output = folder.getChildFile ("effect.wav");
        return options;
    }

    /** Renders as lumenara-render does: the blocks on a thread of their own while this, the
        message thread, keeps dispatching (a master's settings load starts from the message
        loop). */
    inline juce::Result renderOnAudioThread (lumenara::render::OfflineRenderer& renderer, bool prepareOnly = false)
    {
        juce::Result result = juce::Result::ok();
        std::atomic<bool> done { false };
        std::thread audio ([&] { result = prepareOnly ? renderer.prepare() : renderer.run(); done = true; });
        lumenara::test::pumpUntil ([&] { return done.load(); }, 600000);
        audio.join();
        return result;
    }
}
