/*
 * Draws the reverb's editor and turns its clicks into loads of impulses, pictures and layout
 * changes. A buffered scene at the back holds the picture or impulse graph, the slider panel and
 * the preset browser; the buttons, meter and feedback banner are siblings in front of it. State
 * arrives two ways: the processor's change message leads to refreshUI, which picks the picture,
 * while its atomic feedback flag, set on the audio thread, is polled by the banner's timer.
 * Visibility follows the two toggle buttons and is applied in resized, so a toggle click simply
 * lays everything out again.
 */
#include "WispcatchUI.h"

#include "WispcatchProcessor.h"
#include "effects/dynamics/DynamicsCurveGraph.h"
#include "framework/globals.h"
#include "online/ServiceEndpoint.h"
#include "presets/PresetAsset.h"
#include "presets/PresetFolders.h"
#include "presets/SearchLayout.h"
#include "ui/style/StyleSheet.h"

namespace WispcatchUIDetail
{
    constexpr juce::uint32 warningColour = 0xffff8c00;

    // Matches by substring on the lower-cased extension, dot included, so "Hall.WAV" gives ".wav"
    // and matches "wav". The words must therefore be lower case. A file with no extension gives an
    // empty string and matches nothing.
    bool hasExtensionAmong (const juce::File& file, std::initializer_list<const char*> words)
    {
        const auto extension = file.getFileExtension().toLowerCase();
        for (auto* word : words)
            if (extension.contains (word))
                return true;
        return false;
    }

    void setUpToggle (juce::DrawableButton& b, const juce::Drawable* icon, const juce::String& tip)
    {
        // The same icon serves the normal and the toggled-on state; the button copies the
        // drawables, so the style sheet keeps its own.
        b.setImages (icon, nullptr, nullptr, nullptr, icon);
        b.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        b.setTooltip (tip);
        // The button flips its own state before it tells its listeners, which is why resized,
        // called from buttonClicked, already reads the new value.
        b.setClickingTogglesState (true);
        b.setToggleState (false, juce::dontSendNotification);
    }
}

//==============================================================================
WispcatchUI::ParamPanel::ParamPanel (WispcatchProcessor* processor)
{
    for (int i = 0; i < processor->getNumParams(); ++i)
    {
        // A slider is made for "Out" too, though it never becomes a child here, so that a slider's
        // position in the array equals its parameter index. resized relies on that and stops one
        // short of the end.
        auto* slider = sliders.add (new VQ_Slider (processor->getControlParameter (i)));
        slider->forceRotary = true;

        // "Out" is the meter's fader.
        if (i != WispcatchProcessor::outIndex)
            addAndMakeVisible (slider);
    }
}

// Stacks "Mix", "Push" and "PreDelay" as wide rows, then the four equaliser bands as centred
// squares. With eight parameters and a panel of 115 by 423, a row step b is 415 / 6 = 69, the
// third row ends at 203, d is 207 and e is 208 / 4 = 52, so the squares start at y 207, 259, 311
// and 363 and end at 415, inside the panel.
void WispcatchUI::ParamPanel::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto n = sliders.size();
    // Two sliders would make the divisor n - 2 zero, and with fewer than three there is no
    // sliders[2] to measure from.
    if (n < 3)
        return;

    const auto b = (h - 8) / (n - 2);
    for (int i = 0; i < 3; ++i)
        sliders[i]->setBounds (4, i * b, w - 8, b - 4);

    const auto d = sliders[2]->getBottom() + 4;
    const auto e = (h - d - 8) / 4;
    for (int i = 3; i < n - 1; ++i)
        sliders[i]->setBounds (w / 2 - e / 2, d + (i - 3) * e, e, e);
}

void WispcatchUI::ParamPanel::paint (juce::Graphics& g)
{
    // Runs before the colours are looked up, so that this paint uses what the refresh leaves.
    refreshColors();
    const auto area = getLocalBounds().toFloat();
    const auto fill = findColour (StyleSheet::backgroundColourId).withAlpha (0.9f);
    g.setColour (fill);
    g.fillRoundedRectangle (area.reduced (1.0f), 4.0f);

    const auto w = area.getWidth(), h = area.getHeight();
    auto c1 = fill.withMultipliedBrightness (1.35f);
    auto c2 = fill.withMultipliedBrightness (0.75f).withRotatedHue (w / 15000.0f);

    // Two overlapping outlines with the gradient's colours swapped between them: the light end of
    // one lies by the dark end of the other, which gives the edge a bevelled look.
    for (auto inset : { 1.5f, 0.75f })
    {
        g.setGradientFill (juce::ColourGradient (c1, 0.2f * w, 0.2f * h, c2, 0.9f * w, 0.9f * h, true));
        g.drawRoundedRectangle (area.reduced (inset), 4.0f, 1.5f);
        std::swap (c1, c2);
    }
}

//==============================================================================
WispcatchUI::FeedbackAlert::FeedbackAlert (WispcatchProcessor* p)
    : processor (p)
{
    // Polls about three times a second. The timer runs while the banner is hidden too, as it has
    // to notice the flag being set.
    startTimer (333);
}

void WispcatchUI::FeedbackAlert::timerCallback()
{
    // Shown while the effect is silent for feedback, gone once it plays again (also when it
    // let itself go): a banner left up would take the clicks meant for the editor.
    const auto flagged = processor->feedbackDetected.load();
    if (flagged != isVisible())
    {
        setVisible (flagged);

        // The meter's "Volume lowered" mark follows.
        if (auto* editor = getParentComponent())
            editor->repaint();
    }
}

void WispcatchUI::FeedbackAlert::paint (juce::Graphics& g)
{
    // The flag can clear itself between two timer ticks, so it is read again here instead of
    // trusting that a visible banner is still due.
    if (! processor->feedbackDetected.load())
        return;

    g.fillAll (findColour (StyleSheet::backgroundColourId).withAlpha (0.7f));
    g.setColour (juce::Colour (WispcatchUIDetail::warningColour));
    g.setFont (22.0f);
    g.drawText ("-= Feedback Detected =-", getLocalBounds(), juce::Justification::centred, false);
}

void WispcatchUI::FeedbackAlert::mouseDown (const juce::MouseEvent&)
{
    // Clearing the flag ends the silence early: the next audio block sees it false while the
    // detector still reports feedback, resets the detector and plays on. If the loop is still
    // there, the detector can set the flag again.
    processor->feedbackDetected = false;
    setVisible (false);
}

//==============================================================================
WispcatchUI::Scene::Scene()
{
    setOpaque (true);
    // The scene is kept as an image, so a repaint of something in front of it, such as the moving
    // meter, need not redraw the picture and panel.
    setBufferedToImage (true);
    // The scene itself lets clicks through, but its children, the sliders and the browser among
    // them, still receive them.
    setInterceptsMouseClicks (false, true);
}

void WispcatchUI::Scene::paint (juce::Graphics& g)
{
    // The picture covers this; the kept picture has no alpha, so nothing may be left unset.
    g.fillAll (findColour (StyleSheet::backgroundColourId).withAlpha (1.0f));
}

//==============================================================================
WispcatchUI::WispcatchUI (WispcatchProcessor* p)
    : processor (p),
      meter (&p->outNode, "Volume"),
      browser (std::make_unique<SearchLayout> (p)),
      feedbackBanner (p),
      panel (p)
{
    using namespace WispcatchUIDetail;

    // The two extra views exist only if the user is an admin when the editor is built; otherwise
    // both pointers stay null, and showsStaffViews depends on that.
    if (processor->sharedData->isUserAdmin())
    {
        compressorGraph.reset (processor->getCompressor().createGraph());
        equaliserView.reset (processor->getEqualiser().createNativeUI());
        addChildComponent (*compressorGraph);
        addChildComponent (*equaliserView);
    }

    // Added hidden, like most children here: resized decides what shows, once the toggles and the
    // size are known.
    addChildComponent (meter);
    meter.addSliderParam (processor->getControlParameter (WispcatchProcessor::outIndex), false);
    if (auto* fader = meter.getGainSlider(); fader != nullptr && fader->getName() != "V")
    {
        fader->setName ("V");
        fader->refreshLabel();
    }
    meter.setSliderVisible (true);

    addAndMakeVisible (scene);
    scene.addAndMakeVisible (imageView);
    imageView.setSavedir (SharedFolders::getUserFolder ("Downloads"));
    imageView.vignette = true;
    imageView.placement = ImageBox::fillAndCrop;
    // createIRGraph hands over a new component, which this editor then owns. It must exist before
    // refreshUI and setSize below, as showPicture and resized both use it without a null check.
    impulsePicture.reset (processor->getConvolver().createIRGraph());
    scene.addChildComponent (*impulsePicture);

    panel.setAlpha (0.85f);
    scene.addChildComponent (panel);
    browser->setAlpha (0.9f);
    scene.addChildComponent (*browser);

    auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    // Yields null when the default look-and-feel is not a StyleSheet; the buttons then have no
    // icon but still work.
    auto icon = [sheet] (juce::DrawablePath StyleSheet::* member) -> const juce::Drawable*
    {
        return sheet != nullptr ? &(sheet->*member) : nullptr;
    };

    loadButton.setImages (icon (&StyleSheet::folderIcon));
    loadButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::black);
    loadButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    loadButton.setTooltip ("Load IR\nLoad your own impulse responses!");

    imageButton.setImages (icon (&StyleSheet::cameraIcon));
    imageButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::green);
    imageButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    imageButton.setTooltip ("Image\nAdd an image of the space");

    setUpToggle (controlsButton, icon (&StyleSheet::slidersIcon), "Show Controls");
    setUpToggle (browserButton, icon (&StyleSheet::zoomIcon), "Show Browser");

    // The editor opens on its controls: a toggle alone over an empty picture looks broken.
    controlsButton.setToggleState (true, juce::dontSendNotification);

    for (auto* b : { &loadButton, &imageButton, &controlsButton, &browserButton })
    {
        b->addListener (this);
        addChildComponent (b);
    }
    controlsButton.setVisible (true);
    browserButton.setVisible (true);

    // Added last so that it lies above the earlier siblings and catches the clicks while visible,
    // apart from those on buttons set always on top or components that resized brings to the
    // front.
    addChildComponent (feedbackBanner);

    refreshUI();
    // Triggers the first resized, so every child has to be created before this point.
    setSize (920, 460);
    processor->addChangeListener (this);
}

WispcatchUI::~WispcatchUI()
{
    processor->removeChangeListener (this);
    chooser.reset();
    // The meter holds only a plain pointer to the glow, a member of this editor, so it is detached
    // before the members are destroyed.
    meter.setComponentEffect (nullptr);
}

bool WispcatchUI::showsStaffViews() const
{
    // A true result implies that both staff views exist, which lets resized place them without
    // further checks. showDebug is read afresh, so a change of it takes effect at the next layout.
    return compressorGraph != nullptr && processor->sharedData->showDebug;
}

//==============================================================================
void WispcatchUI::resized()
{
    const auto w = getWidth(), h = getHeight();

    scene.setBounds (0, 0, w, h);
    scene.toBack();
    imageView.setBounds (scene.getLocalBounds());
    // At 920 by 460 the margin is 115 + 40 = 155, leaving the graph 610 wide and 276 high,
    // starting at y 92.
    const auto margin = w / 8 + 40;
    impulsePicture->setBounds (margin, h / 5, juce::jmax (0, w - 2 * margin), 3 * h / 5);

    controlsButton.setBounds (4, 4, 25, 25);
    const auto controls = controlsButton.getToggleState();
    panel.setBounds (4, controlsButton.getBottom() + 4, w / 8, h - (controlsButton.getBottom() + 4) - 4);
    panel.setVisible (controls);

    browserButton.setBounds (w - 24, 4, 20, 20);
    browserButton.setAlwaysOnTop (true);
    const auto browserY = browserButton.getBottom() + 4;
    // At 920 by 460 the browser starts at x 644, y 28, and is 276 wide; the load button then sits
    // just above its left corner at y 4.
    browser->setBounds ((int) (0.7 * w), browserY, (int) (0.3 * w), h - browserY - 4);
    loadButton.setBounds (browser->getX(), browser->getY() - 24, 20, 20);
    loadButton.setAlwaysOnTop (true);
    const auto browsing = browserButton.getToggleState();
    browser->setVisible (browsing);
    loadButton.setVisible (browsing);

    const auto staff = showsStaffViews();
    imageButton.setVisible (staff);
    if (compressorGraph != nullptr)
    {
        compressorGraph->setVisible (staff);
        equaliserView->setVisible (staff);
    }

    if (staff)
    {
        imageButton.setBounds (w / 2 - 140, h - 34, 30, 30);
        imageButton.toFront (false);
        compressorGraph->setBounds (100, h - 100, 100, 100);
        equaliserView->setBounds (300, 50, 300, 300);
    }

    feedbackBanner.setSize (w, h);

    meter.setBounds (panel.getRight() + 4, (int) (2.0 * h / 3.0), 25, (int) (h / 3.0 - 4.0));
    meter.setVisible (controls);
    // Raised above the banner without taking keyboard focus, so the fader stays reachable during
    // feedback.
    meter.toFront (false);
}

void WispcatchUI::paintOverChildren (juce::Graphics& g)
{
    using namespace WispcatchUIDetail;
    const auto w = getWidth(), h = getHeight();

    const auto impulse = processor->getConvolver().getImpulseFile();
    // An empty File means no impulse was chosen and gets no notice; only a path whose file is
    // absent does.
    if (impulse != juce::File() && ! impulse.existsAsFile())
    {
        showPicture (juce::String());
        const juce::Rectangle<int> box (w / 2 - 200, h / 2 - 20, 400, 40);
        g.setColour (findColour (StyleSheet::backgroundColourId).withAlpha (0.7f));
        g.fillRect (box);
        g.setColour (juce::Colour (warningColour));
        g.setFont (22.0f);
        g.drawText ("-= Not Loaded =-", box, juce::Justification::centred, false);
    }

    if (processor->feedbackDetected.load())
    {
        glow.setGlowProperties (3.0f, juce::Colours::orange);
        if (meter.getComponentEffect() != &glow)
            meter.setComponentEffect (&glow);
        // Shown even with the controls switched off, as the text below is placed beside it.
        meter.setVisible (true);
        g.setColour (juce::Colours::orange);
        g.setFont (14.0f);
        g.drawText ("Volume lowered", meter.getRight() + 4, meter.getBottom() - 20, 100, 20, juce::Justification::centredLeft, false);
    }
    else if (meter.getComponentEffect() != nullptr)
    {
        meter.setComponentEffect (nullptr);
    }
}

//==============================================================================
void WispcatchUI::buttonClicked (juce::Button* b)
{
    // The file dialogs return at once and report later, when the editor may already be gone; the
    // callbacks test this pointer before using it. The chooser is a member because it has to
    // outlive this call.
    juce::Component::SafePointer<WispcatchUI> self (this);

    if (b == &loadButton)
    {
        chooser = std::make_unique<juce::FileChooser> ("Load Impulse Response", juce::File(), "*.wav;*.aif;*.aiff;*.mp3", true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories,
                              [self] (const juce::FileChooser& fc) { if (self != nullptr) self->loadImpulseFile (fc.getResult()); });
    }
    else if (b == &imageButton)
    {
        chooser = std::make_unique<juce::FileChooser> ("Add a Picture of the Space", juce::File(), "*.png;*.jpeg;*.jpg", true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self] (const juce::FileChooser& fc) { if (self != nullptr) self->loadImage (fc.getResult()); });
    }
    else if (b == &controlsButton || b == &browserButton)
    {
        resized();
    }
}

void WispcatchUI::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The processor's loadScene ends by sending this message, so a newly loaded preset brings its
    // picture here.
    if (source == processor)
        refreshUI();
}

//==============================================================================
juce::File WispcatchUI::findLocalPicture (const juce::String& presetName)
{
    const auto folder = SharedFolders::getUserFolder ("Downloads/API/Media").getChildFile ("30").getChildFile ("Wispcatch");
    // Spaces are dropped from the name, so a preset "Default Room" looks for "DefaultRoom.png"
    // first, then the other extensions in order.
    const auto name = presetName.removeCharacters (" ");
    if (name.isEmpty())
        return {};

    // The name comes from a preset: only a file of this folder is shown.
    for (auto* extension : { ".png", ".jpeg", ".jpg", ".JPG" })
        if (const auto file = PresetFolders::childNamed (folder, name + extension); file.existsAsFile())
            return file;

    return {};
}

void WispcatchUI::showPicture (const juce::String& urlOrPath)
{
    imageView.setImageURL (urlOrPath);
    // The graph stands in whenever there is no picture: callers pass an empty string to ask for
    // it.
    impulsePicture->setVisible (urlOrPath.isEmpty());
}

void WispcatchUI::showPicture (const juce::File& file)
{
    imageView.setImageFile (file);
    impulsePicture->setVisible (false);
}

// Picks the first source that has something: the local copy of the clip's thumbnail, its link, a
// local picture named after the preset, then the impulse graph. Without an asset (id -1) it goes
// straight to the graph and asks the service nothing.
void WispcatchUI::refreshUI()
{
    const auto assetId = processor->getAssetId();
    if (assetId == -1)
    {
        showPicture (juce::String());
        return;
    }

    client.getClipInfo (assetId, true, false);
    const auto reply = client.getMostRecentResponseOfType (ServiceEndpoint::forPath ("clip/get_audio_info/"));
    // A reply with no tree or no such property gives an empty string here, which leads on to the
    // local picture.
    const auto link = reply.tree["thumb_link"].toString();

    if (link.isNotEmpty())
    {
        const auto local = PresetAsset::getLocalFileForDownload (juce::URL (link));
        if (local.existsAsFile())
        {
            showPicture (local);
            processor->metaTree.setProperty ("thumb_fileName", local.getFileName(), nullptr);
        }
        else
        {
            showPicture (link);
        }
        return;
    }

    if (const auto picture = findLocalPicture (processor->metaTree["preset_name"].toString()); picture.existsAsFile())
        showPicture (picture);
    else
        showPicture (juce::String());
}

void WispcatchUI::loadImpulseFile (const juce::File& file)
{
    // A cancelled dialog delivers an empty File, which ends here with nothing changed.
    if (file == juce::File() || ! WispcatchUIDetail::hasExtensionAmong (file, { "wav", "aif", "mp3", "aiff" }))
        return;

    processor->loadImpulseFromFile (file);
    showPicture (juce::String());
    // Comes before the metadata below is written, so that the new names are set on the new
    // program.
    processor->newProgram();

    auto& meta = processor->metaTree;
    const auto name = file.getFileNameWithoutExtension();
    meta.setProperty ("product_name", processor->getName(), nullptr);
    meta.setProperty ("product_version", MySharedData::getCurrentProductVersion(), nullptr);
    meta.setProperty ("name", name, nullptr);
    meta.setProperty ("preset_name", name, nullptr);
    // The new sound must not pass for the preset loaded before it. loadImage uploads only while
    // "id" is present, so a picture added now is shown but not sent until an id is set again.
    meta.removeProperty ("id", nullptr);

    if (! processor->sharedData->isUserAdmin())
        return;

    // The upload below sends the saved file, so a failed save ends here; the impulse stays loaded
    // and playing.
    if (processor->saveCurrentPreset().failed())
        return;

    const auto folder = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), processor->getName());
    // Looks up the file just saved by name: "Hall.wav" was stored as preset "Hall", so "Hall" plus
    // the preset extension is sought. If nothing is found, nothing is uploaded.
    if (const auto saved = PresetFolders::findAll (folder, name + PresetFolders::extension); ! saved.isEmpty())
        processor->apiAdaptor.uploadPreset (meta, saved.getFirst(), false);
}

void WispcatchUI::loadImage (const juce::File& file)
{
    if (file == juce::File() || ! WispcatchUIDetail::hasExtensionAmong (file, { "png", "jpg", "jpeg" }))
        return;

    // The picture appears at once from its local path, whether or not an upload follows.
    showPicture (file.getFullPathName());

    if (const auto assetId = processor->getAssetId(); processor->metaTree.hasProperty ("id") && assetId != -1)
        client.uploadAudioThumb (assetId, file, true);
}
