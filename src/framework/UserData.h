#pragma once

#include "SystemSettings.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

/** The signed-in user's data: account fields from the service, per-product nodes, saved
    window sizes and the working folder, kept in Settings/"user" as a binary value tree. */
class UserData
{
public:
    UserData (const SystemSettings&, juce::String productName, double productVersion);

    /** Reads the file (creating an empty one on first start). A truncated or unreadable file
        leaves an empty tree and is kept untouched beside the new one as "user.unreadable". */
    void load (const juce::File& userFile, juce::String& workingDirectory);

    /** Writes the tree with the working folder, safely (see SafeFileWriter). */
    juce::Result save (const juce::File& userFile, const juce::String& workingDirectory);

    juce::ValueTree getTree() const { return tree; }

    int getUserId() const;
    bool is_Logged_In() const { return getUserId() != -1; }
    juce::String getEmail() const;
    juce::String getUserName() const;
    float getUserBalance() const;
    void setUserBalance (int);
    /** Forgets the account: every property and child but this product's own installed record,
        which is no account's (the update panel reads the installed version from it). */
    void logout();
    bool isUserAdmin() const;

    /** Merges a reply about the signed-in user. Only the account keys are kept, so nothing else
        a reply carries (a session token, say) lands in the file; a child replaces an earlier
        child of the same type instead of piling up. */
    void update_VQ_UserData (const juce::ValueTree& reply);

    juce::ValueTree getProductNode();
    juce::Rectangle<int> getSavedBounds (const juce::String& name) const;
    void setSavedBounds (const juce::String& name, juce::Rectangle<int>);

    /** The account keys a service reply may set. */
    static const juce::StringArray& getAccountKeys();

private:
    const SystemSettings& settings;
    juce::String productId;
    double productVersion;
    juce::ValueTree tree { "userData" };
};
