#pragma once

#include "framework/MySharedData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The sign-in and sign-up form of the account window, shown while nobody is signed in.

    Two tabs choose the mode: sign-up (e-mail, user name, password twice, "Register") and
    sign-in (user name or e-mail, password, "Login"). Return in the mode's last field submits
    the form, as its button does; in another field it moves on to the next. Sign-up input is
    checked here first ("Invalid Email", "User Name Invalid", "Passwords Don't Match", each
    written under the button like the service's refusals); then the service is asked
    synchronously, the form saying "Signing in..." (or "Signing up...") under its button before
    it waits. Only a reply that names the account counts as success: a refusal shows the
    service's message; no answer at all shows that the service cannot be reached; an empty
    reply or one that is not JSON shows "Network Error"; each leaves the user signed out and
    stays written under the button until the next attempt. On success the reply is merged into
    the user data, the user's profile is fetched, and the form sends its change message (the
    account window then shows the account's pages).

    The password fields always draw their text masked and edit it with a password character;
    the password is handed to the one request that needs it and kept nowhere else.

    Message thread only: the requests block it for at most their time-outs. */
class LoginLayout : public juce::Component,
                    public juce::ChangeBroadcaster,
                    private juce::Button::Listener,
                    private juce::Label::Listener
{
public:
    LoginLayout();
    ~LoginLayout() override;

    /** An editable field that shows a placeholder while empty (italic, dimmed) and, when
        masked, draws every typed character as "*". */
    class Field : public juce::Label
    {
    public:
        Field (const juce::String& name, bool masked);

        /** Shows the placeholder (without notification). */
        void showPlaceholder (const juce::String& placeholder);

        /** Sets a real value (without notification). */
        void setValue (const juce::String& value);

        /** The typed value; empty while the placeholder shows. */
        juce::String getValue() const;
        bool showsPlaceholder() const noexcept     { return placeholderShown; }
        bool isMasked() const noexcept             { return masked; }

        /** Called after Return has committed what was typed (changed or not). */
        std::function<void()> onReturn;

        void paint (juce::Graphics&) override;

    private:
        friend class LoginLayout;
        void textWasEdited() override;
        void editorShown (juce::TextEditor*) override;
        void textEditorReturnKeyPressed (juce::TextEditor&) override;

        const bool masked;
        bool placeholderShown = true;
    };

    /** Applies the mode: shows or hides the sign-up fields, resets the user field, lays out. */
    void checkLayout();

    /** Styles each field by whether it shows its placeholder. */
    void refreshUI();

    bool isSignUpMode() const noexcept              { return signUpTab.getToggleState(); }

    Field& getEmailField() noexcept                 { return emailField; }
    Field& getUserField() noexcept                  { return userField; }
    Field& getPasswordField() noexcept              { return passwordField; }
    Field& getConfirmationField() noexcept          { return confirmationField; }
    juce::TextButton& getSignUpTab() noexcept       { return signUpTab; }
    juce::TextButton& getSignInTab() noexcept       { return signInTab; }
    juce::TextButton& getSubmitButton() noexcept    { return submitButton; }

    /** What the form says under its button: the attempt under way or why the last one failed. */
    juce::String getStatusText() const              { return status.getText(); }

    /** The text with everything but a-z, A-Z, 0-9 and "_" removed. */
    static juce::String asIdentifier (const juce::String&);

    /** The first local sign-up check that fails, or an empty text when all pass. */
    static juce::String checkSignUp (const juce::String& email, const juce::String& userName,
                                     const juce::String& password, const juce::String& confirmation);

    void visibilityChanged() override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

    void submitSignUp();
    void submitSignIn();

    /** Return submits the form from its last field and moves on from the others. */
    void returnPressedIn (Field&);

    /** Merges an accepted reply and fetches the profile; false (with the message shown) when
        the reply is not an accepted account. */
    bool accept (const juce::ValueTree& reply);
    void fetchProfile();

    /** Shows why an attempt failed, under the button and as a passing message. */
    void fail (const juce::String& why);

    /** Writes the status under the button and paints it before the caller blocks. */
    void showStatusNow (const juce::String& text);

    Field emailField { {}, false }, userField { {}, false }, passwordField { "password", true },
          confirmationField { "password2", true };
    juce::TextButton signUpTab { "Sign Up" }, signInTab { "Login" }, submitButton { "Login" };
    juce::Label status;
    juce::SharedResourcePointer<MySharedData> sharedData;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginLayout)
};
