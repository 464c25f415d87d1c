#include "AP_Editor.h"

#include "framework/MessageLoopSleeper.h"

#include "ui/style/DisplayRefreshCap.h"
#include "ui/style/MonitorArea.h"
#include "ui/style/StrandedWindowEvents.h"
#include "ui/style/StyleSheet.h"

AP_Editor::AP_Editor (juce::Component* nativeUI, juce::AudioPluginInstance* p)
    : juce::AudioProcessorEditor (p),
      DisplayTimer (static_cast<juce::Component&> (*this)),
      layout (nativeUI, p),
      processor (dynamic_cast<InternalPlugin*> (p))
{
    jassert (processor != nullptr);
    if (processor != nullptr)
        processor->editorOpened();

    DisplayRefreshCap::apply();
    addAndMakeVisible (layout);

    if (getPeer() != nullptr)
        selectSecondRenderer();

    auto settings = sharedData->getSettingsFor (processor->getName());

    if (processor->isMasterProcessor())
    {
        if (settings.isValid())
        {
            const auto seed = settings.getProperty ("UISeedColor", findColour (StyleSheet::seedColourId).toString()).toString();
            if (seed.isNotEmpty())
                if (auto* style = StyleSheet::getDefault())
                    style->buildColors (juce::Colour::fromString (seed));

            if (auto* top = getTopLevelComponent())
                top->sendLookAndFeelChange();
        }

        addChildComponent (rendererButton);
        rendererButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008000));
        rendererButton.setColour (StyleSheet::raisedPanelColourId, juce::Colour (0xff008000));
        rendererButton.setClickingTogglesState (true);
        rendererButton.setToggleState (false, juce::dontSendNotification);
    }

    if (layout.getWidth() < 300)
        layout.setSize (300, layout.getHeight());
    if (layout.getHeight() < 200)
        layout.setSize (layout.getWidth(), 200);

    const auto w = layout.getWidth(), h = layout.getHeight();
    const auto aspect = (double) w / (double) h;

    // At most 2.5 times the layout, and never taller than the tallest display.
    const auto tallest = tallestDisplayHeight();
    const auto maxH = tallest > h ? juce::jmin ((int) (2.5 * h), tallest) : (int) (2.5 * h);
    const auto maxW = maxH < (int) (2.5 * h) ? (int) (maxH * aspect) : (int) (2.5 * w);

    maxWidth = maxW;
    maxHeight = maxH;

    if (isMiniview())
        setResizeLimits (w / 4, h / 4, maxW, maxH);
    else
        setResizeLimits (w, h, maxW, maxH);

    setResizable (true, true);
    if (auto* c = getConstrainer())
        c->setFixedAspectRatio (aspect);

    // Without a saved width the window opens at the layout's own size: a compact view then
    // has its natural size under the toolbar and shows its full layout.
    const auto width = (int) settings.getProperty ("width", layout.getWidth());
    if (width >= 1)
    {
        setSize (width, (int) (width / aspect));

        if (tallest > 0 && getHeight() > tallest)
            setSize ((int) (aspect * 0.95 * tallest), (int) (0.95 * tallest));

        layout.resized();
    }

    // A screen too small for the layout: the window opens scaled down to fit the main display,
    // less a twentieth of its height for a host's frame.
    if (const auto screen = findMainDisplayArea())
    {
        const auto room = screen->withHeight ((int) (0.95 * screen->getHeight()));
        if (allowShrinkingInto (room) < 1.0f && ! room.withZeroOrigin().contains (getLocalBounds()))
            setSize (sizeAtScale (minimumScale).getWidth(), sizeAtScale (minimumScale).getHeight());
    }

    removeMouseListener (this);
    addMouseListener (this, true);
    startTimer (66);
}

AP_Editor::~AP_Editor()
{
    if (processor != nullptr)
        processor->editorClosed();

    writeWindowSettings();
    removeMouseListener (this);

    // A host may have driven the events while this window was open.
    MessageLoopSleeper::resumeThisProcess();
}

float AP_Editor::allowShrinkingInto (juce::Rectangle<int> room)
{
    if (isMiniview())
        return 1.0f;

    // The layout's own size is its size at scale 1 (the scale is a transform).
    const auto natural = layout.getNaturalSize();
    const auto fits = juce::jmin ((float) (room.getWidth() - 12) / natural.x, (float) (room.getHeight() - 4) / (float) layout.getHeight());
    const auto scale = juce::jlimit (smallestScale, 1.0f, fits);

    if (scale != minimumScale)
    {
        minimumScale = scale;
        if (scale < 1.0f)
        {
            const auto smallest = sizeAtScale (scale);
            setResizeLimits (smallest.getWidth(), smallest.getHeight(), maxWidth, maxHeight);
        }
        else
        {
            setResizeLimits (layout.getWidth(), layout.getHeight(), maxWidth, maxHeight);
        }
    }

    return minimumScale;
}

juce::Rectangle<int> AP_Editor::sizeAtScale (float s) const
{
    // As resized() sizes a scaled layout: 12 pixels beside it, 4 under it.
    const auto natural = layout.getNaturalSize();
    return { (int) std::ceil (natural.x * s) + 12, (int) ((float) (layout.getY() + layout.getHeight()) * s + 4.0f) };
}

void AP_Editor::writeWindowSettings()
{
    // Every editor writes, so the last one closed for a processor name wins. The framework
    // writes the tree to its file only when the processor goes, on this thread.
    auto settings = sharedData->getSettingsFor (processor->getName());
    if (auto* style = StyleSheet::getDefault())
    {
        settings.setProperty ("UISeedColor", style->findColour (StyleSheet::seedColourId).toString(), nullptr);
        settings.setProperty ("contrast", style->contrast, nullptr);
        settings.setProperty ("sat", style->saturation, nullptr);
    }
    settings.setProperty ("width", getWidth(), nullptr);
    settings.setProperty ("height", getHeight(), nullptr);
}

int AP_Editor::tallestDisplayHeight()
{
    int tallest = 0;
    for (auto& display : juce::Desktop::getInstance().getDisplays().displays)
        tallest = juce::jmax (tallest, display.userArea.getHeight());
    return tallest;
}

bool AP_Editor::isMiniview() const
{
    auto* view = layout.getNativeView();
    return view != nullptr && (bool) view->getProperties().getWithDefault ("miniview", false);
}

//==============================================================================
void AP_Editor::resized()
{
    if (layout.getHeight() > 0)
        if (auto* c = getConstrainer())
            c->setFixedAspectRatio ((double) layout.getWidth() / (double) layout.getHeight());

    const auto s = (float) (getWidth() - 12) / layout.getNaturalSize().x;

    // Scaled from the layout's own size up, or, where the screen is too small for that, from
    // the smallest scale allowed (a narrower window snaps to it).
    if (s >= 1.0f || minimumScale < 1.0f)
    {
        const auto scale = juce::jmax (s, minimumScale);
        layout.setCompactMode (false);
        layout.setTransform (juce::AffineTransform::scale (scale));
        layout.resized();

        const auto wanted = sizeAtScale (scale).withWidth (scale > s ? sizeAtScale (scale).getWidth() : getWidth());
        if (wanted.getWidth() != getWidth() || wanted.getHeight() != getHeight())
            setSize (wanted.getWidth(), wanted.getHeight());
    }
    else if (isMiniview())
    {
        layout.setCompactMode (true);
        layout.setTransform ({});
        layout.resized();
    }
    else
    {
        layout.setTransform ({});
        layout.resized();
        setSize (layout.getWidth(), layout.getHeight());
    }

    if (sharedData->showDebug)
    {
        rendererButton.setVisible (true);
        rendererButton.setBounds (15, 40, 60, 30);
        rendererButton.toFront (false);
    }
}

void AP_Editor::childBoundsChanged (juce::Component* child)
{
    if (child == &layout)
        resized();
}

//==============================================================================
void AP_Editor::setRenderer (int engine)
{
    if (engine == -1)
        selectSecondRenderer();
}

void AP_Editor::selectSecondRenderer()
{
    // Where the platform has a hardware renderer it is the second engine; Linux has only one.
    if (auto* peer = getPeer(); peer != nullptr && peer->getAvailableRenderingEngines().size() > 1)
        peer->setCurrentRenderingEngine (1);
}

void AP_Editor::parentHierarchyChanged()
{
    if (getPeer() != nullptr)
        selectSecondRenderer();

    // A host drives the message loop from its own idle callback, which every refresh of the
    // window it made for the editor wakes, still or not.
    const auto wrapper = processor != nullptr ? processor->wrapperType : juce::AudioProcessor::wrapperType_Undefined;
    if (wrapper != juce::AudioProcessor::wrapperType_Undefined && wrapper != juce::AudioProcessor::wrapperType_Standalone)
        hostWindowRefresh.follow (*this);
}

//==============================================================================
float AP_Editor::glowStrengthFor (int width) noexcept
{
    if (width < 500)
        return 0.0f;
    if (width < 800)
        return (float) (width - 500) / 600.0f;
    return 0.2f;
}

void AP_Editor::paintOverChildren (juce::Graphics& g)
{
    // The glow's centre leans half way toward the middle of the screen the window is on.
    const juce::Point<float> c ((float) (getX() + getWidth() / 2), (float) (getY() + getHeight() / 2));
    const auto screen = getScreenBounds();
    const auto m = findMonitorArea (*this).value_or (screen).getCentre().toFloat();
    const auto e = screen.getCentre().toFloat();
    const auto p1 = c + (m - e) * 0.5f;
    const auto p2 = p1 + c;

    const auto k = findColour (StyleSheet::backgroundColourId);
    juce::ColourGradient glow (juce::Colours::white.withAlpha (0.05f), p1,
                               k.withAlpha (glowStrengthFor (getWidth())).withMultipliedBrightness (0.75f).withRotatedHue (0.05f), p2, true);
    glow.addColour (0.35, juce::Colours::white.withAlpha (0.0f));
    glow.addColour (0.38, k.withAlpha (0.0f).withRotatedHue (0.05f));
    g.setGradientFill (glow);
    g.fillAll();
}

void AP_Editor::timerCallback()
{
    // A menu or window that closed over this one leaves a notice to repaint, which a request
    // for the pointer may have put aside (see StrandedWindowEvents). They are handed on after
    // this refresh, never within it: a click among them may close this very window.
    StrandedWindowEvents::handOnSoon();

    auto* top = getTopLevelComponent();
    const auto x = top->getScreenX(), y = top->getScreenY();

    if (x != lastScreenX || y != lastScreenY)
    {
        lastScreenX = x;
        lastScreenY = y;
        repaint();
    }
}

//==============================================================================
void AP_Editor::mouseDown (const juce::MouseEvent&)
{
    if (processor->liveParam.getParamValue() != 1.0f || holdingLive)
        return;

    // The editor hears its own presses and those of every child: one gesture per press.
    holdingLive = true;
    processor->enabledParam.startGesture();
    processor->enabledParam.setParamValue (1.0f);
}

void AP_Editor::mouseUp (const juce::MouseEvent&)
{
    if (! holdingLive)
        return;

    holdingLive = false;
    processor->enabledParam.endGesture();
    processor->enabledParam.setParamValue (0.0f);
}

//==============================================================================
void AP_Editor::DitherEffect::applyEffect (juce::Image& image, juce::Graphics& g, float, float)
{
    g.drawImageAt (image, 0, 0);

    const auto b = juce::LookAndFeel::getDefaultLookAndFeel().findColour (StyleSheet::raisedPanelColourId).withAlpha (0.1f);
    gradient = juce::ColourGradient (b.withBrightness (0.6f).withMultipliedSaturation (0.25f), 0.0f, 0.0f,
                                     b.withBrightness (0.05f), 0.0f, (float) image.getHeight(), false);
    gradient.addColour (0.1, b.withBrightness (0.9f).withRotatedHue (0.1f).withMultipliedSaturation (0.25f));
    gradient.addColour (0.3, b.withBrightness (0.45f).withRotatedHue (0.15f));
    gradient.addColour (0.8, b.withBrightness (0.2f).withRotatedHue (0.25f));
    g.setGradientFill (gradient);
    g.fillAll();
}

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    return new AP_Editor (createNativeUI(), this);
}
