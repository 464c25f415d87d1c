/*
 * Loads files only after their type and size have been looked up: readText goes through readWhole,
 * and readWhole through check, so a refused file is never loaded. Failures come back as a message
 * that begins with the path, and the caller's old data or text is cleared first.
 */
#include "BoundedFileRead.h"

#include "TextDecoding.h"

#include <filesystem>
#include <system_error>

juce::Result BoundedFileRead::check (const juce::File& file, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();
    std::error_code error;
    // Symbolic links are followed, so a link is judged by what it points to. The error code
    // overload reports a failed lookup without throwing.
    const auto status = std::filesystem::status (path.toStdString(), error);

    if (error || ! std::filesystem::exists (status))
        return juce::Result::fail (path + ": the file does not exist");

    if (! std::filesystem::is_regular_file (status))
        return juce::Result::fail (path + ": not a regular file (a folder, a device or a pipe), so it is not read");

    // A file of exactly maxBytes passes.
    if (maxBytes >= 0 && file.getSize() > maxBytes)
        return juce::Result::fail (path + ": " + describeSize (file.getSize()) + ", more than the "
                                   + describeSize (maxBytes) + " a file of this kind can need; it is not read");

    return juce::Result::ok();
}

juce::Result BoundedFileRead::readWhole (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    if (auto r = check (file, maxBytes); r.failed())
        return r;

    if (! file.loadFileAsData (data))
        return juce::Result::fail (file.getFullPathName() + ": the file cannot be read");

    return juce::Result::ok();
}

juce::Result BoundedFileRead::readText (const juce::File& file, juce::int64 maxBytes, juce::String& text)
{
    text = {};
    juce::MemoryBlock data;

    if (auto r = readWhole (file, maxBytes, data); r.failed())
        return r;

    text = TextDecoding::decode (data.getData(), data.getSize());
    return juce::Result::ok();
}

juce::String BoundedFileRead::describeSize (juce::int64 bytes)
{
    // From 1048576 bytes up the size is in MB with one decimal: 1572864 gives "1.5 MB", while
    // 1048575 stays in bytes.
    if (bytes >= 1024 * 1024)
        return juce::String ((double) bytes / (1024.0 * 1024.0), 1) + " MB";

    return juce::String (bytes) + " bytes";
}
