/*
 * Fetches one address into a temporary file and moves that over the target once it is complete.
 * run() calls transfer(), which records failures through fail(), then publishes the outcome and
 * tells the listener. streamLock guards both the failure text and the stream pointer, which the
 * destructor uses to break off a blocked transfer before it waits for the thread.
 */
#include "ServiceDownload.h"

#include "ServiceStream.h"

#include "framework/FolderCreation.h"

ServiceDownload::ServiceDownload (juce::URL a, juce::File t, juce::URL::DownloadTaskListener& l, int timeout)
    : juce::Thread ("Service download"), address (std::move (a)), target (std::move (t)), listener (l), timeoutMs (timeout)
{
    targetLocation = target;
}

ServiceDownload::~ServiceDownload()
{
    // The exit flag comes first: transfer() tests it under the same lock before it sets stream, so
    // either it stops there or its stream is cancelled here.
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl (streamLock);
        if (stream != nullptr)
            stream->cancel();
    }
    waitForThreadToExit (-1);
}

void ServiceDownload::start()
{
    startThread();
}

juce::String ServiceDownload::getError() const
{
    const juce::ScopedLock sl (streamLock);
    return failure;
}

void ServiceDownload::fail (const juce::String& why)
{
    const juce::ScopedLock sl (streamLock);
    failure = why;
}

void ServiceDownload::run()
{
    const auto ok = transfer();

    // Base-class fields, for callers that ask the task itself.
    finished = true;
    this->error = ! ok;

    if (! threadShouldExit())
    {
        // Set before the callback so that succeeded() already answers inside finished(). A
        // cancelled download skips both, yet still becomes done.
        success = ok;
        listener.finished (this, ok);
    }

    done = true;
}

bool ServiceDownload::transfer()
{
    ServiceStream connection (address, false, timeoutMs);

    {
        const juce::ScopedLock sl (streamLock);
        if (threadShouldExit())
            return false;
        stream = &connection;
    }

    // Declared after connection and so destroyed before it: the pointer is cleared on every later
    // return while its target still exists.
    struct Detach
    {
        ServiceDownload& owner;
        ~Detach() { const juce::ScopedLock sl (owner.streamLock); owner.stream = nullptr; }
    } detach { *this };

    if (! connection.connect (nullptr) || threadShouldExit())
    {
        fail (connection.getError());
        return false;
    }

    auto& web = connection.getStream();
    httpCode = web.getStatusCode();
    if (httpCode < 200 || httpCode >= 300)
    {
        fail ("HTTP " + juce::String (httpCode) + " from " + address.toString (false));
        return false;
    }

    contentLength = web.getTotalLength();
    if (contentLength > maxFileBytes)
    {
        fail (address.toString (false) + " is too large (" + juce::String (contentLength) + " bytes)");
        return false;
    }

    // Other downloads may be making the same parent folders at this moment.
    if (FolderCreation::createFolder (target.getParentDirectory()).failed())
    {
        fail ("cannot create " + target.getParentDirectory().getFullPathName());
        return false;
    }

    // Its destructor deletes the temporary file on the early returns.
    juce::TemporaryFile temp (target);
    {
        // The inner block closes the file before the move below, since Windows would refuse to
        // move a file that is still open.
        auto out = temp.getFile().createOutputStream (32768);
        if (out == nullptr)
        {
            fail ("cannot write " + temp.getFile().getFullPathName());
            return false;
        }

        juce::HeapBlock<char> buffer (32768);
        listener.progress (this, 0, contentLength);

        while (! web.isExhausted() && ! threadShouldExit())
        {
            const auto n = web.read (buffer.get(), 32768);
            if (n <= 0)
                break;

            if (! out->write (buffer.get(), (size_t) n))
            {
                fail ("cannot write " + temp.getFile().getFullPathName());
                return false;
            }

            downloaded += n;
            if (downloaded > maxFileBytes)
            {
                fail (address.toString (false) + " is larger than " + juce::String (maxFileBytes) + " bytes");
                return false;
            }

            listener.progress (this, downloaded, contentLength);
        }

        // Tested before the length so that a cancelled transfer is not recorded as cut short.
        if (threadShouldExit())
            return false;

        // 1000 bytes announced and 900 received fails here; an unknown length is -1 and leaves the
        // decision to isError().
        if (web.isError() || (contentLength >= 0 && downloaded != contentLength))
        {
            fail (address.toString (false) + " was cut short (" + juce::String (downloaded) + " bytes)");
            return false;
        }

        // Writes are buffered, so a full disk may show up only at the flush.
        out->flush();
        if (out->getStatus().failed())
        {
            fail (out->getStatus().getErrorMessage());
            return false;
        }
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        fail ("cannot move the download into " + target.getFullPathName());
        return false;
    }

    return true;
}
