/*
 * Resolves the folders tests use: those of the current run from LUMENARA_TEST_ROOT, which must be
 * set before the first call, and the fixed ones from paths compiled in as macros.
 */
#include "TestFolders.h"

namespace lumenara::test
{

juce::File getTestRoot()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("LUMENARA_TEST_ROOT", {}));
}

juce::File makeTempFolder (const juce::String& name)
{
    // A name already taken gets a number appended, so repeated calls get separate folders.
    auto f = getTestRoot().getChildFile ("work").getNonexistentChildFile (name, {}, false);
    f.createDirectory();
    return f;
}

juce::StringArray filesBelow (const juce::File& root)
{
    juce::StringArray paths;
    for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
        paths.add (f.getRelativePathFrom (root));
    // Sorting, case-sensitively, removes the file system's own order.
    paths.sort (false);
    return paths;
}

juce::File getSharedTestData (const juce::String& relativePath)
{
    auto root = juce::File (LUMENARA_SHARED_TESTDATA_DIR);
    return relativePath.isEmpty() ? root : root.getChildFile (relativePath);
}

juce::File getBinaryDir()
{
    return juce::File (LUMENARA_BINARY_DIR);
}

} // namespace lumenara::test
