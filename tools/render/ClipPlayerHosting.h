#pragma once

#include "LoadWaiter.h"
#include "RenderOptions.h"

#include "framework/InternalPlugin.h"

class SamplePlayer;

namespace lumenara::render
{

/** The name --processor takes for the clip player, which the effect factory does not build. */
bool isClipPlayerName (const juce::String& name);

/** The clip player as a host would have it: the master of its process (it drives the shared
    transport and follows the render's tempo), its parameters registered. */
std::unique_ptr<InternalPlugin> createClipPlayer();

/** What the renderer does for a clip player around the blocks: before the first one it sets
    the play mode, loads --clip through loadAudio (waiting until the clip has loaded and the
    player has taken it in), maps every note of the MIDI to "Play", and starts a recording or
    an overdub of the input (--record); at the first block it launches the clip when no MIDI
    is given; at --record seconds it ends the recording, and waits while a loop recording is
    folded into its loop, so that every render of the same job sounds the same.

    Runs on the render thread; what must run on the message thread is sent there. A clip read
    before the processor is prepared is read again at the render's rate when it is, which the
    renderer's wait for every load covers. For any
    other processor it does nothing (and refuses the clip player's options). */
class ClipPlayerSession
{
public:
    ClipPlayerSession (juce::AudioProcessor& processor, const RenderOptions& options, const LoadWaiter& loads);

    /** After the state, the preset and the instrument have loaded; before the chain effects
        and the parameters, which go in over what the clip brought. */
    juce::Result prepare (const juce::MidiMessageSequence& midi);

    /** The loaded clip's length in seconds (0 without one), for the render's length. */
    double getContentSeconds() const;

    void beforeBlock (juce::int64 position);
    void afterBlock();

private:
    SamplePlayer* player;
    const RenderOptions& options;
    const LoadWaiter& loads;
    bool launchAtStart = false;
    bool recordingAsked = false, recordingEnded = false;
};

} // namespace lumenara::render
