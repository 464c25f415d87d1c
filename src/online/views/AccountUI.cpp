/*
 * Switches the account window between the sign-in form and a section list with one scrolled page.
 * A change message, whichever child sent it, leads to resized(), which reads the sign-in state
 * afresh and shows, hides and places the children. The list's selection is used directly as the
 * index into the pages, so the pages must stand in the order of the section names.
 */
#include "AccountUI.h"

#include "NewsList.h"
#include "UserProfileLayout.h"
#include "presets/views/SearchLayout.h"
#include "ui/style/StyleSheet.h"

AccountUI::AccountUI (InternalPlugin* p) : processor (p)
{
    addAndMakeVisible (sectionList);
    addAndMakeVisible (loginForm);

    // Same order as getSectionNames(); the destructor also counts on the profile page being at
    // index 1.
    pages.add (new NewsList());
    auto* profile = new UserProfileLayout();
    pages.add (profile);
    profile->addChangeListener (this);
    pages.add (new SearchLayout (processor));

    addAndMakeVisible (pageArea);
    pageArea.setScrollBarsShown (true, false, false, false);

    sectionList.addChangeListener (this);
    loginForm.addChangeListener (this);

    setRepaintsOnMouseActivity (true);
    // Only sets off the first layout: resized() replaces this size with the fixed one.
    setSize (400, 300);
}

AccountUI::~AccountUI()
{
    sectionList.removeChangeListener (this);
    loginForm.removeChangeListener (this);
    if (auto* profile = dynamic_cast<UserProfileLayout*> (pages[1]))
        profile->removeChangeListener (this);
    // The viewport lets go of its page before the pages are deleted; false leaves the deleting to
    // the array.
    pageArea.setViewedComponent (nullptr, false);
    pages.clear();
}

void AccountUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
    repaint();
    sectionList.repaint();
}

void AccountUI::resized()
{
    // setSize() below calls resized() again when it changes the size: the inner call leaves here,
    // and the outer one goes on with the new size.
    if (layingOut)
        return;
    const juce::ScopedValueSetter<bool> busy (layingOut, true);

    setSize (fixedWidth, fixedHeight);

    const auto signedIn = sharedData->is_Logged_In();
    const auto w = getWidth(), h = getHeight();

    loginForm.setVisible (! signedIn);
    sectionList.setVisible (signedIn);
    loginForm.setBounds (20, 140, 200, h - 100);
    sectionList.setBounds (20, 50, 200, h - 70);

    if (signedIn)
    {
        if (auto* page = pages[sectionList.getSelection()])
        {
            if (pageArea.getViewedComponent() != page)
                pageArea.setViewedComponent (page, false);
            // A page taller than 382 (422 - 40) keeps its height and scrolls; a shorter one is
            // stretched to 382.
            page->setBounds (0, 0, w - 260, juce::jmax (page->getHeight(), h - 40));
            page->setVisible (true);
            pageArea.setBounds (250, 40, w - 260, h - 50);
        }
    }

    pageArea.setVisible (signedIn);
}

void AccountUI::paint (juce::Graphics& g)
{
    refreshColors();
    g.fillAll (findColour (StyleSheet::backgroundColourId));
}

//==============================================================================
const juce::StringArray& AccountUI::SectionSelector::getSectionNames()
{
    static const juce::StringArray names { "NEWS", "MY ACCOUNT", "LATEST PRESETS" };
    return names;
}

void AccountUI::SectionSelector::setSelection (int s)
{
    // In a list 352 high the rows are 117, so a click at y = 351 asks for section 3 and is limited
    // to 2.
    selection = juce::jlimit (0, getSectionNames().size() - 1, s);
    repaint();
    // Delivered later from the message loop, and sent even when the selection stays the same.
    sendChangeMessage();
}

void AccountUI::SectionSelector::mouseDown (const juce::MouseEvent& e)
{
    const auto rowHeight = getHeight() / 3;
    // The last pixel rows below the third row belong to it, not to a fourth section.
    setSelection (rowHeight == 0 ? 0 : e.getPosition().y / rowHeight);
}

void AccountUI::SectionSelector::paint (juce::Graphics& g)
{
    g.setFont (17.0f);
    const auto rowHeight = getHeight() / 3;
    const auto& names = getSectionNames();

    for (int i = 0; i < names.size(); ++i)
    {
        const auto y = i * rowHeight;
        auto text = findColour (StyleSheet::textColourId);

        if (i == selection)
        {
            const auto accent = findColour (StyleSheet::accentColourId);
            g.setColour (findColour (StyleSheet::raisedPanelColourId).withAlpha (0.5f));
            g.fillRect (4, y, getWidth(), rowHeight);
            g.setColour (accent);
            // Ten thick and centred on x = 4, the bar reaches from the left edge to x = 9.
            g.drawLine (4.0f, (float) y, 4.0f, (float) (y + rowHeight), 10.0f);
            text = accent;
        }

        g.setColour (text);
        g.drawText (names[i], 24, y, getWidth() - 24, rowHeight, juce::Justification::centredLeft, true);
    }
}
