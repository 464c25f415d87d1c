#include "NameAndValueLabel.h"

#include "VQ_Slider.h"

#include <utility>

namespace
{
    // Halves away from zero, as the value text rounds.
    double nearestWhole (double x) noexcept
    {
        return x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
    }

    bool isPowerOfTwoAtLeastTwo (double x) noexcept
    {
        const auto n = (juce::int64) x;
        return n >= 2 && (n & (n - 1)) == 0;
    }

    juce::String formatNumber (double v)
    {
        const auto a = std::abs (v);
        const auto f = a - std::floor (a);

        if (v == std::floor (v))
            return juce::String ((juce::int64) v);
        if (a > 10.0)
            return juce::String ((juce::int64) v);
        if (a > 1.0)
            return f < 0.1 ? juce::String ((juce::int64) v) : juce::String (v, 1);
        return f < 0.01 ? juce::String ((juce::int64) v) : juce::String (v, 2);
    }
}

juce::String formatParameterValue (const MidiParam& p, float proportion)
{
    auto* valueObject = p.getParam();
    if (valueObject == nullptr)
        return {};

    double v = p.getParamValue();
    auto prefix = p.customPrefix;
    auto units = p.getUnits();
    const auto beat = valueObject->getBeatQuant();

    if (beat == 6)
        v = nearestWhole (v);

    const auto& names = p.valueTexts;
    if (! names.isEmpty() && ! p.valueTextsAreValues)
        return names[(int) (juce::jlimit (0.0f, 1.0f, proportion) * (float) (names.size() - 1))];

    if (units == "meas")
        prefix = beat != 0 ? "1/" : "";

    bool scaleThousands = true;

    if (prefix == "1/" || prefix == "1:")
    {
        if (v < 0.0)
        {
            prefix = "-" + prefix;
            v = -v;
        }

        if (v < 0.0001 || v + 0.0001 > 1.0)
        {
            // A whole measure or more, or nothing: a plain number with its units.
            prefix = {};
        }
        else
        {
            units = {};
            v = 1.0 / v;

            if (isPowerOfTwoAtLeastTwo (nearestWhole (v / 3.0)))
            {
                units = "trip";
                v = nearestWhole (2.0 * v / 3.0);
            }

            if (isPowerOfTwoAtLeastTwo (nearestWhole (3.0 * v)))
            {
                units = "dot";
                v = nearestWhole (1.5 * v);
            }
        }
    }
    else if (prefix == ":1")
    {
        // A ratio shown as x:1.
        prefix = (1.0 - v == 0.0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) : juce::String (1.0 / (1.0 - v), 1)) + ":";
        v = 1.0;
        scaleThousands = false;
    }

    if (scaleThousands && v >= 1000.0)
    {
        units = units == "ms" ? juce::String ("s") : "k" + units;
        v /= 1000.0;
    }

    const auto fraction = std::abs (v) - std::floor (std::abs (v));
    if (std::abs (1.0 - fraction) < 0.001)
        v = nearestWhole (v);

    const auto& maxRange = valueObject->getMaxRange();
    if (units == "semis" && maxRange.start >= 0.0f && maxRange.end > 24.0f)
        return juce::MidiMessage::getMidiNoteName ((int) v, false, true, 4);

    return prefix + formatNumber (v) + " " + units;
}

//==============================================================================
NameAndValueLabel::NameAndValueLabel (VQ_Slider* s, const juce::String& n)
    : juce::Label (n, n),
      slider (s),
      name (n)
{
    setJustificationType (juce::Justification::centred);
    setInterceptsMouseClicks (false, false);
    setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    setFont (12.0f);
    setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::textColourId));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setWantsKeyboardFocus (false);
    setName (n);
    setSize (50, 10);
    refreshSliderLink (s);
}

NameAndValueLabel::~NameAndValueLabel()
{
    stopTimer();
    if (auto* p = param.get())
        p->removeChangeListener (this);
}

void NameAndValueLabel::setName (const juce::String& n)
{
    name = n;
    juce::Label::setName (n);
}

void NameAndValueLabel::refreshSliderLink (VQ_Slider* s)
{
    if (s == nullptr)
        return;

    if (auto* old = param.get())
        old->removeChangeListener (this);

    param = s->getMidiParam();

    // A control announces more than new values (its range, whether it applies): only a value
    // other than the one it had when linked is shown.
    if (auto* p = param.get())
    {
        lastValue = p->getValue();
        p->addChangeListener (this);
    }
}

juce::String NameAndValueLabel::getCurrentValueString()
{
    auto* p = slider != nullptr ? slider->getMidiParam() : nullptr;
    if (p == nullptr)
        return {};

    lastValue = p->getValue();
    return formatParameterValue (*p, (float) slider->valueToProportionOfLength (p->getParamValue()));
}

void NameAndValueLabel::showValue()
{
    setText (getCurrentValueString(), juce::dontSendNotification);
    startTimer (500);
}

void NameAndValueLabel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* p = param.get();
    if (p == nullptr || p->getValue() == lastValue)
        return;

    setText (getCurrentValueString(), juce::dontSendNotification);
    startTimer (1000);
}

void NameAndValueLabel::timerCallback()
{
    // The value stays for as long as a drag lasts, however slowly the hand moves.
    if (isBeingEdited() || (slider != nullptr && slider->isDragging()))
        return;

    setText (name, juce::sendNotification);
    stopTimer();
}

//==============================================================================
void NameAndValueLabel::paint (juce::Graphics& g)
{
    if (slider == nullptr)
        return;

    auto c = findColour (juce::Label::textColourId);
    const auto editing = slider->isEnabled() && isBeingEdited();

    if (editing)
    {
        // The editor shows the text instead.
        c = c.withAlpha (0.0f);
    }
    else if (! slider->isEnabled())
    {
        // The label lies inside its slider, which already draws itself (and so the label) at
        // half alpha while disabled: fading the text once more would leave it unreadable.
        c = c.withMultipliedSaturation (0.5f);
    }

    const auto text = getText();
    const auto font = getFont();
    const auto compact = isCompactKnob();

    // The text is laid from a picture kept until any of what it shows changes: a window of
    // live views repaints its knobs, and so their labels, on every frame. Text that changed
    // since the last frame (a value shown while it moves) is painted straight away, since a
    // picture of it would be made again on the next frame.
    FrameDigest shown;
    shown.add (text).add (c).add (editing).add (compact).add (slider->getWidth()).add (slider->getHeight())
        .add (slider->forceRotary).add (slider->sliderStyle).add (font.getHeight()).add (font.getStyleFlags())
        .add (font.getTypefaceName()).add (font.getHorizontalScale()).add ((int) getJustificationType().getFlags())
        .add (getMinimumHorizontalScale()).add (getWidth()).add (getHeight());
    if (compact)
        shown.add (getName()).add (getCurrentValueString());

    const auto paintNow = [this, c, editing, &text, &font] (juce::Graphics& tg)
    {
        if (editing)
            tg.setFont (font);
        paintText (tg, c, text);
    };

    if (std::exchange (lastShown, shown.value()) != shown.value())
    {
        paintNow (g);
        return;
    }

    picture.key().add (shown.value());
    picture.drawPainted (g, getWidth(), getHeight(), paintNow);
}

bool NameAndValueLabel::isCompactKnob() const
{
    const auto r = (float) slider->getWidth() / (float) juce::jmax (1, slider->getHeight());
    return (slider->forceRotary || (r > 0.5f && r < 2.0f)) && ! (slider->getWidth() >= 26 && slider->getHeight() >= 26);
}

void NameAndValueLabel::paintText (juce::Graphics& g, juce::Colour c, const juce::String& text)
{
    g.setColour (c);

    const auto r = (float) slider->getWidth() / (float) juce::jmax (1, slider->getHeight());

    if (slider->forceRotary || (r > 0.5f && r < 2.0f))
    {
        paintAsLabel (g, c);
    }
    else if (r >= 2.0f)
    {
        if (getWidth() >= 20 && getHeight() >= 10)
            g.drawFittedText (text, 3, 3, getWidth() - 6, getHeight() - 6, getJustificationType(),
                              juce::jmax (1, getHeight() - 6), getMinimumHorizontalScale());
    }
    else if (slider->sliderStyle == juce::Slider::RotaryHorizontalVerticalDrag)
    {
        // Reads upward along a vertical bar.
        const auto w = (float) getWidth(), h = (float) getHeight();
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, w / 2.0f, h - w / 2.0f));
        g.drawFittedText (text, 0, getHeight() - getWidth(), getHeight(), getWidth(), juce::Justification::centred, 1,
                          getMinimumHorizontalScale());
    }
    else
    {
        paintFitted (g, text);
    }
}

namespace NameAndValueLabelDetail
{
    /** The font at most `largest` high, shrunk by half points down to `smallest`, in which
        `text` fits `width`. */
    juce::Font fittingFont (juce::Font font, float largest, float smallest, const juce::String& text, int width)
    {
        font = font.withHeight (largest);
        while (font.getHeight() > smallest && font.getStringWidthFloat (text) > (float) width)
            font = font.withHeight (font.getHeight() - 0.5f);
        return font;
    }

    juce::String longestWord (const juce::String& text)
    {
        juce::String longest;
        for (const auto& word : juce::StringArray::fromTokens (text, " ", ""))
            if (word.length() > longest.length())
                longest = word;
        return longest;
    }

    constexpr float smallestOneLine = 9.0f, smallestTwoLines = 7.0f;
}

int NameAndValueLabel::heightOverFader (int faderWidth) const
{
    using namespace NameAndValueLabelDetail;
    const auto oneLine = fittingFont (getFont(), 12.0f, smallestOneLine, name, faderWidth);
    const auto twoLines = name.containsChar (' ') && oneLine.getStringWidthFloat (name) > (float) faderWidth;
    return twoLines ? 24 : 15;
}

void NameAndValueLabel::paintFitted (juce::Graphics& g, const juce::String& text)
{
    using namespace NameAndValueLabelDetail;
    const auto h = (float) getHeight();
    auto font = fittingFont (getFont(), juce::jmin (h, 12.0f), smallestOneLine, text, getWidth());

    // A name of several words that a fader is too narrow for goes on two lines when the label
    // has the height for them, rather than losing its last word.
    const auto twoLines = text.containsChar (' ') && font.getStringWidthFloat (text) > (float) getWidth()
                          && h >= 2.0f * smallestTwoLines + 2.0f;
    if (twoLines)
        font = fittingFont (getFont(), juce::jmin (12.0f, h / 2.0f - 1.0f), smallestTwoLines, longestWord (text), getWidth());

    g.setFont (font);
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, twoLines ? 2 : 1, 0.7f);
}

void NameAndValueLabel::paintAsLabel (juce::Graphics& g, juce::Colour c)
{
    const auto text = getText();
    if (text.isEmpty())
        return;

    if (slider->getWidth() >= 26 && slider->getHeight() >= 26)
    {
        // A long name or value takes a smaller font rather than losing its ends, down to a
        // size that still reads; past that it is squeezed a little.
        auto font = getFont().withHeight (12.0f);
        while (font.getHeight() > 9.0f && font.getStringWidthFloat (text) > (float) getWidth())
            font = font.withHeight (font.getHeight() - 0.5f);

        g.setFont (font);
        g.drawFittedText (text, getLocalBounds().withHeight (juce::roundToInt (font.getHeight() * 1.3f)),
                          juce::Justification::centredTop, 1, 0.75f);
        return;
    }

    // A knob too small for a label beside it: the name over the value, both shrunk to fit.
    g.setColour (c.withMultipliedAlpha (0.7f));
    auto f = juce::jmin (getHeight() / 2, 12) - 2;
    const auto componentName = getName();

    if (getHeight() >= 18)
        while (f > 7 && getFont().withHeight ((float) f).getStringWidthFloat (componentName) > (float) getWidth())
            --f;

    g.setFont (getFont().withHeight ((float) juce::jmax (1, f)));
    g.drawText (componentName, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, false);

    g.setColour (c);
    g.setFont (getFont().withHeight ((float) (juce::jmax (1, f) + 2)));
    g.drawText (getCurrentValueString().upToFirstOccurrenceOf (" ", false, false), 0, getHeight() / 2, getWidth(),
                getHeight() / 2, juce::Justification::centred, true);
}
