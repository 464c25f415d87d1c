#pragma once

#include "online/API_Adaptor.h"
#include "ui/style/ColorShiftingComponent.h"

/** A picture view: shows an image from a local file or from a web address, which its own
    service client fetches into the shared download folder (DownloadLocation) once; later
    visits show the downloaded file at once. The picture is scaled so that its shorter side
    matches the view's, then drawn by placement; while the client fetches and nothing is
    shown, a "loading" row of dots stands in. A faint sheen, lit from the top centre of the
    screen the view is on, lies over everything. The view is decoration: it takes no clicks.
    Its ground is its panel colour, so while that colour is opaque the view declares itself
    opaque: a parent then leaves the area to it, and a cached picture of it (setBufferedToImage)
    holds no alpha and is copied rather than blended.

    Pictures are read by ImageReader: a file it refuses shows nothing. Of a picture longer
    than the view, only the part the view shows is scaled, so the scaled copy is never larger
    than the view.

    Message thread only; the download runs on the client's threads. */
class ImageBox : public ColorShiftingComponent,
                 private juce::ChangeListener
{
public:
    ImageBox();
    ~ImageBox() override;

    /** A web address (fetched unless already downloaded), an absolute file path, or empty
        to clear the picture. The same text again does nothing; any other text leaves the
        picture as it is. */
    void setImageURL (const juce::String& urlText);

    /** Shows the image in the file (none when it cannot be read); the address is kept. */
    void setImageFile (const juce::File& file);

    /** With fade on, a new address lets the old picture leave: it grows by a tenth on every
        side and fades out over two seconds in front of the new one. Off at first. Only a view
        with a parent fades. */
    void setFade (bool shouldFade) noexcept     { fade = shouldFade; }

    /** The folder the owner keeps downloaded pictures in. Pictures are fetched into the shared
        Downloads folder whatever it names (DownloadLocation), so it is only kept. */
    void setSavedir (const juce::File& folder)  { savedir = folder; }
    const juce::File& getSavedir() const noexcept { return savedir; }

    /** The old picture while it fades out, or null. */
    juce::Component* getFadingPicture() const noexcept  { return fadingOut.get(); }
    juce::ComponentAnimator& getAnimator() noexcept     { return animator; }

    const juce::Image& getSourceImage() const noexcept     { return sourceImage; }
    const juce::Image& getDisplayImage() const noexcept    { return displayImage; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void colourChanged() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    enum Placement
    {
        fillAndCrop = 0,
        tile = 1,
        stretch = 3
    };

    bool drawBorder = false;
    bool vignette = false;
    int placement = tile;   ///< a Placement; any other value draws no picture

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void startFade();
    void paintLoadingDots (juce::Graphics&);
    void paintBorder (juce::Graphics&);
    void paintVignette (juce::Graphics&);
    void paintSheen (juce::Graphics&);
    /** Declares the view opaque exactly while its ground colour is. */
    void followGroundOpacity();

    API_Adaptor client;
    juce::Image sourceImage { juce::Image::ARGB, 400, 80, true };
    juce::Image displayImage;
    juce::String url;
    bool fade = false;
    juce::File savedir;
    juce::ComponentAnimator animator;
    std::unique_ptr<juce::ImageComponent> fadingOut;

    JUCE_DECLARE_NON_COPYABLE (ImageBox)
};
