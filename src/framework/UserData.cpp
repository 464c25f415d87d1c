/*
 * Keeps the user's data in one value tree: account fields are its properties, product and window
 * records its children. load() fills the tree from disk or starts an empty one, the other methods
 * work on it in memory, and changes reach the file only when save() writes the whole tree. Record
 * names pass through idFromName() on both writing and reading, so they match.
 */
#include "UserData.h"

#include "SafeFileWriter.h"
#include "StrictTreeReader.h"
#include "VarInt.h"

namespace
{
    juce::Identifier idFromName (const juce::String& name)
    {
        // Spaces and punctuation drop out, so "My Synth 2" becomes "MySynth2". The fallback is
        // needed because an Identifier must not be empty.
        auto filtered = name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
        return filtered.isEmpty() ? juce::Identifier ("unnamed") : juce::Identifier (filtered);
    }
}

UserData::UserData (const SystemSettings& s, juce::String productName, double version)
    : settings (s), productId (idFromName (productName).toString()), productVersion (version)
{
}

const juce::StringArray& UserData::getAccountKeys()
{
    static const juce::StringArray keys { "id", "email", "name", "user_name", "balance" };
    return keys;
}

void UserData::load (const juce::File& userFile, juce::String& workingDirectory)
{
    if (! userFile.existsAsFile())
        if (auto r = SafeFileWriter::replaceWithData (userFile, nullptr, 0); r.failed())
            juce::Logger::writeToLog (r.getErrorMessage());

    juce::MemoryBlock data;
    // A file of zero bytes, such as the one just created, does not count as damaged: it skips the
    // parse and no copy is kept.
    if (userFile.loadFileAsData (data) && data.getSize() > 0)
    {
        tree = readWholeValueTree (data.getData(), data.getSize());

        if (! tree.isValid() || tree.getType() != juce::Identifier ("userData"))
        {
            const auto kept = userFile.getSiblingFile (userFile.getFileName() + ".unreadable");
            juce::Logger::writeToLog ("The user file " + userFile.getFullPathName() + " cannot be read; it is kept as "
                                      + kept.getFullPathName() + " and an empty one is used");
            userFile.copyFileTo (kept);
            // Made invalid so that the check below starts a fresh root; a valid tree of another
            // type would otherwise stay in use.
            tree = {};
        }
    }

    if (! tree.isValid())
        tree = juce::ValueTree ("userData");

    if (tree.hasProperty ("directory"))
    {
        // The caller's folder stays unless the stored one still exists. The absolute-path test
        // comes first because juce::File expects a full path.
        const auto dir = tree["directory"].toString();
        if (juce::File::isAbsolutePath (dir) && juce::File (dir).isDirectory())
            workingDirectory = dir;
    }

    getProductNode().setProperty ("version", (double) (float) productVersion, nullptr);
}

juce::Result UserData::save (const juce::File& userFile, const juce::String& workingDirectory)
{
    tree.setProperty ("directory", workingDirectory, nullptr);

    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return SafeFileWriter::replaceWithData (userFile, out.getData(), out.getDataSize());
}

int UserData::getUserId() const
{
    // An id that is missing or does not fit an int gives -1, which is_Logged_In() takes as signed
    // out.
    return VarInt::property (tree, "id", -1);
}

juce::String UserData::getEmail() const
{
    return tree.getProperty ("email", settings.placeholderEmail).toString();
}

juce::String UserData::getUserName() const
{
    if (tree.hasProperty ("name"))
        return tree["name"].toString();
    return tree.getProperty ("user_name", juce::String()).toString();
}

float UserData::getUserBalance() const
{
    return is_Logged_In() ? (float) tree.getProperty ("balance", 0.0) : 0.0f;
}

void UserData::setUserBalance (int balance)
{
    tree.setProperty ("balance", balance, nullptr);
}

void UserData::logout()
{
    // Fetched before the clearing: this handle keeps the node alive while the tree drops its
    // children.
    const auto product = getProductNode();
    tree.removeAllChildren (nullptr);
    tree.removeAllProperties (nullptr);
    tree.appendChild (product, nullptr);
}

bool UserData::isUserAdmin() const
{
    // Without a stored address getEmail() would return the placeholder, which must not be compared
    // with the staff list.
    if (! tree.hasProperty ("email"))
        return false;

    const auto email = getEmail().trim();
    for (auto& identity : settings.staffIdentities)
        if (email.equalsIgnoreCase (identity))
            return true;

    return false;
}

void UserData::update_VQ_UserData (const juce::ValueTree& reply)
{
    for (auto& key : getAccountKeys())
        if (reply.hasProperty (key))
            tree.setProperty (key, reply[key], nullptr);

    for (auto child : reply)
    {
        auto existing = tree.getChildWithName (child.getType());
        if (existing.isValid())
            tree.removeChild (existing, nullptr);
        // A copy, because a node has only one parent: appending the reply's own child would take
        // it out of the reply during this loop.
        tree.appendChild (child.createCopy(), nullptr);
    }
}

juce::ValueTree UserData::getProductNode()
{
    return tree.getOrCreateChildWithName (productId, nullptr);
}

juce::Rectangle<int> UserData::getSavedBounds (const juce::String& name) const
{
    // Without a record the node is invalid and both reads give 0, so the rectangle is empty.
    auto node = tree.getChildWithName (idFromName (name));
    return { 0, 0, (int) node.getProperty ("width", 0), (int) node.getProperty ("height", 0) };
}

void UserData::setSavedBounds (const juce::String& name, juce::Rectangle<int> bounds)
{
    auto node = tree.getOrCreateChildWithName (idFromName (name), nullptr);
    node.setProperty ("width", bounds.getWidth(), nullptr);
    node.setProperty ("height", bounds.getHeight(), nullptr);
}
