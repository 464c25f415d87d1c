#include "MetaModUI.h"

MetaModUI::MetaModUI (MetaMod* macro)
    : AutoModUI (macro), knob (&macro->metaParam)
{
    addAndMakeVisible (knob);
    setSize (400, 400);
}

void MetaModUI::resized()
{
    knob.setBounds (getWidth() / 2 - 30, getHeight() / 2 - 30, 60, 60);
}

juce::Component* MetaMod::getEditor()
{
    return new MetaModUI (this);
}
