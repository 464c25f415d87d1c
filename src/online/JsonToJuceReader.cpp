#include "JsonToJuceReader.h"

#include "DownloadLocation.h"

#include "framework/BoundedThreadStop.h"
#include "framework/SafeFileWriter.h"
#include "framework/globals.h"

bool JsonToJuceReader::isNestedTooDeeply (const juce::String& text)
{
    // Brackets inside strings do not count; JUCE's parser (and the conversion) recurse once per
    // level, so this walk is what keeps a hostile reply from overflowing the stack.
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)            escaped = false;
            else if (c == '\\')     escaped = true;
            else if (c == '"')      inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > maxNesting)
                return true;
        }
        else if (c == '}' || c == ']')
            --depth;
    }

    return false;
}

JsonToJuceReader::JsonToJuceReader() : juce::Thread ("json reader thread")
{
}

JsonToJuceReader::~JsonToJuceReader()
{
    BoundedThreadStop::stopForDestruction (*this);
}

bool JsonToJuceReader::ReadJson (const juce::String& text, juce::ValueTree& tree)
{
    targetTree = tree;
    parsedJson = juce::var();

    if (isNestedTooDeeply (text))
        return false;

    return juce::JSON::parse (text, parsedJson).wasOk();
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
        juce::CriticalSection unshared;
        const juce::ScopedLock sl (treeLock != nullptr ? *treeLock : unshared);
        ReadObject (parsedJson, targetTree, 0);
    }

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
