/*
 * Converts between a preset in memory and its XML file. For saving, build gathers metadata and
 * encoded state into one tree that write stores; for loading, read yields the tree and decodeState
 * then extracts the bytes. read does not check the state, so a caller must heed decodeState's
 * result as well.
 */
#include "PresetFile.h"

#include "framework/BoundedXmlRead.h"
#include "framework/SafeFileWriter.h"

namespace PresetFile
{

juce::ValueTree build (const juce::ValueTree& meta, const juce::MemoryBlock& state, const juce::String& presetName)
{
    juce::ValueTree preset ("Preset");

    const auto asset = meta.getChildWithName ("asset");
    // A node can have only one parent, so the asset is copied and meta keeps its own.
    preset.addChild (asset.isValid() ? asset.createCopy() : juce::ValueTree ("asset"), -1, nullptr);

    for (int i = 0; i < meta.getNumProperties(); ++i)
    {
        const auto key = meta.getPropertyName (i);
        if (! key.toString().equalsIgnoreCase ("owned") && ! key.toString().equalsIgnoreCase ("state"))
            preset.setProperty (key, meta[key], nullptr);
    }

    // Set after the loop, so the given name replaces a "preset_name" copied from meta.
    preset.setProperty ("state", encodeState (state), nullptr);
    preset.setProperty ("preset_name", presetName, nullptr);
    return preset;
}

juce::String encodeState (const juce::MemoryBlock& state)
{
    // The bytes 0x0A and 0xFF become "0a ff", about three characters per byte.
    return juce::String::toHexString (state.getData(), (int) state.getSize());
}

bool decodeState (const juce::ValueTree& preset, juce::MemoryBlock& state)
{
    state.reset();
    state.loadFromHexString (preset["state"].toString());
    return ! state.isEmpty();
}

juce::Result write (const juce::ValueTree& preset, const juce::File& file)
{
    const auto xml = preset.createXml();
    if (xml == nullptr)
        return juce::Result::fail ("the preset cannot be written as XML");

    return SafeFileWriter::replaceWithText (file, xml->toString());
}

juce::Result read (const juce::File& file, juce::ValueTree& preset)
{
    // Cleared first, so a failed read does not leave the caller with an earlier preset.
    preset = {};

    std::unique_ptr<juce::XmlElement> xml;
    if (const auto r = BoundedXmlRead::parseFile (file, maxFileBytes, xml); r.failed())
        return r;

    if (! xml->hasTagName ("Preset") || xml->getNumAttributes() == 0)
        return juce::Result::fail (file.getFullPathName() + " is not a preset (its root is <" + xml->getTagName() + ">"
                                   + (xml->getNumAttributes() == 0 ? " without attributes)" : ")"));

    preset = juce::ValueTree::fromXml (*xml);
    if (! preset.isValid())
        return juce::Result::fail (file.getFullPathName() + " holds names that are no valid keys");

    return juce::Result::ok();
}

}
