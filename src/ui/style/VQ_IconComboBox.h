#pragma once

#include "ColorShiftingComponent.h"

#include <functional>

/** A chooser whose items are icons with integer ids: it shows the selected icon and, on a
    click, a one-column pop-up of icon rows. A new choice calls onChange and sends a change
    message; choosing the item already selected does neither. Never taller than half its
    width. Message thread only. */
class VQ_IconComboBox : public ColorShiftingComponent,
                        public juce::ChangeBroadcaster
{
public:
    explicit VQ_IconComboBox (const juce::String& name);
    ~VQ_IconComboBox() override;

    /** Appends a copy of the icon; an id of -1 becomes the item's position counted from 1.
        The selection is not changed. */
    void addIconItem (const juce::DrawablePath& icon, int id);
    /** Gives the item at index the icon's path (its fills stay). */
    void changeIcon (int index, const juce::DrawablePath& icon);
    void clearItems();

    int getNumItems() const noexcept { return icons.size(); }
    int getItemId (int index) const noexcept { return ids[index]; }
    const juce::DrawablePath* getIcon (int index) const noexcept { return icons[index]; }

    /** Selects the first item with the id (none when absent). */
    void setSelectedId (int id, juce::NotificationType = juce::sendNotification);
    /** An owner binding its model passes dontSendNotification: the box then only shows it. */
    void setSelectedIndex (int index, juce::NotificationType = juce::sendNotification);
    int getSelectedIndex() const noexcept { return selectedIndex; }
    /** 0 while nothing valid is selected. */
    int getSelectedId() const noexcept;

    /** The pop-up a click opens: one icon row per item, result ids counted from 1. */
    juce::PopupMenu buildMenu() const;
    /** What the pop-up's result does: 0 (dismissed) and the current item do nothing. */
    void menuItemChosen (int result);

    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    int selectedIndex = -1;
    juce::OwnedArray<juce::DrawablePath> icons;
    juce::Array<int> ids;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VQ_IconComboBox)
};
