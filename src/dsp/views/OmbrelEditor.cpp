/*
 * Assembles the equaliser's controls and keeps them in step with it. Change messages from the
 * processor and from the graph arrive at one callback, which takes the processor's focused band as
 * the truth, hands it to the graph and refreshes the rest. Every refresh ends in a new layout, and
 * resized alone decides which children show and how wide the right-hand column is.
 */
#include "OmbrelEditor.h"

OmbrelEditor::OmbrelEditor (OmbrelEQAP* eq)
    : processor (eq),
      graph (eq),
      mixSlider (eq->getControlParameter (OmbrelEQAP::mixIndex)),
      bandSelector (eq),
      limiterControl (&eq->getLimiter()),
      bandControls (eq),
      gainMeter (&eq->outNode, "Gain")
{
    setName ("Para EQ UI");
    getProperties().set ("miniview", true);   // the window may shrink it; the graph then fills it

    processor->addChangeListener (this);
    setRepaintsOnMouseActivity (true);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setWantsKeyboardFocus (true);

    // JUCE flips the toggle state before it calls onClick, so resized already reads the new state.
    sidePanelButton.setClickingTogglesState (true);
    sidePanelButton.setTooltip ("Show the limiter's controls");
    sidePanelButton.onClick = [this] { resized(); };

    gainMeter.addSliderParam (eq->getControlParameter (OmbrelEQAP::postGainIndex), false);
    // The meter can be without a fader, so the naming is skipped when it returns null.
    if (auto* fader = gainMeter.getGainSlider())
    {
        fader->setName ("Post Gain");
        fader->refreshLabel();
    }

    for (juce::Component* c : { (juce::Component*) &mixSlider, (juce::Component*) &bandControls, (juce::Component*) &graph,
                                (juce::Component*) &sidePanelButton, (juce::Component*) &bandSelector,
                                (juce::Component*) &gainMeter, (juce::Component*) &limiterControl })
        addAndMakeVisible (c);

    graph.addChangeListener (this);
    setSize (defaultWidth, defaultHeight);
    refreshUI();
}

OmbrelEditor::~OmbrelEditor()
{
    // Both broadcasters hold a plain pointer to this editor. The processor outlives it, and would
    // otherwise call a destroyed listener on its next change.
    graph.removeChangeListener (this);
    processor->removeChangeListener (this);
}

void OmbrelEditor::refreshUI()
{
    bandControls.refreshUI();
    limiterControl.refreshUI();
    resized();
    bandSelector.repaint();
}

void OmbrelEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A double-click that only focused a band in the graph returns here to the band the
    // equaliser edits. The graph repaints itself on the display refresh: repainting it from
    // here would make every paint (which recomputes the responses and so sends a change
    // message) ask for the next.
    graph.setFocusedFilter (processor->getFocusedBand());
    refreshUI();
}

void OmbrelEditor::resized()
{
    const auto w = getWidth(), h = getHeight();

    // One short side is enough: 799 x 400 is compact.
    const auto compact = w < defaultWidth || h < defaultHeight;
    for (auto* c : std::initializer_list<juce::Component*> { &mixSlider, &bandSelector, &limiterControl, &bandControls, &gainMeter, &sidePanelButton })
        c->setVisible (! compact);

    if (compact)
    {
        // The hidden controls keep their old bounds; the next full-size layout sets them again.
        graph.setBounds (getLocalBounds());
        graph.toFront (false);
        return;
    }

    const auto sideOn = sidePanelButton.getToggleState();
    sidePanelButton.setButtonText (sideOn ? ">>" : "<<");

    // The picker is never narrower than its "filter".
    const auto r = h / 20;
    const auto pickerWidth = juce::jmax (r, 40);
    bandSelector.setBounds (0, h - r - 4, pickerWidth, r);
    bandControls.setBounds (pickerWidth + 4, h - r - 4, w - 28 - (pickerWidth + 4), r);
    // At 800 x 400 the row height r is 20, so the graph is 372 high and 772 wide, or 726 wide with
    // the side column open. The column then starts at x0 = 776 or 730.
    graph.setBounds (0, 0, w - (sideOn ? 70 : 24) - 4, h - r - 8);

    const auto x0 = graph.getRight() + 4;
    const auto gh = graph.getHeight();

    // With gh = 372 the meter spans 78 to 226 in both layouts. The limiter's height gives up the
    // button's 20 pixels and the gaps, so it ends at 348 here and at 350 in the narrow column,
    // just above the button at 352.
    if (sideOn)
    {
        mixSlider.setBounds (w - 60, graph.getY() + 10, 50, 50);
        gainMeter.setBounds (w - 50, gh / 5 + 4, 30, 2 * gh / 5);
        limiterControl.setBounds (x0, gainMeter.getBottom() + 4, w - x0 - 4, 2 * gh / 5 - 22 - 8);
    }
    else
    {
        mixSlider.setBounds (x0, graph.getY(), w - x0, gh / 5);
        gainMeter.setBounds (x0, mixSlider.getBottom() + 4, w - x0, 2 * gh / 5);
        limiterControl.setBounds (x0, gainMeter.getBottom() + 4, w - x0, 2 * gh / 5 - 20 - 8);
    }

    sidePanelButton.setBounds (x0, graph.getBottom() - 20, 20, 20);
}

juce::Component* OmbrelEQAP::createNativeUI()
{
    return new OmbrelEditor (this);
}
