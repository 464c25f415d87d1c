#include "PluginListWindow.h"

#include "framework/globals.h"
#include "ui/style/MonitorArea.h"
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
    auto* list = new juce::PluginListComponent (sharedData->getFormatManager(), sharedData->knownPluginList,
                                                getCrashedPluginsFile(), nullptr, false);

    // JUCE opens the list 400 pixels wide, which cuts it after the plug-in's name and format:
    // the window opens wide enough for every column (or as wide as the screen, the columns
    // then sharing what there is), and the columns follow the window when it is resized.
    auto& table = list->getTableListBox();
    const auto columnsWidth = table.getHeader().getTotalWidth() + table.getVerticalScrollBar().getWidth() + 8;
    auto width = juce::jmax (list->getWidth(), columnsWidth);
    auto height = list->getHeight();
    if (const auto area = findMainDisplayArea())
    {
        width = juce::jmin (width, area->getWidth() - 40);
        height = juce::jmin (height, area->getHeight() - 60);
    }
    list->setSize (width, height);
    table.getHeader().setStretchToFitActive (true);
    setContentOwned (list, true);

    setResizable (true, false);
    setResizeLimits (400, 300, 4000, 3000);
    setVisible (true);
    setAlwaysOnTop (true);
    centreWithSize (getWidth(), getHeight());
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
