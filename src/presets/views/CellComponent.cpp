/*
 * Shows one value of a result row and turns presses on it into previews, purchases, drags and
 * staff edits. Nothing derived is kept: paint() works out the text, the colour and the buy
 * button's state from the row's node each time. Presses set the table's focused row first and then
 * start or stop the shared preview player. The link from getNodeAssetURL() both starts a preview
 * and identifies the one playing, so a row whose link changes meanwhile no longer counts as
 * playing. Painting also writes to the row, since it stores the path of a download it finds on
 * disk.
 */
#include "CellComponent.h"

#include "BrowserPaint.h"
#include "presets/BrowserShared.h"
#include "ValueTreeTable.h"

#include "framework/VarInt.h"
#include "framework/globals.h"
#include "library/PreviewPlayer.h"
#include "online/ServiceEndpoint.h"
#include "ui/style/StyleSheet.h"

#include <cmath>
#include <limits>

namespace
{
    // The last test guesses from the shape of the text and so accepts links without a scheme. It
    // can take a file name for a site, which is why paint() rules out absolute paths before
    // asking.
    bool isLinkToWeb (const juce::String& link)
    {
        return link.startsWithIgnoreCase ("http://") || link.startsWithIgnoreCase ("https://") || juce::URL::isProbablyAWebsiteURL (link);
    }

    // Presence decides, not content: a key that is there but empty ends the search with an empty
    // string, and the fallback is used only when none of the keys exists.
    juce::String firstOf (const juce::ValueTree& node, std::initializer_list<const char*> keys, const juce::String& fallback)
    {
        for (auto key : keys)
            if (node.hasProperty (key))
                return node[key].toString();

        return fallback;
    }

    // Pads but never cuts: 7 gives "07" and 123 stays "123".
    juce::String twoDigits (int n)
    {
        return juce::String (n).paddedLeft ('0', 2);
    }
}

CellComponent::CellComponent (ValueTreeTable* o, juce::ValueTree n, juce::String c)
    : node (std::move (n)), owner (o), column (std::move (c))
{
    // Other columns leave buyButton null, so the methods that use it test for that first.
    if (column.equalsIgnoreCase ("price"))
    {
        buyButton = std::make_unique<juce::DrawableButton> ("buy", juce::DrawableButton::ImageFitted);
        // The fourth picture is the disabled one, so a row that cannot be bought shows the check
        // mark. Under another look-and-feel class the button stays without pictures.
        if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            buyButton->setImages (&sheet->lockIcon, &sheet->priceIcon, nullptr, &sheet->checkIcon);
        buyButton->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        buyButton->setColour (StyleSheet::raisedPanelColourId, juce::Colours::transparentBlack);
        buyButton->addListener (this);
        addAndMakeVisible (*buyButton);
        refreshBuyButton();
    }

    setRepaintsOnMouseActivity (true);
    // True includes nested children, so a press on the buy button also reaches mouseDown() and
    // focuses the row.
    addMouseListener (&childMouse, true);
}

CellComponent::~CellComponent()
{
    // childMouse is a member and is destroyed before the Component base, so the base's listener
    // list must let go of it here.
    removeMouseListener (&childMouse);

    if (buyButton != nullptr)
        buyButton->removeListener (this);
}

// Points the cell at another row while keeping its column and button; the button's state is taken
// from the new row at once.
void CellComponent::refreshNode (juce::ValueTree newNode)
{
    node = std::move (newNode);
    refreshBuyButton();
    repaint();
}

// A missing price reads as 0 and a missing "owned" as false, so an empty node leaves the button
// disabled.
void CellComponent::refreshBuyButton()
{
    // Anything with a price can be bought: clips cost less than a whole unit.
    if (buyButton != nullptr)
        buyButton->setEnabled (! (bool) node["owned"] && (double) node["price"] > 0.0);
}

//==============================================================================
juce::String CellComponent::getCellTextValue (const juce::ValueTree& node, const juce::String& column)
{
    const juce::String key = column == "user" ? "user_name" : column;

    // "-" stands for "no value" in all the rules below, which test for it before they try other
    // keys. A property of the row wins over a child of the same name.
    juce::String value = "-";
    if (key.isNotEmpty() && node.hasProperty (key))
    {
        value = node[key].toString();
    }
    else if (const auto child = key.isNotEmpty() ? node.getChildWithName (key) : juce::ValueTree(); child.isValid())
    {
        value = child.getNumProperties() > 0 ? child[child.getPropertyName (0)].toString() : juce::String ("-");
    }

    // The rules ignore case but the lookup above does not: a column "BPM" follows the bpm rule,
    // yet reads just a property spelled "BPM".
    const auto name = column.toLowerCase();

    if (name == "name")
    {
        // With no title either, this gives an empty string rather than "-".
        if (value == "-")
            value = node["title"].toString();
    }
    else if (name == "preset")
    {
        if (value == "-")
            value = firstOf (node, { "preset", "preset_name", "presetName" }, value);
    }
    else if (name == "bpm")
    {
        // The fraction is cut, not rounded: 128.7 shows as "128". Text that is not a number gives
        // 0.
        value = juce::String ((juce::int64) (value == "-" ? 0.0 : value.getDoubleValue()));
    }
    else if (name == "price")
    {
        // Owned, unpriced and free rows all read "Owned". Otherwise 5.0 gives "$5" and 0.5 gives
        // "$0.50".
        const auto price = value.getDoubleValue();
        if ((bool) node["owned"] || value == "-" || price == 0.0)
            value = "Owned";
        else if (price == std::floor (price))
            value = "$" + juce::String ((juce::int64) price);
        else
            value = "$" + juce::String (price, 2);
    }
    else if (name == "length")
    {
        // Whole seconds are split up, with hours shown only when there are some: 3725 gives
        // "1:02:05" and 65.9 gives "01:05".
        const auto total = (juce::int64) (value == "-" ? 0.0 : value.getDoubleValue());
        const auto hours = (int) (total / 3600), minutes = (int) ((total / 60) % 60), seconds = (int) (total % 60);
        value = hours > 0 ? juce::String (hours) + ":" + twoDigits (minutes) + ":" + twoDigits (seconds)
                          : twoDigits (minutes) + ":" + twoDigits (seconds);
    }
    else if (name == "creator" || name == "user_name" || name == "user" || name == "producer" || name == "artist")
    {
        if (value.equalsIgnoreCase ("-"))
            value = firstOf (node, { "producer", "artist", "producer_name", "username", "user_name" }, value);
    }
    else if (name == "pack")
    {
        // Unlike the name rules, this replaces a value already found: "pack_name" wins over "pack"
        // when both are there. The group rule works the same way.
        value = firstOf (node, { "pack_name", "pack_subdir" }, value);
    }
    else if (name == "group")
    {
        value = firstOf (node, { "group_subdir", "group_name" }, value);
    }

    return value.substring (0, 1).toUpperCase() + value.substring (1);
}

juce::String CellComponent::getNodeAssetURL() const
{
    // A path that fails the web test is passed over here, so a row with such a path and a positive
    // id gets the service's link; the path comes back only when the id does not serve.
    for (auto key : { "download_link", "preview_link", "path" })
        if (const auto link = node[key].toString(); isLinkToWeb (link))
            return link;

    if (VarInt::property (node, "id", 0) > 0)
        return ServiceEndpoint::forPath ("audioclip/download/").toString (false) + node["id"].toString();

    return node["path"].toString();
}

// Puts the path first where getNodeAssetURL() puts the links first. Once paint() has stored a
// downloaded file as "path", the colour is therefore judged by that file.
juce::String CellComponent::getPath() const
{
    return firstOf (node, { "path", "download_link", "preview_link" }, {});
}

bool CellComponent::isCurrentlyPreviewing() const
{
    // The player is shared by the whole browser, so that it is playing is not enough: the item
    // must be this row's link.
    auto& player = sharedData->getPreviewPlayer();
    return player.isPlaying() && player.getPlayingItem() == getNodeAssetURL();
}

//==============================================================================
void CellComponent::mouseDown (const juce::MouseEvent& e)
{
    owner->setFocusedItem (node, false);

    if (sharedData->isUserAdmin() && e.mods.isPopupMenu())
        showStaffMenu();

    auto& player = sharedData->getPreviewPlayer();
    // Any press on a playing row's cell stops it, while starting needs the play square. The return
    // keeps the same press from starting it again.
    if (isCurrentlyPreviewing())
    {
        player.stop();
        repaint();
        return;
    }

    // Events passed on by childMouse carry the button's coordinates and must be converted. The
    // play square is as wide as the cell is high: in a 30-pixel row, x below 30.
    const auto local = e.getEventRelativeTo (this);
    if ((column.equalsIgnoreCase ("name") || column.equalsIgnoreCase ("title")) && local.x < getHeight())
    {
        player.play (juce::URL (getNodeAssetURL()));
        repaint();
    }
}

void CellComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    owner->setFocusedItem (node, true);
}

void CellComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Drag events keep coming while the mouse moves, so a running drag must not start another, and
    // a press that shakes by less than 10 pixels stays a click.
    if (! owner->canCellDrag() || isDragAndDropActive() || e.getDistanceFromDragStart() < 10)
        return;

    const auto label = node.hasProperty ("title") ? node["title"].toString() : node["name"].toString();
    // The cell is its own drag container; the final true lets the drag leave the application's
    // windows.
    startDragging (BrowserShared::getDragLink (node), this, juce::ScaledImage (BrowserPaint::makeDragImage (label, *this)), true);
}

void CellComponent::resized()
{
    // A square at the left edge, as wide as the shift paint() gives the text.
    if (buyButton != nullptr)
        buyButton->setBounds (0, 0, getHeight(), getHeight());
}

void CellComponent::buttonClicked (juce::Button* button)
{
    // What is owned is never bought again, whatever state the button shows.
    if (button != buyButton.get() || (bool) node["owned"])
        return;

    const auto parent = node.getParent();
    const auto id = VarInt::property (node, "id", -1);

    // The parent's search type chooses the purchase, and a type other than the two named buys
    // nothing. Rows whose parent has no type are treated as clips.
    if (parent.hasProperty ("searchtype"))
    {
        const auto kind = parent["searchtype"].toString();
        if (kind == "presets")
        {
            if (owner->purchase_VQ_preset (id))
            {
                // Set only after the purchase reports success. The change goes through the shared
                // row, so the text turns to "Owned" and the next paint disables the button.
                node.setProperty ("owned", true, nullptr);
                repaint();
            }
        }
        else if (kind == "clips")
        {
            owner->purchase_clip (id);
        }
    }
    else if (VarInt::property (node, "id"))
    {
        owner->purchase_clip (id);
    }
}

//==============================================================================
void CellComponent::showStaffMenu()
{
    // The pack list is needed to build the menu, so the menu cannot open before the reply is here.
    const auto reply = API_Adaptor::staticAPICall (ServiceEndpoint::forPath ("presets/list_packs/")
                                                       .withParameter ("product", MySharedData::getCurrentProductName()));

    juce::PopupMenu packs;
    // A pack's item is its id past 1000; an id that does not fit is left out.
    for (const auto& pack : reply.tree.getChildWithName ("packs"))
        if (const auto id = VarInt::read (pack["id"]); id && *id <= std::numeric_limits<int>::max() - 1000)
            packs.addItem (1000 + *id, pack["name"].toString(), true, pack["name"] == node["pack"]);

    juce::PopupMenu menu;
    menu.addSubMenu ("Packs", packs);
    // Item numbers tell staffMenuChosen() what was picked. They start at 1 because a popup menu
    // reports 0 when it is dismissed.
    menu.addItem (1, "Delete");
    menu.addSeparator();
    // The row's properties are listed for reading: staffMenuChosen() has no branch for numbers
    // from 2000 up.
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto key = node.getPropertyName (i);
        menu.addItem (2000 + i, key.toString() + ": " + node[key].toString());
    }

    // The call returns while the menu is still open, and the table may delete the cell before a
    // choice is made; the weak reference then turns the answer into nothing.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safe = juce::WeakReference<CellComponent> (this)] (int result)
                        {
                            if (auto* cell = safe.get())
                                cell->staffMenuChosen (result);
                        });
}

void CellComponent::staffMenuChosen (int result)
{
    if (result == 1)
    {
        API_Adaptor().makeAPICall (ServiceEndpoint::forPath ("presets/delete/")
                                       .withParameter ("id", node["id"].toString())
                                       .withParameter ("preset_name", node["name"].toString())
                                       .withParameter ("email", sharedData->getEmail()),
                                   true);
        // Empties this cell's handle only; the row itself stays in the results tree.
        node = juce::ValueTree();
        repaint();
    }
    else if (result >= 1000 && result < 2000)
    {
        // Undoes the offset from showStaffMenu(): item 1007 is pack 7.
        API_Adaptor().addPresetToPack (VarInt::property (node, "id", -1), result - 1000);
    }
}

//==============================================================================
void CellComponent::paint (juce::Graphics& g)
{
    auto text = findColour (StyleSheet::textColourId);
    text = node.hasProperty ("download_link") ? text.withMultipliedBrightness (1.2f).withRotatedHue (-0.15f)
                                              : text.withMultipliedSaturation (0.5f);

    const auto link = getPath();
    // The word "null" counts as no link, just as empty text does.
    if (link.isEmpty() || link == "null")
    {
        text = juce::Colours::red.withSaturation (0.3f);
    }
    else if (! juce::File::isAbsolutePath (link) && isLinkToWeb (link))
    {
        const juce::URL url (link);
        // The name is taken from the link without its query and with escapes decoded, so
        // "My%20Kick.wav" is looked for as "My Kick.wav".
        const auto file = SharedFolders::getUserFolder ("Downloads").getChildFile (
            juce::URL::removeEscapeChars (url.getSubPath (false)));

        if (node.hasProperty ("download_link") && file.existsAsFile())
        {
            // From now on getPath() gives the local file, so later paints skip this look at the
            // disk. Listeners of the results tree hear of the change in the middle of painting.
            node.setProperty ("path", file.getFullPathName(), nullptr);
            text = text.withMultipliedBrightness (1.2f);
        }
        else
        {
            text = text.withMultipliedBrightness (0.66f);
        }
    }

    if (isMouseOverOrDragging (true))
        text = text.withRotatedHue (0.125f).withMultipliedBrightness (1.25f);

    auto shown = getCellTextValue();
    // Shows just the folder that holds the file: "/Packs/Drums/kick.wav" becomes "../Drums".
    if (juce::File::isAbsolutePath (shown))
        shown = "../" + juce::File (shown).getParentDirectory().getFileName();

    const auto asset = getNodeAssetURL();
    int x = 4;

    if (asset.isNotEmpty() && ! asset.endsWith (".fx") && (column.equalsIgnoreCase ("name") || column.equalsIgnoreCase ("title")))
    {
        if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        {
            // auto takes a copy of the path, so scaling it leaves the style sheet's shared icon as
            // it was.
            auto icon = (isCurrentlyPreviewing() ? sheet->stopIcon : sheet->playIcon).getPath();
            const juce::Rectangle<float> square (7.0f, 7.0f, (float) getHeight() - 14.0f, (float) getHeight() - 14.0f);
            icon.applyTransform (icon.getTransformToScaleToFit (square, true));

            // Blue means playing; green means a press here would start a preview, by the same
            // width test as in mouseDown().
            auto fill = juce::Colours::darkgrey;
            if (isCurrentlyPreviewing())
                fill = juce::Colours::blue;
            else if (isMouseOver (true) && getMouseXYRelative().x < getHeight())
                fill = juce::Colours::green;

            g.setColour (fill);
            g.fillPath (icon);
            g.setColour (fill.withMultipliedBrightness (fill == juce::Colours::blue ? 1.8f : 1.4f));
            g.strokePath (icon, juce::PathStrokeType (0.75f));
        }
        x = getHeight() - 3;
    }

    // Comes after the state and hover colours so that it overrides them: a row whose download is
    // on disk keeps this colour under the mouse too.
    if (const auto file = BrowserShared::getLocalFileForDownload (juce::URL (asset)); asset.isNotEmpty() && isLinkToWeb (asset) && file.exists())
        text = juce::Colours::greenyellow;

    if (buyButton != nullptr)
    {
        // "owned" can change through another handle on the same row, so the button is brought up
        // to date at each paint.
        refreshBuyButton();
        x += getHeight();
    }

    g.setColour (text);
    g.setFont (14.0f);
    g.drawText (shown, x, 4, getWidth() - x - 4, getHeight() - 8, juce::Justification::centredLeft, true);

    g.setColour (findColour (StyleSheet::panelColourId).withAlpha (0.8f));
    g.drawVerticalLine (getWidth() - 1, 0.0f, (float) getHeight());
}
