/*
 * Lays the oscilloscope over the whole editor with a small combo box at the top, whose selected id
 * decides whether the scope shows.
 */
#include "AudioVisualUI.h"

#include "AudioVisualAP.h"

AudioVisualUI::AudioVisualUI (AudioVisualAP* p)
    : processor (p), scope (p)
{
    getProperties().set ("miniview", true);

    addAndMakeVisible (scope);
    addAndMakeVisible (chooser);

    chooser.addItem ("Input", inputView);
    chooser.onChange = [this] { refreshUI(); };
    // No notification means onChange does not run, hence the explicit refreshUI().
    chooser.setSelectedId (inputView, juce::dontSendNotification);
    refreshUI();

    setSize (600, 300);
}

void AudioVisualUI::refreshUI()
{
    scope.setVisible (chooser.getSelectedId() == inputView);
}

void AudioVisualUI::resized()
{
    chooser.setBounds (getWidth() / 2 - 30, 4, 60, 17);
    scope.setBounds (getLocalBounds());
}
