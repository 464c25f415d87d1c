/*
 * Converts JSON text into a value tree in two stages: the text is rewritten, checked and parsed
 * into parsedJson, then ReadObject and ReadArray call each other to copy that value into
 * targetTree. The second stage runs either at once on the calling thread, without the tree lock,
 * or in run() on the reader's own thread. Both stages share the same members, so ReadJson must
 * have returned true before the thread starts and must not be called again while it runs.
 */
#include "JsonToJuceReader.h"

#include "DownloadLocation.h"
#include "JsonTextRewrite.h"

#include "framework/BoundedThreadStop.h"
#include "framework/SafeFileWriter.h"
#include "framework/globals.h"

JsonToJuceReader::JsonToJuceReader() : juce::Thread ("json reader thread")
{
}

JsonToJuceReader::~JsonToJuceReader()
{
    // run() uses parsedJson and targetTree, which are destroyed right after this body, so the
    // thread has to be dealt with here.
    BoundedThreadStop::stopForDestruction (*this);
}

bool JsonToJuceReader::ReadJson (const juce::String& text, juce::ValueTree& tree)
{
    // A ValueTree is a reference-counted handle, so filling targetTree later fills the caller's
    // tree.
    targetTree = tree;
    // Cleared before the checks, so that after a refusal there is only a void value, from which
    // ReadObject converts nothing.
    parsedJson = juce::var();
    // The rewrite has to precede the check, which refuses whole parts beyond 64 bits:
    // 9223372036854775808 becomes 9.223372036854775808e18 and passes.
    const auto readable = JsonTextRewrite::forJuceParser (text);
    error = JsonTextCheck::whyRefused (readable);

    if (error.isNotEmpty())
        return false;

    if (juce::JSON::parse (readable, parsedJson).failed())
    {
        parsedJson = juce::var();
        error = "is not JSON";
        return false;
    }

    return true;
}

bool JsonToJuceReader::ReadJsonSynchronous (const juce::String& text, juce::ValueTree& tree)
{
    if (! ReadJson (text, tree))
        return false;

    ReadObject (parsedJson, targetTree, 0);
    return true;
}

void JsonToJuceReader::run()
{
    {
        // Stands in when no tree lock was set, as ScopedLock needs one to hold.
        juce::CriticalSection unshared;
        const juce::ScopedLock sl (treeLock != nullptr ? *treeLock : unshared);
        ReadObject (parsedJson, targetTree, 0);
    }

    // Sent after the block has released the tree lock, so a listener can take that lock to read
    // the tree.
    sendChangeMessage();
}

bool JsonToJuceReader::saveToFile()
{
    // The names come from the service: they may only name a file in the folder.
    const auto artist = DownloadLocation::makeFileSafe (targetTree["Artist"].toString());
    const auto fileName = DownloadLocation::makeFileSafe (targetTree["filename"].toString());
    if (artist.isEmpty() || fileName.isEmpty())
        return false;

    const auto folder = SharedFolders::getUserRoot().getChildFile ("TrackData");
    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    juce::MemoryOutputStream data;
    targetTree.writeToStream (data);
    if (SafeFileWriter::replaceWithData (folder.getChildFile (artist + "_" + fileName), data.getData(), data.getDataSize()).failed())
        return false;

    // Reached only once the file is written: a failed save keeps the previous path and sends no
    // message.
    savedPath = targetTree["path"].toString();
    sendChangeMessage();
    return true;
}

bool JsonToJuceReader::ReadObject (const juce::var& value, juce::ValueTree& tree, juce::uint16 depth)
{
    if (auto* object = value.getDynamicObject())
    {
        const auto& members = object->getProperties();

        for (int i = members.size(); --i >= 0;)
        {
            const auto name = members.getName (i);
            const auto& member = members.getValueAt (i);

            if (member.isArray())
            {
                AddChildToTree (name, tree);
                // appendChild puts the new child last, so this handle refers to it and the
                // recursion fills it in place.
                auto child = tree.getChild (tree.getNumChildren() - 1);
                ReadArray (member, child, (juce::uint16) (depth + 1));
            }
            else if (member.getDynamicObject() != nullptr)
            {
                AddChildToTree (name, tree);
                auto child = tree.getChild (tree.getNumChildren() - 1);
                ReadObject (member, child, (juce::uint16) (depth + 1));
            }
            else
            {
                // The value keeps its type here, unlike an array's elements, which become text.
                tree.setProperty (name, member, nullptr);
            }
        }

        return true;
    }

    if (value.isArray())
        return ReadArray (value, tree, depth);

    return false;
}

bool JsonToJuceReader::ReadArray (const juce::var& value, juce::ValueTree& tree, juce::uint16 depth)
{
    if (const auto* elements = value.getArray())
    {
        for (int i = 0; i < elements->size(); ++i)
        {
            const auto& element = elements->getReference (i);

            if (element.getDynamicObject() != nullptr)
            {
                AddChildToTree ("object", tree);
                auto child = tree.getChild (tree.getNumChildren() - 1);
                ReadObject (element, child, (juce::uint16) (depth + 1));
            }
            else if (element.isArray())
            {
                AddChildToTree ("array", tree);
                auto child = tree.getChild (tree.getNumChildren() - 1);
                ReadArray (element, child, (juce::uint16) (depth + 1));
            }
            else
            {
                // The index counts objects and arrays too, so [[7], "a", {}, 3] gives the
                // properties "1" and "3", with gaps between the names.
                AddPropertyToTree (juce::String (i), element, tree);
            }
        }
    }

    return true;
}

void JsonToJuceReader::AddChildToTree (const juce::Identifier& type, juce::ValueTree& tree)
{
    tree.appendChild (juce::ValueTree (type), nullptr);
}

void JsonToJuceReader::AddPropertyToTree (const juce::String& name, const juce::var& value, juce::ValueTree& tree)
{
    tree.setProperty (name, value.toString(), nullptr);
}
