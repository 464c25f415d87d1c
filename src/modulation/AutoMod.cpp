#include "AutoMod.h"

#include "ui/style/StyleSheet.h"

namespace
{
    // Every modulator built in the process turns the base hue a little further.
    std::atomic<int> modulatorCounter { 0 };

    juce::Path rangeOffPath()
    {
        juce::Path p;
        p.startNewSubPath (0, 0);  p.lineTo (0, 20); p.lineTo (16, 20);
        p.startNewSubPath (6, 8);  p.lineTo (14, 8);
        p.startNewSubPath (10, 4); p.lineTo (10, 12);
        return p;
    }

    juce::Path rangeOnPath()
    {
        juce::Path p;
        p.startNewSubPath (0, 0);  p.lineTo (0, 20);
        p.startNewSubPath (0, 10); p.lineTo (16, 10);
        p.startNewSubPath (7, 3);  p.lineTo (13, 3);
        p.startNewSubPath (10, 0); p.lineTo (10, 6);
        p.startNewSubPath (6, 16); p.lineTo (14, 16);
        return p;
    }

    void makeModSwitch (MidiParam& p, float value)
    {
        p.getParam()->setIntegerOnly (true);
        p.setDefaultValue (value, true);
        p.setParamValue (value);
    }
}

//==============================================================================
AutoMod::ModState::ModState (int framesToReserve)
{
    // Only the outputs are written per block. The per-sample input stays empty (the envelope
    // follower then reads inputValue), so it gets no storage: a synthesizer holds hundreds of
    // states, one set per voice.
    outputs.reserve ((size_t) juce::jmax (1, framesToReserve));
}

void AutoMod::ModState::setNumOutputs (int n)
{
    outputs.resize ((size_t) juce::jmax (0, n));
}

//==============================================================================
AutoMod::AutoMod()
    : displayQueue (new LockFreeQueue (100))
{
    history.insertMultiple (0, 0.0f, 70);

    const auto turn = (float) ++modulatorCounter * 0.1f;
    colour = juce::LookAndFeel::getDefaultLookAndFeel().findColour (10020)
                 .withSaturation (0.9f).withAlpha (1.0f).withBrightness (0.9f).withRotatedHue (turn);

    makeModSwitch (syncParam, 0.0f);
    makeModSwitch (rangeParam, 1.0f);

    if (auto* style = StyleSheet::getDefault())
    {
        syncParam.getParam()->setIconPath (style->metronomeIcon.getPath());
        syncParam.getParam()->setOnIconPath (style->metronomeIcon.getPath());
    }
    syncParam.getParam()->setColor (juce::Colour (0xffffd700), false);

    rangeParam.getParam()->setIconPath (rangeOffPath());
    rangeParam.getParam()->setOnIconPath (rangeOnPath());
    rangeParam.getParam()->setColor (juce::Colours::white, true);

    // The own state is never evaluated a block at a time (the slots' and the voices' states
    // are): it holds only a last output, so it reserves room for that one alone.
    ownState = new ModState (1);
    currentState = ownState;
}

AutoMod::~AutoMod()
{
    masterReference.clear();
}

void AutoMod::processAutomation (const ModState::Ptr&) {}
void AutoMod::loadScene (juce::ValueTree) {}
void AutoMod::saveScene (juce::ValueTree) {}

//==============================================================================
void AutoMod::setType (MOD_TYPE type) noexcept
{
    if (type == modType)
        return;

    modType = type;
    rebuild = true;
}

void AutoMod::addState (ModState::Ptr state)
{
    const juce::ScopedLock sl (stateLock);
    states.addIfNotAlreadyThere (state);
    numStates.store (states.size(), std::memory_order_release);
}

void AutoMod::removeState (ModState::Ptr state)
{
    const juce::ScopedLock sl (stateLock);
    states.removeFirstMatchingValue (state);
    numStates.store (states.size(), std::memory_order_release);
}

int AutoMod::getNumActiveStates() const
{
    const juce::ScopedLock sl (stateLock);
    return states.size();
}

AutoMod::ModState::Ptr AutoMod::getActiveState (int index) const
{
    const juce::ScopedLock sl (stateLock);
    return states[index];
}

AutoMod::ModState::Ptr AutoMod::getCurrentState() const
{
    const juce::ScopedLock sl (stateLock);
    return currentState;
}

void AutoMod::updateQueue (const ModState::Ptr& state)
{
    // Every voice evaluates its own state; only the one shown feeds the display.
    if (state == nullptr || ! state->isPrimary || numStates.load (std::memory_order_acquire) == 0)
        return;

    // The audio thread alone moves the state shown, so it reads it without the lock; only a
    // move takes it (the views copy the pointer under it), and a busy lock leaves the display
    // one value short rather than wait.
    if (currentState != state)
    {
        const juce::ScopedTryLock sl (stateLock);
        if (! sl.isLocked())
            return;

        currentState = state;
    }

    const auto value = state->getLastOutput();
    latestOutput.store (value, std::memory_order_relaxed);
    displayQueue->push (value);
}

juce::Array<float> AutoMod::getLatestData()
{
    if (displayQueue->getNumReady() > 2)
        historyPos = (historyPos + displayQueue->readToArray (&history, historyPos)) % history.size();

    juce::Array<float> out;
    for (int i = 0; i < history.size(); ++i)
        out.add (history[(historyPos + i) % history.size()]);
    return out;
}

//==============================================================================
juce::Path AutoMod::getIconFor (int kind)
{
    auto* style = StyleSheet::getDefault();
    if (style == nullptr)
        return {};

    switch (kind)
    {
        case NONE:          return style->plusIcon.getPath();
        case LFO:           return style->lfoIcon.getPath();
        case ENV_FOLLOWER:
        case CURVE:         return style->followerIcon.getPath();
        case ADSR:          return style->envelopeIcon.getPath();
        case STEP_SEQUENCE: return style->stepsIcon.getPath();
        case META:          return style->powerOnIcon.getPath();
        case MIDI:          return style->powerIcon.getPath();
        default:            return {};
    }
}

juce::Path AutoMod::getIcon() const
{
    return getIconFor (modType);
}
