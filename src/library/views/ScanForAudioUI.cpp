/*
 * Hands the edited folder list to the library and then follows the scan by two separate routes. A
 * click starts a 100 ms timer whose ticks repaint the view, and each repaint asks the library
 * afresh whether to draw the veil; no scanning flag is kept here. The skipped count arrives
 * through the library's change messages instead. Both routes go through the weak reference, which
 * is tested before each use.
 */
#include "ScanForAudioUI.h"

#include "library/LibraryManager.h"

#include "ui/style/StyleSheet.h"

ScanForAudioUI::ScanForAudioUI (LibraryManager& lib)
    : library (&lib)
{
    scanButton.addListener (this);
    addAndMakeVisible (scanButton);
    addAndMakeVisible (pathList);

    skippedLabel.setFont (juce::Font (13.0f));
    skippedLabel.setJustificationType (juce::Justification::centredLeft);
    skippedLabel.setColour (juce::Label::textColourId, getLookAndFeel().findColour (StyleSheet::textColourId));
    skippedLabel.setTooltip ("Files that could not be read; the log names each one and why");
    addAndMakeVisible (skippedLabel);

    // Results of a scan are merged after its thread ends, so the count follows the library's
    // changes rather than the view's timer.
    lib.addChangeListener (this);
    // A scan may have ended before the view opened, so the count is fetched once without waiting
    // for a message.
    showSkipped();

    pathList.setPath (lib.getScanPaths());
    pathList.setColour (juce::TextEditor::highlightColourId, getLookAndFeel().findColour (StyleSheet::panelColourId));

    setSize (350, 420);
}

ScanForAudioUI::~ScanForAudioUI()
{
    stopTimer();
    scanButton.removeListener (this);

    if (library != nullptr)
        library->removeChangeListener (this);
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
    // At the initial width of 350 the button spans 150 to 200 and the label 210 to 340, 10 pixels
    // short of the edge.
    scanButton.setBounds (getWidth() / 2 - 25, getHeight() - 30, 50, 20);
    skippedLabel.setBounds (getWidth() / 2 + 35, getHeight() - 30, getWidth() / 2 - 45, 20);
}

void ScanForAudioUI::buttonClicked (juce::Button*)
{
    if (library == nullptr)
        return;

    library->rescanLibrary (pathList.getPath());
    repaint();
    startTimer (100);
}

void ScanForAudioUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showSkipped();
}

void ScanForAudioUI::showSkipped()
{
    const auto skipped = library != nullptr ? library->getFilesSkippedByLastScan() : 0;
    skippedLabel.setText (skipped == 0 ? juce::String()
                                       : juce::String (skipped) + (skipped == 1 ? " file skipped" : " files skipped"),
                          juce::dontSendNotification);
}

void ScanForAudioUI::timerCallback()
{
    // The tick that finds the scan over must repaint too, since that last paint is the one that
    // takes the veil away.
    repaint();

    if (! isLibraryScanning())
        stopTimer();
}

bool ScanForAudioUI::isLibraryScanning() const
{
    return library != nullptr && library->isScanning();
}
