/*
 * Binds knobs and buttons to a SamplePlayer's parameters, and fills two combo boxes whose item ids
 * carry their meaning. The parameter-bound controls get their MidiParam through parameterOf(),
 * which tolerates a null player. A length choice goes through comboBoxChanged() to the player,
 * while a click on the lock button runs refreshUI(), which allows or blocks the tempo knob.
 * resized() places everything, and paint() hangs its captions on the positions resized() gave the
 * boxes.
 */
#include "SyncControl.h"

#include "clipplayer/SamplePlayer.h"
#include "ui/style/StyleSheet.h"

namespace
{
    MidiParam* parameterOf (SamplePlayer* player, int index)
    {
        return player != nullptr ? player->getControlParameter (index) : nullptr;
    }

    void nameKnob (VQ_Slider& knob, const juce::String& name)
    {
        // An unchanged name skips the label refresh.
        if (knob.getName() == name)
            return;

        knob.setName (name);
        knob.refreshLabel();
    }

    /** The default that a reset returns the parameter to, as the given value of its own
        (defaults are kept as linear positions in the widest range). */
    void setDefaultTo (MidiParam* p, float value)
    {
        if (p == nullptr)
            return;

        // Converts a parameter value to its 0 to 1 position in the widest range: in a range of -12
        // to 12, the value 0 becomes (0 + 12) / 24 = 0.5.
        const auto& range = p->getMaxRange();
        p->setDefaultValue ((value - range.start) / (range.end - range.start), true);
    }
}

SyncControl::SyncControl (SamplePlayer* p)
    : player (p),
      tempoKnob (parameterOf (p, SamplePlayer::tempoParam)),
      pitchKnob (parameterOf (p, SamplePlayer::pitchSemisParam)),
      freqKnob (parameterOf (p, SamplePlayer::speedParam)),
      resyncButton (parameterOf (p, SamplePlayer::resyncParam)),
      syncLockButton (parameterOf (p, SamplePlayer::syncLockParam))
{
    setName ("Tempo & Key");

    nameKnob (freqKnob, "Freq");
    nameKnob (pitchKnob, "Pitch");
    for (auto* knob : { &tempoKnob, &pitchKnob, &freqKnob })
        addAndMakeVisible (knob);

    setDefaultTo (param (SamplePlayer::pitchSemisParam), 0.0f);
    setDefaultTo (param (SamplePlayer::tempoParam), 1.0f);

    // The id is the number of measures itself, so comboBoxChanged() can pass it on without a
    // lookup.
    for (auto measures : { 1, 2, 3, 4, 6, 8, 12, 16 })
        lengthBox.addItem (juce::String (measures), measures);
    lengthBox.addListener (this);
    // With no item selected, the box shows the parameter's own text, which need not match a listed
    // length.
    if (auto* length = param (SamplePlayer::measureLengthBaseParam))
        lengthBox.setTextWhenNothingSelected (length->getCurrentValueAsText());
    lengthBox.setSelectedId (0, juce::dontSendNotification);
    addAndMakeVisible (lengthBox);

    // Ids must not be 0, which JUCE reserves for no selection, so semitones are shifted by 13: id
    // 25 reads +12, id 13 reads 0 and id 1 reads -12. Counting down puts the highest at the top.
    for (int k = 25; k >= 1; --k)
        keyBox.addItem ((k >= 14 ? " +" : " ") + juce::String (k - 13), k);
    keyBox.addListener (this);
    if (auto* pitch = param (SamplePlayer::pitchSemisParam))
        keyBox.setTextWhenNothingSelected (pitch->getCurrentValueAsText());
    keyBox.setSelectedId (0, juce::sendNotificationAsync);
    addAndMakeVisible (keyBox);

    resyncButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    resyncButton.setTooltip ("Resync to master");
    syncLockButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    syncLockButton.setTooltip ("Always sync to master");
    syncLockButton.onClick = [this] { refreshUI(); };
    addAndMakeVisible (resyncButton);
    addAndMakeVisible (syncLockButton);

    refreshUI();
    setSize (180, 150);
}

SyncControl::~SyncControl()
{
    // The boxes are members and outlive this destructor's body, so both can still be reached here.
    lengthBox.removeListener (this);
    keyBox.removeListener (this);
}

MidiParam* SyncControl::param (int index) const
{
    return parameterOf (player, index);
}

void SyncControl::refreshUI()
{
    auto* lock = param (SamplePlayer::syncLockParam);
    // Any value but 0 counts as locked; a missing lock parameter leaves the knob free.
    tempoKnob.setAllowed (lock == nullptr || lock->getParamValue() == 0.0f);
}

juce::String SyncControl::getTooltip()
{
    return "Speed & Pitch \nChange the tempo and pitch properties of the object here. You can also sync to master tempo and key";
}

void SyncControl::comboBoxChanged (juce::ComboBox* box)
{
    // A key choice changes nothing yet: the player has no key of its own to set.
    if (box != &lengthBox || player == nullptr || lengthBox.getSelectedId() == 0)
        return;

    // Id 0 was turned away above, so the length passed is at least 1.
    player->setSyncedLength ((float) lengthBox.getSelectedId());
}

void SyncControl::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto half = w / 2, third = w / 3;
    // The 62 pixels are the 22 above the knobs, a 20 pixel caption gap and the 20 pixel box. At
    // 180 by 150 the knobs are 60 wide and 88 high, ending at 110, and the boxes fill 130 to 150.
    const auto knobHeight = h - 62;

    resyncButton.setBounds (0, 0, (int) (half * 0.7), 20);
    syncLockButton.setBounds (resyncButton.getRight(), 0, (int) (half * 0.3), 20);

    tempoKnob.setBounds (0, 22, third, knobHeight);
    lengthBox.setBounds (0, tempoKnob.getBottom() + 20, third, 20);
    pitchKnob.setBounds (third, 22, third, knobHeight);
    keyBox.setBounds (third, pitchKnob.getBottom() + 20, third, 20);
    freqKnob.setBounds (2 * third, 22, third, knobHeight);

    // The captions are drawn by this component at the boxes' positions, so they must be redrawn
    // when the boxes move.
    repaint();
}

void SyncControl::paint (juce::Graphics& g)
{
    g.setFont (juce::Font (13.0f, juce::Font::italic));
    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.drawText ("measures", lengthBox.getX(), lengthBox.getY() - 15, lengthBox.getWidth(), 15, juce::Justification::centred, true);
    g.drawText ("key", keyBox.getX(), keyBox.getY() - 15, keyBox.getWidth(), 15, juce::Justification::centred, true);
}
