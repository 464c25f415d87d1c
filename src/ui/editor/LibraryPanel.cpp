/*
 * Puts a library tree above a sidebar whose stay button decides how they share the height. The
 * button leads only to a new layout, which reads its state afresh.
 */
#include "LibraryPanel.h"

#include "framework/InternalPlugin.h"
#include "ui/style/StyleSheet.h"

LibraryPanel::LibraryPanel (InternalPlugin* processor)
    : chain (new EffectsReferencer (processor != nullptr ? processor->getEffectsHost() : nullptr))
{
    setName ("Library");

    treeView = std::make_unique<LibraryView> (processor);
    addAndMakeVisible (*treeView);

    sidebar = std::make_unique<LowerSidebar> (chain.get());
    sidebar->addLibraryTabs (nullptr);
    // The search comes first: this panel is about the library.
    sidebar->getTabs().setCurrentTabIndex (1);
    // Added after the tree, so the sidebar lies in front wherever the two overlap.
    addAndMakeVisible (*sidebar);
    sidebar->getStayButton().addListener (this);

    // Sizing comes last because it runs resized(), which uses both children.
    setSize (startWidth, startHeight);
}

LibraryPanel::~LibraryPanel()
{
    sidebar->getStayButton().removeListener (this);
}

void LibraryPanel::buttonClicked (juce::Button*)
{
    resized();
}

void LibraryPanel::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

void LibraryPanel::resized()
{
    const auto locked = sidebar->getStayButton().getToggleState();
    // A locked sidebar gets its full open height and the tree ends above it; otherwise only the
    // tab strip is reserved, and the tree keeps the rest.
    const auto reserved = locked ? LowerSidebar::openHeight : LowerSidebar::tabDepth;
    treeView->setBounds (0, 0, getWidth(), juce::jmax (0, getHeight() - reserved));

    // The sidebar places its own top from this panel's height.
    sidebar->setBounds (0, getHeight() - reserved, getWidth(), LowerSidebar::openHeight);
}
