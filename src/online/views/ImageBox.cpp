#include "ImageBox.h"

#include "framework/ImageReader.h"
#include "framework/globals.h"
#include "online/DownloadLocation.h"
#include "ui/style/StyleSheet.h"

ImageBox::ImageBox()
{
    client.addChangeListener (this);
    animator.addChangeListener (this);
    setInterceptsMouseClicks (false, false);
}

ImageBox::~ImageBox()
{
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (false);
    client.removeChangeListener (this);
}

void ImageBox::startFade()
{
    auto* parent = getParentComponent();
    if (! fade || parent == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return;

    // The old picture leaves as a picture of its own, in front of the view, which stays where
    // it is with the new one. (Animated itself, the view would end grown, see-through and
    // hidden.)
    if (fadingOut != nullptr)
        animator.cancelAnimation (fadingOut.get(), false);

    fadingOut = std::make_unique<juce::ImageComponent>();
    fadingOut->setImage (createComponentSnapshot (getLocalBounds()));
    fadingOut->setInterceptsMouseClicks (false, false);
    fadingOut->setBounds (getBounds());
    parent->addAndMakeVisible (*fadingOut);

    const auto b = getBounds();
    const auto dx = b.getWidth() / 10, dy = b.getHeight() / 10;
    animator.animateComponent (fadingOut.get(),
                               { b.getX() - dx, b.getY() - dy, juce::jmax (0, b.getWidth() + 2 * dx), juce::jmax (0, b.getHeight() + 2 * dy) },
                               0.0f, 2000, false, 0.0, 1.0);
}

void ImageBox::setImageURL (const juce::String& urlText)
{
    if (urlText == url)
        return;

    url = urlText;

    if (urlText.isEmpty())
    {
        startFade();
        sourceImage = {};
    }
    else if (juce::URL::isProbablyAWebsiteURL (urlText))
    {
        startFade();
        const juce::URL address (urlText);
        if (const auto local = DownloadLocation::forAddress (address); local.existsAsFile())
        {
            sourceImage = ImageReader::load (local);
        }
        else
        {
            client.getImageAtUrl (urlText);
            sourceImage = {};
        }
    }
    else if (juce::File::isAbsolutePath (urlText))
    {
        startFade();
        sourceImage = ImageReader::load (juce::File (urlText));
    }

    resized();
    repaint();
}

void ImageBox::setImageFile (const juce::File& file)
{
    sourceImage = ImageReader::load (file);
    resized();
    repaint();
}

void ImageBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &animator)
    {
        // The old picture has gone.
        if (fadingOut != nullptr && ! animator.isAnimating (fadingOut.get()))
            fadingOut.reset();
        return;
    }

    if (source == &client)
    {
        // Only the picture asked for last: a slower earlier download must not replace it.
        const auto wanted = juce::URL::isProbablyAWebsiteURL (url) ? DownloadLocation::forAddress (juce::URL (url)) : juce::File();

        for (const auto& reply : client.getResponsesToConsume())
        {
            if (! reply.isFileDownload())
                continue;

            const juce::File file (reply.text);
            if (FileKinds::isImage (file) && file == wanted)
            {
                sourceImage = ImageReader::load (file);
                client.removeResponse (reply);
            }
        }
    }

    resized();
    repaint();
}

//==============================================================================
void ImageBox::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (sourceImage.isValid() && w >= 1 && h >= 1)
    {
        const auto sourceW = sourceImage.getWidth(), sourceH = sourceImage.getHeight();
        const auto scale = (float) juce::jmin (w, h) / (float) juce::jmin (sourceW, sourceH);
        const auto scaledW = (int) (scale * (float) sourceW), scaledH = (int) (scale * (float) sourceH);

        // The tiles start at the top left, so of a scaled picture longer than the view only
        // the part in the view is ever seen: only that part is made, so that a picture far
        // longer than it is wide costs no more than the view does.
        const auto shownW = juce::jmin (scaledW, w), shownH = juce::jmin (scaledH, h);
        const juce::Rectangle<int> shownPart (juce::jmin (sourceW, (int) std::ceil ((float) shownW / scale)),
                                              juce::jmin (sourceH, (int) std::ceil ((float) shownH / scale)));

        displayImage = sourceImage.getClippedImage (shownPart).rescaled (shownW, shownH, juce::Graphics::mediumResamplingQuality);
    }
    else if (displayImage.isValid())
    {
        displayImage = {};
    }
}

void ImageBox::colourChanged()
{
    followGroundOpacity();
}

void ImageBox::lookAndFeelChanged()
{
    followGroundOpacity();
}

void ImageBox::parentHierarchyChanged()
{
    followGroundOpacity();
}

void ImageBox::followGroundOpacity()
{
    const auto opaque = findColour (StyleSheet::panelColourId).isOpaque();
    if (opaque == isOpaque())
        return;

    setOpaque (opaque);

    // A cached picture keeps the pixel format it was made in: let it be made anew.
    if (auto* cache = getCachedComponentImage())
        cache->releaseResources();
}

void ImageBox::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    const auto ground = findColour (StyleSheet::panelColourId);

    // The ground is inherited, and a parent whose colour changes tells no child. A ground
    // whose opacity no longer matches the view's is set right after this frame, not in the
    // middle of painting (possibly into the view's own cached picture).
    if (ground.isOpaque() != isOpaque())
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ImageBox> (this)]
        {
            if (safe != nullptr)
                safe->followGroundOpacity();
        });

    g.fillAll (ground);

    if (displayImage.isValid())
    {
        switch (placement)
        {
            case fillAndCrop:
                g.drawImageWithin (sourceImage, 0, 0, area.getWidth(), area.getHeight(), juce::RectanglePlacement::fillDestination);
                break;
            case stretch:
                g.drawImageWithin (sourceImage, 0, 0, area.getWidth(), area.getHeight(), juce::RectanglePlacement::stretchToFit);
                break;
            case tile:
                g.setTiledImageFill (displayImage, 0, 0, 1.0f);
                g.fillRect (area);
                break;
            default:
                break;
        }
    }
    else if (client.isBusy())
    {
        paintLoadingDots (g);
    }

    paintBorder (g);
    paintVignette (g);
    paintSheen (g);
}

void ImageBox::paintLoadingDots (juce::Graphics& g)
{
    const auto n = (int) (juce::Time::getCurrentTime().toMilliseconds() % 1000) / 334;
    const auto colour = findColour (StyleSheet::textColourId);

    g.setColour (colour.withBrightness (juce::jlimit (0.0f, 1.0f, colour.getBrightness() * ((float) n * 0.2f / 3.0f + 0.7f))));
    g.setFont (juce::Font (20.0f));
    g.drawText (".." + juce::String::repeatedString (".", n), 0, 0, getWidth(), 2 * getHeight() / 3, juce::Justification::centred, false);
}

void ImageBox::paintBorder (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (! drawBorder || w < 8 || h < 8)
        return;

    auto top = findColour (StyleSheet::raisedPanelColourId).withMultipliedBrightness (0.5f);
    auto bottom = findColour (StyleSheet::panelColourId).withRotatedHue ((float) w / 15000.0f);

    if (isMouseOverOrDragging())
    {
        top = top.brighter (1.2f);
        bottom = bottom.brighter (1.25f);
    }

    if (hasKeyboardFocus (false))
    {
        bottom = bottom.brighter (1.5f);
        top = top.brighter (1.4f);
    }

    g.setGradientFill (juce::ColourGradient::vertical (top, 0.0f, bottom, (float) h));
    g.drawRect (getLocalBounds(), 2);
}

void ImageBox::paintVignette (juce::Graphics& g)
{
    if (! vignette)
        return;

    const auto w = getWidth(), h = getHeight();
    const auto c = findColour (StyleSheet::textColourId).withRotatedHue (0.5f).withBrightness (0.1f);

    g.setGradientFill (juce::ColourGradient (c.withAlpha (0.25f), (float) (w / 2), (float) (h / 2),
                                             c, (float) (7 * w / 8), (float) (7 * h / 8), true));
    g.fillAll();
}

void ImageBox::paintSheen (juce::Graphics& g)
{
    // The light comes from the top centre of the screen the view is on; without a screen
    // (a snapshot in a headless run) there is no light.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();
    const auto base = findColour (StyleSheet::raisedPanelColourId).interpolatedWith (juce::Colours::white, 0.33f);

    const auto centre = getScreenBounds().getCentre().toFloat();
    const auto monitorCentreX = (float) display->userArea.getCentreX();
    const auto angle = std::atan2 (centre.x - monitorCentreX, -centre.y) + juce::MathConstants<float>::pi;

    const auto r = 1.25f * (float) juce::jmin (w / 2, h / 2);
    const auto t = 0.9f * (float) juce::jmax (w / 2, h / 2);
    const juce::Point<float> p ((float) (w / 2) + r * std::sin (angle), (float) (h / 2) - r * std::cos (angle));

    juce::ColourGradient sheen (base.withAlpha (0.05f), p,
                                base.withAlpha (0.05f).withBrightness (0.0f).withRotatedHue (0.2f), p.translated (t, t), true);
    sheen.addColour (0.4, base.withAlpha (0.0f).withRotatedHue (0.1f));
    sheen.addColour (0.6, base.withAlpha (0.0f).withRotatedHue (0.15f));

    g.setGradientFill (sheen);
    g.fillAll();
}
