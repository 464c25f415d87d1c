/*
 * Lays out the clip player's editor from strips of fixed size and a step editor that takes the
 * rest, and hands it out as the player's own user interface. The player is dereferenced while the
 * members are built, so it must not be null.
 */
#include "ClipPlayerEditor.h"

#include "clipplayer/SamplePlayer.h"
#include "ui/style/StyleSheet.h"

ClipPlayerEditor::ClipPlayerEditor (SamplePlayer* p)
    : transport (p), cues (p), preview (p), pad (p->getPad()), steps (p->keyboardState, p->getMidiClip())
{
    setName ("Sample Player");
    for (auto* c : std::initializer_list<juce::Component*> { &transport, &cues, &preview, pad.get(), &steps })
        addAndMakeVisible (c);
    setSize (minimumWidth, minimumHeight);
}

ClipPlayerEditor::~ClipPlayerEditor() = default;

void ClipPlayerEditor::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

void ClipPlayerEditor::resized()
{
    // Top row: transport (300 × 180), cues (350 wide), the pad filling the rest up to a square.
    transport.setBounds (0, 0, 300, 180);
    cues.setBounds (306, 0, 350, 180);
    // At the smallest width, 780, the pad gets 118 pixels; it reaches its full 180 at a width of
    // 842.
    const auto padSize = juce::jlimit (40, 180, getWidth() - 662);
    pad->setBounds (662, 0, padSize, padSize);

    preview.setBounds (0, 186, 300, 60);
    steps.setBounds (0, 252, getWidth(), juce::jmax (120, getHeight() - 252));
}

juce::Component* SamplePlayer::createNativeUI()
{
    return new ClipPlayerEditor (this);
}
