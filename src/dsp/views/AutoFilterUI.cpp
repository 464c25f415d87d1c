/*
 * Lays out the auto filter's editor: the graph on top with the mix slider to its right, a row of
 * sliders beneath and modPanel in the remaining height. A change message from the processor links
 * the graph's two axes again, brings slider names up to date and repeats the layout. The gain
 * parameter's enabled state is read afresh each time, so the gain slider and the graph's second
 * axis follow it together.
 */
#include "AutoFilterUI.h"

AutoFilterUI::AutoFilterUI (AutoFilterProcessor* p)
    : processor (p),
      graph (p),
      modPanel (p, AutoFilterProcessor::freqIndex)
{
    setName ("filter control");
    getProperties().set ("miniview", true);   // the editor window may shrink it to a quarter

    addAndMakeVisible (graph);
    addAndMakeVisible (modPanel);

    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new VQ_Slider (processor->getControlParameter (i))));

    sliders[AutoFilterProcessor::mixIndex]->sliderStyle = juce::Slider::LinearVertical;

    graph.getShapeBox().setVisible (true);
    graph.getShapeBox().toFront (false);
    graph.fadeOnHover = true;
    graph.refreshUI();

    processor->addChangeListener (this);
    // Called directly to link the graph before a message arrives. The setSize() after it brings
    // the first full layout, which indexes the sliders, so they must exist by now.
    changeListenerCallback (processor);
    setSize (fullWidth, fullHeight);
}

AutoFilterUI::~AutoFilterUI()
{
    processor->removeChangeListener (this);
}

bool AutoFilterUI::gainIsOn() const
{
    const auto* gain = processor->getControlParameter (AutoFilterProcessor::gainIndex);
    return gain != nullptr && gain->isEnabled();
}

void AutoFilterUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    graph.linkXY (processor, AutoFilterProcessor::freqIndex,
                  gainIsOn() ? AutoFilterProcessor::gainIndex : AutoFilterProcessor::resIndex);
    refreshUI();
}

void AutoFilterUI::refreshUI()
{
    for (auto* slider : sliders)
    {
        const auto* param = slider->getMidiParam();
        if (param != nullptr && slider->getName() != param->getName())
        {
            slider->setName (param->getName());
            slider->refreshLabel();
        }
    }

    resized();
}

void AutoFilterUI::resized()
{
    // Short of full size in either direction, the graph takes the whole area and comes to the
    // front, covering the controls, which keep their earlier bounds.
    if (getWidth() < fullWidth || getHeight() < fullHeight)
    {
        graph.setBounds (getLocalBounds());
        graph.toFront (false);
        return;
    }

    const auto graphHeight = (int) (getHeight() * 0.45f);
    graph.setBounds (0, 0, getWidth() - 30, graphHeight);
    sliders[AutoFilterProcessor::mixIndex]->setBounds (getWidth() - 25, 4, 20, graphHeight - 8);

    const auto gainOn = gainIsOn();
    auto* gain = sliders[AutoFilterProcessor::gainIndex];
    gain->setVisible (gainOn);

    juce::Array<VQ_Slider*> row { sliders[AutoFilterProcessor::freqIndex], sliders[AutoFilterProcessor::resIndex] };
    if (gainOn)
        row.add (gain);

    // At a width of 330 the graph is 300 wide: two sliders get 150 each, three get 100.
    const auto cell = graph.getWidth() / row.size();
    for (int i = 0; i < row.size(); ++i)
        row[i]->setBounds (i * cell, graphHeight, cell, 17);

    modPanel.setBounds (0, graphHeight + 17 + 4, getWidth(), getHeight() - (graphHeight + 17 + 4));
    modPanel.toFront (false);
}

juce::Component* AutoFilterProcessor::createNativeUI()
{
    return new AutoFilterUI (this);
}
