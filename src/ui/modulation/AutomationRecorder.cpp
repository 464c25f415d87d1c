/*
 * Wires a record switch, a clear button and two knobs to a processor and draws the bar-phase ring
 * around the switch. A click passes the switch's toggle state to the processor, while the clear
 * button walks the modulator slots and removes recorded step sequences. A timer polls the play
 * head and asks for a repaint when the phase or the record state has changed; paint then reads the
 * position again for itself. Without a step sequence in the processor, both leave the ring alone.
 */
#include "AutomationRecorder.h"

#include "framework/InternalPlugin.h"
#include "modulation/SeqMod.h"
#include "ui/style/StyleSheet.h"

#include <cmath>
#include "ui/style/WindowShowing.h"

namespace
{
    void setLabel (VQ_Slider& knob, const juce::String& name)
    {
        if (knob.getName() == name)
            return;

        knob.setName (name);
        knob.refreshLabel();
    }

    bool hasStepSequence (InternalPlugin& p)
    {
        const auto slots = p.mods.acquire();
        for (auto& slot : slots->slots)
            if (slot.mod != nullptr && slot.mod->getType() == AutoMod::STEP_SEQUENCE)
                return true;
        return false;
    }
}

AutomationRecorder::RecButton::RecButton (InternalPlugin& processorToRecord)
    : juce::DrawableButton ("Rec", juce::DrawableButton::ImageFitted), DisplayTimer (static_cast<juce::Component&> (*this)), processor (processorToRecord)
{
    if (auto* style = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        setImages (&style->recordIcon, nullptr, nullptr, nullptr, &style->recordOnIcon);

    // Makes a click flip the toggle state before onClick runs, so the handler set by the recorder
    // reads the new state.
    setClickingTogglesState (true);
    startTimer (100);
}

float AutomationRecorder::RecButton::barPhase (double quarterNotes) noexcept
{
    // Position 6.0 is 1.5 bars and gives 0.5. Truncating toward zero keeps the sign, so -1.0 gives
    // -0.25, where floor would give 0.75.
    const auto bars = quarterNotes / 4.0;
    return (float) (bars - std::trunc (bars));
}

void AutomationRecorder::RecButton::timerCallback()
{
    // Only the ring of a step sequence's bar moves; the rest changes with clicks.
    if (! WindowShowing::isShowing (*this) || ! hasStepSequence (processor))
        return;

    auto f = 0.0f;
    if (const auto position = sharedData->playHead.getPosition())
        if (const auto ppq = position->getPpqPosition())
            f = barPhase (*ppq);

    // The phase is counted in 200 steps per bar, so 0.25 becomes 50. A standing play head yields
    // the same digest and costs no repaint.
    digest.add ((int) (f * 200.0f)).add (processor.recordMods);
    if (digest.changed())
        repaint();
}

void AutomationRecorder::RecButton::paint (juce::Graphics& g)
{
    juce::DrawableButton::paint (g);

    if (! hasStepSequence (processor))
        return;

    auto f = 0.0f;
    if (const auto position = sharedData->playHead.getPosition())
        if (const auto ppq = position->getPpqPosition())
            f = barPhase (*ppq);

    const auto colour = processor.recordMods ? juce::Colours::orange.withBrightness (0.4f + 0.4f * f)
                                             : juce::Colours::grey.withBrightness (0.4f);
    juce::Path ring;
    // The sweep runs clockwise from the top, a quarter turn at phase 0.25; the inner 0.66 of the
    // radius stays open for the icon.
    ring.addPieSegment (getLocalBounds().toFloat(), 0.0f, juce::MathConstants<float>::twoPi * f, 0.66f);
    g.setColour (colour);
    g.fillPath (ring);
}

//==============================================================================
AutomationRecorder::AutomationRecorder (InternalPlugin* processorToRecord)
    : processor (processorToRecord),
      lenKnob (&processorToRecord->recordLength),
      syncKnob (&processorToRecord->recordSync),
      recButton (*processorToRecord)
{
    setAlwaysOnTop (true);

    addAndMakeVisible (recButton);
    addAndMakeVisible (clearButton);
    addAndMakeVisible (lenKnob);
    addAndMakeVisible (syncKnob);

    setLabel (lenKnob, "Len");
    setLabel (syncKnob, "sync");

    recButton.onClick = [this] { processor->setRecordMods (recButton.getToggleState()); };
    clearButton.onClick = [this] { clearRecorded(); };
}

void AutomationRecorder::clearRecorded()
{
    // Counting down keeps the indexes still to be visited valid even if a removal moves later
    // slots.
    for (int i = processor->getNumMods(); --i >= 0;)
    {
        auto* seq = dynamic_cast<SeqMod*> (processor->getMod (i).get());
        if (seq == nullptr || seq->getType() != AutoMod::STEP_SEQUENCE)
            continue;

        if (seq->wasRecorded.load())
            processor->removeMod (i);

        processor->sendChangeMessage();
    }
}

void AutomationRecorder::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (w < h)
    {
        const auto b = h / 2;
        recButton.setBounds (0, 0, b, b);
        clearButton.setBounds (b, 0, b, b);
        lenKnob.setBounds (0, b, b, b);
        syncKnob.setBounds (b, b, b, b);
        return;
    }

    // Squares two pixels lower than the strip, placed from the left: at height 30 they measure 28
    // and start at x = 12, 40, 69 and 98.
    const auto a = h - 2;
    recButton.setBounds (12, 1, a, a);
    clearButton.setBounds (recButton.getRight(), 1, a, a);
    lenKnob.setBounds (clearButton.getRight() + 1, 1, a, a);
    syncKnob.setBounds (lenKnob.getRight() + 1, 1, a, a);
}
