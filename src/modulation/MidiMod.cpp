#include "MidiMod.h"


#include "ModulatorSetup.h"

const juce::StringArray& MidiMod::getTypeNames()
{
    static const juce::StringArray names { "Velocity", "Aftertouch", "MPE X", "MPE Y", "Note", "Release" };
    return names;
}

MidiMod::MidiMod()
    : MidiMod (velocity, nullptr)
{
}

MidiMod::MidiMod (MidiType type, ModList* list)
    : midiType (type), modList (list)
{
    modType = MIDI;
    listenOnMessageThread (*this, *this, { &curve });
}

MidiMod::~MidiMod() = default;

float MidiMod::unitFromSigned (float signedValue) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (signedValue + 1.0f) * 0.5f);
}

void MidiMod::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

void MidiMod::processAutomation (const ModState::Ptr& state)
{
    if (state == nullptr || ! shouldRun())
        return;

    // Every voice asks every control span, most with the length it asked for last.
    const auto numSamples = juce::jmax (0, state->numSamples);
    if (state->getNumOutputs() != numSamples)
        state->setNumOutputs (numSamples);

    // Only the most recent voice marks its place on the curve for the editor. A note's value
    // (its velocity) stands for the whole note: the curve is read again only once it changes.
    const auto v = curve.getValueAt (state->inputValue, state->isPrimary, state->curveReading);

    if (state->lastOutputOnly && numSamples > 0)
        state->outputs.back() = v;
    else
        std::fill (state->outputs.begin(), state->outputs.end(), v);

    if (state->isPrimary)
        updateQueue (state);
}

void MidiMod::saveScene (juce::ValueTree tree)
{
    tree.setProperty ("midiType", midiType.load(), nullptr);
    curve.saveScene (tree.getOrCreateChildWithName ("curve", nullptr));
}

void MidiMod::loadScene (juce::ValueTree tree)
{
    const auto type = (int) tree.getProperty ("midiType", 0);
    midiType = juce::isPositiveAndBelow (type, numMidiTypes) ? type : (int) velocity;

    if (auto curveTree = tree.getChildWithName ("curve"); curveTree.isValid())
        curve.loadScene (curveTree);
}
