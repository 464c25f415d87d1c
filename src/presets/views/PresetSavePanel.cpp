/*
 * Fills the fields from the processor's current metadata, and on a click carries them through one
 * save. The constructor reads the metadata once, registers as listener last and gets its first
 * layout from setSize(). From then on save() does the work in a fixed order: checks, edits to the
 * metadata, the write, a search for the written file, and only then upload and listing. The
 * metadata member is a ValueTree handle, replaced when the processor reports a change and again
 * after a write, while the editors keep what the user typed.
 */
#include "PresetSavePanel.h"

#include "presets/PresetFolders.h"

#include "framework/InternalPlugin.h"
#include "ui/style/DisplayWindow.h"
#include "ui/style/StyleSheet.h"

namespace
{
    // Serves both as the title shown when the metadata has none and as the mark by which save()
    // recognises a title nobody has edited.
    const juce::String titlePlaceholder ("name");
}

PresetSavePanel::PresetSavePanel (InternalPlugin* p) : processor (p)
{
    if (p != nullptr)
    {
        metadata = p->getCurrentMetadata();
        if (! metadata.hasProperty ("userId"))
            p->refreshPresetMeta (true);
    }

    // "preset_name" wins over "name". The default of getProperty only covers a missing property,
    // so a "name" that is present but empty needs the second test below.
    auto title = metadata["preset_name"].toString();
    if (title.isEmpty())
        title = metadata.getProperty ("name", titlePlaceholder).toString();
    if (title.isEmpty())
        title = titlePlaceholder;

    addAndMakeVisible (titleEditor);
    titleEditor.setText (title, true);
    titleEditor.addListener (this);

    addAndMakeVisible (packBox);
    const auto packs = p != nullptr ? p->getPresetPacks() : juce::StringArray();
    // Ids start at 1 because a ComboBox reserves 0 for "nothing selected".
    for (int i = 0; i < packs.size(); ++i)
        if (packs[i].isNotEmpty())
            packBox.addItem (packs[i], i + 1);
    packBox.addItem (PresetFolders::userPack, packBox.getNumItems() + 1);

    if (sharedData->isUserAdmin())
    {
        packBox.setEditableText (true);
        // Metadata without a "pack" counts as the user pack. A pack that matches no item leaves
        // the box without a selection.
        const auto pack = metadata.getProperty ("pack", PresetFolders::userPack).toString();
        for (int i = 0; i < packBox.getNumItems(); ++i)
            if (packBox.getItemText (i) == pack)
                packBox.setSelectedItemIndex (i, juce::sendNotificationAsync);
    }
    else
    {
        packBox.setEditableText (false);
        packBox.setEnabled (false);
        // The user pack was added last, so the last index is the right one however many packs the
        // processor listed.
        packBox.setSelectedItemIndex (packBox.getNumItems() - 1, juce::sendNotificationAsync);
    }

    addAndMakeVisible (tagsEditor);
    tagsEditor.setText (metadata.getProperty ("tags", "tags").toString(), true);
    addAndMakeVisible (commentsEditor);
    commentsEditor.setText (metadata.getProperty ("comments", "comments").toString(), true);
    commentsEditor.setMultiLine (true, true);

    addAndMakeVisible (saveButton);
    saveButton.addListener (this);
    saveButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);

    addChildComponent (shareToggle);
    shareToggle.setToggleState ((bool) metadata.getProperty ("shared", true), juce::dontSendNotification);

    addAndMakeVisible (userBox);
    userBox.setUser (sharedData->getUserData());

    // Calls resized() at once, which places the children and sets the save button's state from the
    // login.
    setSize (300, 420);
    setRepaintsOnMouseActivity (true);
    client.addChangeListener (this);

    if (p != nullptr)
        p->addChangeListener (this);
}

PresetSavePanel::~PresetSavePanel()
{
    // The processor is held weakly and may already be gone, so it is asked for again before the
    // listener is removed.
    client.removeChangeListener (this);
    if (auto* p = processor.get())
        p->removeChangeListener (this);
}

bool PresetSavePanel::save()
{
    auto* p = processor.get();
    if (p == nullptr)
        return false;

    // An exact comparison: only the untouched placeholder is refused here. Other titles go on, and
    // the result of the write decides.
    if (titleEditor.getText() == titlePlaceholder)
    {
        DisplayWindow::show ("You must name the preset");
        return false;
    }

    if (p->isLoadingOrSaving())
        return false;

    // Characters that file names can't hold are dropped, so "Bass/Lead" is saved as "BassLead".
    const auto name = juce::File::createLegalFileName (titleEditor.getText());
    // Returns false in every case, so a failing step can show its reason and leave save() in one
    // statement.
    const auto failed = [] (const juce::String& why)
    {
        DisplayWindow::show ("The preset was not saved: " + why);
        return false;
    };

    p->uploadAssets (sharedData->isUserAdmin());

    // The edits go into the current metadata for the write. A new name is a new preset of the
    // current sound, to which the processor gives metadata of its own (a copy, edits included):
    // the entry of the preset it came from then gets its own values back.
    auto before = p->getCurrentMetadata();
    // A ValueTree copy shares its data, so the edits to "before" reach the processor's own tree.
    // createCopy() is deep and keeps the old values out of their reach.
    const auto untouched = before.createCopy();
    before.setProperty ("tags", tagsEditor.getText(), nullptr);
    before.setProperty ("group", juce::String(), nullptr);
    before.setProperty ("comments", commentsEditor.getText(), nullptr);
    before.setProperty ("pack", packBox.getText(), nullptr);
    before.setProperty ("product_name", p->getName(), nullptr);
    // Two decimals are fixed, so a version of 1.5 is stored as "1.50".
    before.setProperty ("product_version", juce::String (MySharedData::getCurrentProductVersion(), 2), nullptr);

    const auto result = p->saveCurrentPresetAs (name);
    // Three outcomes: a failed write restores the old values; a write that gave the processor
    // another tree restores them in the old tree, while the new one keeps the edits; a write that
    // kept the same tree leaves the edits in place. The != compares identity, not content, and
    // copyPropertiesFrom() also removes properties that the edits added.
    if (result.failed() || p->getCurrentMetadata() != before)
        before.copyPropertiesFrom (untouched, nullptr);

    if (result.failed())
        return failed (result.getErrorMessage());

    p->updateLibraryMeta (p->getCurrentMetadata());

    metadata = p->getCurrentMetadata();
    // The processor may have stored another name than the one asked for, so the search uses the
    // name in its metadata and falls back to the requested one.
    const auto savedName = metadata.getProperty ("name", name).toString();
    const auto folder = PresetFolders::getPluginFolder (PresetFolders::getUserPresets(), p->getName());
    const auto found = PresetFolders::findAll (folder, savedName + PresetFolders::extension);

    // A successful result is not enough: the upload below needs a file, so one must be found on
    // disk first.
    if (found.isEmpty())
        return failed ("no file was written");

    savedFile = found.getFirst();
    p->apiAdaptor.uploadPreset (metadata, savedFile, false);
    p->addPreset (savedFile);
    p->refreshPresetsTree();

    // Kept last because hiding closes the window that owns this panel; code added after it must
    // not touch members.
    setVisible (false);
    return true;
}

void PresetSavePanel::buttonClicked (juce::Button* button)
{
    if (button == &saveButton)
        save();
}

void PresetSavePanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (auto* p = processor.get(); p != nullptr && source == p)
    {
        metadata = p->getCurrentMetadata();
        return;
    }

    if (source != &client)
        return;

    // toString (false) leaves out the query, so the ending matches whatever parameters the request
    // carried.
    for (const auto& reply : client.getResponsesToConsume())
        if (reply.url.toString (false).endsWith ("presets/upload_preset/"))
            for (int i = 0; i < reply.tree.getNumProperties(); ++i)
            {
                const auto key = reply.tree.getPropertyName (i);
                metadata.setProperty (key, reply.tree[key], nullptr);
            }
}

void PresetSavePanel::mouseDown (const juce::MouseEvent&)
{
    toFront (true);
}

void PresetSavePanel::resized()
{
    // Rows are 45 pixels apart, which leaves room above each 20 pixel field for the caption that
    // paint() draws there.
    const auto w = getWidth();
    titleEditor.setBounds (0, 30, w, 20);
    packBox.setBounds (0, 75, w, 20);
    tagsEditor.setBounds (0, 120, w, 20);
    commentsEditor.setBounds (0, 165, w, 60);
    shareToggle.setBounds (0, 227, w, 20);
    shareToggle.setToggleState (true, juce::dontSendNotification);
    shareToggle.setVisible (false);
    saveButton.setBounds (0, 229, w, 30);
    saveButton.setEnabled (sharedData->is_Logged_In());
    // paint() uses the same 104 for its line and caption, so change both together. At a height of
    // 420 the box spans 316 to 416.
    userBox.setBounds (4, getHeight() - 104, w - 8, 100);
}

void PresetSavePanel::paint (juce::Graphics& g)
{
    refreshColors();
    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (15.0f, juce::Font::italic));

    const auto label = [&g] (const juce::String& text, juce::Rectangle<int> area)
    {
        g.drawText (text, area, juce::Justification::centredLeft, true);
    };

    label ("Title ", { titleEditor.getX(), titleEditor.getY() - 17, titleEditor.getWidth(), 15 });
    label ("Pack", { packBox.getX(), packBox.getY() - 15, packBox.getWidth(), 15 });
    label ("Tags", { tagsEditor.getX(), tagsEditor.getY() - 15, tagsEditor.getWidth(), 15 });
    label ("Comments ", { commentsEditor.getX(), commentsEditor.getY() - 15, commentsEditor.getWidth(), 15 });

    // The signed-in user's profile sits in the box below the line.
    const auto userTop = getHeight() - 104;
    label ("Preset by " + sharedData->getUserName(), { 4, userTop - 16, getWidth() - 8, 15 });
    g.setColour (findColour (StyleSheet::raisedPanelColourId));
    g.drawHorizontalLine (userTop - 1, 0.0f, (float) getWidth());
}
