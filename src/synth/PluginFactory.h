#pragma once

class LumenaraSynthAP;

/** The synthesizer that createPluginFilter() made last on the calling thread, handed over
    once (null after that, and when it made none). For a format's entry that wraps JUCE's own
    and must reach the processor that JUCE's instantiation made for it: the call runs on the
    host's thread, from inside that instantiation. */
LumenaraSynthAP* takeSynthMadeOnThisThread() noexcept;
