/*
 * Builds an editor of two graphs, floating panels and a spectrum strip on which the crossovers are
 * dragged. A bank choice is written to the processor, then broadcast by the morph panel, and
 * MoravelleUI passes it on to the curve graph; a message from the processor has the editor reread
 * its state instead. The history graph is laid out before the curve graph, because its separator
 * decides where the curve starts. Pictures that seldom change are cached under a key, so a value
 * newly used in one must also join its key.
 */
#include "ShaperUI.h"

#include "framework/globals.h"
#include "ui/modulation/ModPainting.h"
#include "ui/style/PixelRowBlend.h"
#include "ui/style/SectionHeader.h"
#include "ui/style/StyleSheet.h"

#include <cstring>

namespace MoravelleUIDetail
{
    // Null when the default look and feel is of another class, so callers check the result before
    // using an icon.
    StyleSheet* sheet() { return dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()); }

    /** x of a frequency on the strip, by the mel range the crossovers are normalised on. */
    float xOf (float hz, float width) noexcept
    {
        return SpectrumRange::frequencyRange().convertTo0to1 (hz) * width;
    }
}

//==============================================================================
MoravelleUI::FloatingPanel::FloatingPanel (const juce::String& t)
    : title (t)
{
    // Keeps the panels over the graphs and the strip even when resized brings those to the front.
    setAlwaysOnTop (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void MoravelleUI::FloatingPanel::paint (juce::Graphics& g)
{
    refreshColors();

    // Header, ground and shine change only with the panel's place, size and colours: kept as
    // one picture rather than a header's text laid out and the shine blended on every frame.
    ground.key().add (getScreenX()).add (getScreenY()).add (findColour (StyleSheet::raisedPanelColourId))
                .add (findColour (StyleSheet::backgroundColourId)).add (findColour (StyleSheet::paleAccentTextColourId))
                .add (findColour (StyleSheet::lightAccentTextColourId));
    ground.draw (g, getWidth(), getHeight(), false, [this] (juce::Graphics& lg)
    {
        // The order of the layers matters: the ground is laid at 75 percent over the header as
        // well, which dims it, and the shine goes over both.
        paintHeader (lg, *this, title, getLocalBounds().toFloat().withHeight (juce::jmin (17.0f, (float) getHeight())));
        lg.setColour (findColour (StyleSheet::backgroundColourId).withAlpha (0.75f));
        lg.fillAll();
        paintShine (lg, this);
    });
}

void MoravelleUI::FloatingPanel::mouseDown (const juce::MouseEvent& e)
{
    // Raises this panel over the other floating one; false leaves the keyboard focus where it is.
    toFront (false);
    dragger.startDraggingComponent (this, e);
}

void MoravelleUI::FloatingPanel::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}

//==============================================================================
MoravelleUI::ControlContainer::ControlContainer (MoravelleAP* p)
    : FloatingPanel ("Controls")
{
    // The order here fixes each knob's place and number: refreshUI reaches "Release" as knobs[2].
    for (auto index : { MoravelleAP::driveIndex, MoravelleAP::attackIndex, MoravelleAP::releaseIndex, MoravelleAP::smoothIndex })
        addAndMakeVisible (knobs.add (new VQ_Slider (p->getControlParameter (index))));

    setSize (200, 75);
}

void MoravelleUI::ControlContainer::resized()
{
    // At the width of 200 a quarter is 50, so the knobs start at 4, 54, 104 and 154 and are 42
    // wide. The top 20 pixels are left to the title.
    const auto q = getWidth() / 4;
    for (int i = 0; i < knobs.size(); ++i)
        knobs[i]->setBounds (4 + i * q, 20, q - 8, getHeight() - 24);
}

//==============================================================================
MoravelleUI::MorphContainer::MorphContainer (MoravelleAP* p)
    : FloatingPanel ("Morph"),
      morphKnob (p->getControlParameter (MoravelleAP::morphIndex)),
      processor (p)
{
    addAndMakeVisible (morphKnob);

    for (auto* b : { &aButton, &bButton })
    {
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::white);
        addAndMakeVisible (b);
    }
    aButton.onClick = [this] { chooseBank (false); };
    bButton.onClick = [this] { chooseBank (true); };

    // Without the style sheet the switch gets no images but still works.
    if (auto* style = MoravelleUIDetail::sheet())
        morphSwitch.setImages (&style->powerIcon, nullptr, nullptr, nullptr, &style->powerOnIcon);
    morphSwitch.setClickingTogglesState (true);
    morphSwitch.setTooltip ("Morph between the curves A and B");
    // The processor is told first, then the panel's own controls, then the listeners. The change
    // message is delivered later from the message loop, so by then the processor has the new
    // state.
    morphSwitch.onClick = [this]
    {
        processor->setMorphEnabled (morphSwitch.getToggleState());
        showMorphState (morphSwitch.getToggleState());
        sendChangeMessage();
    };
    addAndMakeVisible (morphSwitch);

    refreshFromProcessor();
    setSize (120, 75);
}

void MoravelleUI::MorphContainer::refreshFromProcessor()
{
    // Mirrors the processor without notifications. Otherwise the buttons' handlers would write the
    // same state back and broadcast a change that nobody made.
    const auto b = processor->isBankBSelected();
    aButton.setToggleState (! b, juce::dontSendNotification);
    bButton.setToggleState (b, juce::dontSendNotification);
    morphSwitch.setToggleState (processor->isMorphEnabled(), juce::dontSendNotification);
    showMorphState (processor->isMorphEnabled());
}

// The two buttons do not toggle by themselves; setting both here keeps exactly one of them lit,
// even when the lit one is clicked again.
void MoravelleUI::MorphContainer::chooseBank (bool b)
{
    aButton.setToggleState (! b, juce::dontSendNotification);
    bButton.setToggleState (b, juce::dontSendNotification);
    processor->setBankBSelected (b);
    sendChangeMessage();
}

void MoravelleUI::MorphContainer::showMorphState (bool on)
{
    // With morphing off there is no choice of bank, so the buttons and the knob are locked
    // together.
    aButton.setEnabled (on);
    bButton.setEnabled (on);
    morphKnob.setAllowed (on);
}

void MoravelleUI::MorphContainer::resized()
{
    morphSwitch.setBounds (2, 2, 18, 18);
    // At 120 wide the knob covers x 35 to 85, with A from 6 to 26 and B from 89 to 109.
    morphKnob.setBounds (getWidth() / 2 - 25, 20, 50, getHeight() - 28);
    aButton.setBounds (morphKnob.getX() - 29, getHeight() / 2, 20, 20);
    bButton.setBounds (morphKnob.getRight() + 4, getHeight() / 2, 20, 20);
}

//==============================================================================
MoravelleUI::FFTBand::FFTBand (MoravelleAP* p)
    : processor (p)
{
}

void MoravelleUI::FFTBand::resized()
{
    processor->getInputAnalyser().setResMs (6.0f, true);
    // One value for each six pixels: a strip 636 wide holds 106. paint puts value i at x = 6 * i,
    // so the two sixes must change together.
    spectrum.resize (juce::jmax (0, getWidth() / 6));
}

void MoravelleUI::FFTBand::mouseMove (const juce::MouseEvent& e)
{
    // Picks the cursor, which is also the drag mode that mouseDrag reads back. The edges are
    // tested before the inside, and the low edge before the high one, so the low edge wins where
    // both are within 10 pixels.
    const auto w = (float) getWidth();
    const auto loX = lo().getValue() * w, hiX = hi().getValue() * w;
    const auto x = e.position.x;

    if (std::abs (x - loX) < 10.0f)
        setMouseCursor (juce::MouseCursor::LeftEdgeResizeCursor);
    else if (std::abs (x - hiX) < 10.0f)
        setMouseCursor (juce::MouseCursor::RightEdgeResizeCursor);
    else if (x > loX && x < hiX)
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MoravelleUI::FFTBand::mouseDown (const juce::MouseEvent& e)
{
    // Sets the cursor for the place of the press, in case no movement came before it, as with
    // touch.
    mouseMove (e);
    // A drag is worked out from these values and the whole distance moved, so rounding and
    // limiting do not add up from event to event.
    loAtStart = lo().getValue();
    hiAtStart = hi().getValue();
}

void MoravelleUI::FFTBand::mouseDrag (const juce::MouseEvent& e)
{
    // The cursor keeps its shape through the drag, because mouseMove is not called while a button
    // is held. An edge can therefore leave the 10 pixel zone and still be the one that moves.
    const auto cursor = getMouseCursor();
    const auto w = (float) juce::jmax (1, getWidth());
    const auto dx = (float) e.getDistanceFromDragStartX(), dy = (float) e.getDistanceFromDragStartY();
    const auto moveLo = cursor == juce::MouseCursor::LeftEdgeResizeCursor || cursor == juce::MouseCursor::DraggingHandCursor;
    const auto moveHi = cursor == juce::MouseCursor::RightEdgeResizeCursor || cursor == juce::MouseCursor::DraggingHandCursor;

    // The gesture opens at the first drag event, not at the press, so a plain click records none.
    // Both parameters open even if one edge moves, and mouseUp closes both.
    if (! gesturing && (moveLo || moveHi))
    {
        lo().beginChangeGesture();
        hi().beginChangeGesture();
        gesturing = true;
    }

    // Sideways travel shifts the edge and vertical travel changes the band's width: on a strip 636
    // wide, 63.6 pixels right add 0.1, and 40 pixels down take 0.1 from the low edge. It stays
    // 0.01 under the high edge, and the inner jmax keeps the upper limit from falling below 0.
    if (moveLo)
        lo().updateValue (juce::jlimit (0.0f, juce::jmax (0.0f, hi().getValue() - 0.01f), loAtStart + dx / w - dy / 400.0f), true, 0.0);
    // Here downward travel adds, so dragging the middle down widens the band at both ends and
    // dragging it up narrows it. The limit uses the low edge as it stands after the step above.
    if (moveHi)
        hi().updateValue (juce::jlimit (juce::jmin (1.0f, lo().getValue() + 0.01f), 1.0f, hiAtStart + dx / w + dy / 400.0f), true, 0.0);

    repaint();
}

void MoravelleUI::FFTBand::mouseUp (const juce::MouseEvent&)
{
    // A press without a drag has begun no gesture, so there is none to end.
    if (gesturing)
    {
        lo().endChangeGesture();
        hi().endChangeGesture();
        gesturing = false;
    }
}

void MoravelleUI::FFTBand::paint (juce::Graphics& g)
{
    refreshColors();
    const auto width = getWidth(), height = getHeight();
    // An empty strip stops here, before w is used as a divisor and an image of that size is made.
    if (width <= 0 || height <= 0)
        return;

    const auto w = (float) width, h = (float) height;
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);
    const auto text = findColour (StyleSheet::textColourId);
    const auto accent = findColour (StyleSheet::accentColourId).withAlpha (0.5f);

    // The spectrum is one colour down each column: the ground with the spectrum's gradient
    // over it is worked out once a column.
    columns.resize ((size_t) width);
    // Refilled on every paint, since the spectrum is blended into these same pixels further down.
    std::fill (columns.begin(), columns.end(), deep.withAlpha (0.25f).getPixelARGB());
    if (! spectrum.isEmpty())
    {
        const auto* values = processor->getInputAnalyser().getMelSpectrum (spectrum.size(), true);
        // When the analyser returns nothing, the values of the last paint stay and are drawn
        // again.
        if (values != nullptr)
            for (int i = 0; i < spectrum.size(); ++i)
                spectrum.set (i, values[i]);

        juce::ColourGradient gradient (juce::Colours::transparentBlack, 0.0f, 0.0f, juce::Colours::transparentBlack, w, 0.0f, false);
        // The second condition keeps the gradient position at or below 1, the highest that
        // addColour accepts.
        for (int i = 0; i < spectrum.size() && (float) (6 * i) <= w; ++i)
        {
            const auto v = spectrum[i];
            // A value of -1 adds no stop, so the gradient runs straight on between its neighbours.
            if (v == -1.0f)
                continue;
            // Level in decibels raised by 48, which the opacity then divides by 48. v = 1 gives 48
            // and is opaque, v = 0.1 gives 28 and about 0.58, and anything at or under -48 dB is
            // invisible. Zero and negative values skip the logarithm and get -52, the same as the
            // -100 dB floor.
            const auto e = v > 0.0f ? juce::jmax (20.0f * std::log10 (v), -100.0f) + 48.0f : -52.0f;
            const auto at = (float) (6 * i) / w;
            // The hue turns with the position, starting from purple at the left and going almost
            // once round the colour circle by the right.
            gradient.addColour (at, juce::Colour (0xff800080).withRotatedHue (at).withAlpha (juce::jlimit (0.0f, 1.0f, e / 48.0f)));
        }

        spectrumColours.resize ((size_t) width);
        // One table entry for each pixel column, so the loop below can pair them by index.
        gradient.createLookupTable (spectrumColours.data(), width);
        for (int x = 0; x < width; ++x)
            columns[(size_t) x].blend (spectrumColours[(size_t) x]);
    }

    // The shade over the spectrum, the frequency grid on the crossovers' own scale, the shading
    // outside the band and the shine change only with the size, the colours, the crossovers and
    // the place on the screen: kept as one picture.
    const auto loX = lo().getValue() * w, hiX = hi().getValue() * w;
    // Holds what the drawing below reads and what can change, the band edges included: moving a
    // crossover redraws this picture, while a new spectrum alone does not.
    over.key().add (deep).add (text).add (accent).add (findColour (StyleSheet::raisedPanelColourId))
              .add (loX).add (hiX).add (getScreenX()).add (getScreenY());
    // update hands back the picture without drawing it, because its rows are merged with the
    // spectrum by hand below.
    const auto& overPicture = over.update (width, height, false, [&] (juce::Graphics& lg)
    {
        // At a height of 30 the shade grows from nothing at y = 7.5 to the full colour at 22.5, so
        // the spectrum shows mainly in the upper part.
        lg.setGradientFill (juce::ColourGradient (deep.withAlpha (0.0f), 0.0f, 0.25f * h, deep, 0.0f, 0.75f * h, false));
        lg.fillAll();

        lg.setColour (text.withAlpha (0.1f));
        // 100, 1000 and 10000 are missing here because the next loop draws them stronger and with
        // a label.
        for (auto hz : { 20, 40, 200, 300, 400, 500, 600, 700, 800, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 15000, 20000 })
            lg.drawVerticalLine ((int) MoravelleUIDetail::xOf ((float) hz, w), 2.0f, h - 2.0f);

        lg.setFont (juce::Font (9.0f, juce::Font::italic));
        for (auto hz : { 100, 1000, 10000 })
        {
            const auto x = MoravelleUIDetail::xOf ((float) hz, w);
            lg.setColour (text.withAlpha (0.3f));
            // Ends 12 pixels above the bottom, where the label, "100", "1k" or "10k", is centred
            // on the line.
            lg.drawVerticalLine ((int) x, 2.0f, h - 12.0f);
            lg.drawText (hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz),
                         juce::Rectangle<float> (x - 20.0f, h - 12.0f, 40.0f, 12.0f), juce::Justification::centred, false);
        }

        // Outside the band is shaded.
        if (loX > 0.0f)
        {
            lg.setColour (deep.withAlpha (0.75f));
            lg.fillRect (0.0f, 0.0f, loX, h);
            lg.setColour (accent);
            lg.drawVerticalLine ((int) loX, 0.0f, h);
        }
        if (hiX < w)
        {
            lg.setColour (deep.withAlpha (0.75f));
            lg.fillRect (hiX, 0.0f, w - hiX, h);
            lg.setColour (accent);
            lg.drawVerticalLine ((int) hiX, 0.0f, h);
        }
        if (hiX > loX)
        {
            lg.setColour (accent);
            lg.drawRect (juce::Rectangle<float> (loX, 0.0f, hiX - loX, h), 1.0f);
        }

        paintShine (lg, this);
    });

    // Laid together row by row and drawn as one picture.
    if (frame.getWidth() != width || frame.getHeight() != height)
        frame = juce::Image (juce::Image::ARGB, width, height, false);
    {
        // The enclosing braces matter: both pixel accesses must end before the image is drawn, so
        // that what was written has reached it.
        const juce::Image::BitmapData out (frame, juce::Image::BitmapData::writeOnly);
        const juce::Image::BitmapData top (overPicture, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
        {
            auto* row = reinterpret_cast<juce::uint32*> (out.getLinePointer (y));
            // Each row starts as a copy of the same column colours, then gets its own row of the
            // overlay. This needs the column pixels to have the image's own 32-bit layout.
            std::memcpy (row, columns.data(), (size_t) width * sizeof (juce::uint32));
            PixelRowBlend::over (row, reinterpret_cast<const juce::uint32*> (top.getLinePointer (y)), width);
        }
    }
    g.drawImageAt (frame, 0, 0);
}

//==============================================================================
MoravelleUI::MoravelleUI (MoravelleAP* p)
    : processor (p),
      curveGraph (p),
      historyGraph (p),
      inMeter (&p->inNode, "In"),
      outMeter (&p->outNode, "Out"),
      autoMakeup (p->getControlParameter (MoravelleAP::autoMakeupIndex)),
      limiterPanel (&p->getLimiter()),
      controls (p),
      morph (p),
      spectrumStrip (p),
      mixKnob (p->getControlParameter (MoravelleAP::mixIndex))
{
    getProperties().set ("miniview", true);   // the window may shrink it to a quarter

    addAndMakeVisible (spectrumStrip);
    mixKnob.forceRotary = true;
    addAndMakeVisible (mixKnob);

    addAndMakeVisible (inMeter);
    addAndMakeVisible (outMeter);
    inMeter.addSliderParam (processor->getControlParameter (MoravelleAP::preGainIndex), false);
    outMeter.addSliderParam (processor->getControlParameter (MoravelleAP::postGainIndex), false);
    addAndMakeVisible (limiterPanel);

    autoMakeup.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    autoMakeup.setTooltip ("Auto Makeup \nAutomatically adjust output gain");
    addAndMakeVisible (autoMakeup);

    // Without the style sheet the path is empty. The lit icon copies this path further down, so it
    // has to be set first.
    speakerOff.setPath (MoravelleUIDetail::sheet() != nullptr ? MoravelleUIDetail::sheet()->speakerIcon.getPath() : juce::Path());
    speakerOff.setStrokeFill (juce::Colours::grey);
    speakerOff.setStrokeThickness (1.5f);
    speakerOff.setFill (juce::Colours::transparentBlack);
    speakerOn.setPath (speakerOff.getPath());
    speakerOn.setStrokeFill (juce::Colours::gold);
    speakerOn.setStrokeThickness (1.5f);
    speakerOn.setFill (juce::Colours::goldenrod);
    bandOnlyButton.setImages (&speakerOff, nullptr, nullptr, nullptr, &speakerOn);
    bandOnlyButton.setClickingTogglesState (true);
    bandOnlyButton.getProperties().set ("square", true);
    bandOnlyButton.setTooltip ("Mute unselected audio");
    bandOnlyButton.onClick = [this] { processor->bandOnly = bandOnlyButton.getToggleState(); };
    // Takes over the processor's present state, so an editor opened again shows the switch as it
    // was left.
    bandOnlyButton.setToggleState (processor->bandOnly.load(), juce::dontSendNotification);
    addAndMakeVisible (bandOnlyButton);

    addAndMakeVisible (curveGraph);
    addAndMakeVisible (historyGraph);
    // The curve editor always lies over the history: it lays itself over the history's picture.
    curveGraph.setBackdrop (&historyGraph);
    addAndMakeVisible (controls);
    addAndMakeVisible (morph);

    processor->addChangeListener (this);
    morph.addChangeListener (this);
    // The size is still zero here, so the layout inside refreshUI returns at once; the first real
    // one comes from setSize below.
    refreshUI();

    // Placed for the size of 700 by 450: the panels' lower edges lie at 446, with 8 pixels between
    // the two. resized does not place them, so a panel the user has dragged stays where it was
    // put.
    morph.setTopLeftPosition (346 - morph.getWidth(), 446 - morph.getHeight());
    controls.setTopLeftPosition (354, 446 - controls.getHeight());
    setSize (700, 450);
}

MoravelleUI::~MoravelleUI()
{
    // The curve graph lets go of the history graph before either is destroyed, and the two
    // broadcasters drop their pointers to this listener.
    curveGraph.setBackdrop (nullptr);
    morph.removeChangeListener (this);
    processor->removeChangeListener (this);
}

void MoravelleUI::refreshUI()
{
    // "Release" follows the automatic release; the makeup fader the automatic makeup.
    controls.knobs[2]->setAllowed (processor->getControlParameter (MoravelleAP::autoReleaseIndex)->getParamValue() == 0.0f);
    if (auto* fader = outMeter.getGainSlider())
        fader->setAllowed (processor->getControlParameter (MoravelleAP::autoMakeupIndex)->getParamValue() == 0.0f);

    historyGraph.setVisible (true);
    curveGraph.setVisible (true);
    bandOnlyButton.setToggleState (processor->bandOnly.load(), juce::dontSendNotification);

    morph.refreshFromProcessor();
    if (! processor->isMorphEnabled() && ! morph.aButton.getToggleState())
        morph.aButton.triggerClick();

    // Called directly, because a change of state need not change the size, and an unchanged size
    // triggers no layout.
    resized();
    repaint();
}

void MoravelleUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The morph panel's message needs just the bank passed on; the other source, the processor,
    // may have changed anything shown.
    if (source == &morph)
        showChosenBank();
    else
        refreshUI();
}

void MoravelleUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    // Leaves the children as they are in a tiny editor, and also in the still empty one during
    // construction.
    if (w < 150 || h < 100)
        return;

    // Both limits must hold: 700 by 380 already gets the small view, in which the two graphs fill
    // the editor and the controls listed below are hidden.
    const auto full = w >= 700 && h >= 400;
    for (juce::Component* c : { (juce::Component*) &spectrumStrip, (juce::Component*) &bandOnlyButton, (juce::Component*) &inMeter,
                                (juce::Component*) &outMeter, (juce::Component*) &autoMakeup, (juce::Component*) &mixKnob,
                                (juce::Component*) &limiterPanel })
        c->setVisible (full);

    if (! full)
    {
        // Shifted 17 to the left and widened by as much, so the graph's first 17 pixels are cut
        // off while its right edge stays at w.
        historyGraph.setBounds (-17, 0, w + 17, h);
        historyGraph.toFront (false);
        // Read after setBounds, so that the separator belongs to the new height and not to the one
        // before.
        const auto y0 = (int) historyGraph.getSeparatorY() + 10;
        curveGraph.setBounds (0, y0, w, h - y0);
        curveGraph.setVisible (true);
        curveGraph.toFront (false);
        showChosenBank();
        return;
    }

    // The right-hand 60 pixels are the column of meters and controls: at w = 700 it starts at 640.
    const auto c = w - 60;
    spectrumStrip.setBounds (0, 0, c - 4, 30);
    spectrumStrip.toFront (false);
    bandOnlyButton.setBounds (c + 20, 5, 20, 20);

    historyGraph.setBounds (0, 38, c - 4, h - 34);
    // Sent behind its siblings, so that the curve graph laid over it stays visible and gets the
    // mouse.
    historyGraph.toBack();

    // At h = 450 the meters end at 247, the makeup button at 266 and the mix knob at 320, which
    // leaves the limiter panel y 324 to 450. Each step reads the one above, so the order has to
    // stay.
    inMeter.setBounds (c, 42, 30, h / 2 - 20);
    outMeter.setBounds (c + 30, 42, 30, h / 2 - 20);
    autoMakeup.setBounds (c + 30, outMeter.getBottom() + 4, 30, 15);
    mixKnob.setBounds (c, autoMakeup.getBottom() + 4, 60, 50);
    limiterPanel.setBounds (c, mixKnob.getBottom() + 4, w - c, h - (mixKnob.getBottom() + 4));

    const auto top = historyGraph.getY() + (int) historyGraph.getSeparatorY() + 10;
    const auto bottom = historyGraph.getY() + historyGraph.getHeight() - 10;
    // Inset by 20 and two thirds of the history's width: 424 of 636 at the default size, which
    // leaves the newer or older part beside it uncovered.
    curveGraph.setBounds (historyGraph.getX() + 20, top, historyGraph.getWidth() * 2 / 3, bottom - top);
    showChosenBank();
}

void MoravelleUI::showChosenBank()
{
    // Before its first layout the curve editor has no bank: that layout rebuilds both tables.
    if (curveGraph.getSelectedBank() >= 0)
        curveGraph.setSelectedBank (morph.getSelectedBank());
}

void MoravelleUI::paint (juce::Graphics& g)
{
    if (getWidth() < 300 || getHeight() < 300)
        return;

    g.setColour (findColour (StyleSheet::panelColourId));
    // At the full size the line lies at y = 34, in the gap between the strip, which ends at 30,
    // and the history graph, which starts at 38.
    g.drawHorizontalLine (spectrumStrip.getBottom() + 4, 0.0f, (float) getWidth());

    if (curveGraph.isVisible())
        paintHeader2 (g, this, "Response", { (float) curveGraph.getX(), (float) curveGraph.getY() - 12.0f, (float) curveGraph.getWidth(), 12.0f });
}

juce::Component* MoravelleAP::createNativeUI()
{
    return new MoravelleUI (this);
}
