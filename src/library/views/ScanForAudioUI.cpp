#include "ScanForAudioUI.h"

#include "library/LibraryManager.h"

#include "ui/style/StyleSheet.h"

ScanForAudioUI::ScanForAudioUI (LibraryManager& lib)
    : library (&lib)
{
    scanButton.addListener (this);
    addAndMakeVisible (scanButton);
    addAndMakeVisible (pathList);

    pathList.setPath (lib.getScanPaths());
    pathList.setColour (juce::TextEditor::highlightColourId, getLookAndFeel().findColour (StyleSheet::panelColourId));

    setSize (350, 420);
}

ScanForAudioUI::~ScanForAudioUI()
{
    stopTimer();
    scanButton.removeListener (this);
}

void ScanForAudioUI::paint (juce::Graphics& g)
{
    g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.7f));
    g.setFont (juce::Font (15.0f, juce::Font::italic));
    g.drawText ("Folders to Scan", juce::Rectangle<int> (10, 10, getWidth() - 20, 15), juce::Justification::centred, true);
}

void ScanForAudioUI::paintOverChildren (juce::Graphics& g)
{
    if (! isLibraryScanning())
        return;

    g.fillAll (juce::Colours::black.withAlpha (0.66f));
    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText ("scanning", getLocalBounds(), juce::Justification::centred, false);
}

void ScanForAudioUI::resized()
{
    pathList.setBounds (10, 30, getWidth() - 20, getHeight() - 70);
    scanButton.setBounds (getWidth() / 2 - 25, getHeight() - 30, 50, 20);
}

void ScanForAudioUI::buttonClicked (juce::Button*)
{
    if (library == nullptr)
        return;

    library->rescanLibrary (pathList.getPath());
    repaint();
    startTimer (100);
}

void ScanForAudioUI::timerCallback()
{
    repaint();

    if (! isLibraryScanning())
        stopTimer();
}

bool ScanForAudioUI::isLibraryScanning() const
{
    return library != nullptr && library->isScanning();
}
