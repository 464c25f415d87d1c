#pragma once

#include "UserImageBox.h"

#include "framework/MySharedData.h"
#include "ui/style/ColorShiftingComponent.h"

/** A compact account bar for an editor's toolbar. Signed in, in one row: the user's picture,
    name and credit balance, an add-credit button and a sign-out button ("X"), both buttons as
    tall as the picture. Signed out: one button
    ("Login" when the address of an account used here is stored, else "Sign Up") that opens the
    account window of the editor the strip sits in, on the tab of that name. It follows the
    shared user data through its listener.

    Message thread only. Its owner places it; it owns its children. */
class UserLayoutStrip : public ColorShiftingComponent,
                        private juce::Button::Listener,
                        private juce::ValueTree::Listener
{
public:
    UserLayoutStrip();
    ~UserLayoutStrip() override;

    juce::TextButton& getAccountButton() noexcept      { return accountButton; }
    juce::DrawableButton& getCreditButton() noexcept   { return creditButton; }
    UserImageBox& getPicture() noexcept                { return picture; }

    /** "$" and the whole part of the balance. */
    juce::String getBalanceText() const;

    /** Where the name and the balance are written while signed in. */
    juce::Rectangle<int> getNameBox() const;
    juce::Rectangle<int> getBalanceBox() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Rectangle<int> textArea() const;
    void buttonClicked (juce::Button*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    UserImageBox picture { -1 };
    juce::TextButton accountButton { "Register" };
    juce::DrawableButton creditButton { "add", juce::DrawableButton::ImageFitted };
    juce::DrawablePath plusImage;
    juce::SharedResourcePointer<MySharedData> sharedData;
    juce::ValueTree userData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserLayoutStrip)
};
