/*
 * Registers with each parameter the player reports and turns a change, told apart by its index,
 * into the matching player operation. Some branches test the plain value read back from the
 * parameter, others the normalised value handed in. The long press is a separate path:
 * startLongPress() notes the time and the timer clears the player later. The destructor undoes the
 * registration, since the parameters would otherwise call a deleted listener.
 */
#include "SamplePlayerMidiAdaptor.h"

#include "SamplePlayer.h"

SamplePlayerMidiAdaptor::SamplePlayerMidiAdaptor (SamplePlayer& p) : player (p)
{
    for (int i = 0; i < player.getNumParams(); ++i)
        if (auto* param = player.getControlParameter (i))
            param->addListener (this);
}

SamplePlayerMidiAdaptor::~SamplePlayerMidiAdaptor()
{
    stopTimer();
    for (int i = 0; i < player.getNumParams(); ++i)
        if (auto* param = player.getControlParameter (i))
            param->removeListener (this);
}

void SamplePlayerMidiAdaptor::startLongPress()
{
    referenceTime = juce::Time::getMillisecondCounter();
    startTimer (100);
}

void SamplePlayerMidiAdaptor::timerCallback()
{
    // The unsigned subtraction stays right when the millisecond counter wraps round to zero.
    if (juce::Time::getMillisecondCounter() - referenceTime > 2000)
    {
        stopTimer();
        player.clear();
    }
}

void SamplePlayerMidiAdaptor::parameterValueChanged (int index, float value)
{
    using P = SamplePlayer;
    auto* param = player.getControlParameter (index);
    if (param == nullptr)
        return;

    const auto plain = param->getParamValue();

    if (index == P::recordParam)
    {
        // With a clip loaded, the record button ends a running recording or else switches
        // stacking; only an empty player starts a new clip.
        if (player.isLoaded())
        {
            if (player.isRecording())
            {
                player.triggerStopRecording();
            }
            else
            {
                player.getControlParameter (P::stackParam)->updateValue (value, false, 0.0);
                player.setStacking (value != 0.0f, true);
            }
        }
        else if (plain != 0.0f)
        {
            player.recordNewClip();
        }
    }
    else if (index == P::stopParam)
    {
        if (plain != 0.0f)
            player.stop();
    }
    else if (index == P::stackParam)
    {
        player.setStacking (value != 0.0f, false);
    }
    else if (index == P::clearParam)
    {
        if (value > 0.0f)
        {
            // The button is put back to 0 so that the next press is a change again.
            param->updateValue (0.0f, false, 0.0);
            player.clear();
        }
    }
    else if (index >= P::firstClearCueParam && index < P::firstClearCueParam + P::numCues)
    {
        // A negative fraction marks the cue as unset, and buildPlayRealTime() can then set it
        // afresh from the play position.
        if (value == 1.0f)
            player.setCuePoint (index - P::firstClearCueParam, -1.0f);
    }
    else if (index == P::tempoParam || index == P::pitchSemisParam || index == P::speedParam)
    {
        player.refreshMode();
    }
    else if (index == P::measureLengthBaseParam)
    {
        if (player.isLoaded() && plain != 0.0f && ! player.isRecording())
            player.setSyncedLength (plain);
    }
    else if (index == P::resyncParam)
    {
        if (plain > 0.0f)
            player.resync();
        else
            player.refreshMode();
    }
    else if (index == P::syncLockParam)
    {
        if (plain != 0.0f && (player.getPlayMode() == P::Loop || player.isTrack()))
        {
            player.resync();
            player.refreshState();
        }
    }
}
