/*
 * Keeps a tabbed drawer at the bottom of its parent by moving only its vertical position: the size
 * stays fixed and the parent cuts off what lies below its edge. The toggle state of the stay
 * button is the one piece of state that resized(), the mouse handlers and parentSizeChanged()
 * consult to choose between open and closed.
 */
#include "LowerSidebar.h"

#include "library/views/AudioSearchUI.h"

#include "ui/style/StyleSheet.h"

LowerSidebar::LowerSidebar (EffectsReferencer* referencer)
{
    setName ("Effect Container");

    tabs = std::make_unique<VQ_TabbedComponent>();
    tabs->setTabBarDepth (tabDepth);
    tabs->addMouseListener (this, true);
    addAndMakeVisible (*tabs);
    // Created with new because the final argument of addTab() hands the row to the tabs, which
    // delete it.
    chainRow = new PadDetailsRow (referencer);
    tabs->addTab (" FX Chain ", findColour (StyleSheet::backgroundColourId), chainRow, true);
    tabs->setCurrentTabIndex (0, true);
    tabs->setName ("sidebar Tabs");
    tabs->toFront (false);
    // The bare area of the tabs lets clicks through, while their children still receive them.
    tabs->setInterceptsMouseClicks (false, true);

    const auto background = findColour (StyleSheet::backgroundColourId);
    juce::Path down, right;
    down.addTriangle (10.0f, 10.0f, 5.0f, 0.0f, 15.0f, 0.0f);
    right.addTriangle (10.0f, 5.0f, 0.0f, 0.0f, 0.0f, 10.0f);
    juce::DrawablePath normal, on;
    normal.setPath (down);
    normal.setStrokeType (juce::PathStrokeType (5.0f));
    normal.setStrokeFill (juce::Colour (0xff808080));
    normal.setFill (background);
    on.setPath (right);
    on.setStrokeType (juce::PathStrokeType (5.0f));
    on.setStrokeFill (juce::Colour (0xffd3d3d3));
    on.setFill (background);
    // The button copies both drawables, so these locals may go out of scope.
    stayButton.setImages (&normal, nullptr, nullptr, nullptr, &on);

    addAndMakeVisible (stayButton);
    // Starts locked open, without a notification.
    stayButton.setToggleState (true, juce::dontSendNotification);
    stayButton.setClickingTogglesState (true);
    stayButton.setWantsKeyboardFocus (false);
    stayButton.setColour (juce::DrawableButton::backgroundColourId, background);
    stayButton.setColour (juce::TextButton::buttonColourId, background);
    stayButton.setColour (juce::TextButton::buttonOnColourId, background);
    stayButton.setConnectedEdges (15);
    stayButton.setName ("stay");
    stayButton.setTooltip ("Stay\nLock the sidebar position");

    // Listening to itself with nested events on makes the mouse handlers run for the children too,
    // so entering a tab's content counts as entering the drawer.
    addMouseListener (this, true);
    setInterceptsMouseClicks (false, true);
}

LowerSidebar::~LowerSidebar()
{
    removeMouseListener (this);
    tabs->removeMouseListener (this);
    // Stops a running slide where it is, without jumping to its end position.
    animator.cancelAllAnimations (false);
}

void LowerSidebar::addTab (const juce::String& name, juce::Component* content)
{
    tabs->addTab (name, findColour (StyleSheet::backgroundColourId), content, true);
}

void LowerSidebar::addLibraryTabs (LibraryManager*)
{
    addTab (" Library ", new AudioSearchUI());
}

int LowerSidebar::parentHeight() const
{
    auto* parent = getParentComponent();
    // Zero stands for having no parent; the closing slides test for it and do nothing.
    return parent != nullptr ? parent->getHeight() : 0;
}

void LowerSidebar::slideTo (int y, int milliseconds, float alpha)
{
    // Moves the real component, not a snapshot, at an even speed and with its x and size
    // unchanged.
    animator.animateComponent (this, getBounds().withY (y), alpha, milliseconds, false, 1.0, 1.0);
}

void LowerSidebar::resized()
{
    const auto h = parentHeight();
    // In a parent 600 high, the top is at 400 when locked open and at 578 otherwise, where just
    // the 22-pixel tab bar shows. Only the position is set, so resized() does not trigger itself.
    setTopLeftPosition (0, stayButton.getToggleState() ? h - openHeight : h - tabDepth);
    tabs->setBounds (0, 0, getWidth(), openHeight);
    stayButton.setBounds (0, 0, VQ_TabbedComponent::stayButtonWidth, tabDepth);
}

void LowerSidebar::mouseEnter (const juce::MouseEvent&)
{
    toFront (false);
    if (! stayButton.getToggleState())
        slideTo (parentHeight() - openHeight, 200, 1.0f);
}

void LowerSidebar::mouseExit (const juce::MouseEvent&)
{
    // Slides lower than the position set in resized(): in a parent 600 high the top goes to 580.
    if (! stayButton.getToggleState() && parentHeight() != 0)
        slideTo (parentHeight() - closedEdge, 1000, 0.5f);
}

void LowerSidebar::parentSizeChanged()
{
    if (stayButton.getToggleState())
        slideTo (parentHeight() - openHeight, 200, 1.0f);
    else if (parentHeight() != 0)
        slideTo (parentHeight() - closedEdge, 1000, 0.5f);
}

void LowerSidebar::mouseDown (const juce::MouseEvent&)
{
    toFront (false);
}

void LowerSidebar::paint (juce::Graphics& g)
{
    refreshColors();
    g.setGradientFill (juce::ColourGradient (findColour (StyleSheet::backgroundColourId), 30.0f, 0.0f,
                                             findColour (StyleSheet::panelColourId), 0.0f, (float) getHeight(), false));
    // Leaves the strip behind the tab bar unpainted.
    g.fillRect (0, tabDepth, getWidth(), getHeight() - tabDepth);
}
