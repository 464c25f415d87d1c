/*
 * Builds the compressor's editor, which switches between three full-size layouts (the history
 * alone, with the response controls, or with the detector's input controls) and shrinks to history
 * and curve in the mini layout. The view, mode, routing and peak/RMS buttons write their choice
 * and then call refreshUI; the processor's change messages arrive in changeListenerCallback and
 * lead there too. refreshUI compares a digest of the state, sets the controls and runs resized,
 * which decides visibilities and bounds. paint places its panels and headers by those bounds, so
 * the layout has to come first.
 */
#include "CompressorUI.h"

#include "ui/style/SectionHeader.h"
#include "ui/style/StyleSheet.h"

namespace CompressorUIDetail
{
    // The knobs some view shows; the other parameters have controls of their own or none.
    constexpr int shownKnobs[] { CompressorProcessor::mixIndex, CompressorProcessor::thresholdIndex, CompressorProcessor::ratioIndex,
                                 CompressorProcessor::attackIndex, CompressorProcessor::releaseIndex, CompressorProcessor::kneeIndex,
                                 CompressorProcessor::lookaheadIndex, CompressorProcessor::stereoLinkIndex };

    constexpr int rowHeight = 15;
    // Built from its code point, so the encoding of the source file plays no part.
    const juce::String bullet = juce::String::charToString ((juce::juce_wchar) 0x2022);
}

// The order of the steps matters: the knobs and the response graph have to exist before setSize,
// because that runs resized, which uses their pointers untested. The compressor is dereferenced as
// early as the initialiser list, so it must not be null.
CompressorUI::CompressorUI (CompressorProcessor* c)
    : processor (c),
      historyGraph (c),
      inMeter (&c->inNode, "In"),
      outMeter (&c->outNode, "Out"),
      autoReleaseButton (c->getControlParameter (CompressorProcessor::autoReleaseIndex)),
      eqButton (c->getControlParameter (CompressorProcessor::enableEQIndex)),
      autoMakeupButton (c->getControlParameter (CompressorProcessor::autoMakeupIndex)),
      eqGraph (&c->getDetectorEQ()),
      eqBandControls (&c->getDetectorEQ())
{
    using namespace CompressorUIDetail;

    getProperties().set ("miniview", true);   // below its size the window shows the history alone

    addAndMakeVisible (historyGraph);
    addAndMakeVisible (inMeter);
    addAndMakeVisible (outMeter);

    auto* style = StyleSheet::getDefault();
    // Used when there is no default style sheet: the view buttons then get an empty path.
    // setUpViewButton takes its icon by reference, so it needs a real object here.
    juce::DrawablePath none;
    setUpViewButton (responseButton, style != nullptr ? style->settingsIcon : none, { juce::Colours::black, juce::Colours::darkblue },
                     juce::Colours::lightblue, juce::Colours::blue.withMultipliedBrightness (0.1f), juce::Colours::blue);
    setUpViewButton (inputButton, style != nullptr ? style->inputIcon : none, { juce::Colours::transparentBlack, juce::Colours::transparentBlack },
                     juce::Colours::lightgreen, juce::Colours::green.withMultipliedBrightness (0.1f), juce::Colours::green);
    responseButton.setTooltip ("Response view");
    inputButton.setTooltip ("Input view");
    // By the time this runs the click has already flipped the button's own state. Switching one
    // view on switches the other off; switching it off leaves both off, which is the plain history
    // view.
    responseButton.onClick = [this] { if (responseButton.getToggleState()) inputButton.setToggleState (false, juce::dontSendNotification); refreshUI(); };
    inputButton.onClick = [this] { if (inputButton.getToggleState()) responseButton.setToggleState (false, juce::dontSendNotification); refreshUI(); };

    const auto& settings = processor->settingsTree;
    // Should both settings be true, the response view wins, which keeps the rule that at most one
    // of the two view buttons is on.
    responseButton.setToggleState ((bool) settings.getProperty ("viewRespOpts", false), juce::dontSendNotification);
    inputButton.setToggleState ((bool) settings.getProperty ("viewInOpts", false) && ! responseButton.getToggleState(),
                                juce::dontSendNotification);

    for (auto index : shownKnobs)
        addKnob (index);

    // Mode: the buttons show the mode; a click chooses a new one.
    for (auto [button, colour] : { std::pair { &compressButton, juce::Colours::green }, std::pair { &expandButton, juce::Colours::teal },
                                   std::pair { &upButton, juce::Colours::orange }, std::pair { &downButton, juce::Colours::brown } })
    {
        button->getProperties().set ("square", true);
        button->setColour (juce::TextButton::buttonOnColourId, colour);
        addAndMakeVisible (button);
    }

    // Modes 0 and 1 compress, 2 and 3 expand; even modes are down, odd ones up. A click changes
    // one of these two choices and keeps the other, which it reads from the other pair of buttons:
    // in mode 1 downButton is off, so expandButton sets mode 3.
    compressButton.onClick = [this] { processor->setMode (downButton.getToggleState() ? 0 : 1); refreshUI(); };
    expandButton.onClick = [this] { processor->setMode (downButton.getToggleState() ? 2 : 3); refreshUI(); };
    upButton.onClick = [this] { processor->setMode (compressButton.getToggleState() ? 1 : 3); refreshUI(); };
    downButton.onClick = [this] { processor->setMode (compressButton.getToggleState() ? 0 : 2); refreshUI(); };

    // Mid/side routing: each row names which detector channel compresses the mid or the side.
    const std::tuple<juce::TextButton*, const char*, std::atomic<int>*, int> routes[] {
        { &midToMidButton, "Use Mid to compress Mid", &processor->midCompBy, CompressorProcessor::firstDetector },
        { &midToSideButton, "Use Mid to compress Side", &processor->midCompBy, CompressorProcessor::secondDetector },
        { &sideToMidButton, "Use Side to compress Mid", &processor->sideCompBy, CompressorProcessor::firstDetector },
        { &sideToSideButton, "Use Side to compress Side", &processor->sideCompBy, CompressorProcessor::secondDetector }
    };

    for (const auto& [button, tip, field, value] : routes)
    {
        button->setTooltip (tip);
        button->setClickingTogglesState (true);
        // The mid row is laid out directly above the side row, so the edges where they touch are
        // joined.
        button->setConnectedEdges (field == &processor->midCompBy ? juce::Button::ConnectedOnBottom : juce::Button::ConnectedOnTop);
        // Both buttons of a row write the same field, so switching one on replaces the other's
        // choice, and refreshUI then clears the other button. Switching the lit one off leaves
        // noDetector. The pointers and the value are copied into the handler because the routes
        // table ends with the constructor.
        button->onClick = [this, b = button, f = field, v = value]
        {
            *f = b->getToggleState() ? v : (int) CompressorProcessor::noDetector;
            refreshUI();
        };
        // Added hidden; setVisibilities shows them in the input view while mid/side is on.
        addChildComponent (button);
    }

    stereoButton.setClickingTogglesState (true);
    stereoButton.getProperties().set ("square", true);
    stereoButton.getProperties().set ("alwaysOn", true);
    stereoButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::darkblue);
    stereoButton.setTooltip ("Detect left and right, or mid and side");
    stereoButton.onClick = [this] { processor->useMidSideMode = stereoButton.getToggleState(); refreshUI(); };
    addAndMakeVisible (stereoButton);

    inMeter.addSliderParam (&param (CompressorProcessor::preGainIndex), false);
    outMeter.addSliderParam (&param (CompressorProcessor::postGainIndex), false);

    // A combo box takes id 0 to mean that nothing is selected, so the ids start at 1. Id 2 sets
    // the sidechain parameter to 1, anything else to 0.
    triggerBox.addItem ("Main (1 & 2)", 1);
    triggerBox.addItem ("Sidechain (3 & 4)", 2);
    triggerBox.setTooltip ("What the detector listens to");
    triggerBox.onChange = [this]
    {
        param (CompressorProcessor::sidechainIndex).updateValue (triggerBox.getSelectedId() == 2 ? 1.0f : 0.0f, true, 0.0);
    };
    addAndMakeVisible (triggerBox);

    eqGraph.onFocusChange = [] {};
    eqGraph.addChangeListener (this);
    addAndMakeVisible (eqGraph);
    addAndMakeVisible (eqBandControls);

    // Relies on addKnob having made these knobs above, since getKnob's result is used untested.
    for (auto index : { CompressorProcessor::mixIndex, CompressorProcessor::attackIndex, CompressorProcessor::releaseIndex })
        getKnob (index)->forceRotary = true;

    eqButton.setTooltip ("Enable EQ in the detector");
    eqButton.setColour (StyleSheet::raisedPanelColourId, juce::Colours::yellowgreen);
    eqButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    autoReleaseButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    autoReleaseButton.setTooltip ("Auto Release Mode\nAutomatically scale release time (avoids pumping)");
    autoMakeupButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    autoMakeupButton.setTooltip ("Auto Makeup \nAutomatically adjust output gain");

    // Both buttons write the same parameter, each with the value it carries: 1 for peak, 0 for
    // RMS. They don't toggle themselves; refreshUI lights the one that matches the parameter.
    for (auto [button, tip, colour, peak] : { std::tuple { &peakButton, "Peak Mode\nUse Peak as the trigger", juce::Colours::darkred, 1.0f },
                                              std::tuple { &rmsButton, "RMS Mode\nUse RMS as the trigger", juce::Colours::lightgreen, 0.0f } })
    {
        button->setTooltip (tip);
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
        button->setColour (juce::TextButton::buttonOnColourId, colour);
        button->getProperties().set ("square", true);
        button->onClick = [this, value = peak] { param (CompressorProcessor::usePeakIndex).updateValue (value, true, 0.0); refreshUI(); };
        addAndMakeVisible (button);
    }

    for (auto* b : { &autoReleaseButton, &eqButton, &autoMakeupButton })
        addAndMakeVisible (b);

    // The editor owns the graph from here on; the history is given a plain pointer to it below.
    responseGraph.reset (processor->createGraph());
    addAndMakeVisible (*responseGraph);
    // The history lays the curve's ground and trail into its own picture; the curve adds its marks.
    historyGraph.setLaidCurve (responseGraph.get());

    // A typed ratio N means N:1, the value 1 - 1/N.
    param (CompressorProcessor::ratioIndex).customPrefix = ":1";

    auditionButton.setClickingTogglesState (true);
    auditionButton.setTooltip ("Hear what the detector hears");
    auditionButton.setToggleState (processor->auditionDetector.load(), juce::dontSendNotification);
    auditionButton.onClick = [this] { processor->auditionDetector = auditionButton.getToggleState(); };
    addAndMakeVisible (auditionButton);

    // The threshold has a registration of its own because it is not part of refreshUI's digest: a
    // move of it has to redraw the history's shading without a new layout.
    param (CompressorProcessor::thresholdIndex).addChangeListener (this);
    processor->addChangeListener (this);

    setSize (defaultWidth, defaultHeight);
    refreshUI();
}

CompressorUI::~CompressorUI()
{
    // Hands the view flags to the processor under the names the constructor reads; viewHistFull is
    // true when neither view button is on. The processor must still be alive here, both for this
    // and for removing the listeners.
    const auto response = responseButton.getToggleState(), input = inputButton.getToggleState();
    processor->setSetting ("viewRespOpts", response);
    processor->setSetting ("viewHistFull", ! response && ! input);
    processor->setSetting ("viewInOpts", input);

    eqGraph.removeChangeListener (this);
    param (CompressorProcessor::thresholdIndex).removeChangeListener (this);
    processor->removeChangeListener (this);
}

void CompressorUI::addKnob (int index)
{
    // The slot is the parameter's own index, which lets the layout ask for a knob by its
    // parameter.
    auto& knob = paramKnobs[(size_t) index];
    knob = std::make_unique<VQ_Slider> (&param (index));
    addAndMakeVisible (*knob);
}

// Gives null for an index out of range and for a parameter that has no knob. The layout code uses
// the result untested, so a parameter named there must also be listed in shownKnobs.
VQ_Slider* CompressorUI::getKnob (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, (int) paramKnobs.size()) ? paramKnobs[(size_t) index].get() : nullptr;
}

// Makes the off and on pictures of a view button from one path. Slots 0 and 1 of viewIcons belong
// to responseButton, 2 and 3 to whatever other button is passed, so a third button would overwrite
// the input button's pictures. The off picture's stroke has an alpha of 0.6, the on picture's is
// opaque.
void CompressorUI::setUpViewButton (juce::DrawableButton& button, juce::DrawablePath& icon, std::pair<juce::Colour, juce::Colour> fills,
                                    juce::Colour stroke, juce::Colour colour, juce::Colour onColour)
{
    auto& off = viewIcons[&button == &responseButton ? 0 : 2];
    auto& on = viewIcons[&button == &responseButton ? 1 : 3];

    for (auto [image, alpha, fill] : { std::tuple { &off, 0.6f, fills.first }, std::tuple { &on, 1.0f, fills.second } })
    {
        image->setPath (icon.getPath());
        image->setStrokeThickness (1.0f);
        image->setStrokeFill (stroke.withAlpha (alpha));
        image->setFill (fill);
    }

    // DrawableButton copies the drawables it is given, so both pictures have to be finished before
    // this call.
    button.setImages (&off, nullptr, nullptr, nullptr, &on);
    button.setClickingTogglesState (true);
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::buttonOnColourId, onColour);
    button.getProperties().set ("square", true);
    addAndMakeVisible (button);
}

//==============================================================================
void CompressorUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Handled apart from refreshUI: the graph may have moved its own focus while the detector's
    // band stayed the same, and refreshUI would then see no difference and return.
    if (source == &eqGraph)
    {
        detectorEQChanged();
        return;
    }

    // The threshold's knob and lines repaint themselves; the history is redrawn with the new
    // threshold's shading only when the value really moved (modulation reports often).
    if (source == &param (CompressorProcessor::thresholdIndex))
    {
        const auto threshold = param (CompressorProcessor::thresholdIndex).getParamValue();
        if (threshold != shownThreshold)
        {
            shownThreshold = threshold;
            // This just marks the picture for a full redraw at the history's next paint, so
            // several changes between two paints cost one redraw.
            historyGraph.triggerRefresh();
        }
        return;
    }

    refreshUI();
}

void CompressorUI::detectorEQChanged()
{
    // The graph's focus returns to the band the detector equaliser edits, which the strip shows.
    eqGraph.setFocusedFilter (processor->getDetectorEQ().getFocusedBand());
    eqBandControls.refreshUI();
}

// Copies the processor's state into the controls. The toggles and the combo box are set without
// notification, because a notification would run their handlers and write back to the processor in
// the middle of the update.
void CompressorUI::refreshUI()
{
    using namespace CompressorUIDetail;

    const auto mode = processor->getMode();
    const auto midSide = processor->useMidSideMode.load();
    const auto usePeak = param (CompressorProcessor::usePeakIndex).getValue() != 0.0f;

    // The compressor reports every parameter change: only a change of what the editor shows
    // is worth a new layout and a repaint.
    const Shown now { responseButton.getToggleState(), inputButton.getToggleState(), midSide, mode, usePeak,
                      processor->midCompBy.load(), processor->sideCompBy.load(), processor->auditionDetector.load(),
                      param (CompressorProcessor::sidechainIndex).getValue() != 0.0f,
                      param (CompressorProcessor::autoReleaseIndex).getValue() != 0.0f,
                      param (CompressorProcessor::autoMakeupIndex).getValue() != 0.0f,
                      processor->getDetectorEQ().getFocusedBand() };
    // Whatever the rest of this method and the layout depend on has to be a field of Shown; a
    // state left out could change without the controls following it.
    if (now == shown)
        return;

    shown = now;

    // The release knob is allowed only while auto release is off, and the output fader only while
    // auto makeup is off. The meter may have no fader, hence the test.
    getKnob (CompressorProcessor::releaseIndex)->setAllowed (param (CompressorProcessor::autoReleaseIndex).getValue() == 0.0f);
    if (auto* fader = outMeter.getGainSlider())
        fader->setAllowed (param (CompressorProcessor::autoMakeupIndex).getValue() == 0.0f);

    // The reverse of the numbering in the click handlers: mode 2, for example, lights expandButton
    // and downButton.
    compressButton.setToggleState (mode < 2, juce::dontSendNotification);
    expandButton.setToggleState (mode >= 2, juce::dontSendNotification);
    upButton.setToggleState (mode == 1 || mode == 3, juce::dontSendNotification);
    downButton.setToggleState (! (mode == 1 || mode == 3), juce::dontSendNotification);

    stereoButton.setToggleState (midSide, juce::dontSendNotification);
    stereoButton.setButtonText (midSide ? "Mid " + bullet + " Side" : "Left " + bullet + " Right");

    midToMidButton.setToggleState (processor->midCompBy == CompressorProcessor::firstDetector, juce::dontSendNotification);
    midToSideButton.setToggleState (processor->midCompBy == CompressorProcessor::secondDetector, juce::dontSendNotification);
    sideToMidButton.setToggleState (processor->sideCompBy == CompressorProcessor::firstDetector, juce::dontSendNotification);
    sideToSideButton.setToggleState (processor->sideCompBy == CompressorProcessor::secondDetector, juce::dontSendNotification);

    rmsButton.setToggleState (! usePeak, juce::dontSendNotification);
    peakButton.setToggleState (usePeak, juce::dontSendNotification);
    auditionButton.setToggleState (processor->auditionDetector.load(), juce::dontSendNotification);
    triggerBox.setSelectedId (param (CompressorProcessor::sidechainIndex).getValue() != 0.0f ? 2 : 1, juce::dontSendNotification);

    eqGraph.setFocusedFilter (processor->getDetectorEQ().getFocusedBand());
    eqBandControls.refreshUI();

    // Called directly because the size has not changed here, so no layout would follow by itself,
    // yet visibilities and bounds depend on the buttons just set.
    resized();
    repaint();
}

// Decides what the full-size layouts show; the mini layout does without it. Threshold, ratio,
// attack, release and auto release serve both the history and the response view, so they depend on
// the input view being off, not on the response view being on.
void CompressorUI::setVisibilities()
{
    const auto r = responseButton.getToggleState(), i = inputButton.getToggleState();
    const auto midSide = processor->useMidSideMode.load();

    for (juce::Component* c : { (juce::Component*) &compressButton, (juce::Component*) &expandButton, (juce::Component*) &upButton,
                                (juce::Component*) &downButton, (juce::Component*) &peakButton, (juce::Component*) &rmsButton,
                                (juce::Component*) responseGraph.get(), (juce::Component*) getKnob (CompressorProcessor::kneeIndex),
                                (juce::Component*) getKnob (CompressorProcessor::lookaheadIndex) })
        c->setVisible (r);

    for (juce::Component* c : { (juce::Component*) &triggerBox, (juce::Component*) &stereoButton, (juce::Component*) &eqGraph,
                                (juce::Component*) &eqBandControls, (juce::Component*) &eqButton, (juce::Component*) &auditionButton })
        c->setVisible (i);

    // The routing buttons and the stereo link knob lie in the same place under stereoButton, so in
    // the input view mid/side shows the former and left/right the latter.
    for (auto* b : { &midToMidButton, &midToSideButton, &sideToMidButton, &sideToSideButton })
        b->setVisible (i && midSide);

    getKnob (CompressorProcessor::stereoLinkIndex)->setVisible (i && ! midSide);

    for (juce::Component* c : { (juce::Component*) getKnob (CompressorProcessor::thresholdIndex), (juce::Component*) getKnob (CompressorProcessor::ratioIndex),
                                (juce::Component*) getKnob (CompressorProcessor::attackIndex), (juce::Component*) getKnob (CompressorProcessor::releaseIndex),
                                (juce::Component*) &autoReleaseButton })
        c->setVisible (! i);

    // These belong to all three full-size views but still have to be shown explicitly: the mini
    // layout hides the children it does not use, and growing back must undo that.
    for (juce::Component* c : { (juce::Component*) &historyGraph, (juce::Component*) &inMeter, (juce::Component*) &outMeter,
                                (juce::Component*) &responseButton, (juce::Component*) &inputButton, (juce::Component*) &autoMakeupButton,
                                (juce::Component*) getKnob (CompressorProcessor::mixIndex) })
        c->setVisible (true);
}

//==============================================================================
void CompressorUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Below this size the children keep the bounds and visibilities they had.
    if (w < 150 || h < 100)
        return;

    if (isMini())
    {
        resized_mini();
        return;
    }

    setVisibilities();

    // The width is split into twelfths; the two outer columns, d wide, hold the meters, which are
    // e wide with a margin of m. At 900 px d is 75, e is 50 and m is 12.
    const auto d = w / 12, e = 2 * d / 3, m = (d - e) / 2;
    const auto r = responseButton.getToggleState(), i = inputButton.getToggleState();

    inMeter.setBounds (m, 4, e, h / 2);
    responseButton.setBounds (d / 3 + 10, h - 44, e - 15, 20);
    inputButton.setBounds (d / 3 + 10, h - 24, e - 15, 20);
    // Reads the image area of responseButton, so it has to follow the two setBounds calls above.
    drawViewIcons();
    outMeter.setBounds (w - e - m, 4, e, h / 2);
    autoMakeupButton.setBounds (outMeter.getX(), outMeter.getBottom() + 4, e, CompressorUIDetail::rowHeight);
    getKnob (CompressorProcessor::mixIndex)->setBounds (outMeter.getX(), autoMakeupButton.getBottom() + 4, e, 50);

    if (i)
        layOutInputView();
    else if (r)
        layOutResponseView();
    else
        layOutHistoryView();
}

// Renders the four vector icons into images of the size the buttons show them at, so that a
// repaint of a button copies a picture instead of filling and stroking a path.
void CompressorUI::drawViewIcons()
{
    // Both buttons have one size; the pictures are drawn anew only when it changes.
    const auto area = responseButton.getImageBounds();
    // With no area there is nothing to render, and the buttons keep the images they have.
    if (area.isEmpty() || area == viewIconArea)
        return;

    viewIconArea = area;
    for (size_t i = 0; i < viewIcons.size(); ++i)
    {
        juce::Image picture (juce::Image::ARGB, juce::roundToInt (area.getWidth()), juce::roundToInt (area.getHeight()), true);
        juce::Graphics g (picture);
        viewIcons[i].drawWithin (g, picture.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        viewIconPictures[i].setImage (picture);
    }

    // The buttons hold copies of their drawables, so the new pictures reach them only by being set
    // again.
    responseButton.setImages (&viewIconPictures[0], nullptr, nullptr, nullptr, &viewIconPictures[1]);
    inputButton.setImages (&viewIconPictures[2], nullptr, nullptr, nullptr, &viewIconPictures[3]);
}

void CompressorUI::resized_mini()
{
    // Everything but the history and the curve stays hidden behind them.
    for (auto* child : getChildren())
        child->setVisible (child == &historyGraph || child == responseGraph.get());

    // Starts 17 px left of the window and is 17 px wider than it, so the right edges still meet
    // while the first 17 columns are cut off.
    historyGraph.setBounds (-17, 0, getWidth() + 17, getHeight());
    historyGraph.toFront (false);

    // The scale follows the history's height, so its bounds must be set first. The history's top
    // is at 0, so its y holds for this component too: with y0 at 120 in a 200 px window the curve
    // gets the lower 80 px.
    const auto y0 = (int) historyGraph.get_Y_for_dB (0.0f);
    responseGraph->setBounds (0, y0, getWidth(), getHeight() - y0);
    // Comes after the history's toFront, or the history would cover the curve.
    responseGraph->toFront (false);
}

// The last number of an entry is the x where the next knob starts; 0, or any x not to the right of
// the knob's own, leaves the width alone. A knob at 450 that is 100 wide, with the next at 530,
// becomes 80 wide.
void CompressorUI::layOutKnobPairs (std::initializer_list<std::tuple<int, juce::Rectangle<int>, int>> knobs)
{
    // Each knob at its place; one that the next knob starts inside is narrowed to end there.
    for (const auto& [index, bounds, nextX] : knobs)
        getKnob (index)->setBounds (bounds.withWidth (nextX > bounds.getX() ? juce::jmin (bounds.getWidth(), nextX - bounds.getX())
                                                                             : bounds.getWidth()));
}

void CompressorUI::placeAutoRelease()
{
    // Follows the release knob, so the knobs have to be placed before this is called. Under a knob
    // at x 530 that is 100 wide the button runs from 555 to 605, reaching 3 px into the knob's
    // lower edge.
    const auto* release = getKnob (CompressorProcessor::releaseIndex);
    autoReleaseButton.setBounds (release->getX() + release->getWidth() / 4, release->getBottom() - 3, release->getWidth() / 2,
                                 CompressorUIDetail::rowHeight);
}

void CompressorUI::layOutHistoryView()
{
    const auto w = getWidth(), h = getHeight(), d = w / 12;
    historyGraph.setBounds (d, 0, w - 2 * d, h);
    // The knobs stand over the history, so it has to lie behind them; this also takes back the
    // toFront of the mini layout.
    historyGraph.toBack();

    // The knob size grows with both sides of the history. In a 900 x 450 window the history is 750
    // x 450 and u is 100, so threshold, ratio, attack and release start at x 250, 350, 450 and
    // 530.
    const auto u = (historyGraph.getWidth() + historyGraph.getHeight()) / 12;
    const auto y = historyGraph.getBottom() - 4 - u;
    const auto attackX = w / 2, releaseX = w / 2 + (int) (0.8f * (float) u);

    layOutKnobPairs ({ { CompressorProcessor::thresholdIndex, { w / 2 - 2 * u, y, u, u }, 0 },
                       { CompressorProcessor::ratioIndex, { w / 2 - u, y, u, u }, 0 },
                       { CompressorProcessor::attackIndex, { attackX, y, u, u - 10 }, releaseX },
                       { CompressorProcessor::releaseIndex, { releaseX, y, u, u - 10 }, 0 } });
    placeAutoRelease();
}

void CompressorUI::layOutResponseView()
{
    const auto w = getWidth(), h = getHeight(), d = w / 12;
    historyGraph.setBounds (d, 0, w - 2 * d, h - 84);
    historyGraph.toBack();

    // Needs the history's new bounds. Its scale gives a y within the history, so the history's own
    // y is added; the curve's upper and lower edges then lie where the history has 0 dB and the
    // curve's minDb.
    const auto top = historyGraph.getY() + (int) historyGraph.get_Y_for_dB (0.0f);
    const auto bottom = historyGraph.getY() + (int) historyGraph.get_Y_for_dB (DynamicsCurveGraph::minDb);
    responseGraph->setBounds (historyGraph.getX() + 20, top, (int) (0.66f * (float) historyGraph.getWidth()), bottom - top);

    const auto b = (historyGraph.getWidth() + historyGraph.getHeight()) / 15;
    // The knobs at low are 10 px shorter and start 8 px further down than those at high, so the
    // lower edges of both sizes end within 2 px of each other.
    const auto low = responseGraph->getBottom() + 16, high = responseGraph->getBottom() + 8;
    // A step smaller than b lets a knob start inside the one before, which layOutKnobPairs then
    // narrows; b + 8 separates the groups. With d at 75 and b at 74, lookahead starts at 91 and
    // knee at 150, so lookahead is cut to 59 px.
    const auto kneeX = d + 16 + (int) (0.8f * (float) b);
    const auto thresholdX = kneeX + b + 8;
    const auto ratioX = thresholdX + (int) (0.9f * (float) b);
    const auto attackX = ratioX + b + 8;
    const auto releaseX = attackX + (int) (0.75f * (float) b);

    layOutKnobPairs ({ { CompressorProcessor::lookaheadIndex, { d + 16, low, b, b - 10 }, kneeX },
                       { CompressorProcessor::kneeIndex, { kneeX, low, b, b - 10 }, 0 },
                       { CompressorProcessor::thresholdIndex, { thresholdX, high, b, b }, ratioX },
                       { CompressorProcessor::ratioIndex, { ratioX, high, b, b }, 0 },
                       { CompressorProcessor::attackIndex, { attackX, low, b, b - 10 }, releaseX },
                       { CompressorProcessor::releaseIndex, { releaseX, low, b, b - 10 }, 0 } });
    placeAutoRelease();

    // Two columns that touch: at 900 px they start at 675 and 746 and are 71 px wide.
    const auto x1 = 3 * w / 4, x2 = x1 + d - 4, bw = d - 4, rh = CompressorUIDetail::rowHeight;
    compressButton.setBounds (x1, responseGraph->getBottom() + 20, bw, rh);
    expandButton.setBounds (x2, compressButton.getY(), bw, rh);
    downButton.setBounds (x1, compressButton.getBottom(), bw, rh);
    upButton.setBounds (x2, downButton.getY(), bw, rh);

    // Room for the "Detector" header between the mode buttons and these.
    peakButton.setBounds (x1, downButton.getBottom() + 16, bw, rh);
    rmsButton.setBounds (x2, peakButton.getY(), bw, rh);
}

void CompressorUI::layOutInputView()
{
    const auto w = getWidth(), h = getHeight(), d = w / 12, rh = CompressorUIDetail::rowHeight;
    historyGraph.setBounds (d, 0, w - 2 * d, 2 * h / 3);
    historyGraph.toBack();

    // The 18 px below the history hold the 12 px headers that paint draws above the graph and the
    // trigger box.
    const auto graphY = 2 * h / 3 + 18;
    eqGraph.setBounds (3 * d + 4, graphY, 8 * d - 8, h - rh - graphY);
    eqBandControls.setBounds (3 * d + 4, h - 19, 8 * d - 4, rh);
    // In the header, where it leaves the graph's scale free.
    eqButton.setBounds (eqGraph.getX() + 2, eqGraph.getY() - 13, 12, 12);
    eqButton.toFront (false);

    const auto x = d + 4, cw = 2 * d - 8;
    triggerBox.setBounds (x, graphY, cw, rh);
    auditionButton.setBounds (x, triggerBox.getBottom(), cw, rh);
    // The 23 px gap leaves room for the "Stereo" header above this button.
    stereoButton.setBounds (x, auditionButton.getBottom() + 23, cw, rh);
    getKnob (CompressorProcessor::stereoLinkIndex)->setBounds (x, stereoButton.getBottom(), cw, rh);

    // The routing rows have three cells, the first of which stays free for the label paint writes
    // there. At 900 px cw is 142 and a cell 47.
    const auto cell = cw / 3;
    const auto firstRow = stereoButton.getBottom();
    midToMidButton.setBounds (x + cell, firstRow, cell, rh);
    midToSideButton.setBounds (x + 2 * cell, firstRow, cell, rh);
    sideToMidButton.setBounds (x + cell, firstRow + rh, cell, rh);
    sideToSideButton.setBounds (x + 2 * cell, firstRow + rh, cell, rh);
}

//==============================================================================
void CompressorUI::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // These limits are higher than those in resized: in between, the children are laid out but no
    // panels or headers are drawn.
    if (w < 300 || h < 300 || isMini())
        return;

    refreshColors();

    const auto d = w / 12;
    const auto r = responseButton.getToggleState(), i = inputButton.getToggleState();
    const auto text = findColour (StyleSheet::textColourId);

    // The views' panel reaches under the history graph where the graph runs down beside it: its
    // title is centred in the part that shows.
    const auto viewsTop = responseButton.getY() - 24;
    // In a 900 x 450 window the plain history reaches the bottom and starts at x 75, so the title
    // ends there. In the input view the history ends at y 300, above viewsTop at 382, and the
    // title runs on to 95.
    const auto viewsRight = historyGraph.getBottom() > viewsTop ? juce::jmin (d + 20, historyGraph.getX()) : d + 20;
    g.setColour (findColour (StyleSheet::panelColourId));
    // responseButton lies 44 px above the bottom, so the panel begins 68 px above it and its
    // height of 68 reaches the lower edge.
    g.fillRoundedRectangle ((float) (d / 3), (float) viewsTop, (float) (2 * d / 3 + 20), 68.0f, 4.0f);
    g.fillRect (d, 0, w - 2 * d, h);

    paintHeader2 (g, this, "Views", { (float) (d / 3), (float) (viewsTop + 4), (float) (viewsRight - d / 3), 15.0f });

    if (i || r)
    {
        // Limits the rotation to this block; the headers below are drawn upright.
        juce::Graphics::ScopedSaveState turned (g);
        // A quarter turn anticlockwise about a point on the text's middle line: text laid out from
        // x 14 to the right runs upwards instead, starting 14 px above the bottom.
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 11.5f, (float) h - 11.5f));
        g.setColour (text.withAlpha (0.5f));
        g.setFont (juce::Font (15.0f, juce::Font::italic));
        g.drawText (i ? "Input" : "Response", 14, h - 19, 90, 15, juce::Justification::centredLeft, true);
    }

    // Draws a title in the 12 px above a component and skips it while the component is hidden, so
    // setVisibilities governs the headers too. The width is passed separately because the "Mode"
    // and "Detector" titles span two buttons.
    const auto header = [&g, this] (const char* title, const juce::Component& under, int width)
    {
        if (under.isVisible())
            paintHeader2 (g, this, title, juce::Rectangle<int> (under.getX(), under.getY() - 12, width, 12).toFloat());
    };

    header ("Mode", compressButton, 2 * compressButton.getWidth());
    header ("Detector", peakButton, 2 * peakButton.getWidth());
    header ("Trigger", triggerBox, triggerBox.getWidth());
    header ("Input Filter", eqGraph, eqGraph.getWidth());
    header ("Stereo", stereoButton, stereoButton.getWidth());

    if (midToMidButton.isVisible())
    {
        g.setColour (text);
        g.setFont (11.0f);
        // Moved one cell to the left of the row's first button, into the cell the layout keeps
        // free.
        g.drawText ("M -> ", midToMidButton.getBounds().translated (-midToMidButton.getWidth(), 0), juce::Justification::centred, true);
        g.drawText ("S  -> ", sideToMidButton.getBounds().translated (-sideToMidButton.getWidth(), 0), juce::Justification::centred, true);
    }
}

juce::Component* CompressorProcessor::createNativeUI()
{
    // The editor uses this processor until its destructor has stored the view flags and removed
    // the listeners, so the processor has to outlive it.
    return new CompressorUI (this);
}
