/*
 * Ties three switch buttons to their stages and changes between a full layout and the scope alone.
 * A click runs stageClicked(), which writes the stage's enable parameter, while a change from
 * elsewhere comes through the parameter's attachment. Both end in showStage(), which sets the
 * button and the knobs from the parameter, so the parameter decides what is shown. Change messages
 * from the carrier or the processor run refreshUI(), which does the same for the three stages and
 * refreshes the waveform.
 */
#include "RingModUI.h"

#include "effects/modulation/RingModProcessor.h"

RingModUI::RingModUI (RingModProcessor* p)
    : processor (p),
      waveform (p->getCarrier().getGenerator()),
      scope (p)
{
    using R = RingModProcessor;

    getProperties().set ("miniview", true);

    addAndMakeVisible (waveform);
    waveform.linkXY (processor, R::freqIndex, R::mixIndex);
    addAndMakeVisible (scope);
    scope.linkXY (processor, R::freqIndex, R::mixIndex);

    setUpSwitch (flangerButton, juce::Colours::darkred, juce::Colours::red.withLightness (0.75f));
    setUpSwitch (chorusButton, juce::Colours::darkgreen, juce::Colours::green.withLightness (0.75f));
    setUpSwitch (stereoButton, juce::Colours::darkblue, juce::Colours::blue.withLightness (0.75f));

    // The click and attachment callbacks below capture references to these elements, so stages
    // must not be resized or reassigned afterwards; that could leave them dangling.
    stages = { { &flangerButton, R::flangerEnableIndex, { R::flangerMixIndex, R::flangerFreqIndex, R::flangerFeedbackIndex } },
               { &chorusButton, R::chorusEnableIndex, { R::chorusMixIndex, R::chorusFreqIndex, R::chorusDepthIndex } },
               { &stereoButton, R::stereoEnableIndex, { R::stereoMixIndex, R::stereoWidthIndex } } };

    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        auto* slider = sliders.add (new VQ_Slider (processor->getControlParameter (i)));
        slider->sliderStyle = juce::Slider::RotaryHorizontalVerticalDrag;
        slider->forceRotary = i >= R::flangerMixIndex;
        addAndMakeVisible (slider);
    }

    // Inside its stage's column a knob needs no more than the stage's word for it.
    const std::pair<int, const char*> shortNames[] { { R::flangerMixIndex, "Mix" }, { R::flangerFreqIndex, "Freq" },
                                                     { R::flangerFeedbackIndex, "Feedback" }, { R::chorusMixIndex, "Mix" },
                                                     { R::chorusFreqIndex, "Freq" }, { R::chorusDepthIndex, "Depth" },
                                                     { R::stereoMixIndex, "Mix" }, { R::stereoWidthIndex, "Width" },
                                                     { R::stereoMinIndex, "Min" }, { R::stereoMaxIndex, "Max" } };
    for (auto [index, name] : shortNames)
    {
        if (sliders[index]->getName() != name)
            sliders[index]->setName (name);
        sliders[index]->refreshLabel();
    }

    // These two have no place in the layout, so resized() must also leave them out when it shows
    // the other sliders again.
    sliders[R::stereoMinIndex]->setVisible (false);
    sliders[R::stereoMaxIndex]->setVisible (false);

    // The switches stand for the enable parameters (whose sliders get no bounds) and follow
    // them whoever moves them: host, MIDI or a scene.
    for (const auto& stage : stages)
    {
        auto* button = stage.button;
        button->onClick = [this, &stage] { stageClicked (stage); };
        switchAttachments.push_back (std::make_unique<juce::ParameterAttachment> (
            *processor->getControlParameter (stage.enableIndex), [this, &stage] (float) { showStage (stage); }));
    }

    processor->getCarrier().addChangeListener (this);
    processor->addChangeListener (this);

    // The attachments report later changes only, so the first state is fetched here.
    refreshUI();
    setSize (naturalWidth, naturalHeight);
}

RingModUI::~RingModUI()
{
    // The processor outlives this view, so the listeners must be removed, or a later message would
    // reach a destroyed object.
    processor->removeChangeListener (this);
    processor->getCarrier().removeChangeListener (this);
}

void RingModUI::setUpSwitch (juce::TextButton& button, juce::Colour colour, juce::Colour textOn)
{
    button.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    // The button flips its own state before onClick runs, so stageClicked() reads the new state.
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::textColourOnId, textOn);
    addAndMakeVisible (button);
}

//==============================================================================
void RingModUI::stageClicked (const StageSwitch& stage)
{
    auto* enable = processor->getControlParameter (stage.enableIndex);
    const auto on = stage.button->getToggleState();

    enable->startGesture();
    enable->updateValue (on ? 1.0f : 0.0f, true, 0.0);
    enable->endGesture();
    showStage (stage);
}

void RingModUI::showStage (const StageSwitch& stage)
{
    const auto on = processor->getControlParameter (stage.enableIndex)->getParamValue() != 0.0f;
    // With a notification, a change from the host would count as a click, run stageClicked() and
    // write the parameter again.
    stage.button->setToggleState (on, juce::dontSendNotification);

    for (auto index : stage.knobs)
        sliders[index]->setAllowed (on);
}

void RingModUI::refreshUI()
{
    waveform.refreshUI();

    for (const auto& stage : stages)
        showStage (stage);
}

void RingModUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

//==============================================================================
void RingModUI::resized()
{
    using R = RingModProcessor;
    const auto w = getWidth(), h = getHeight();

    // Below its natural size the scope alone shows; the controls go, so none is left half in
    // view or under the scope.
    const auto compact = w < naturalWidth || h < naturalHeight;
    waveform.setVisible (! compact);
    for (auto* b : { &flangerButton, &chorusButton, &stereoButton })
        b->setVisible (! compact);
    for (int i = 0; i < sliders.size(); ++i)
        sliders[i]->setVisible (! compact && i != R::stereoMinIndex && i != R::stereoMaxIndex);

    if (compact)
    {
        // The hidden controls keep their old bounds; the full layout sets them anew once there is
        // room. toFront (false) raises the scope without taking the keyboard focus.
        scope.setBounds (getLocalBounds());
        scope.toFront (false);
        return;
    }

    sliders[R::mixIndex]->setBounds (0, 0, 13, h - 13);
    scope.setBounds (13, 0, 2 * w / 3, h - 13);
    sliders[R::freqIndex]->setBounds (13, h - 13, scope.getWidth(), 13);

    // At 620 × 400 the scope ends at 13 + 413 = 426, so the right-hand column starts at 430 and is
    // 190 wide.
    const auto s = scope.getRight();
    const auto left = s + 4;
    waveform.setBounds (left, 0, w - s - 4, h / 4);

    const auto g = waveform.getBottom();
    const auto a = (w - s - 8) / 2;
    sliders[R::warpIndex]->setBounds (left, g, a, 20);
    sliders[R::phaseIndex]->setBounds (left + a, g, a, 20);
    sliders[R::toneIndex]->setBounds (left, g + 22, a, 20);
    sliders[R::toneDepthIndex]->setBounds (left + a, g + 22, a, 20);

    // At 620 × 400 k is 190 / 3 = 63 and b is 122 + 20 + 8 = 150, so the buttons start at 430, 493
    // and 556.
    const auto k = (w - s - 4) / 3;
    const auto b = sliders[R::toneDepthIndex]->getBottom() + 8;
    flangerButton.setBounds (left, b, k, 20);
    chorusButton.setBounds (left + k, b, k, 20);
    stereoButton.setBounds (left + 2 * k, b, k, 20);

    const auto r = b + 20;
    const auto q = (h - r) / 3;
    // Adding i to the stage's first index needs the three knob parameters of the flanger, and
    // those of the chorus, to stay consecutive. At 620 × 400 r is 170 and q is 230 / 3 = 76, so
    // the rows start at 170, 246 and 322.
    for (int i = 0; i < 3; ++i)
    {
        sliders[R::flangerMixIndex + i]->setBounds (left, r + i * q, k, q);
        sliders[R::chorusMixIndex + i]->setBounds (left + k, r + i * q, k, q);
    }

    sliders[R::stereoMixIndex]->setBounds (left + 2 * k, r, k, q);
    // Only two stereo knobs are laid out, so the second takes two rows' height and the column ends
    // level with its neighbours.
    sliders[R::stereoWidthIndex]->setBounds (left + 2 * k, r + q, k, 2 * q);
}

juce::Component* RingModProcessor::createNativeUI()
{
    return new RingModUI (this);
}
