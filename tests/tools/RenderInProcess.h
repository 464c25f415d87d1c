#pragma once

// The offline renderer run inside the test program, as lumenara-render runs it.

#include "OfflineRenderer.h"

#include "support/MessagePump.h"

#include <atomic>
#include <thread>

namespace renderinprocess
{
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
