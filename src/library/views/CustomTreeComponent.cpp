/*
 * Shows one node of the library's tree as a row and turns mouse actions on it into previews,
 * drags, plugin loads, downloads and deletions. refreshUI derives the label and icon from the
 * node's type and properties. Painting then asks getTextColour for the row's state (owned, on
 * disk, missing, playing), and that call also shows or hides the row's buttons, so a change of
 * hover or playback reaches the screen through a repaint. The node is shared with the tree it came
 * from: removing it from its parent here changes that tree too.
 */
#include "CustomTreeComponent.h"

#include "library/LibraryManager.h"
#include "LibraryView.h"
#include "library/PreviewPlayer.h"
#include "framework/FolderWalk.h"
#include "framework/InternalPlugin.h"
#include "online/DownloadLocation.h"
#include "online/ServiceEndpoint.h"
#include "framework/VarInt.h"
#include "framework/globals.h"
#include "ui/style/StyleSheet.h"

namespace CustomTreeComponentDetail
{
    // Maps an address to the place its download has on disk, whether or not the file is there yet.
    // An empty address gives the empty File, which getTextColour compares against to mean that no
    // file is known.
    juce::File localFileOf (const juce::String& address)
    {
        return address.isEmpty() ? juce::File() : DownloadLocation::forAddress (juce::URL (address));
    }

    // Keeps the end of a long value, so a link or path still shows its file name: 25 characters
    // lose their first 5, while 20 or fewer stay whole.
    juce::String shortened (const juce::String& value)
    {
        return value.length() > 20 ? value.getLastCharacters (20) : value;
    }

    // Adds one disabled "key: value" line per property. The lines inform and cannot be chosen,
    // hence the empty callbacks; an invalid tree has no properties and adds nothing.
    void addProperties (juce::PopupMenu& menu, const juce::ValueTree& tree, bool shorten)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto key = tree.getPropertyName (i);
            const auto value = tree[key].toString();
            menu.addItem (key.toString() + ": " + (shorten ? shortened (value) : value), false, false, [] {});
        }
    }
}

CustomTreeComponent::CustomTreeComponent (juce::ValueTree n, juce::TreeViewItem* item)
    : treeItem (item), node (std::move (n))
{
    node.addListener (this);
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (true, false);
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    // Without a style sheet the buttons simply get no images, and refreshUI likewise returns
    // before it sets a label.
    if (auto* style = StyleSheet::getDefault())
    {
        deleteButton.setImages (&style->deleteIcon);
        buyButton.setImages (&style->priceIcon, &style->checkIcon, &style->priceIcon, nullptr, &style->priceIcon);
        downloadButton.setImages (&style->downloadIcon);
    }

    // Added hidden: getTextColour decides during painting which of them the row shows.
    for (auto* b : { &deleteButton, &downloadButton, &buyButton })
    {
        b->addListener (this);
        addChildComponent (*b);
    }

    // Gives the row a size at once, which runs resized and places the buttons before the first
    // layout by a parent.
    setSize (100, 20);
    refreshUI();
}

CustomTreeComponent::~CustomTreeComponent()
{
    node.removeListener (this);
}

// ValueTree's == asks whether both handles refer to the same underlying node, so a different node
// with identical properties still replaces the current one. The listener comes off before the
// handle is reassigned and goes back on afterwards, which keeps one registration that follows the
// new node.
void CustomTreeComponent::setNode (juce::ValueTree newNode)
{
    if (newNode == node)
        return;

    node.removeListener (this);
    node = std::move (newNode);
    node.addListener (this);
    refreshUI();
}

// Found by walking up the parent components, so the result is null while the row is not inside a
// LibraryView. Callers must check it.
InternalPlugin* CustomTreeComponent::getProcessor() const
{
    if (auto* view = findParentComponentOfClass<LibraryView>())
        return view->getProcessor();
    return nullptr;
}

// Tests the node's type and properties from top to bottom and takes the first match, so the order
// matters: an "effect" node that also has a "preset_name" is labelled by its "name", as an effect.
// Must run again when the node is replaced, because the label and icon are kept between paints.
void CustomTreeComponent::refreshUI()
{
    auto* style = StyleSheet::getDefault();
    if (style == nullptr)
        return;

    const auto type = node.getType().toString();
    const juce::DrawablePath* source = &style->boxIcon;
    bool pathOnly = false;

    // A group node has no title of its own and falls back to the group's word: a "Tracks" node
    // without "title" reads "Tracks", one titled "Intro" reads "Intro".
    const auto textOr = [this] (const char* key, const juce::String& fallback)
    {
        return node.hasProperty (key) ? node[key].toString() : fallback;
    };

    if (type.equalsIgnoreCase ("Artist"))                          { label = node["artist"].toString(); }
    else if (type.containsIgnoreCase ("Sample"))                   { label = textOr ("title", "Samples"); source = &style->playIcon; }
    else if (type.containsIgnoreCase ("Track"))                    { label = textOr ("title", "Tracks"); source = &style->waveformIcon; }
    else if (type.containsIgnoreCase ("instrument"))               { label = textOr ("name", "Instruments"); source = &style->keyboardIcon; }
    else if (type.containsIgnoreCase ("effect"))                   { label = textOr ("name", "Effects"); source = &style->slidersIcon; }
    else if (type.equalsIgnoreCase ("PresetPack") || type.equalsIgnoreCase ("pack")) { label = node["name"].toString(); source = &style->packIcon; }
    else if (type.equalsIgnoreCase ("Preset") || node.hasProperty ("preset_name"))
    {
        label = node.hasProperty ("preset_name") ? node["preset_name"].toString() : node["name"].toString();
        // An owned preset gets the check icon, filled with the panel colour so that its outline,
        // stroked in the text colour, is what stands out.
        if ((bool) node.getProperty ("owned", false))
        {
            source = &style->checkIcon;
            pathOnly = true;
        }
    }
    else if (node.hasProperty ("name"))                            { label = node["name"].toString(); }
    else if (node.hasProperty ("title"))                           { label = node["title"].toString(); source = &style->playIcon; }
    else                                                           { label = type; }

    // The row's words are painted; its title carries them to accessibility clients.
    setTitle (label);

    icon.setPath (source->getPath());
    icon.setStrokeThickness (2.0f);
    const auto& laf = juce::LookAndFeel::getDefaultLookAndFeel();
    icon.setFill (pathOnly ? juce::FillType (laf.findColour (StyleSheet::panelColourId)) : source->getFill());
    // A starting value: paint replaces the stroke with the current text colour each time it draws.
    icon.setStrokeFill (laf.findColour (StyleSheet::strongPanelColourId));
    repaint();
}

// Buttons are squares 2 pixels inside the row. At 100 by 20 they are 16 wide, with delete at x =
// 84 and both others at x = 68. Download and buy can share that slot because, for a row with a
// known preview file, getTextColour offers buy when the file is on disk and download when it is
// not.
void CustomTreeComponent::resized()
{
    const auto size = getHeight() - 4;
    deleteButton.setBounds (getWidth() - size, 2, size, size);
    downloadButton.setBounds (getWidth() - 2 * size, 2, size, size);
    buyButton.setBounds (getWidth() - 2 * size, 2, size, size);
}

// The strip at the left counts as a disclosure only when the item may have children; a row without
// a tree item has none.
bool CustomTreeComponent::isOverDisclosure (juce::Point<int> position) const
{
    return treeItem != nullptr && position.x < getDisclosureWidth() && treeItem->mightContainSubItems();
}

void CustomTreeComponent::mouseMove (const juce::MouseEvent& e)
{
    // Mouse moves come in quick succession, so the strip is repainted just when the pointer
    // crosses its edge.
    if (const auto over = isOverDisclosure (e.getPosition()); over != hoverOnDisclosure)
    {
        hoverOnDisclosure = over;
        repaint (0, 0, getDisclosureWidth(), getHeight());
    }
}

void CustomTreeComponent::mouseEnter (const juce::MouseEvent&)
{
    if (isMouseOver (true))
    {
        hover = true;
        repaint();
    }
}

void CustomTreeComponent::mouseExit (const juce::MouseEvent&)
{
    // Repainted, so that the row does not stay lit (with its buttons) once the mouse has left.
    if (! isMouseOver (true) && std::exchange (hover, false))
        repaint();
    hoverOnDisclosure = false;
}

// The link in the "asset" child wins over the node's own. The result is where the preview would be
// stored, so callers still have to check that it exists; the empty File means the node carries no
// preview link.
juce::File CustomTreeComponent::getLocalPreviewFile() const
{
    using namespace CustomTreeComponentDetail;

    if (const auto asset = node.getChildWithName ("asset"); asset["preview_link"].toString().isNotEmpty())
        return localFileOf (asset["preview_link"].toString());
    if (node["preview_link"].toString().isNotEmpty())
        return localFileOf (node["preview_link"].toString());
    return {};
}

// Decides whether "id" may be looked up among the library's assets. A node with a "path" is left
// out, as it already names its own audio.
bool CustomTreeComponent::namesStoreClip() const
{
    // A pack's or a preset's "id" is the service's number of the pack or preset, not a clip's.
    const auto type = node.getType().toString();
    return VarInt::property (node, "id", -1) != -1 && ! node.hasProperty ("path")
        && ! node.hasProperty ("preset_name")
        && ! type.equalsIgnoreCase ("pack") && ! type.equalsIgnoreCase ("PresetPack") && ! type.equalsIgnoreCase ("preset");
}

// Does more than choose a colour: it also sets the visibility of the buttons from the hover flag,
// and is called from paint. Later steps override earlier ones, so a playing row is green whatever
// its owned or missing state gave it.
juce::Colour CustomTreeComponent::getTextColour()
{
    auto colour = findColour (StyleSheet::textColourId);

    if (node.getNumProperties() > 0)
        deleteButton.setVisible (hover);
    if (node.hasProperty ("installer_link_mac"))
        downloadButton.setVisible (hover);

    auto local = getLocalPreviewFile();
    const auto id = VarInt::property (node, "id", -1);

    // With no link on the node itself, the library's asset of that id may supply one. An id the
    // library does not know turns the text halfway to red and leaves the file empty, so the checks
    // below are skipped.
    if (local == juce::File() && namesStoreClip())
    {
        const auto asset = sharedData->getLibrary().getAsset (id);
        if (asset.isValid())
            local = CustomTreeComponentDetail::localFileOf (asset["preview_link"].toString());
        else
            colour = colour.interpolatedWith (juce::Colours::red, 0.5f);
    }

    if (local != juce::File())
    {
        if (local.existsAsFile())
        {
            if ((bool) node.getProperty ("owned", false))
            {
                colour = colour.interpolatedWith (juce::Colours::greenyellow, 0.5f);
                buyButton.setVisible (false);
            }
            else
            {
                colour = colour.interpolatedWith (juce::Colours::goldenrod, 0.5f);
                buyButton.setVisible (hover);
            }
        }
        else
        {
            // Known but not on disk: the text is dimmed, and download is offered when there is an
            // id or a link to fetch it by.
            colour = colour.withMultipliedBrightness (0.6f);
            if (id != -1 || node.hasProperty ("download_link") || node.hasProperty ("preview_link"))
                downloadButton.setVisible (hover);
        }

        auto& player = sharedData->getPreviewPlayer();
        const auto playing = player.getPlayingItem();
        // The player may report a local path or a web address. An address is mapped to its
        // download location first, so the row lights up whether its sound plays from the file or
        // from the link.
        if (playing.isNotEmpty()
            && (playing == local.getFullPathName()
                || (juce::URL::isProbablyAWebsiteURL (playing) && DownloadLocation::forAddress (juce::URL (playing)) == local)))
            colour = juce::Colours::green;
    }

    return colour;
}

void CustomTreeComponent::paint (juce::Graphics& g)
{
    const auto start = getDisclosureWidth();

    if (treeItem != nullptr && treeItem->mightContainSubItems())
        getLookAndFeel().drawTreeviewPlusMinusBox (g, juce::Rectangle<int> (start, getHeight()).toFloat(),
                                                   findColour (juce::TreeView::backgroundColourId),
                                                   treeItem->isOpen(), hoverOnDisclosure);

    auto background = findColour (StyleSheet::panelColourId);
    if (hover || isMouseOver (true))
        background = background.withMultipliedBrightness (1.5f);
    g.setColour (background);
    g.fillRect (getLocalBounds().withTrimmedLeft (start));

    // Must come before the icon is drawn, as the icon's outline takes the same colour.
    const auto text = getTextColour();
    icon.setStrokeFill (text);

    // For a row 20 high the icon is 12 wide and starts 4 after the strip, and the text begins 20
    // after it. The lower limit of 0 keeps rows under 8 pixels from giving a negative size.
    const auto iconSize = (float) juce::jmax (0, getHeight() - 8);
    icon.drawWithin (g, { (float) start + 4.0f, 4.0f, iconSize, iconSize }, juce::RectanglePlacement::stretchToFit, 0.7f);

    g.setColour (text);
    g.setFont ((float) juce::jmin (15, getHeight() - 4));
    const auto x = start + (int) (iconSize + 8);
    g.drawText (label, x, 0, getWidth() - x, getHeight(), juce::Justification::centredLeft, true);
}

// A press in the disclosure strip opens or closes the item and goes no further, so it starts no
// preview. Elsewhere a local "path" is preferred to the download link, and that to the preview
// link.
void CustomTreeComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! node.isValid())
        return;

    if (treeItem != nullptr && e.x < getDisclosureWidth())
    {
        if (treeItem->mightContainSubItems())
            treeItem->setOpen (! treeItem->isOpen());
        return;
    }

    // Re-arms mouseDrag, which starts at most one drag for each press.
    dragStarted = false;

    // The menu opens asynchronously, so the method carries on and the preview starts as well.
    if (sharedData->isUserAdmin() && e.mods.isPopupMenu())
        showStaffMenu();

    auto& player = sharedData->getPreviewPlayer();
    if (node.hasProperty ("path"))
        player.play (node["path"].toString());
    else if (node.hasProperty ("download_link"))
        player.play (juce::URL (node["download_link"].toString()));
    else if (node.hasProperty ("preview_link"))
        player.play (juce::URL (node["preview_link"].toString()));

    repaint();
}

// Lists the node's data for staff, along with what the library holds under the same id and the
// "asset" child. "Delete" has the result id 1, which the callback checks; dismissing the menu
// gives 0 and does nothing.
void CustomTreeComponent::showStaffMenu()
{
    using namespace CustomTreeComponentDetail;

    juce::PopupMenu menu;
    menu.addItem (node.getType().toString(), false, false, [] {});
    menu.addItem (1, "Delete");
    menu.addSeparator();

    if (node.hasProperty ("id"))
    {
        juce::PopupMenu known;
        addProperties (known, sharedData->getLibrary().getAsset (VarInt::read (node["id"], -1)), false);
        menu.addSubMenu ("KZ in library", known);
    }

    if (const auto asset = node.getChildWithName ("asset"); asset.isValid())
    {
        juce::PopupMenu meta;
        addProperties (meta, asset, true);
        menu.addSubMenu ("ASSET META", meta);
    }

    addProperties (menu, node, true);

    // The row can be destroyed while the menu is open, so the callback holds a weak reference and
    // tests it before use.
    juce::WeakReference<CustomTreeComponent> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe] (int result)
    {
        if (result == 1 && safe != nullptr)
            safe->deleteFromServer();
    });
}

void CustomTreeComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    auto* processor = getProcessor();
    if (processor == nullptr)
        return;

    if (node.getType() == juce::Identifier ("preset") || node.hasProperty ("preset_name"))
    {
        processor->loadPreset (node["preset_name"].toString(), false);
    }
    else if (node.getType() == juce::Identifier ("effect"))
    {
        // The identifier is looked up in the known plugin list; a plugin that is not listed there
        // loads nothing.
        if (auto type = sharedData->knownPluginList.getTypeForIdentifierString (node["identString"].toString()))
            processor->loadEffect (std::move (type));
    }
}

// Waits until the pointer has travelled dragThreshold, so that an ordinary click stays a click.
// The flag is set only once a container is found, and later drag events of the same press then
// return early.
void CustomTreeComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted || e.getDistanceFromDragStart() < dragThreshold)
        return;

    const auto description = getDragDescription();
    if (description.isVoid())
        return;

    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
    {
        dragStarted = true;
        // The empty image makes JUCE use a snapshot of the row, and the last argument lets the
        // drag leave this window.
        container->startDragging (description, this, juce::ScaledImage(), true);
    }
}

// A file path goes before a plugin identifier. A void result tells mouseDrag that the row cannot
// be dragged.
juce::var CustomTreeComponent::getDragDescription() const
{
    if (node.hasProperty ("path"))
        return node["path"].toString();
    if (node.hasProperty ("identString"))
        return node["identString"].toString();
    return {};
}

void CustomTreeComponent::buttonClicked (juce::Button* b)
{
    auto& library = sharedData->getLibrary();

    if (b == &deleteButton)
    {
        library.deleteItem (node);
    }
    else if (b == &downloadButton)
    {
        // An installer link is taken first, then the preview, then the full download. If the
        // chosen text is not a web address, the service is asked for the audio by id, and a node
        // without an id requests nothing.
        const auto address = node.hasProperty ("installer_link_mac") ? node["installer_link_mac"].toString()
                           : node.hasProperty ("preview_link")       ? node["preview_link"].toString()
                                                                      : node["download_link"].toString();
        if (juce::URL::isProbablyAWebsiteURL (address))
            library.downloadFile (juce::URL (address));
        else if (const auto id = VarInt::property (node, "id"))
            library.getServiceClient().downloadAudio (*id, {}, false);
    }
    else if (b == &buyButton)
    {
        repaint();
    }
}

// Takes the node out of its parent with no undo record. The row's own handle keeps the node alive,
// so refreshUI can still read it.
void CustomTreeComponent::removeFromLibrary()
{
    if (auto parent = node.getParent(); parent.isValid())
        parent.removeChild (node, nullptr);
    refreshUI();
}

// Removes a preset in three steps: at the service, in the library tree, then on disk. A node
// without an id stops at the start and stays in the tree.
void CustomTreeComponent::deleteFromServer()
{
    const auto id = VarInt::property (node, "id");
    if (! id)
        return;

    const auto presetName = node["preset_name"].toString();

    const auto url = ServiceEndpoint::forPath ("presets/delete/")
                         .withParameter ("id", juce::String (*id))
                         .withParameter ("preset_name", presetName)
                         .withParameter ("email", sharedData->getEmail());
    API_Adaptor client;
    const auto reply = client.makeAPICall (url, true);

    // Nothing is removed unless the service took the request.
    if (reply.failed() || reply.tree.hasProperty ("error_message"))
        return;

    // Fetched before the removal, because the lookup depends on the row's parent components and
    // removing the node may change them.
    auto* processor = getProcessor();
    removeFromLibrary();

    // The name becomes part of a file search, so one that isFileSafe turns down leaves the disk
    // untouched, as does a row that had no processor.
    if (processor == nullptr || ! DownloadLocation::isFileSafe (presetName + ".fx"))
        return;

    const auto folder = SharedFolders::getUserFolder ("Presets").getChildFile (processor->getName());
    FolderWalk::forEachFile (folder, presetName + ".fx", [] (const juce::File& file)
    {
        file.deleteFile();
        return false;
    });
}
