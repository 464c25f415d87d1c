/*
 * Paints a pack as a tile and connects its two buttons to the search client, which lists the
 * pack's contents, and to the library, which downloads it. The tile keeps no download state but
 * asks the library whenever it lays out, paints or refreshes. A click on the download button
 * starts a timer that repeats refreshUI() until the library reports the end. The picture takes
 * more than one pass: refreshUI() requests a missing file, and a later call reads it from disk.
 */
#include "PackItem.h"

#include "library/LibraryKeys.h"

#include "BrowserPaint.h"
#include "presets/BrowserShared.h"

#include "framework/ImageReader.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "library/LibraryManager.h"
#include "online/ServiceEndpoint.h"
#include "ui/style/StyleSheet.h"

namespace
{
    const juce::Identifier imageLinkId ("image_link"), artworkLinkId ("artwork_link");
}

SearchCols::PackColumn::PackItem::PackItem (juce::ValueTree pack, API_Adaptor& search)
    : node (std::move (pack)),
      image (juce::Image::RGB, 200, 200, true),
      client (sharedData->getLibrary().getServiceClient()),
      searchClient (search)
{
    // The picture stays invalid until one is read from disk.
    image = {};

    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        viewButton.setImages (&sheet->zoomIcon, nullptr, nullptr, nullptr, &sheet->zoomIcon);
        // The fifth picture is for the toggled-on state, which refreshUI() sets while the pack
        // downloads, so the button then offers to stop.
        downloadButton.setImages (&sheet->downloadIcon, nullptr, nullptr, nullptr, &sheet->stopIcon);
    }

    viewButton.setTooltip ("Explore");
    viewButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::darkgoldenrod);
    viewButton.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::gold);
    viewButton.setColour (StyleSheet::raisedPanelColourId, juce::Colours::gold);
    viewButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    viewButton.onClick = [this] { viewPackItems(); };
    addAndMakeVisible (viewButton);

    downloadButton.setTooltip ("Download");
    downloadButton.onClick = [this] { downloadClicked(); };
    addAndMakeVisible (downloadButton);

    refreshUI();
}

SearchCols::PackColumn::PackItem::~PackItem()
{
    stopTimer();
}

juce::String SearchCols::PackColumn::PackItem::countText (int presets)
{
    // Only 1 is singular: 0 gives "0 presets".
    return juce::String (presets) + (presets == 1 ? " preset" : " presets");
}

// Tiles with these exact names gather items from elsewhere, so they get no buttons and no count.
bool SearchCols::PackColumn::PackItem::isCollectingPack() const
{
    const auto name = node[LibraryKeys::name].toString();
    return name == "All" || name == "User";
}

// A tile without an id never counts as downloading, and the library is not asked.
bool SearchCols::PackColumn::PackItem::isDownloading() const
{
    return node.hasProperty (LibraryKeys::id) && sharedData->getLibrary().isDownloadingPack (node[LibraryKeys::id]);
}

void SearchCols::PackColumn::PackItem::refreshUI()
{
    const auto downloading = isDownloading();
    viewButton.setVisible (! downloading && ! isCollectingPack());
    // Sent without notification, since a notified change would count as a click and run
    // downloadClicked().
    downloadButton.setToggleState (downloading, juce::dontSendNotification);

    // An "image_link" that is there but empty still hides "artwork_link", and the tile then has no
    // picture to fetch.
    const auto link = node.hasProperty (imageLinkId) ? node[imageLinkId].toString() : node[artworkLinkId].toString();

    if (link.isNotEmpty())
    {
        const juce::URL url (link);
        const auto file = BrowserShared::getLocalFileForDownload (url);

        if (file != juce::File())
        {
            if (! file.existsAsFile())
            {
                // Nothing is shown in this pass; the file is read by a refresh that finds it on
                // disk.
                client.download (url);
            }
            else if (file != imageFile && FileKinds::isImage (file))
            {
                // Remembering the file keeps the timer's refreshes from decoding the same picture
                // ten times a second.
                imageFile = file;
                image = ImageReader::load (file);
                if (! image.isValid())
                    file.deleteFile();   // fetched again at the next refresh
            }
        }
    }

    // Called directly because the button's place depends on the download state, which changes
    // without a change of size.
    resized();
    repaint();
}

void SearchCols::PackColumn::PackItem::viewPackItems()
{
    // A producer marks an audio pack, as in filesDropped(). A pack with neither producer nor id
    // does nothing.
    if (node.hasProperty (LibraryKeys::producer))
        searchClient.viewPack (VarInt::read (node[LibraryKeys::id], 0), 1);
    else if (node.hasProperty (LibraryKeys::id))
        searchClient.viewPresetPackItems (VarInt::read (node[LibraryKeys::id], 0));
}

void SearchCols::PackColumn::PackItem::downloadClicked()
{
    auto& library = sharedData->getLibrary();

    // One button serves both ways. Cancelling names no pack; starting passes -1 when the row has
    // no id.
    if (isDownloading())
        library.cancelPackDownload();
    else
        library.downloadPack (node[LibraryKeys::plugin].toString(), node.getProperty (LibraryKeys::id, -1));

    startTimer (100);
}

void SearchCols::PackColumn::PackItem::timerCallback()
{
    // Stopping does not skip the refresh below: that last pass takes away the progress display and
    // brings the view button back.
    if (! isDownloading())
        stopTimer();

    refreshUI();
}

void SearchCols::PackColumn::PackItem::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto s = w / 6;
    // Puts the buttons 4 pixels above the bottom of the centred square picture. A tile 120 wide
    // and 180 high gives s = 20 and y = 126; the picture ends at 150.
    const auto y = w / 2 + h / 2 - s - 4;

    viewButton.setBounds (w / 2 - s - 2, y, s, s);

    // While downloading, the view button is hidden and this one moves to the middle at a fixed
    // size.
    if (isDownloading())
        downloadButton.setBounds (w / 2 - 10, y, 20, 20);
    else
        downloadButton.setBounds (w / 2 + 2, y, s, s);

    const auto shown = ! isCollectingPack();
    viewButton.setVisible (shown && ! isDownloading());
    downloadButton.setVisible (shown);
}

bool SearchCols::PackColumn::PackItem::isInterestedInFileDrag (const juce::StringArray&)
{
    return sharedData->isUserAdmin();
}

void SearchCols::PackColumn::PackItem::filesDropped (const juce::StringArray& files, int, int)
{
    // Just the first dropped file is used, and its ending is compared with case, so "cover.PNG" is
    // ignored.
    if (! sharedData->isUserAdmin() || files.isEmpty())
        return;

    const juce::File picture (files[0]);
    const auto name = picture.getFileName();
    if (! (name.endsWith ("png") || name.endsWith ("jpeg") || name.endsWith ("jpg")))
        return;

    const auto id = VarInt::property (node, LibraryKeys::id, -1);
    const auto audio = node.hasProperty (LibraryKeys::producer);
    const auto url = ServiceEndpoint::forPath (audio ? "clips/pack/update/" : "presets/pack/update/")
                         .withParameter ("id", juce::String (id))
                         .withFileToUpload ("pack_image", picture, "image");

    // The order matters: the pack's details are asked for after the upload has been handed to the
    // same client.
    client.addRequest (url, API_Adaptor::apiCall);

    if (audio)
        client.getAudioPackInfo (id);
    else
        client.getPresetPackInfo (id);
}

void SearchCols::PackColumn::PackItem::paint (juce::Graphics& g)
{
    refreshColors();
    const auto w = (float) getWidth(), h = (float) getHeight();

    // The picture is a square as wide as the tile, centred in height: 120 by 180 puts its top at
    // 30. What follows is painted over it.
    if (image.isValid())
        g.drawImageWithin (image, 0, -(getWidth() - getHeight()) / 2, getWidth(), getWidth(),
                           juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    const auto name = node.hasProperty (LibraryKeys::name) ? node[LibraryKeys::name].toString() : node[LibraryKeys::packName].toString();
    const auto deep = findColour (StyleSheet::deepBackgroundColourId);
    // A radial shade, densest near the middle, where the name is drawn, so the letters stand out
    // from the picture.
    g.setGradientFill (juce::ColourGradient (deep.withAlpha (0.8f), 0.52f * w, 0.52f * h, deep.withAlpha (0.4f), 0.85f * w, 0.85f * h, true));
    g.fillAll();

    const auto text = findColour (StyleSheet::textColourId);
    g.setColour (text);
    g.setFont (juce::Font (20.0f, juce::Font::bold));
    g.drawFittedText (name, getLocalBounds(), juce::Justification::centred, 1);

    if (! isCollectingPack())
    {
        // A missing or zero count falls back on the presets held in the row; without such a child
        // that is 0 as well.
        auto count = VarInt::property (node, LibraryKeys::presetCount, 0);
        if (count == 0)
            count = node.getChildWithName (LibraryKeys::presets).getNumChildren();

        // Inside the focus frame that a chosen tile gets, and as high as its letters.
        g.setFont (12.0f);
        g.drawText (countText (count), 6, getHeight() / 2 - getWidth() / 2 + 5, getWidth() - 12, 14,
                    juce::Justification::centredLeft, true);
    }

    if (isDownloading())
    {
        g.fillAll (deep.withAlpha (0.85f));
        g.setColour (text);
        g.setFont (juce::Font (14.0f, juce::Font::italic));
        g.drawText ("downloading", getLocalBounds(), juce::Justification::centred, false);

        const auto progress = juce::jlimit (0.0f, 1.0f, sharedData->getLibrary().getPackDLProgress());
        g.setColour (text.withBrightness (0.3f + 0.6f * progress));
        g.drawRect (juce::Rectangle<float> (10.0f, h / 2.0f + 10.0f, w - 20.0f, 15.0f), 1.5f);
        // The fill sits 3 pixels inside the frame. At width 120 half progress gives 0.5 * 100 - 6
        // = 44 pixels; below 6 percent the result would be negative, so it is held at 0.
        g.fillRect (juce::Rectangle<float> (13.0f, h / 2.0f + 13.0f, juce::jmax (0.0f, progress * (w - 20.0f) - 6.0f), 9.0f));
    }

    BrowserPaint::paintBorder (g, this);

    // Painted last so that the focus frame stays visible over the download shade.
    if (focused)
    {
        g.setColour (text.withAlpha (0.33f));
        g.drawRect (getLocalBounds().reduced (1), 2);
    }
}
