/*
 * Turns bytes or a file into a picture: the leading bytes decide the kind, then the whole data
 * goes to the PNG or the JPEG decoder. read() checks the size, looks at the head, takes the whole
 * file into memory and hands it to decode(), which tells the kind again because it can be called
 * on its own. load() turns a failure of read() into a log line.
 */
#include "ImageReader.h"

#include "BoundedFileRead.h"
#include "JpegDecoder.h"
#include "PngDecoder.h"

#include <cstring>

namespace ImageReaderDetail
{
    // The length is compared first, so memcmp never reads past the data: 2 bytes against the 3 of
    // a JPEG's signature give false.
    bool startsWith (const void* data, size_t numBytes, const char* signature, size_t signatureBytes) noexcept
    {
        return numBytes >= signatureBytes && std::memcmp (data, signature, signatureBytes) == 0;
    }

    /** The most bytes that tell the kind: a PNG's signature. */
    constexpr size_t signatureBytes = 8;

    bool isPng (const void* data, size_t numBytes) noexcept
    {
        return startsWith (data, numBytes, "\x89PNG\r\n\x1a\n", signatureBytes);
    }

    bool isJpeg (const void* data, size_t numBytes) noexcept
    {
        return startsWith (data, numBytes, "\xff\xd8\xff", 3);
    }

    /** Why the bytes, of which the first few may be enough, are no picture that is read; ok
        for a PNG or a JPEG. */
    juce::Result checkKind (const void* data, size_t numBytes)
    {
        if (numBytes == 0)
            return juce::Result::fail ("empty, no picture");

        if (isPng (data, numBytes) || isJpeg (data, numBytes))
            return juce::Result::ok();

        if (startsWith (data, numBytes, "GIF8", 4))
            return juce::Result::fail ("a GIF picture; only PNG and JPEG pictures are shown");

        return juce::Result::fail ("not a PNG or JPEG picture");
    }
}

juce::Result ImageReader::decode (const void* data, size_t numBytes, juce::Image& picture)
{
    picture = {};

    // A null pointer counts as no bytes whatever size came with it, so it is never compared or
    // decoded.
    if (data == nullptr)
        numBytes = 0;

    if (auto r = ImageReaderDetail::checkKind (data, numBytes); r.failed())
        return r;

    if (ImageReaderDetail::isPng (data, numBytes))
        return PngDecoder::decode (data, numBytes, picture);

    return JpegDecoder::decode (data, numBytes, picture);
}

juce::Result ImageReader::read (const juce::File& file, juce::Image& picture)
{
    // Emptied before the first check, so that an early failure leaves no previous picture with the
    // caller.
    picture = {};

    if (auto r = BoundedFileRead::check (file, maxFileBytes); r.failed())
        return r;

    // The kind is told by the first bytes: a large file that is no picture is refused without
    // being read whole.
    {
        juce::FileInputStream in (file);
        if (in.failedToOpen())
            return juce::Result::fail (file.getFullPathName() + ": the file cannot be read");

        char head[ImageReaderDetail::signatureBytes];
        const auto got = in.read (head, (int) sizeof (head));

        // A short file is judged by the bytes it has; a negative count becomes 0, as it would turn
        // into a huge size_t.
        if (auto r = ImageReaderDetail::checkKind (head, (size_t) juce::jmax (0, got)); r.failed())
            return juce::Result::fail (file.getFullPathName() + ": " + r.getErrorMessage());
    }

    juce::MemoryBlock data;

    // The limit is given again, as the file may have grown since its size was checked.
    if (auto r = BoundedFileRead::readWhole (file, maxFileBytes, data); r.failed())
        return r;

    if (auto r = decode (data.getData(), data.getSize(), picture); r.failed())
        return juce::Result::fail (file.getFullPathName() + ": " + r.getErrorMessage());

    return juce::Result::ok();
}

juce::Image ImageReader::load (const juce::File& file)
{
    juce::Image picture;

    if (auto r = read (file, picture); r.failed())
        juce::Logger::writeToLog ("Picture " + r.getErrorMessage() + "; not shown");

    return picture;
}
