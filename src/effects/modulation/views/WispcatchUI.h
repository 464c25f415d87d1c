#pragma once

#include "online/API_Adaptor.h"
#include "online/views/ImageBox.h"
#include "framework/views/AudioLevelIndicator.h"
#include "ui/style/ColorShiftingComponent.h"
#include "ui/style/VQ_Slider.h"

class SearchLayout;
class WispcatchProcessor;

/** The editor of the space effect Wispcatch: a picture of the recorded space fills it (where
    there is none, the picture of its impulse response stands in the middle), and over it two
    toggles show the knob panel with the output meter ("Show Controls", top left, on when the
    editor opens) and the preset browser with the impulse load button ("Show Browser", top
    right). An impulse
    file loaded here starts a new preset named after the file (staff users also save and upload
    it); a picture added here becomes the space's picture (and, for a preset of the store, its
    thumbnail there). Staff users in the debug view also see the embedded compressor's curve,
    the embedded equaliser's editor and the picture button.

    The picture comes from the service's record of the preset's impulse (its "thumb_link"),
    else from a file named after the preset in the media folder "30/Wispcatch". An impulse
    file that has gone shows "-= Not Loaded =-"; while the processor's feedback flag is set a
    banner covers everything until clicked, and the meter is marked "Volume lowered".

    The picture, the knob panel and the browser seldom change: they lie in one opaque view kept
    as a picture (the scene), painted anew only where something in it changed, so a frame
    copies one picture and paints only the live meter over it.

    Owns everything it shows and the last file chooser it opened; the processor outlives it.
    Message thread: refreshing the picture asks the service synchronously (up to 3 s). */
class WispcatchUI : public ColorShiftingComponent,
                    public juce::ChangeListener,
                    private juce::Button::Listener
{
public:
    explicit WispcatchUI (WispcatchProcessor* processor);
    ~WispcatchUI() override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Shows the preset's picture (see the class comment). */
    void refreshUI();

    /** Loads an impulse of the user's own and starts a new preset of it; files other than
        ".wav", ".aif", ".aiff" and ".mp3" are ignored. */
    void loadImpulseFile (const juce::File&);

    /** Shows a picture of the space (".png", ".jpg", ".jpeg"; others are ignored). */
    void loadImage (const juce::File&);

    /** The picture a preset without a "thumb_link" shows: its name without blanks plus
        ".png", ".jpeg", ".jpg" or ".JPG" in the media folder "30/Wispcatch"; no file without. */
    static juce::File findLocalPicture (const juce::String& presetName);

    /** The knob panel: "Mix", "Push" and "PreDelay" in rows, the four bands as knobs below;
        "Out" is the meter's fader. */
    class ParamPanel : public ColorShiftingComponent
    {
    public:
        explicit ParamPanel (WispcatchProcessor* processor);

        void paint (juce::Graphics&) override;
        void resized() override;

        VQ_Slider* getSlider (int parameterIndex) const noexcept { return sliders[parameterIndex]; }

    private:
        juce::OwnedArray<VQ_Slider> sliders;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamPanel)
    };

    /** The banner over the whole editor while the processor's feedback flag is set; a click
        clears the flag. Looks at the flag every 333 ms. */
    class FeedbackAlert : public juce::Component,
                          private juce::Timer
    {
    public:
        explicit FeedbackAlert (WispcatchProcessor* processor);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

    private:
        void timerCallback() override;

        WispcatchProcessor* processor;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackAlert)
    };

    /** What lies under the meter and the toggles: the picture with the knob panel and the
        browser over it, kept as one opaque picture (JUCE's buffered image) that is painted anew
        only where one of them asked to be. Clicks reach its children; the view itself takes
        none. */
    class Scene : public juce::Component
    {
    public:
        Scene();

        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Scene)
    };

    ParamPanel& getPanel() noexcept                   { return panel; }
    AudioLevelIndicator& getMeter() noexcept          { return meter; }
    ImageBox& getImageView() noexcept                 { return imageView; }
    SearchLayout& getBrowser() noexcept               { return *browser; }
    FeedbackAlert& getFeedbackBanner() noexcept       { return feedbackBanner; }
    juce::DrawableButton& getControlsButton() noexcept { return controlsButton; }
    juce::DrawableButton& getBrowserButton() noexcept  { return browserButton; }
    juce::DrawableButton& getLoadButton() noexcept     { return loadButton; }
    juce::DrawableButton& getImageButton() noexcept    { return imageButton; }
    juce::Component* getCompressorGraph() noexcept    { return compressorGraph.get(); }
    juce::Component* getEqualiserView() noexcept      { return equaliserView.get(); }

    /** The impulse's picture, shown while there is no picture of the space. */
    juce::Component& getImpulsePicture() noexcept     { return *impulsePicture; }

private:
    void buttonClicked (juce::Button*) override;
    bool showsStaffViews() const;

    /** Shows a picture of the space (a web address or a path; empty for none, when the
        impulse's picture takes its place). */
    void showPicture (const juce::String& urlOrPath);
    void showPicture (const juce::File&);

    WispcatchProcessor* processor;
    juce::DrawableButton loadButton { "load", juce::DrawableButton::ImageFitted },
                         imageButton { "art", juce::DrawableButton::ImageFitted };
    AudioLevelIndicator meter;
    juce::DrawableButton controlsButton { "controls", juce::DrawableButton::ImageFitted },
                         browserButton { "controls", juce::DrawableButton::ImageFitted };
    Scene scene;
    ImageBox imageView;
    std::unique_ptr<juce::Component> impulsePicture;
    API_Adaptor client;
    std::unique_ptr<SearchLayout> browser;
    std::unique_ptr<juce::Component> compressorGraph, equaliserView;
    FeedbackAlert feedbackBanner;
    ParamPanel panel;
    juce::GlowEffect glow;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WispcatchUI)
};
