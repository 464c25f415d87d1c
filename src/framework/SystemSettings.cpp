/*
 * Fills the settings in two steps: the constructor sets built-in values, then loadFrom overrides
 * them from an XML file. Each setting is a child element found by its "name" attribute, with its
 * text in "value". They are handled independently, so one that is rejected does not stop the rest.
 */
#include "SystemSettings.h"

#include "BoundedXmlRead.h"
#include "globals.h"

SystemSettings::SystemSettings()
    : placeholderEmail ("guest@harrowmint.software"),
      staffIdentities ({ "staff@harrowmint.software", "support@harrowmint.software" }),
      productsPage ("https://harrowmint.software/products"),
      serviceURL ("https://api.harrowmint.software/")
{
}

juce::File SystemSettings::getDefaultFile()
{
    return SharedFolders::getUserFolder ("Settings").getChildFile ("system.settings");
}

void SystemSettings::loadFrom (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    std::unique_ptr<juce::XmlElement> xml;
    // A failed parse returns before any field is touched.
    if (const auto r = BoundedXmlRead::parseFile (file, maxFileBytes, xml); r.failed())
    {
        juce::Logger::writeToLog ("Ignoring unreadable settings file: " + r.getErrorMessage());
        return;
    }

    if (auto* e = xml->getChildByAttribute ("name", "placeholderEmail"))
        placeholderEmail = e->getStringAttribute ("value", placeholderEmail);

    if (auto* e = xml->getChildByAttribute ("name", "staffIdentities"))
    {
        // The list replaces the built-in one: "a,, b" gives "a" and "b", and an empty value leaves
        // no entries.
        juce::StringArray ids;
        ids.addTokens (e->getStringAttribute ("value"), ",", {});
        ids.trim();
        ids.removeEmptyStrings();
        staffIdentities = ids;
    }

    if (auto* e = xml->getChildByAttribute ("name", "sampleMemoryBudgetMB"))
    {
        // Text that is no number reads as 0, so the check below refuses it too.
        const auto mb = e->getIntAttribute ("value", sampleMemoryBudgetMB);
        if (mb > 0)
            sampleMemoryBudgetMB = mb;
        else
            juce::Logger::writeToLog ("Ignoring a sample memory budget that is not a positive number of MB");
    }

    // Without a "value" attribute this becomes empty, whereas placeholderEmail keeps its current
    // text.
    if (auto* e = xml->getChildByAttribute ("name", "serviceURL"))
        serviceURL = e->getStringAttribute ("value").trim();

    if (auto* e = xml->getChildByAttribute ("name", "productsPage"))
    {
        const juce::URL url (e->getStringAttribute ("value"));
        // The log message leaves out the URL's query parameters.
        if (url.getScheme() == "https")
            productsPage = url;
        else
            juce::Logger::writeToLog ("Ignoring a products page that is not https: " + url.toString (false));
    }
}
