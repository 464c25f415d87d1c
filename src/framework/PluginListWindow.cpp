#include "PluginListWindow.h"

#include "globals.h"
#include "ui/style/StyleSheet.h"

PluginListWindow::PluginListWindow()
    : juce::DocumentWindow ("Available Plugins",
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    // No properties file: the list itself is the saved state ("plugins.xml" follows every
    // change of it), and scan folders are asked for on each scan. Scanning stays on the message
    // thread (with a progress window that keeps it responsive): VST3 and LV2 plug-ins expect
    // to be created there. A scan writes the plug-in it is trying into the crashed-plug-ins
    // file before it loads it, so that file's folder must be there.
    getCrashedPluginsFile().getParentDirectory().createDirectory();
    setContentOwned (new juce::PluginListComponent (sharedData->getFormatManager(), sharedData->knownPluginList,
                                                    getCrashedPluginsFile(), nullptr, false),
                     true);

    setVisible (true);
    setAlwaysOnTop (true);
    centreWithSize (getWidth() + 20, getHeight() + 20);
    setTitleBarHeight (20);
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, true);

    auto& lf = getLookAndFeel();
    setBackgroundColour (lf.findColour (StyleSheet::backgroundColourId));
    setColour (juce::DocumentWindow::textColourId, lf.findColour (StyleSheet::accentColourId));
}

PluginListWindow::~PluginListWindow()
{
    clearContentComponent();
}

void PluginListWindow::closeButtonPressed()
{
    delete this;
}

juce::PluginListComponent* PluginListWindow::getListComponent() const
{
    return dynamic_cast<juce::PluginListComponent*> (getContentComponent());
}

juce::File PluginListWindow::getCrashedPluginsFile()
{
    return SharedFolders::getUserFolder ("Settings").getChildFile ("RecentlyCrashedPluginsList");
}
