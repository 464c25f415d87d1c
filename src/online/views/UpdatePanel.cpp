/*
 * Compares the products in the service's versions reply with the installed records and offers one
 * action per row. The constructor sends the request, changeListenerCallback stores a usable reply
 * in versions, and the timer repaints and asks again while that list is empty. Painting does more
 * than draw: paint calls updateRow, which creates and places each row's link and button, so the
 * rows exist only after a paint with a list. A click takes the page from the link with the same
 * index, so the two arrays must stay parallel.
 */
#include "UpdatePanel.h"
#include "WebLink.h"

#include "online/DownloadLocation.h"
#include "online/ServiceEndpoint.h"
#include "online/WebBrowser.h"
#include "framework/globals.h"
#include "ui/style/DisplayAvailability.h"
#include "ui/style/StyleSheet.h"

UpdatePanel::UpdatePanel (juce::ValueTree tree)
{
    // Runs before the first paint, so an installer past its age limit is gone before updateRow
    // looks for one to offer as "Install".
    clearOldInstallers();
    installed = tree;
    // Registered before the request is sent, so the change message for its reply has a listener.
    client.addChangeListener (this);
    client.getAllCurrentVersions();
    setSize (500, 550);
    // About 15 ticks a second. They animate the waiting text and also bring a new list to the
    // screen, since changeListenerCallback only stores it.
    startTimer (66);
}

UpdatePanel::~UpdatePanel()
{
    // Both sources of callbacks are cut off here, before the members those callbacks use are
    // destroyed.
    stopTimer();
    client.removeChangeListener (this);
}

juce::File UpdatePanel::getUpdatesFolder()
{
    return SharedFolders::getUserFolder ("Updates");
}

void UpdatePanel::clearOldInstallers()
{
    const auto folder = getUpdatesFolder();
    if (! folder.isDirectory())
        return;

    // Read once, so every file in this pass is measured against the same moment.
    const auto now = juce::Time::getCurrentTime();

    // Only plain files directly in the folder: links are not followed, folders not entered.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.pkg;*.exe", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        if (file.isSymbolicLink())
            continue;
        // Linux keeps no creation time (JUCE reports the last status change, which is never
        // before the last write): the earlier of the two is when the installer arrived.
        const auto arrived = juce::jmin (file.getCreationTime(), file.getLastModificationTime());
        // inDays() gives fractions of a day: a file 72 hours old is exactly 3.0 and stays, one 73
        // hours old is about 3.04 and goes.
        if ((now - arrived).inDays() > 3.0)
            file.deleteFile();
    }
}

juce::File UpdatePanel::getUpdateFileForURL (const juce::URL& address)
{
    // The query part is left out and escapes are decoded before the name is cut off, so an encoded
    // slash also counts as a separator and cannot end up inside the name. For example
    // "files/My%20Synth.pkg" gives "My Synth.pkg".
    const auto path = juce::URL::removeEscapeChars (address.getSubPath (false));
    const auto name = path.fromLastOccurrenceOf ("/", false, false);

    // A name from the service must be a plain file name; anything else names no installer.
    if (name.isEmpty() || ! DownloadLocation::isFileSafe (name))
        return {};

    return getUpdatesFolder().getChildFile (name);
}

juce::String UpdatePanel::identifierOf (const juce::String& product)
{
    // Drops spaces and punctuation so that the result can be a ValueTree type name: "Synth Pro 2"
    // becomes "SynthPro2". Names that differ only in dropped characters share one identifier, and
    // a name with no kept character gives an empty string, which callers must check.
    return product.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

bool UpdatePanel::isInstalled (const juce::String& product) const
{
    const auto id = identifierOf (product);
    // The empty test comes first because a juce::Identifier must not be built from an empty
    // string.
    return id.isNotEmpty() && installed.getChildWithName (id).isValid();
}

float UpdatePanel::getInstalledVersion (const juce::String& product) const
{
    const auto id = identifierOf (product);
    if (id.isEmpty())
        return 0.0f;
    // A product without a record gives an invalid tree, whose getProperty returns the default. 0.0
    // therefore means either no record or a record without a version; isInstalled tells them
    // apart.
    return (float) installed.getChildWithName (id).getProperty ("version", 0.0);
}

void UpdatePanel::timerCallback()
{
    // The busy test keeps the fast timer from piling up requests while one is running. Once a list
    // has arrived, no tick asks again.
    if (versions.getNumChildren() == 0 && ! client.isBusy())
        client.getAllCurrentVersions();
    repaint();
}

void UpdatePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &client)
        return;

    const auto reply = client.getMostRecentResponseOfType (ServiceEndpoint::forPath ("updates/get_all_current_versions/"));
    // A failed or empty reply leaves the list already held in place, so the table does not fall
    // back to the waiting text.
    if (! reply.failed() && reply.tree.isValid() && reply.tree.getNumChildren() > 0)
        versions = reply.tree;
}

void UpdatePanel::paint (juce::Graphics& g)
{
    refreshColors();
    const auto text = findColour (StyleSheet::textColourId);

    if (versions.getNumChildren() == 0)
    {
        // Gives 1 to 4 dots, one more each quarter second: at 620 ms into the second, 620 / 250 +
        // 1 is 3.
        const auto k = (int) (juce::Time::getApproximateMillisecondCounter() % 1000) / 250 + 1;
        const auto dots = juce::String::repeatedString (".", k);
        g.setColour (text);
        g.setFont (15.0f);
        g.drawText (dots + " Checking Online " + dots, getLocalBounds(), juce::Justification::centred, true);
    }

    g.setColour (text);
    g.setFont (juce::Font (12.0f, juce::Font::italic));
    // A quarter of the width between two 20 pixel margins. A 500 pixel panel gives l = 115, with
    // columns starting at 20, 135, 250 and 365; cells are drawn 2 pixels narrower to leave a gap.
    const auto l = (float) (getWidth() - 40) * 0.25f;
    g.drawText ("Software", 20, 10, (int) l, 20, juce::Justification::centred);
    g.drawText ("Installed", (int) (l + 20), 10, (int) l, 20, juce::Justification::centred);
    g.drawText ("Available", (int) (2 * l + 20), 10, (int) l, 20, juce::Justification::centred);

    float y = 34.0f;
    for (int i = 0; i < versions.getNumChildren(); ++i, y += 22.0f)
    {
        const auto row = versions.getChild (i);
        const auto product = row["product"].toString();
        const auto cell = findColour (StyleSheet::backgroundColourId).withAlpha (0.9f).withRotatedHue ((float) i * 0.02f);

        g.setColour (cell);
        g.fillRect (20.0f, y, l - 2, 20.0f);
        updateRow (i, y, l);

        g.setColour (cell);
        g.fillRect (l + 20, y, l - 2, 20.0f);
        g.setColour (text);
        g.setFont (15.0f);
        g.drawText (juce::String (getInstalledVersion (product), 2), juce::Rectangle<float> (l + 20, y, l - 2, 20.0f),
                    juce::Justification::centred, true);

        g.setColour (cell);
        g.fillRect (2 * l + 20, y, l - 2, 20.0f);
        g.setColour (text);
        g.drawText (juce::String (row["version"].toString().getFloatValue(), 2), juce::Rectangle<float> (2 * l + 20, y, l - 2, 20.0f),
                    juce::Justification::centred, true);
    }

    // y now lies one step below the last row: three rows end with y = 34 + 3 * 22 = 100, so 145
    // pixels are needed, or 205 with a notice.
    auto needed = (int) y + 45;

    if (notice.isNotEmpty())
    {
        g.setColour (text);
        g.setFont (15.0f);
        g.drawFittedText (notice, juce::Rectangle<int> (20, (int) y + 10, getWidth() - 40, noticeHeight),
                          juce::Justification::centredTop, 3);
        needed += noticeHeight;
    }

    // The panel only grows. After one resize the condition is false, so resizing from within paint
    // does not repeat itself.
    if (needed > getHeight())
        setSize (getWidth(), needed);
}

void UpdatePanel::updateRow (int i, float y, float l)
{
    const auto row = versions.getChild (i);
    const auto product = row["product"].toString();
    const auto installer = getUpdateFileForURL (juce::URL (row["download"].toString()));

    // Appends only when i is the next free index, so rows must be visited in ascending order from
    // 0. Later paints reuse the components and only move and restyle them.
    if (productLinks.size() == i)
    {
        // Opened as the action buttons open it: the browser's start is waited for (no finished
        // child is left behind) and a page no browser took is told.
        auto* link = productLinks.add (new WebLink (product, WebBrowser::makerPage ("products/" + identifierOf (product))));
        link->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (link);
    }
    productLinks[i]->setBounds (20, (int) y, (int) (l - 2), 20);

    if (actionButtons.size() == i)
    {
        auto* b = actionButtons.add (new juce::TextButton ("Download", "Download"));
        b->setColour (juce::TextButton::buttonColourId, juce::Colours::orange);
        b->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (b);
        b->setConnectedEdges (juce::Button::ConnectedOnLeft);
        b->addListener (this);
    }

    auto* button = actionButtons[i];
    // Asked separately from the version, because a product that is not installed also reports
    // version 0.
    const auto has = isInstalled (product);
    const auto mine = getInstalledVersion (product);
    const auto available = row["version"].toString().getFloatValue();

    // Versions compare as plain decimal numbers: 1.2 installed against "1.25" offers the update,
    // while 1.3 installed counts as up to date. The comparison is unrounded, although the cells
    // show two decimals.
    if (has && mine < available)
    {
        button->setButtonText ("Get Update");
        button->setEnabled (true);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::green);
        button->setColour (StyleSheet::raisedPanelColourId, juce::Colours::yellowgreen);
        button->setToggleState (true, juce::dontSendNotification);
    }
    else if (has && (juce::approximatelyEqual (mine, available) || mine > available))
    {
        button->setButtonText ("Up To Date");
        button->setEnabled (false);
        button->setColour (StyleSheet::raisedPanelColourId, juce::Colours::lightgrey);
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::lightgrey);
        if (installer.existsAsFile() && ! installer.isSymbolicLink())
            installer.deleteFile();
    }
    else if (! has && installer.existsAsFile())
    {
        button->setButtonText ("Install");
        button->setColour (juce::TextButton::textColourOffId, findColour (StyleSheet::accentColourId));
    }
    else if (! has)
    {
        button->setButtonText ("Download");
    }

    button->setBounds ((int) (3 * l + 20), (int) y, (int) (l - 2), 20);
}

void UpdatePanel::buttonClicked (juce::Button* b)
{
    // A button that is not one of the rows' gives -1 here and is ignored.
    const auto index = actionButtons.indexOf (dynamic_cast<juce::TextButton*> (b));
    if (index < 0)
        return;

    const auto page = productLinks[index]->getURL();
    notice = "Opening " + page.toString (false) + " in your web browser...";
    repaint();

    // The result may come after the panel is deleted, so the callback holds a SafePointer and its
    // own copy of the page address instead of a plain this.
    WebBrowser::open (page, [self = juce::Component::SafePointer<UpdatePanel> (this), page] (bool opened)
    {
        if (self == nullptr)
            return;

        if (opened)
        {
            // Hidden, not deleted: the list, links and buttons stay for the next time it is shown.
            self->setVisible (false);
            return;
        }

        // Nowhere to show the page: the user gets its address to open elsewhere.
        const auto address = page.toString (false);
        if (isDisplayAvailable())
            juce::SystemClipboard::copyTextToClipboard (address);

        self->notice = "No web browser could be opened.\nThe page is " + address + "\n(its address is on the clipboard)";
        self->repaint();
    });
}
