/*
 * Turns the mute, pan, volume and scale settings into one target gain for each of two channels and
 * ramps the audio towards them; solo takes no part in these gains. A block first picks up a
 * changed sample rate, then new targets, then is multiplied frame by frame, and only the result
 * goes to the meters and scopes. For a silent block a caller can ask restsOnSilence and, if it
 * agrees, call restFrames in place of processAudio. The meters' room and window are kept in
 * atomics beside the meters, so that a set made later starts with the right sizes.
 */
#include "AudioNode.h"

#include "Tolerance.h"
#include "dsp/SmoothedRamp.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // Atomic, so that nodes constructed on different threads still get different numbers; the
    // first node gets 0 and a destroyed node's number is not given out again.
    std::atomic<int> nodeCounter { 0 };

    void setupToggle (MidiParam& p)
    {
        p.getParam()->setIntegerOnly (true);
        p.midiTriggerMode = MidiParam::toggle;
        p.setDefaultValue (0.0f, true);
    }

    // Keeps a ramp in progress going over a new length; a settled gain jumps to its target.
    void setRampLength (juce::SmoothedValue<float>& gain, int steps)
    {
        const auto current = gain.getCurrentValue();
        const auto target = gain.getTargetValue();
        const auto ramping = gain.isSmoothing();

        // reset() itself jumps to the target, which is why the current value was read beforehand.
        // Going back to it first also makes the target differ again, since setTargetValue starts
        // no ramp towards a value it already holds.
        gain.reset (steps);
        if (ramping)
        {
            gain.setCurrentAndTargetValue (current);
            gain.setTargetValue (target);
        }
        else
        {
            gain.setCurrentAndTargetValue (target);
        }
    }
}

AudioNode::AudioNode (const juce::String& nodeName)
    : name (nodeName), nodeNumber (nodeCounter++)
{

    volume.setUnits ("dB");
    volume.setSkewFactorFromMidPoint (-12.0);
    volume.setDefaultValue (0.0f, false);
    volume.setParamValue (0.0f);

    // The default is given as a proportion, 0.5 of the way from -100 to 100, and is the same
    // centre as the plain 0 set after it.
    pan.setUnits ("%");
    pan.setDefaultValue (0.5f, true);
    pan.setParamValue (0.0f);

    setupToggle (mute);
    setupToggle (solo);
    solo.setName ("S");

    setIcons();
}

std::unique_ptr<AudioNode::Meters> AudioNode::makeMeters() const
{
    auto made = std::make_unique<Meters> (meterRoom.load (std::memory_order_relaxed));

    // A window of 0 means that no usable sample rate has been seen yet; feedMeters sets the window
    // once there is one.
    if (const auto window = meterWindow.load (std::memory_order_relaxed); window > 0)
        for (auto* ring : { &made->left, &made->right })
            ring->setWinSize (window);

    return made;
}

void AudioNode::setIcons()
{
    // The style sheet is refreshed before it is read, so that the icon and colours below are the
    // current ones. Under another look and feel the cast gives null and the parameters keep what
    // they have.
    sharedData->refreshStyleSheet();

    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        mute.getParam()->setIconPath (style->muteIcon.getPath());
        mute.getParam()->setColor (style->findColour (10028), true);
        solo.getParam()->setColor (style->findColour (10029), true);
    }
}

void AudioNode::loadTriggerIcons()
{
    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        mute.getParam()->setIconPath (style->muteIcon.getPath());
}

//==============================================================================
void AudioNode::refreshIfNeeded()
{
    const auto r = (int) sharedData->getSampleRate();
    // A tenth of a second in frames: 4800 at 48 kHz. A rate below 10 would make it 0, so such a
    // rate leaves the stored window alone.
    const auto w = r / 10;
    const auto b = sharedData->getBlockSize();

    if (b == lastBlockSize && r == lastRate)
        return;

    lastBlockSize = b;
    lastRate = r;

    if (r >= 10)
        meterWindow.store (w, std::memory_order_relaxed);

    // The fade time in frames, one ramp step each: 100 ms at 48 kHz is 4800 steps.
    const auto steps = (int) std::floor ((double) r * fadeSpeed / 1000.0);
    setRampLength (leftGain, steps);
    setRampLength (rightGain, steps);
}

void AudioNode::prepare (double sampleRate)
{
    // The same tenth of a second as the window in refreshIfNeeded, at least one frame. It is
    // stored before the existing meters are grown, so that meters made from then on have the room
    // too.
    const auto room = juce::jmax (1, (int) sampleRate / 10);
    meterRoom.store (room, std::memory_order_relaxed);

    meters.visit ([room] (Meters& m)
    {
        m.left.reserve (room);
        m.right.reserve (room);
    });
}

void AudioNode::setFadeSpeed (float milliseconds)
{
    fadeSpeed = milliseconds;
    refreshIfNeeded();
}

void AudioNode::applyGainTargets (float left, float right) noexcept
{
    // A parameter caught half-written (a state being applied) can read as garbage for a block;
    // the ramps keep their last good targets rather than turning the output into NaNs.
    if (! (std::isfinite (left) && std::isfinite (right)))
        return;

    setTargetTolerant (leftGain, left);
    setTargetTolerant (rightGain, right);
}

float AudioNode::dbToGain (float db) noexcept
{
    // At -100 dB and below the gain is exactly 0 rather than a tiny remainder. A NaN fails the
    // comparison, comes out as NaN and is turned away by applyGainTargets.
    return db <= -100.0f ? 0.0f : std::pow (10.0f, db * 0.05f);
}

void AudioNode::calculateCurrentVolume()
{
    refreshIfNeeded();

    // The gains change only with the settings: while those stand still (most blocks) the
    // conversions are not made again.
    const GainSettings now { mute.getParamValue(), pan.getParamValueProp(), volume.getParamValue(), volumeScale };

    if (! (gainsKnown && now.sameAs (lastSettings)))
    {
        lastSettings = now;
        gainsKnown = true;
        lastLeft = lastRight = 0.0f;

        if (now.mute == 0.0f)
        {
            // Each side gets 6 - 3 / share dB, the shares being 1 - p and p. The centre gives
            // exactly 0 dB on both, which passesUnchanged relies on; p = 0.25 gives +2 dB left and
            // -6 dB right. The limits keep the divisions away from zero: at p = 0.99 the left side
            // falls to -294 dB, which dbToGain makes 0.
            const auto p = juce::jlimit (0.01f, 0.99f, now.pan);
            const auto volumeGain = dbToGain (now.volume);
            lastLeft = volumeGain * dbToGain (6.0f - 3.0f / (1.0f - p)) * now.scale;
            lastRight = volumeGain * dbToGain (6.0f - 3.0f / p) * now.scale;
        }
    }

    applyGainTargets (lastLeft, lastRight);
}

void AudioNode::calcCurrentPanAndMuteOnly()
{
    // Another pan curve, without volume or scale: the near side stays at 1 and the far side falls
    // with the cube of the distance from the centre. p = 0.25 gives a left gain of 10^-0.075,
    // about 0.84, and p = 0 about 0.25. The cached targets are not touched, so a later
    // calculateCurrentVolume, also from processAudio with takeSettings, replaces these.
    float left = 0.0f, right = 0.0f;

    if (mute.getParamValue() == 0.0f)
    {
        const auto p = pan.getParamValueProp();
        left = right = 1.0f;
        if (p < 0.5f)
            left = std::pow (10.0f, -0.6f * std::pow (1.0f - 2.0f * p, 3.0f));
        else if (p > 0.5f)
            right = std::pow (10.0f, -0.6f * std::pow (2.0f * p - 1.0f, 3.0f));
    }

    applyGainTargets (left, right);
}

void AudioNode::processAudio (juce::AudioBuffer<float>& buffer, bool takeSettings)
{
    refreshIfNeeded();

    if (takeSettings)
        calculateCurrentVolume();

    if (sharedData->getSampleRate() == 0.0)
        return;

    const auto n = buffer.getNumSamples();
    if (n <= 0)
        return;

    // The gains step frame by frame, so a ramp comes out the same however the frames are cut
    // into calls; a channel the buffer lacks steps its gain all the same.
    std::array<float, SmoothedRamp::chunkFrames> gains;
    juce::SmoothedValue<float>* ramps[] = { &leftGain, &rightGain };

    for (int c = 0; c < 2; ++c)
    {
        auto& gain = *ramps[c];
        const auto present = c < buffer.getNumChannels();

        for (int done = 0; done < n;)
        {
            const auto k = juce::jmin (SmoothedRamp::chunkFrames, n - done);
            float steady = 1.0f;
            // The gains array is used only while the ramp moves; a settled gain comes back in
            // steady, and a steady gain of 1 needs no multiplication.
            const auto ramping = SmoothedRamp::nextValues (gain, gains.data(), k, steady);

            if (present)
            {
                auto* d = buffer.getWritePointer (c, done);
                if (ramping)
                    juce::FloatVectorOperations::multiply (d, gains.data(), k);
                else if (steady != 1.0f)
                    juce::FloatVectorOperations::multiply (d, steady, k);
            }

            done += k;
        }
    }

    // Fed after the gains, so the meters and the scopes below show what leaves the node.
    feedMeters (buffer.getNumChannels(), [&buffer, n] (LevelRing& ring, int channel) { ring.push (buffer.getReadPointer (channel), n); });

    if (const ViewFeed<Scopes>::Use drawn { scopes })
    {
        if (buffer.getNumChannels() >= 1)
            drawn->left.writeTo (buffer.getReadPointer (0), n);
        if (buffer.getNumChannels() >= 2)
            drawn->right.writeTo (buffer.getReadPointer (1), n);
    }
}

bool AudioNode::passesUnchanged() const noexcept
{
    // These settings give gains of exactly one (see calculateCurrentVolume).
    return ! scopes.isPublished() && volumeScale == 1.0f
        && mute.getParamValue() == 0.0f && volume.getParamValue() == 0.0f && pan.getParamValueProp() == 0.5f
        && ! leftGain.isSmoothing() && ! rightGain.isSmoothing()
        && leftGain.getCurrentValue() == 1.0f && rightGain.getCurrentValue() == 1.0f;
}

bool AudioNode::restsOnSilence (bool takeSettings)
{
    refreshIfNeeded();

    if (takeSettings)
        calculateCurrentVolume();

    // The level of a settled gain does not matter, as silence stays silence at any gain. A moving
    // ramp does, because its steps have to be counted frame by frame.
    return ! leftGain.isSmoothing() && ! rightGain.isSmoothing() && ! scopes.isPublished();
}

void AudioNode::restFrames (int numFrames, int numChannels) noexcept
{
    if (sharedData->getSampleRate() == 0.0 || numFrames <= 0)
        return;

    // Metered as processAudio meters a block.
    feedMeters (numChannels, [numFrames] (LevelRing& ring, int) { ring.pushSilence (numFrames); });
}

template <typename Push>
void AudioNode::feedMeters (int numChannels, Push&& push) noexcept
{
    if (const ViewFeed<Meters>::Use shown { meters })
    {
        // Set on each feed, so that a new sample rate reaches meters that already exist. Both
        // rings get the window, even when a mono block pushes into the first alone.
        const auto window = meterWindow.load (std::memory_order_relaxed);
        int channel = 0;

        for (auto* ring : { &shown->left, &shown->right })
        {
            if (window > 0)
                ring->setWinSize (window);

            if (channel < numChannels)
                push (*ring, channel);

            ++channel;
        }
    }
}

void AudioNode::processMidi (juce::MidiBuffer& midi, juce::MidiBuffer& out)
{
    for (auto* p : { &volume, &pan, &mute, &solo })
        p->processMidi (midi, out, {}, -1.0f);
}

float AudioNode::getOutputLevel (int channel) const noexcept
{
    const auto* m = meters.get();
    if (m == nullptr) return 0.0f;
    if (channel == 0) return m->left.getRMS();
    if (channel == 1) return m->right.getRMS();
    // The mean of the two channels' levels, not the level of their sum: 0.8 and 0.2 give 0.5. A
    // channel number other than 0, 1 and -1 reads as 0.
    if (channel == -1) return 0.5f * (m->left.getRMS() + m->right.getRMS());
    return 0.0f;
}

float AudioNode::getPeakLevel (int channel) const noexcept
{
    const auto* m = meters.get();
    if (m == nullptr) return 0.0f;
    if (channel == 0) return m->left.getPeak();
    if (channel == 1) return m->right.getPeak();
    // Also a mean, so a peak of 1.0 on one side and 0 on the other reads 0.5.
    if (channel == -1) return 0.5f * (m->left.getPeak() + m->right.getPeak());
    return 0.0f;
}

//==============================================================================
void AudioNode::loadScene (juce::ValueTree t)
{
    for (auto* p : { &volume, &pan, &mute, &solo })
        p->loadScene (t);
}

void AudioNode::saveScene (juce::ValueTree t)
{
    for (auto* p : { &volume, &pan, &mute, &solo })
        p->saveScene (t);
}

void AudioNode::loadSettings (juce::ValueTree t)
{
    for (auto* p : { &volume, &pan, &mute, &solo })
        p->loadMap (t);
}
