/*
 * Paints one preset row and handles its preview, drag and fade after the mouse has left. A row can
 * have a web link, a local file or both: getLocalFile() decides whether the cloud icon is needed,
 * while mouseDown() makes its own choice and prefers a local audio file to streaming. The fade is
 * driven by painting and the timer together: painting under the mouse restarts the count, and each
 * tick raises it and repaints.
 */
#include "PresetItem.h"

#include "library/LibraryKeys.h"

#include "BrowserPaint.h"
#include "presets/BrowserShared.h"

#include "framework/globals.h"
#include "library/PreviewPlayer.h"
#include "presets/PresetFolders.h"
#include "ui/style/StyleSheet.h"

namespace
{
    const juce::Identifier productNameId ("product_name");
}

SearchCols::PresetColumn::PresetItem::PresetItem (juce::ValueTree item) : node (std::move (item))
{
    // The row's words are painted; its title carries them to accessibility clients.
    setTitle (getLabel());
}

SearchCols::PresetColumn::PresetItem::~PresetItem()
{
    stopTimer();
}

// The title is derived from the node, so both must change together or accessibility clients would
// read out the former row.
void SearchCols::PresetColumn::PresetItem::setNode (const juce::ValueTree& item)
{
    node = item;
    setTitle (getLabel());
}

juce::String SearchCols::PresetColumn::PresetItem::getLabel() const
{
    return node.hasProperty (LibraryKeys::title) ? node[LibraryKeys::title].toString() : node[LibraryKeys::name].toString();
}

// Looks in up to three places, and a later hit replaces an earlier one: the link's download, then
// the row's own paths if it has no link, then the user's preset folder.
juce::File SearchCols::PresetColumn::PresetItem::getLocalFile() const
{
    const auto url = getAssetURL (node);
    auto file = BrowserShared::getLocalFileForDownload (url);

    // The loop does not stop at a hit, so the last of the three keys that names an existing file
    // wins.
    if (url.isEmpty() && node.hasProperty (LibraryKeys::path))
        for (const auto& key : { LibraryKeys::path, LibraryKeys::source, LibraryKeys::originalFile })
            if (const auto path = BrowserShared::cleanFilePath (node[key].toString()); juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
                file = juce::File (path);

    // All three names are needed to build the place: product folder, pack folder, then the label
    // with the preset extension.
    const auto product = node[productNameId].toString(), pack = node[LibraryKeys::pack].toString(), label = getLabel();
    if (product.isNotEmpty() && pack.isNotEmpty() && label.isNotEmpty())
    {
        const auto preset = PresetFolders::childNamed (PresetFolders::childNamed (PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), product), pack),
                                                       label + PresetFolders::extension);
        if (preset.existsAsFile())
            file = preset;
    }

    return file;
}

bool SearchCols::PresetColumn::PresetItem::isPreviewing() const
{
    auto& player = sharedData->getPreviewPlayer();
    if (! player.isPlaying())
        return false;

    const auto playing = player.getPlayingItem();
    const auto url = getAssetURL (node);

    // mouseDown() hands the player either a file path or a link, so the playing item is compared
    // in the form it has.
    if (juce::File::isAbsolutePath (playing))
        return playing.equalsIgnoreCase (BrowserShared::getLocalFileForDownload (url).getFullPathName());

    // Without the test for an empty link, a row with no link could match a player that reports no
    // item.
    return ! url.isEmpty() && playing.equalsIgnoreCase (url.toString (true));
}

void SearchCols::PresetColumn::PresetItem::mouseDown (const juce::MouseEvent& e)
{
    if (e.x < 20)
    {
        const auto isAudio = [] (const juce::File& f) { return FileKinds::audio().contains (f.getFileExtension()); };
        const auto url = getAssetURL (node);

        // Only an absolute path is made into a File. A path that is missing or not audio, such as
        // a preset's, gives way to the link's download, and if that does not serve either the link
        // is streamed.
        auto file = juce::File::isAbsolutePath (node[LibraryKeys::path].toString()) ? juce::File (node[LibraryKeys::path].toString()) : juce::File();
        if (! file.existsAsFile() || ! isAudio (file))
            file = BrowserShared::getLocalFileForDownload (url);

        auto& player = sharedData->getPreviewPlayer();
        if (file.existsAsFile() && isAudio (file))
            player.play (file.getFullPathName());
        else if (! url.isEmpty())
            player.play (url);
    }

    repaint();
}

void SearchCols::PresetColumn::PresetItem::mouseDrag (const juce::MouseEvent& e)
{
    // Small movements stay clicks, and a drag under way is not started again by the events that
    // follow.
    if (e.getDistanceFromDragStart() < 10 || isDragAndDropActive())
        return;

    startDragging (BrowserShared::getDragLink (node), this, juce::ScaledImage (BrowserPaint::makeDragImage (getLabel(), *this)), true);
}

void SearchCols::PresetColumn::PresetItem::timerCallback()
{
    // Ends the repainting once the fade is complete; the repaint below still draws the final
    // shade.
    if (++fadeCount >= fadeTicks)
        stopTimer();

    repaint();
}

void SearchCols::PresetColumn::PresetItem::paint (juce::Graphics& g)
{
    if (getWidth() < 30 || getHeight() < 10)
        return;

    refreshColors();
    auto shade = findColour (StyleSheet::panelColourId);
    shade = shade.withBrightness (shade.getBrightness() * 0.75f);

    if (focused)
    {
        shade = shade.withMultipliedBrightness (2.0f);
    }
    else if (isMouseOver (true))
    {
        // Under the mouse each paint sets the count back to 0, so the timer keeps running. Once
        // the mouse has left, the count climbs and the fade begins.
        fadeCount = 0;
        startTimer (10);
        shade = shade.withMultipliedBrightness (1.5f);
    }
    else if (fadeCount < fadeTicks)
    {
        // Goes from the hover brightness of 1.5 down to 1.0; halfway through the factor is 1.25.
        shade = shade.withMultipliedBrightness (1.5f - 0.5f * (float) fadeCount / (float) fadeTicks);
    }

    // Even rows are darker, which gives the list its stripes. A node without a parent has index -1
    // and is not darkened.
    if (node.getParent().indexOf (node) % 2 == 0)
        shade = shade.withMultipliedBrightness (0.75f);

    g.fillAll (shade);

    const auto h = getHeight(), w = getWidth();
    const auto url = getAssetURL (node);
    auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel());

    // The cloud marks a row that has a link but no file on disk. In a row 300 wide and 20 high it
    // takes 16 by 16 pixels at (280, 2).
    if (! url.isEmpty() && ! getLocalFile().exists() && sheet != nullptr)
        sheet->cloudIcon.drawWithin (g, { (float) (w - h), 0.1f * (float) h, 0.8f * (float) h, 0.8f * (float) h },
                                     juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 0.5f);

    const juce::Rectangle<float> playSquare (4.0f, 4.0f, (float) h - 8.0f, (float) h - 8.0f);
    juce::Rectangle<int> labelArea (4, 0, w - 25, h);

    if (node.hasProperty (LibraryKeys::path) || node.hasProperty (LibraryKeys::previewLink))
    {
        if (sheet != nullptr)
            (isPreviewing() ? sheet->playOnIcon : sheet->playIcon).drawWithin (g, playSquare, juce::RectanglePlacement::centred, 0.75f);
        labelArea = { h, 0, w - 29, h };
    }
    else if (node.getChildWithName (LibraryKeys::asset).hasProperty (LibraryKeys::previewLink))
    {
        if (sheet != nullptr)
            sheet->playIcon.drawWithin (g, playSquare, juce::RectanglePlacement::centred, 0.5f);
        labelArea = { h, 0, w - 25 - h, h };
    }

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (getLabel(), labelArea, juce::Justification::centredLeft, true);
}
