/*
 * Stacks three views of the analyser's data over the same area and shows the one whose ViewId
 * matches the combo box's selection, which refreshUI applies at construction and on each change.
 */
#include "AudioVisualUI.h"

#include "effects/rhythm/AudioVisualAP.h"

AudioVisualUI::AudioVisualUI (AudioVisualAP* p)
    : processor (p),
      spectrum (&p->getAnalyser()),
      scope (p),
      spectrogram (&p->getHistory())
{
    getProperties().set ("miniview", true);

    addAndMakeVisible (spectrum);
    addAndMakeVisible (scope);
    addAndMakeVisible (spectrogram);
    // Added last so that it lies in front of the views, which cover the whole editor.
    addAndMakeVisible (chooser);

    chooser.addItem ("Input", inputView);
    chooser.addItem ("FFT", spectrumView);
    chooser.addItem ("Histogram", spectrogramView);
    chooser.onChange = [this] { refreshUI(); };
    // Set without a notification, so refreshUI is called directly below to hide the other two
    // views.
    chooser.setSelectedId (inputView, juce::dontSendNotification);
    refreshUI();

    setSize (600, 300);
}

void AudioVisualUI::refreshUI()
{
    const auto shown = chooser.getSelectedId();
    scope.setVisible (shown == inputView);
    spectrum.setVisible (shown == spectrumView);
    spectrogram.setVisible (shown == spectrogramView);
}

void AudioVisualUI::resized()
{
    chooser.setBounds (getWidth() / 2 - 30, 4, 60, 17);

    for (auto* view : std::initializer_list<juce::Component*> { &spectrum, &scope, &spectrogram })
        view->setBounds (getLocalBounds());
}

juce::Component* AudioVisualAP::createNativeUI()
{
    return new AudioVisualUI (this);
}
