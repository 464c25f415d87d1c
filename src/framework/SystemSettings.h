#pragma once

#include <juce_core/juce_core.h>

/** Values the system used to have built in, now read from Settings/"system.settings" (an XML
    file of properties) so that they can be changed without a new build. A missing file or key
    gives the built-in default. */
class SystemSettings
{
public:
    SystemSettings();

    /** Reads the file; a missing or unreadable file keeps the defaults (and says so in the log
        when the file exists but cannot be read). */
    void loadFrom (const juce::File& file);

    /** The address that stands for "no user signed in". */
    juce::String placeholderEmail;

    /** Accounts that see the staff tools, compared exactly (ignoring case) with the e-mail. */
    juce::StringArray staffIdentities;

    /** The maker's products page, opened by the "Download Plugins" command; https only. */
    juce::URL productsPage;

    /** The base address of the maker's service API ("serviceURL"); every endpoint path is
        appended to it. The environment variable LUMENARA_SERVICE_URL replaces it; an empty
        text switches the service off. The online client accepts it only as https, or as plain
        http to this machine (a local stand-in). */
    juce::String serviceURL;

    /** The sample memory one instrument may take, in MB ("sampleMemoryBudgetMB"); an
        instrument that would take more is refused before its audio is read. */
    int sampleMemoryBudgetMB = 4096;

    juce::int64 getSampleMemoryBudget() const noexcept { return juce::int64 (sampleMemoryBudgetMB) * 1024 * 1024; }

    static juce::File getDefaultFile();

    /** The largest settings file read: a handful of lines are all it holds. */
    static constexpr juce::int64 maxFileBytes = 1024 * 1024;
};
