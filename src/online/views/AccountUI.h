#pragma once

#include "LoginLayout.h"

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

class InternalPlugin;

/** The account window: signed out, the sign-in and sign-up form; signed in, a list of three
    sections on the left ("NEWS", "MY ACCOUNT", "LATEST PRESETS") and the selected section's
    page on the right in a scrolling area. It reads the sign-in state from the shared data at
    every layout, and lays out again on the change messages of the section list, the form
    (a sign-in) and the profile page (a sign-out). It keeps its size of 640 x 422.

    Message thread only. The settings window that shows it owns it; it owns its pages. The
    processor is only used to build the LATEST PRESETS page. */
class AccountUI : public ColorShiftingComponent,
                  private juce::ChangeListener,
                  public juce::DeletedAtShutdown
{
public:
    explicit AccountUI (InternalPlugin* processor);
    ~AccountUI() override;

    /** The three section rows; a click selects the row under it. */
    class SectionSelector : public juce::Component,
                            public juce::ChangeBroadcaster
    {
    public:
        int getSelection() const noexcept   { return selection; }
        void setSelection (int s);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        static const juce::StringArray& getSectionNames();

    private:
        int selection = 0;
    };

    static constexpr int fixedWidth = 640, fixedHeight = 422;

    SectionSelector& getSectionList() noexcept     { return sectionList; }
    LoginLayout& getLoginForm() noexcept           { return loginForm; }
    juce::Viewport& getPageArea() noexcept         { return pageArea; }
    juce::Component* getPage (int index) const     { return pages[index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::OwnedArray<juce::Component> pages;
    juce::Viewport pageArea;
    SectionSelector sectionList;
    LoginLayout loginForm;
    juce::SharedResourcePointer<MySharedData> sharedData;
    InternalPlugin* processor;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccountUI)
};
