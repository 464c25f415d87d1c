/*
 * Holds icons and ids in two parallel arrays and the choice as an index into them, with -1 for
 * none. A click builds a menu from the icons and shows it without blocking; its result returns
 * through menuItemChosen to setSelectedIndex, the one place that changes the selection and
 * notifies.
 */
#include "VQ_IconComboBox.h"

#include "CustomMenuItem.h"
#include "StyleSheet.h"

VQ_IconComboBox::VQ_IconComboBox (const juce::String& name)
{
    setName (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

VQ_IconComboBox::~VQ_IconComboBox() = default;

void VQ_IconComboBox::addIconItem (const juce::DrawablePath& icon, int id)
{
    icons.add (new juce::DrawablePath (icon));
    // The icon is already in the list, so its size is the new item's position: the first item
    // added with -1 gets id 1.
    ids.add (id == -1 ? icons.size() : id);
}

void VQ_IconComboBox::changeIcon (int index, const juce::DrawablePath& icon)
{
    if (auto* item = icons[index])
        item->setPath (icon.getPath());
}

void VQ_IconComboBox::clearItems()
{
    // The selection index stays as it was: while the box is empty getSelectedId gives 0 and no
    // icon is drawn, and after refilling it points at whatever item lands there.
    icons.clear();
    ids.clear();
}

void VQ_IconComboBox::setSelectedId (int id, juce::NotificationType notification)
{
    // An unknown id gives index -1, which clears the selection.
    setSelectedIndex (ids.indexOf (id), notification);
}

void VQ_IconComboBox::setSelectedIndex (int index, juce::NotificationType notification)
{
    if (index == selectedIndex)
        return;

    // Stored before anyone is told, so onChange already reads the new choice. onChange runs at
    // once, the change message arrives later.
    selectedIndex = index;

    if (notification != juce::dontSendNotification)
    {
        if (onChange != nullptr)
            onChange();

        sendChangeMessage();
    }

    repaint();
}

int VQ_IconComboBox::getSelectedId() const noexcept
{
    return juce::isPositiveAndBelow (selectedIndex, ids.size()) ? ids.getUnchecked (selectedIndex) : 0;
}

//==============================================================================
namespace
{
    // A box deleted while its menu was open gets no result: the callback sees null.
    void iconMenuCallback (int result, VQ_IconComboBox* box)
    {
        if (box != nullptr)
            box->menuItemChosen (result);
    }
}

juce::PopupMenu VQ_IconComboBox::buildMenu() const
{
    juce::PopupMenu menu;

    // Results start at 1 because a pop-up menu reports 0 when dismissed; they are positions,
    // unrelated to the item ids.
    for (int i = 0; i < icons.size(); ++i)
        menu.addCustomItem (i + 1, std::make_unique<CustomMenuItem> (icons.getUnchecked (i), juce::String(), 0), nullptr, "title");

    return menu;
}

void VQ_IconComboBox::menuItemChosen (int result)
{
    if (result == 0 || result == selectedIndex + 1)
        return;

    setSelectedIndex (result - 1);
}

void VQ_IconComboBox::mouseDown (const juce::MouseEvent&)
{
    // Rows follow the box's height within limits: a box 40 high gets rows of 24, one 8 high gets
    // 12.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth (getWidth())
                             .withMaximumNumColumns (1)
                             .withStandardItemHeight (juce::jlimit (12, 24, getHeight()));

    buildMenu().showMenuAsync (options, juce::ModalCallbackFunction::forComponent (iconMenuCallback, this));
}

//==============================================================================
void VQ_IconComboBox::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    if (w < 10 || h < 10)
        return;

    g.fillAll (findColour (StyleSheet::deepBackgroundColourId));

    // An index outside the list, such as -1, gives null, so only the background is painted.
    if (auto* icon = icons[selectedIndex])
        icon->drawWithin (g, { 4.0f, 4.0f, (float) juce::jmax (w - 8, 0), (float) juce::jmax (h - 8, 0) },
                          juce::RectanglePlacement::stretchToFit, 1.0f);
}

void VQ_IconComboBox::resized()
{
    // setSize calls resized again, and the second pass stops: 100 by 80 becomes 100 by 50, where
    // 50 is no longer less than 50.
    if ((float) getWidth() / 2.0f < (float) getHeight())
        setSize (getWidth(), getWidth() / 2);
}
