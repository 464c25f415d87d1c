/*
 * Builds the window around its view, sizes and shows it, and lets the library open one; the steps
 * run in order because the final size is derived from the content's.
 */
#include "ScanForAudioWindow.h"

#include "ScanForAudioUI.h"

#include "library/LibraryManager.h"

#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

ScanForAudioWindow::ScanForAudioWindow (LibraryManager& library)
    : juce::DocumentWindow ("Scan for Audio",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::closeButton,
                            isDisplayAvailable())
{
    // Passing true fits the window to the view's 350 by 420, which the size below then enlarges by
    // 20 each way.
    setContentOwned (new ScanForAudioUI (library), true);
    setTitleBarHeight (20);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, true);

    const auto& style = juce::LookAndFeel::getDefaultLookAndFeel();
    setColour (juce::ResizableWindow::backgroundColourId, style.findColour (StyleSheet::backgroundColourId));
    setColour (juce::DocumentWindow::textColourId, style.findColour (StyleSheet::accentColourId));

    setAlwaysOnTop (true);
    // Centring needs a screen to measure against, so without one only the size is set.
    if (isDisplayAvailable())
        centreWithSize (getWidth() + 20, getHeight() + 20);
    else
        setSize (getWidth() + 20, getHeight() + 20);
    setVisible (true);
}

ScanForAudioWindow::~ScanForAudioWindow()
{
    clearContentComponent();
}

void ScanForAudioWindow::closeButtonPressed()
{
    // No member may be touched after this.
    delete this;
}

//==============================================================================
ScanForAudioWindow* LibraryManager::selectLibraryPaths()
{
    return new ScanForAudioWindow (*this);
}
