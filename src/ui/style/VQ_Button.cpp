/*
 * Turns mouse presses into gestures and value changes on a MidiParam and draws the button from
 * what that parameter reports. Value changes come back through the attachment as a repaint, while
 * the parameter's change messages lead to refreshUI, which sets the glow and the button colours.
 * The parameter can disappear at any time, so methods fetch it from the weak reference and test it
 * before use. Binding has three parts that must change together: the change listener, the weak
 * reference and the attachment.
 */
#include "VQ_Button.h"

#include "DisplayWindow.h"
#include "PaintAsButton.h"
#include "StyleSheet.h"

VQ_Button::VQ_Button (MidiParam* p)
{
    jassert (p != nullptr);

    setTooltip (p != nullptr ? p->getName() : juce::String());
    param = p;

    if (p != nullptr && p->getParam() != nullptr)
        setName (p->getName());

    attach (p);
    setRepaintsOnMouseActivity (true);

    if (p != nullptr)
        p->addChangeListener (this);

    refreshUI();
}

VQ_Button::~VQ_Button()
{
    stopListeningToKeys();
    // The component holds only a plain pointer to the effect, and glow is a member that is about
    // to be destroyed.
    setComponentEffect (nullptr);
    attachment.reset();

    if (auto* p = param.get())
        p->removeChangeListener (this);
}

void VQ_Button::attach (MidiParam* p)
{
    // The previous attachment goes first, so a parameter that is no longer bound cannot cause
    // repaints; a null parameter leaves the button with none.
    attachment.reset();

    if (p == nullptr)
        return;

    // The callback ignores the value it is given because paint reads the parameter itself.
    attachment = std::make_unique<juce::ParameterAttachment> (*p, [this] (float) { repaint(); });
    attachment->sendInitialUpdate();
}

void VQ_Button::setAsButton (bool momentary)
{
    auto* p = param.get();
    if (p == nullptr || p->getParam() == nullptr)
        return;

    p->midiTriggerMode = momentary ? MidiParam::momentary : MidiParam::toggle;
    p->setMaxRange (0.0f, 1.0f);
    p->setRange (0.0f, 1.0f);
    // With the range 0 to 1, whole numbers leave just 0 and 1, the two values the mouse handlers
    // write.
    p->getParam()->setIntegerOnly (true);
}

void VQ_Button::setMidiParam (MidiParam* p)
{
    // This must happen before param is reassigned, since the old pointer is lost after that. A
    // parameter already deleted reads as null and needs no removal.
    if (auto* old = param.get())
        old->removeChangeListener (this);

    param = p;
    setName (p != nullptr ? p->getName() : juce::String());

    if (p != nullptr)
    {
        p->addChangeListener (this);

        // The mouse handlers distinguish only momentary from everything else, so any other mode is
        // made a plain toggle.
        if (p->midiTriggerMode != MidiParam::momentary)
            p->midiTriggerMode = MidiParam::toggle;

        if (p->getParam() != nullptr)
        {
            p->setMaxRange (0.0f, 1.0f);
            p->setRange (0.0f, 1.0f);
            p->getParam()->setIntegerOnly (true);
            setColour (StyleSheet::raisedPanelColourId, p->getParam()->getColor());
        }
    }

    attach (p);
    repaint();
}

MidiParam* VQ_Button::getMidiParam()
{
    if (param == nullptr)
    {
        // The button owns the stand-in, so it is freed with the button.
        ownParam = std::make_unique<MidiParam> ("button", juce::NormalisableRange<float> (0.0f, 1.0f));
        param = ownParam.get();
    }

    return param.get();
}

void VQ_Button::setConnectedEdges (int flags)
{
    if (flags != connectedEdges)
    {
        connectedEdges = flags;
        repaint();
    }

    // Set even when the flags are unchanged: connectedEdges starts at 12 without the constructor
    // setting the property, so a first call with 12 still has to set it.
    getProperties().set ("square", flags != 0);
}

void VQ_Button::addShortcut (const juce::KeyPress& key)
{
    if (key.isValid())
        shortcuts.addIfNotAlreadyThere (key);

    // Looked up on every call, so after the button has moved to another window the next call moves
    // the listener along. A button without a parent is its own top-level component.
    auto* top = getTopLevelComponent();
    if (top != keySource.getComponent())
    {
        stopListeningToKeys();
        top->addKeyListener (this);
        keySource = top;
    }
}

void VQ_Button::stopListeningToKeys()
{
    // The pointer clears itself when the window is deleted first, and then there is nothing to
    // unregister from.
    if (auto* source = keySource.getComponent())
        source->removeKeyListener (this);

    keySource = nullptr;
}

void VQ_Button::waitForKeyPress()
{
    DisplayWindow::show ("Please Press a Key");
}

void VQ_Button::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshUI();
}

void VQ_Button::refreshUI()
{
    auto* p = param.get();
    if (p == nullptr || p->getParam() == nullptr)
        return;

    // MIDI learn takes precedence over modulation when both apply: orange means already mapped,
    // green still unmapped.
    if (p->isMidiLearnEnabled())
    {
        glow.setGlowProperties (3.0f, p->isMappedToMidi() ? juce::Colours::orange : juce::Colours::green);
        setComponentEffect (&glow);
    }
    else if (p->isAutomating())
    {
        glow.setGlowProperties (3.0f, findColour (StyleSheet::strongPanelColourId).interpolatedWith (juce::Colours::blue, 0.5f));
        setComponentEffect (&glow);
    }
    else
    {
        glow.setGlowProperties (0.0f, juce::Colours::blue);
        setComponentEffect (nullptr);
    }

    const auto colour = p->getParam()->getColor();
    // Keeps the face from going black or glaring, and the off colour at half the on colour: a
    // brightness of 0.9 becomes 0.66 on and 0.33 off.
    const auto b = juce::jlimit (0.1f, 0.66f, colour.getBrightness());
    setColour (juce::TextButton::buttonOnColourId, colour.withBrightness (b));
    setColour (juce::TextButton::buttonColourId, colour.withBrightness (b * 0.5f));

    if (linkedParams != nullptr)
        setName (p->getName());

    repaint();
}

//==============================================================================
void VQ_Button::mouseDown (const juce::MouseEvent& e)
{
    pressTakenByLearner = false;

    auto* p = param.get();
    if (! isEnabled() || p == nullptr || p->getParam() == nullptr)
        return;

    if (p->displayMenuIfAppropriate (this, e.mods))
    {
        pressTakenByLearner = true;
        return;
    }

    // Set only after the menu check, so opening the menu does not count as touching the parameter.
    sharedData->lastTouchedParam = p;

    if (p->midiTriggerMode == MidiParam::momentary && p->getParamValue() == 0.0f)
    {
        // The gesture opens before the value changes, so a host recording automation sees the
        // change inside it.
        p->startGesture();
        p->updateValue (1.0f, true, 0.0);
    }
    else
    {
        // A momentary switch already held on (by MIDI) is switched off by the press.
        const auto v = p->getValue();
        p->startGesture();
        p->updateValue (v == 0.0f ? 1.0f : 0.0f, true, 0.0);
    }

    // Runs on the press, not the release, and after the new value has been sent.
    if (onClick != nullptr)
        onClick();

    repaint();
}

void VQ_Button::mouseUp (const juce::MouseEvent&)
{
    auto* p = param.get();
    if (p == nullptr)
        return;

    // A press the learner took (its menu, or learn mode) is its release too, so the menu does
    // not open a second time.
    if (std::exchange (pressTakenByLearner, false))
        return;

    if (p->midiTriggerMode == MidiParam::momentary)
    {
        if (p->getParamValue() != 0.0f)
        {
            p->updateValue (0.0f, true, 0.0);
            p->endGesture();
        }
    }
    else
    {
        // A toggle changed its value on the press; the release just closes the gesture.
        p->endGesture();
    }

    repaint();
}

void VQ_Button::paint (juce::Graphics& g)
{
    auto* p = param.get();
    if (p == nullptr || p->getParam() == nullptr)
        return;

    auto& valueObject = *p->getParam();
    const auto on = p->getParamValue() > 0.0f;

    auto icon = valueObject.getIcon();
    // The on-icon replaces the normal one only if it has a path, so a parameter with a single icon
    // shows it in both states.
    if (on)
        if (auto onIcon = valueObject.getOnIcon(); ! onIcon->getPath().isEmpty())
            icon = std::move (onIcon);

    paintAsButton (g, *this, isMouseOverOrDragging (true), isMouseButtonDown (false), on);

    const auto hasIcon = icon->getPath().getLength() > 0.0f;
    // Later choices win: the text colour, then the icon's stroke colour, then the parameter's own
    // colour if it has one.
    auto k = findColour (StyleSheet::textColourId);
    if (hasIcon)
        k = icon->getStrokeFill().colour;
    if (valueObject.hasColor())
        k = valueObject.getColor();

    // Bright on a dark palette, dark on a light one.
    const auto seedBrightness = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::seedColourId).getBrightness();
    // A brightness of 0.4 becomes 0.75 on a dark palette and 0.25 on a light one.
    k = k.withBrightness (seedBrightness < 0.5f ? juce::jlimit (0.75f, 1.0f, k.getBrightness())
                                                : juce::jlimit (0.0f, 0.25f, k.getBrightness()));

    if (! hasIcon && k.getSaturation() > 0.33f)
        k = k.withSaturation (0.33f);

    // Comes after the palette limits on purpose of order: its brightness of 0.8 holds on light
    // palettes too.
    if (p->tintIconWhenOff && ! on)
        k = k.withRotatedHue (0.1f).withBrightness (0.8f);

    const auto w = getWidth(), h = getHeight();
    if (w < 10 || h < 10)
        return;

    // A fifth of the shorter side: at 60 by 30 the margin is 6 and the icon gets 48 by 18.
    const auto m = juce::jmin (w / 5, h / 5);

    if (hasIcon)
    {
        auto stroke = k.interpolatedWith (icon->getStrokeFill().colour, 0.5f);
        stroke = stroke.withLightness (juce::jmin (stroke.getLightness(), 0.66f));
        icon->setStrokeFill (stroke);

        const auto fill = icon->getFill().colour;
        // A transparent fill is left alone, since blending it with k would fill in an icon drawn
        // as an outline.
        if (fill.getAlpha() != 0)
            icon->setFill (k.interpolatedWith (fill, 0.5f));

        icon->setStrokeType (juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
        icon->drawWithin (g, juce::Rectangle<int> (m, m, w - 2 * m, h - 2 * m).toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return;
    }

    g.setColour (k.withLightness (findColour (StyleSheet::textColourId).getBrightness()));
    // Low buttons shrink the font with their height: 16 pixels high gives size 10.
    g.setFont (h < 20 ? (float) (h - 6) : 14.0f);
    g.drawText (p->getName(), m / 2, m / 2, w - m, h - m, juce::Justification::centred, true);
}
