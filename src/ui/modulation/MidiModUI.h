#pragma once

#include "AutoModUI.h"
#include "CurveEditor.h"
#include "modulation/MidiMod.h"

/** The editor of the MIDI modulators: a column of six source buttons (velocity, aftertouch,
    MPE X and Y, note, release) chooses whose response curve the curve editor shows. It edits
    the owner's whole array of MIDI modulators and always opens on its first element.
    Message thread only; the array belongs to the owner and outlives the editor. */
class MidiModUI : public AutoModUI
{
public:
    /** `mods` is the array the modulator was registered in; without one the editor shows the
        modulator `fallback` alone. */
    MidiModUI (MidiMod::ModList* mods, MidiMod* fallback = nullptr);

    void paint (juce::Graphics&) override {}
    void resized() override;

    /** Selects element `index` of the array when it is a MIDI modulator. */
    void selectSource (int index);
    void updateButtonStates();

    MidiMod* getSelected() const noexcept { return selected; }
    CurveEditor& getCurveEditor() noexcept { return editor; }
    juce::DrawableButton* getButton (int index) const noexcept { return buttons[index]; }

private:
    static MidiMod* firstOf (MidiMod::ModList*, MidiMod* fallback);

    MidiMod* selected;
    CurveEditor editor;
    MidiMod::ModList* modList;
    juce::OwnedArray<juce::DrawableButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiModUI)
};
