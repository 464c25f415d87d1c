/*
 * Carries the account form from typed text to a merged user account. Each field knows whether it
 * shows a hint or a value, and the two tab toggles hold the mode that checkLayout, returnPressedIn
 * and buttonClicked read. A submission passes through submitSignUp or submitSignIn to accept,
 * which merges the reply into the shared user data; only then does fetchProfile run, because it
 * takes the address to ask about from that data. Requests are synchronous, so the status text is
 * painted before one starts. Since refreshUI styles by the hint flag, it runs after the steps that
 * may change that flag.
 */
#include "LoginLayout.h"

#include "online/API_Adaptor.h"
#include "online/ServiceConnection.h"
#include "framework/MidiLearner.h"
#include "framework/VarInt.h"
#include "ui/style/StyleSheet.h"

namespace LoginLayoutDetail
{
    const juce::String emailHint ("email"), userHint ("username or email"), newUserHint ("username"),
                       passwordHint ("password"), confirmationHint ("password (confirm)");
}

//==============================================================================
LoginLayout::Field::Field (const juce::String& name, bool m) : juce::Label (name), masked (m)
{
}

void LoginLayout::Field::showPlaceholder (const juce::String& placeholder)
{
    placeholderShown = true;
    setText (placeholder, juce::dontSendNotification);
}

// Clears the hint flag even for an empty text, so callers test for emptiness first and choose
// showPlaceholder in that case.
void LoginLayout::Field::setValue (const juce::String& value)
{
    placeholderShown = false;
    setText (value, juce::dontSendNotification);
}

juce::String LoginLayout::Field::getValue() const
{
    return placeholderShown ? juce::String() : getText();
}

// The label calls this after committing a changed text but before telling its listeners, so
// labelTextChanged finds the flag cleared and can set it again.
void LoginLayout::Field::textWasEdited()
{
    placeholderShown = false;
}

void LoginLayout::Field::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Committing the text runs the label's listeners, which may delete this field; the safe
    // pointer notices that. The callback comes after the commit, so it reads the new value.
    const juce::Component::SafePointer<Field> self (this);
    juce::Label::textEditorReturnKeyPressed (editor);

    if (self != nullptr && onReturn)
        onReturn();
}

void LoginLayout::Field::editorShown (juce::TextEditor* editor)
{
    // The label creates a new editor for each edit, so the mask has to be set every time one
    // opens.
    if (masked)
        editor->setPasswordCharacter ((juce::juce_wchar) '*');

    // The editor opens blank on a placeholder, so the hint never becomes part of a value.
    if (placeholderShown)
        editor->setText ({}, false);
}

void LoginLayout::Field::paint (juce::Graphics& g)
{
    if (isBeingEdited())
        return;

    // A masked value of "abc" is drawn as "***", while a hint stays readable.
    auto text = getText();
    if (masked && ! placeholderShown)
        text = juce::String::repeatedString ("*", text.length());

    g.setColour (findColour (juce::Label::outlineColourId));
    g.drawRect (getLocalBounds());
    g.setColour (findColour (juce::Label::textColourId));
    g.setFont (getFont());
    g.drawFittedText (text, getLocalBounds().reduced (3), juce::Justification::centredLeft, 1, 1.0f);
}

//==============================================================================
LoginLayout::LoginLayout()
{
    using namespace LoginLayoutDetail;
    const auto text = findColour (StyleSheet::textColourId);

    for (auto* field : { &emailField, &userField, &passwordField, &confirmationField })
    {
        field->setColour (juce::TextEditor::textColourId, text);
        field->setColour (juce::Label::outlineColourId, text);
        addAndMakeVisible (*field);
        // A single click opens the editor, and losing the focus keeps what was typed instead of
        // discarding it.
        field->setEditable (true, false, false);
        field->addListener (this);
        field->onReturn = [this, field] { returnPressedIn (*field); };
    }

    const auto email = sharedData->getAccountEmail();
    if (email.isEmpty())
        emailField.showPlaceholder (emailHint);
    else
        emailField.setValue (email);

    userField.showPlaceholder (userHint);
    passwordField.showPlaceholder (passwordHint);
    confirmationField.showPlaceholder (confirmationHint);

    // The tabs are in no radio group, so whatever switches the mode must set both toggle states.
    for (auto* button : { &signUpTab, &signInTab, &submitButton })
    {
        button->setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        button->setToggleState (button == &signUpTab, juce::dontSendNotification);
        button->addListener (this);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colours::purple);
        addAndMakeVisible (*button);
    }

    // With a real address stored, the user has an account: start with signing in.
    if (email.isNotEmpty())
    {
        signInTab.setToggleState (true, juce::dontSendNotification);
        signUpTab.setToggleState (false, juce::dontSendNotification);
    }

    status.setJustificationType (juce::Justification::centredTop);
    status.setColour (juce::Label::textColourId, text);
    status.setFont (13.0f);
    status.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (status);

    // This order matters: checkLayout may swap the user field's hint for a stored address, and
    // refreshUI then styles the result.
    checkLayout();
    refreshUI();
}

LoginLayout::~LoginLayout() = default;

// Overwrites the user field in both modes, so a name typed earlier is lost; read it before calling
// this.
void LoginLayout::checkLayout()
{
    using namespace LoginLayoutDetail;

    if (! sharedData->is_Logged_In() && ! signUpTab.getToggleState())
    {
        confirmationField.setVisible (false);
        emailField.setVisible (false);

        if (const auto email = sharedData->getAccountEmail(); email.isNotEmpty())
            userField.setValue (email);
        else
            userField.showPlaceholder (userHint);

        submitButton.setButtonText ("Login");
    }
    else
    {
        confirmationField.setVisible (true);
        emailField.setVisible (true);
        userField.showPlaceholder (newUserHint);
        submitButton.setButtonText ("Register");
    }

    resized();
}

void LoginLayout::refreshUI()
{
    const auto text = findColour (StyleSheet::textColourId);

    for (auto* field : { &userField, &passwordField, &confirmationField, &emailField })
    {
        const auto placeholder = field->showsPlaceholder();
        field->setFont (juce::Font (12.0f, placeholder ? juce::Font::italic : juce::Font::plain));
        field->setColour (juce::Label::textColourId, placeholder ? text.withAlpha (0.5f) : text);
    }

    repaint();
}

// Clicking a hint and leaving without typing commits an empty text, because the editor opened
// blank. The hint is put back here, without notification, so this does not call itself again.
void LoginLayout::labelTextChanged (juce::Label* label)
{
    using namespace LoginLayoutDetail;

    if (label->getText().isEmpty())
    {
        if (label == &emailField)              emailField.showPlaceholder (emailHint);
        else if (label == &userField)          userField.showPlaceholder (userHint);
        else if (label == &passwordField)      passwordField.showPlaceholder (passwordHint);
        else if (label == &confirmationField)  confirmationField.showPlaceholder (confirmationHint);
    }

    refreshUI();
}

void LoginLayout::returnPressedIn (Field& field)
{
    // Return in the form's last field submits it; in any other it moves on to the next one.
    const auto signingUp = signUpTab.getToggleState();
    auto* last = signingUp ? &confirmationField : &passwordField;

    if (&field == last)
    {
        buttonClicked (&submitButton);
        return;
    }

    // From the user field, for example, the password field opens. The form's last field has
    // already returned above, and the bound on i keeps order[i + 1] inside the array.
    Field* order[] = { &emailField, &userField, &passwordField, &confirmationField };
    for (size_t i = 0; i + 1 < std::size (order); ++i)
        if (order[i] == &field && order[i + 1]->isVisible())
            order[i + 1]->showEditor();
}

// The stored address and the signed-in state may have changed while the form was hidden, so the
// mode is applied afresh.
void LoginLayout::visibilityChanged()
{
    checkLayout();
    refreshUI();
    resized();
}

void LoginLayout::resized()
{
    if (sharedData->is_Logged_In())
        return;

    const auto w = getWidth();
    const auto half = (int) (w * 0.5);
    signUpTab.setBounds (0, 0, half, 20);
    signInTab.setBounds (half, 0, half, 20);

    // Rows start at 30, 60, 90 and 120, with the button at 150. Hidden fields keep their rows, so
    // signing in leaves the first and last ones blank and nothing moves between modes.
    int i = 0;
    for (auto* field : { &emailField, &userField, &passwordField, &confirmationField })
        field->setBounds (0, 30 + 30 * i++, w, 20);

    submitButton.setVisible (true);
    submitButton.setBounds (0, 150, w, 20);
    status.setBounds (0, 174, w, 36);
}

// Also called directly by returnPressedIn, so Return and a click share one path.
void LoginLayout::buttonClicked (juce::Button* b)
{
    if (b == &signUpTab || b == &signInTab)
    {
        signUpTab.setToggleState (b == &signUpTab, juce::dontSendNotification);
        signInTab.setToggleState (b == &signInTab, juce::dontSendNotification);
        checkLayout();
        refreshUI();
        return;
    }

    if (b != &submitButton)
        return;

    if (signUpTab.getToggleState())
        submitSignUp();
    else
        submitSignIn();
}

// Turns "anna-b" into "annab"; checkSignUp refuses a name that this would alter.
juce::String LoginLayout::asIdentifier (const juce::String& text)
{
    return text.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

juce::String LoginLayout::checkSignUp (const juce::String& email, const juce::String& userName,
                                       const juce::String& password, const juce::String& confirmation)
{
    if (email.isEmpty() || ! email.contains ("@") || ! email.contains (".") || email.containsChar (' '))
        return "Invalid Email";

    if (userName.isEmpty() || userName == LoginLayoutDetail::userHint || userName != asIdentifier (userName))
        return "User Name Invalid";

    // Compared before the empty test: two empty passwords match and are reported as missing, while
    // "abc" against an empty confirmation is a mismatch.
    if (password != confirmation)
        return "Passwords Don't Match";

    if (password.isEmpty())
        return "Password Missing";

    return {};
}

void LoginLayout::submitSignUp()
{
    // getValue returns an empty text for a hint, so an untouched field fails the checks instead of
    // sending its hint.
    const auto email = emailField.getValue();
    const auto userName = userField.getValue();

    if (const auto problem = checkSignUp (email, userName, passwordField.getValue(), confirmationField.getValue());
        problem.isNotEmpty())
    {
        fail (problem);
        return;
    }

    showStatusNow ("Signing up...");
    API_Adaptor client;
    if (accept (client.customerRegistration (email, userName, passwordField.getValue())))
        fetchProfile();
}

void LoginLayout::submitSignIn()
{
    // Drops the previous account before asking, whatever the reply turns out to be.
    sharedData->logout();

    showStatusNow ("Signing in...");
    API_Adaptor client;
    if (accept (client.customer_Login (userField.getValue(), passwordField.getValue())))
        fetchProfile();
}

void LoginLayout::showStatusNow (const juce::String& text)
{
    status.setText (text, juce::dontSendNotification);

    // The request that follows holds the message thread: the words go on screen first.
    if (auto* peer = getPeer(); peer != nullptr && isShowing())
        peer->performAnyPendingRepaintsNow();
}

void LoginLayout::fail (const juce::String& why)
{
    status.setText (why, juce::dontSendNotification);
    displayMessageWindow (why);
}

bool LoginLayout::accept (const juce::ValueTree& reply)
{
    // Tested first so that the service's own wording is shown. An invalid tree has no properties
    // and falls through to the next test.
    if (reply.hasProperty ("error_message"))
    {
        fail (reply["error_message"].toString());
        return false;
    }

    // An invalid tree is no reply, an empty reply or one that is not JSON; a reply without the
    // account's id names no account. Nothing at all answering is told apart: the service is
    // away, and trying again now will not help.
    if (! reply.isValid() || VarInt::property (reply, "id", -1) < 1)
    {
        // Reachability is asked about only when the reply is invalid; a valid reply without an id
        // shows that something answered, so it is a "Network Error".
        fail (reply.isValid() || ServiceConnection::isServiceReachable() ? juce::String ("Network Error")
                                                                        : juce::String (ServiceConnection::unreachableText));
        return false;
    }

    status.setText ({}, juce::dontSendNotification);
    displayMessageWindow ("Success!!");
    sharedData->update_VQ_UserData (reply);
    sharedData->saveUserData();
    // From here both password fields read as empty; the request has already had the password. The
    // user field is left alone because fetchProfile may still need it.
    passwordField.showPlaceholder (LoginLayoutDetail::passwordHint);
    confirmationField.showPlaceholder (LoginLayoutDetail::confirmationHint);
    // Only queues the message, so the caller goes on to fetchProfile before listeners hear of it.
    sendChangeMessage();
    return true;
}

void LoginLayout::fetchProfile()
{
    API_Adaptor client;
    auto reply = client.get_VQ_UserInfo (sharedData->getEmail(), true);

    if (reply.isValid() && reply.hasProperty ("userId"))
    {
        sharedData->update_VQ_UserData (reply);
        sharedData->saveUserData();

        // A profile without a name is given the one typed in the form. This must come before
        // checkLayout, which resets the user field.
        if (reply["name"].toString().isEmpty())
        {
            juce::ValueTree info ("userInfo");
            info.setProperty ("name", userField.getValue(), nullptr);
            client.setUserInfo (info);
        }

        checkLayout();
        refreshUI();
        return;
    }

    fail (ServiceConnection::isServiceReachable() ? juce::String ("Network Error") : juce::String (ServiceConnection::unreachableText));
}


