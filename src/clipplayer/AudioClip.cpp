/*
 * Holds a stereo clip that is read from an audio file, brought to the player's sample rate,
 * levelled, faded and summed up as RMS cells for drawing. A load runs on the object's own thread
 * or, if synchronous, on the caller's: loadFileToClip() names the file, loadToBuffer() reads it
 * under the lock and only then clears the loading flag, which the level readers check first. One
 * lock guards the buffer and the levels, fileLock the file's name and the load error; where both
 * are held, fileLock is taken second. The running loader must be stopped before the lock is taken,
 * since it may be waiting for that lock itself.
 */
#include "AudioClip.h"

#include "dsp/LiveResampler.h"
#include "framework/AudioFileOpener.h"
#include "framework/BoundedThreadStop.h"
#include "framework/DecodedAudioLimit.h"
#include "framework/globals.h"

namespace AudioClipDetail
{
    /** Only downloads are ever previews of a store clip: a file named like one elsewhere (the
        user's own folders) is the user's and stays. */
    bool isDownloaded (const juce::File& f)
    {
        // A file in any subfolder counts too. The answer decides whether loadFileToClip() may
        // delete a preview.
        for (const auto& root : { SharedFolders::getUserFolder ("Downloads"), SharedFolders::getMachineFolder ("Downloads") })
            if (f.isAChildOf (root))
                return true;
        return false;
    }

    /** Passes everything on to a stream it does not own. */
    struct ForwardingStream final : juce::OutputStream
    {
        // Only a reference is kept, so the wrapped stream must outlive this one.
        explicit ForwardingStream (juce::OutputStream& o) : out (o) {}
        void flush() override                        { out.flush(); }
        bool setPosition (juce::int64 p) override    { return out.setPosition (p); }
        juce::int64 getPosition() override           { return out.getPosition(); }
        bool write (const void* d, size_t n) override { return out.write (d, n); }

        juce::OutputStream& out;
    };
}

AudioClip::AudioClip() : juce::Thread ("Clip Loader")
{
}

AudioClip::AudioClip (const juce::File& f) : AudioClip()
{
    // The load runs in the background: the constructor returns before the frames are there.
    loadFileToClip (f, false);
}

AudioClip::~AudioClip()
{
    // The loader writes to the members, so it has to end before they are destroyed.
    BoundedThreadStop::stopForDestruction (*this, 4000);
}

//==============================================================================
juce::File AudioClip::getFile() const
{
    const juce::ScopedLock sl (fileLock);
    return file;
}

juce::File AudioClip::getLoadedFile() const
{
    // This asks whether the named file is on disk now, not whether its frames are in: while a load
    // runs, its file is already returned.
    const auto f = getFile();
    return f.existsAsFile() ? f : juce::File();
}

juce::int64 AudioClip::convertedLength (juce::int64 fileLength, double fileRate, double clipRate) noexcept
{
    if (fileRate <= 0.0 || fileRate == clipRate)
        return fileLength;

    // Rounded up, so that the last part of a sample keeps its place: 1000 frames at 44100 Hz
    // become 1088.4 at 48000 Hz, hence 1089.
    return (juce::int64) std::ceil ((double) fileLength / fileRate * clipRate);
}

juce::String AudioClip::getLoadError() const
{
    const juce::ScopedLock sl (fileLock);
    return loadError;
}

void AudioClip::setLoadError (const juce::String& message)
{
    const juce::ScopedLock sl (fileLock);
    loadError = message;
}

//==============================================================================
bool AudioClip::loadFileToClip (const juce::File& f, bool synchronous)
{
    loading = true;

    // The name alone decides, so a file whose contents changed on disk is not read again until
    // clear() or setBuffer() has forgotten the name.
    if (f == getFile())
    {
        // The same file again: a load of it that still runs goes on.
        if (! isThreadRunning())
            loading = false;
        return true;
    }

    if (! f.existsAsFile())
    {
        loading = false;
        clear();
        // Set after clear(), which empties the error along with the file's name.
        setLoadError (f.getFullPathName() + ": the file does not exist");
        return false;
    }

    // For "kick.wav" this is "kick_p.mp3" in the same folder, which has no more use once the full
    // clip is there.
    const auto preview = f.getSiblingFile (f.getFileNameWithoutExtension() + "_p.mp3");
    if (preview.existsAsFile() && AudioClipDetail::isDownloaded (preview))
        preview.deleteFile();

    if (synchronous)
    {
        stopLoader();
        {
            const juce::ScopedLock sl (fileLock);
            file = f;
        }
        // Set again because the load just stopped may have finished, or been refused, and cleared
        // the flag on its way out.
        loading = true;
        loadToBuffer();
        // True means that the load was run, not that it worked: a refused file leaves an empty
        // clip and its reason in getLoadError().
        return true;
    }

    startLoaderFor (f);
    return true;
}

bool AudioClip::loadFileToClip (const juce::String& path)
{
    loading = true;
    return loadFileToClip (juce::File (path), false);
}

void AudioClip::startLoaderFor (const juce::File& f)
{
    // One load at a time: a running one is stopped (it ends at its next block) and the clip
    // ends with the buffer of the file it names.
    stopLoader();

    {
        // The new name is set only after the old load has ended. A load that is refused calls
        // clear(), which would otherwise wipe the new name.
        const juce::ScopedLock sl (fileLock);
        file = f;
    }

    loading = true;
    startThread (juce::Thread::Priority::normal);
}

void AudioClip::stopLoader()
{
    // The loader can get here itself, and a thread that waited for its own end would wait in vain.
    if (isThreadRunning() && juce::Thread::getCurrentThread() != this)
        BoundedThreadStop::stop (*this, -1);
}

void AudioClip::run()
{
    if ((isLoading() || buffer.getNumSamples() == 0) && getFile().existsAsFile())
        loadToBuffer();

    sendChangeMessage();
}

void AudioClip::loadToBuffer()
{
    // One copy of the name serves the whole load, so the checks, the reading and the error
    // messages all speak of the same file.
    const auto source = getFile();
    if (! source.existsAsFile())
    {
        loading = false;
        return;
    }

    loading = true;

    // Readers see the clip only once it is complete and the lock is free again, so the
    // audio thread's first block after the load can play it.
    if (readLocked (source))
    {
        // On false the flag is left as it stands: a refusal has cleared it already, and after a
        // stop it is for the caller that stopped the load to set it.
        loading = false;
        sendChangeMessage();
    }
}

bool AudioClip::readLocked (const juce::File& source)
{
    // Held for the whole load. JUCE's lock is re-entrant, so clear(), addFades() and storeCache()
    // can take it again on this thread.
    const juce::ScopedLock sl (lock);

    // A file that cannot be played leaves the clip empty and says why: the load ends here,
    // whatever the file claims.
    const auto refuse = [this] (const juce::String& why)
    {
        // The flag goes first, because on the loader's thread clear() returns without doing
        // anything while a load is on; the reason goes last, because clear() empties it.
        loading = false;
        clear();
        setLoadError (why);
        return false;
    };

    AudioFileOpener::Opened opened;
    if (const auto r = AudioFileOpener::open (source, opened); r.failed())
        return refuse (r.getErrorMessage());

    auto& reader = *opened.reader;
    const auto rate = (double) getSampleRate();
    const auto converted = convertedLength (opened.frames, reader.sampleRate, rate);

    // Both lengths count, as the conversion can lengthen a clip: a file at 22050 Hz doubles at
    // 44100 Hz. The check comes before the lengths are narrowed to int.
    if (opened.frames > maxLength || converted > maxLength)
        return refuse (source.getFullPathName() + ": " + juce::String ((double) converted / juce::jmax (1.0, rate) / 60.0, 1)
                       + " minutes long, longer than the " + juce::String ((double) maxLength / juce::jmax (1.0, rate) / 60.0, 1)
                       + " minutes a clip holds at " + juce::String ((int) rate) + " Hz");

    const auto fileLength = (int) opened.frames;
    const auto clipLength = (int) converted;
    const auto resampled = reader.sampleRate != rate;

    // Two channels of floats at the file's rate and, while they are converted, at the clip's:
    // a few kilobytes of constant FLAC blocks can claim hours.
    const auto bytes = 2 * (juce::int64) sizeof (float) * ((juce::int64) fileLength + (resampled ? (juce::int64) clipLength : 0));
    // Each stereo frame takes 8 bytes. A minute at 48000 Hz for a clip at 44100 Hz needs (2880000
    // + 2646000) * 8 = 44208000 bytes; with equal rates only the file's own frames count.
    if (const auto r = DecodedAudioLimit::check (source, bytes, "as a clip, its frames"); r.failed())
        return refuse (r.getErrorMessage());

    try
    {
        // The last argument keeps memory that is already large enough instead of allocating it
        // anew.
        buffer.setSize (2, fileLength, false, false, true);
    }
    catch (const std::bad_alloc&)
    {
        return refuse (source.getFullPathName() + ": there is not enough memory for its " + juce::String (fileLength) + " frames");
    }

    buffer.clear();
    // Until the frames are complete the clip has no length, so a load that is stopped halfway
    // leaves nothing to play.
    length = 0;

    auto* thread = juce::Thread::getCurrentThread();
    for (int start = 0; start < fileLength; start += readBlockSize)
    {
        // There is a current thread only on threads that JUCE started. A synchronous load on
        // another one, such as the message thread, has no exit flag to ask and runs to its end.
        if (thread != nullptr && thread->threadShouldExit())
            return false;

        const auto n = juce::jmin (readBlockSize, fileLength - start);
        // With both channels asked for, JUCE copies a mono file's only channel to the left and the
        // right.
        reader.read (&buffer, start, n, start, true, true);
    }

    if (resampled)
    {
        try
        {
            // The file's frames are moved aside, not copied: only they and the clip at its rate
            // are held at once.
            auto fileFrames = std::move (buffer);
            buffer.setSize (2, clipLength, false, true, false);

            LiveResampler resampler;
            resampler.prepareToPlay ((int) rate);
            resampler.resampleUsingLagrange (fileFrames, buffer);
        }
        catch (const std::bad_alloc&)
        {
            return refuse (source.getFullPathName() + ": there is not enough memory to convert its rate to " + juce::String ((int) rate) + " Hz");
        }

        // The conversion runs in one go without looking at the exit flag, so a stop that came
        // meanwhile is noticed here, with the length still 0.
        if (thread != nullptr && thread->threadShouldExit())
            return false;
    }

    length = clipLength;
    setLoadError ({});

    // Clips of a minute or longer keep the level they were recorded at.
    if (clipLength < 60.0 * rate)
        normalise (clipLength);

    // The order counts: the levels are taken last so that they show the frames as they will be
    // played, after gain and fades.
    addFades();
    // buildCachedArray() would return at once here, as the loading flag is still set. A resolution
    // of 0, as clear() leaves it, stores nothing, and the first getCachedRMS() builds the cells
    // instead.
    storeCache (cacheResolution.load());

    // This is called on the loading thread with the lock held and the loading flag set. A callback
    // that waits for another thread which needs this lock would never return.
    if (onBufferReady != nullptr)
        onBufferReady (clipLength);

    return true;
}

void AudioClip::normalise (int numSamples)
{
    // The loudest sample by size, so that material with a deeper trough than peak is neither
    // clipped nor turned upside down.
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        peak = juce::jmax (peak, buffer.getMagnitude (c, 0, numSamples));

    // Silence has no gain that would bring it to the target, and the division below would be by
    // zero.
    if (peak == 0.0f)
        return;

    // The target is about 3 dB below full scale: a peak of 0.5 gets a gain of 1.414. A peak of
    // 0.005 would need 141.4, which is over the limit of 100, so near-silence is left alone
    // instead of having its noise raised.
    const auto gain = 0.707f / peak;
    if (gain <= 100.0f)
        buffer.applyGain (0, numSamples, gain);
}

void AudioClip::addFades()
{
    const juce::ScopedLock sl (lock);

    const auto n = length.load();
    const auto f = getSampleRate() * 10.0f / 1000.0f;
    const auto fadeLength = (int) f;

    // A fade lasts 10 ms, 441 samples at 44100 Hz, and both must fit without overlapping: a clip
    // of fewer than 882 samples stays as it is.
    if (2.0f * f > (float) n || fadeLength < 1 || buffer.hasBeenCleared() || buffer.getNumChannels() == 0)
        return;

    auto sounds = [this] (int index)
    {
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            if (buffer.getSample (c, index) != 0.0f)
                return true;
        return false;
    };

    // An end is faded only if one of its channels starts or stops away from zero, where it would
    // click. Both answers are taken before the loop changes any sample, so that the channels are
    // treated alike.
    const auto fadeIn = sounds (0);
    const auto fadeOut = sounds (n - 1);
    const auto outStart = (int) ((float) n - f);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* d = buffer.getWritePointer (c);
        for (int k = 0; k < fadeLength; ++k)
        {
            // With 441 samples the factors rise from 0 to 440/441, and those of the fade-out fall
            // from 1 to 1/441 on the clip's last sample.
            if (fadeIn)
                d[k] *= (float) k / (float) fadeLength;
            if (fadeOut)
                d[outStart + k] *= 1.0f - (float) k / (float) fadeLength;
        }
    }
}

//==============================================================================
void AudioClip::clear()
{
    if (juce::Thread::getCurrentThread() != this)
    {
        loading = false;
        stopLoader();
    }

    const juce::ScopedLock sl (lock);

    // The flag can be set here on the loader's own thread, or because another thread has just
    // begun a new load. The clip belongs to that load then and is not emptied.
    if (isLoading())
        return;

    buffer.setSize (2, 0);
    length = 0;
    // 0 stands for no cells: getCachedRMS() then builds them at the span it is asked for, and
    // rebuildCacheRegion() falls back to 512 samples a cell.
    cacheResolution = 0.0f;
    leftLevels.clearQuick();
    rightLevels.clearQuick();

    {
        const juce::ScopedLock fl (fileLock);
        // With the name gone, loading the same file again really reads it.
        file = juce::File();
        loadError.clear();
    }

    sendChangeMessage();
}

void AudioClip::setBuffer (const juce::AudioBuffer<float>& source)
{
    stopLoader();

    {
        const juce::ScopedLock sl (lock);
        buffer.makeCopyOf (source);
        length = source.getNumSamples();
        loading = false;

        const juce::ScopedLock fl (fileLock);
        // The frames no longer come from a file, so saveScene() has no path to store for them.
        file = juce::File();
    }

    addFades();
    rebuildCacheRegion (0, length.load());
}

void AudioClip::setLength (int newLength, bool clearContent)
{
    newLength = juce::jmax (0, newLength);

    // Within the room the buffer has, nothing moves: the audio thread may change the length
    // of a recording without waiting for anybody.
    if (newLength > buffer.getNumSamples() || buffer.getNumChannels() != 2)
    {
        const juce::ScopedLock sl (lock);

        // Room to grow into by doubling, so that a recording that keeps growing does not
        // reallocate at every measure.
        const auto room = juce::jmax (newLength, 2 * buffer.getNumSamples());
        // The buffer may thus be larger than the clip, and only the length tells where the clip
        // ends. A buffer of 100000 samples asked for 100001 grows to 200000.
        buffer.setSize (2, room, ! clearContent, true, false);
    }

    // Spare room can still hold old frames: a clip cut from 1000 samples to 400 and then set to
    // 600 needs 400 to 599 silenced.
    const auto old = length.load();
    if (clearContent)
        buffer.clear();
    else if (newLength > old)
        for (int c = 0; c < 2; ++c)
            buffer.clear (c, old, newLength - old);

    // Stored last, so that the added stretch is silent before it counts as part of the clip.
    length = newLength;
}

void AudioClip::reserve (int numSamples)
{
    // Only the room grows, never the length. Later setLength() calls that stay within it need no
    // lock, which suits a recording on the audio thread.
    const juce::ScopedLock sl (lock);
    if (numSamples > buffer.getNumSamples())
        buffer.setSize (2, numSamples, true, true, false);
}

//==============================================================================
bool AudioClip::saveClipToFile (const juce::File& target)
{
    // A JUCE file stream appends to an existing file, so the old one has to go first.
    target.deleteFile();
    if (! target.create())
        return false;

    auto stream = std::make_unique<juce::FileOutputStream> (target, 16384);
    if (! stream->openedOk())
        return false;

    if (! writeToStream (*stream, target.getFileExtension()))
    {
        // The stream is closed before the file is deleted, as Windows does not delete a file that
        // is open.
        stream.reset();
        if (isThreadRunning() && threadShouldExit())
            target.deleteFile();
        return false;
    }

    const juce::ScopedLock fl (fileLock);
    // From here on the clip counts as loaded from the target, and loading that file finds nothing
    // to do.
    file = target;
    return true;
}

bool AudioClip::writeToStream (juce::OutputStream& stream, const juce::String& extension)
{
    const auto ext = extension.toLowerCase();
    const auto asWav = ext == ".wav" || ext == ".aif" || ext == ".aiff";

    std::unique_ptr<juce::AudioFormat> format;
    if (asWav)
        format = std::make_unique<juce::WavAudioFormat>();
    else
        format = std::make_unique<juce::FlacAudioFormat>();

    // A writer deletes its stream; the caller's stays the caller's.
    auto forwarding = std::make_unique<AudioClipDetail::ForwardingStream> (stream);
    // At 32 bits JUCE writes WAV samples as floats, so peaks beyond full scale survive; FLAC holds
    // whole numbers, here of 24 bits.
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (forwarding.get(), (double) getSampleRate(), 2,
                                                                             asWav ? 32 : 24, {}, 0));
    if (writer == nullptr)
        return false;

    // The writer owns the forwarding stream only once it exists. Released before the check above,
    // the stream would leak when no writer could be made.
    forwarding.release();

    const juce::ScopedLock sl (lock);
    // Read once, because setLength() can change the length without the lock while the blocks are
    // written.
    const auto n = length.load();

    for (int start = 0; start < n; start += writeBlockSize)
    {
        // A JUCE thread's exit flag stays set after a stop until its next start. It counts only
        // while the thread runs, or a save after a stopped load would end at once.
        if (isThreadRunning() && threadShouldExit())
            return false;

        if (! writer->writeFromAudioSampleBuffer (buffer, start, juce::jmin (writeBlockSize, n - start)))
            return false;
    }

    writer->flush();
    // Deleting the writer completes the file's header, which still goes through the forwarding
    // stream, so the caller's stream is flushed after it.
    writer.reset();
    stream.flush();
    return true;
}

//==============================================================================
float AudioClip::levelOf (int channel, int start, int numSamples) const noexcept
{
    // A buffer marked as cleared is silent throughout and needs no summing. Otherwise start +
    // numSamples must lie within the buffer, as nothing below checks it.
    if (numSamples <= 0 || buffer.hasBeenCleared() || channel >= buffer.getNumChannels())
        return 0.0f;

    const auto* d = buffer.getReadPointer (channel, start);
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) d[i] * (double) d[i];

    return (float) std::sqrt (sum / numSamples);
}

void AudioClip::storeLevels (int cell, int start, int numSamples)
{
    const auto left = levelOf (0, start, numSamples);
    const auto right = levelOf (1, start, numSamples);

    // A cell past the end is appended wherever the array ends, so new cells have to be stored in
    // ascending order without gaps to land at their own index.
    if (cell < leftLevels.size())
        leftLevels.set (cell, left);
    else
        leftLevels.add (left);

    if (cell < rightLevels.size())
        rightLevels.set (cell, right);
    else
        rightLevels.add (right);
}

void AudioClip::rebuildCacheRegion (int start, int numSamples)
{
    const juce::ScopedLock sl (lock);

    if (cacheResolution.load() == 0.0f)
        cacheResolution = 512.0f;

    const auto n = length.load();
    if (n <= 0)
        return;

    const auto resolution = cacheResolution.load();
    // At least one cell is renewed, even for a region smaller than a cell.
    const auto cells = juce::jmax ((int) ((float) numSamples / resolution), 1);
    // A negative start counts from the clip's end: with 4096 samples and cells of 512, -512
    // becomes 3584 and so cell 7.
    const auto first = (int) ((float) (start < 0 ? start + n : start) / resolution);

    for (int c = first; c < first + cells; ++c)
    {
        const auto from = (int) ((float) c * resolution);
        if (from >= n)
            break;

        // The last cell may be short: of 1300 samples, cell 2 begins at 1024 and covers 276.
        const auto count = juce::jmin ((int) resolution, n - from);
        storeLevels (c, from, count);
    }
}

void AudioClip::buildCachedArray (float resolution)
{
    if (isLoading())
        return;

    if (storeCache (resolution))
        sendChangeMessage();
}

bool AudioClip::storeCache (float resolution)
{
    if (resolution <= 0.0f || length.load() <= 0)
        return false;

    {
        const juce::ScopedLock sl (lock);
        const auto n = length.load();
        leftLevels.ensureStorageAllocated ((int) ((float) n / resolution) + 1);
        rightLevels.ensureStorageAllocated ((int) ((float) n / resolution) + 1);

        for (int c = 0; (float) c < (float) n / resolution; ++c)
        {
            const auto from = (int) ((float) c * resolution);
            storeLevels (c, from, juce::jmin ((int) resolution, n - from));
        }

        cacheResolution = resolution;
    }

    return true;
}

void AudioClip::refreshFullRMS()
{
    if (length.load() > 0)
        rebuildCacheRegion (0, length.load());
    else
        clearRMS();
}

void AudioClip::clearRMS()
{
    const juce::ScopedLock sl (lock);
    // The cell size is kept, so a rebuild from sample 0 fills the arrays at the same resolution;
    // until then getCachedRMS() finds no cells and returns 0.
    leftLevels.clearQuick();
    rightLevels.clearQuick();
}

float AudioClip::getCachedRMS (int position, int span, int channel)
{
    if (isLoading())
        return 0.0f;

    // A view narrower than one sample per pixel still asks for whole samples.
    span = juce::jmax (1, span);

    // Cells are rebuilt only when they are coarser than the span; finer ones are kept and averaged
    // below.
    if (const auto r = cacheResolution.load(); r == 0.0f || r > (float) span)
        buildCachedArray ((float) span);

    const auto resolution = cacheResolution.load();
    if (position < 0 || position > getLength() || resolution <= 0.0f)
        return 0.0f;

    // Three cells more than the span are averaged, which smooths the picture. With cells of 512, a
    // span of 1024 and position 3000, n is 5, p is 2048 and s is 4, so cells 4 to 8 are read.
    // Every position within the same span gives the same value.
    const auto n = (float) span / resolution + 3.0f;
    const auto p = resolution == (float) span ? position : (position / span) * span;
    const auto s = (float) p / resolution;

    float sum = 0.0f;
    for (int k = 0; (float) k < n; ++k)
    {
        const auto cell = (int) (s + (float) k);
        // Cells outside the clip add nothing while the divisor stays n, so the level falls off
        // towards the clip's end.
        if (cell < 0 || cell >= leftLevels.size())
            continue;

        if (channel == -1)
            sum += (leftLevels[cell] + rightLevels[cell]) / (2.0f * n);
        else
            sum += (channel == 0 ? leftLevels[cell] : rightLevels[cell]) / n;
    }

    return sum;
}

void AudioClip::addToArray (float* values, int centre, int count, int span) const
{
    const auto step = count > 0 ? span / count : 0;
    const auto resolution = cacheResolution.load();
    // Fewer samples than values give a step of 0 and leave the array untouched, as does a missing
    // cache, which is not built here.
    if (step == 0 || count < 1 || resolution <= 0.0f)
        return;

    for (int i = 0; i < count; ++i)
    {
        // The values are spread evenly around the centre: centre 10000, span 4000 and count 100
        // give a step of 40 and positions from 8000 to 11960.
        const auto position = (float) (centre - span / 2 + i * step);
        const auto cell = (int) (position / resolution);
        if (cell < 0 || cell >= leftLevels.size() || cell >= rightLevels.size())
            continue;

        // Added to what the array holds, so the caller has to zero it first unless several clips
        // are to be summed.
        values[i] += 0.5f * leftLevels[cell] + 0.5f * rightLevels[cell];
    }
}

//==============================================================================
juce::String AudioClip::cleanFilePath (const juce::String& path)
{
    if (! path.containsChar ('\\'))
        return path;

    const auto separator = juce::String::charToString (juce::File::getSeparatorChar());
    auto cleaned = path.replace ("\\", separator);

    // Where the separator is "/", "C:\Users\a.wav" has become "C:/Users/a.wav" by now and ends as
    // "/Users/a.wav".
    if (cleaned.startsWith ("C:"))
        cleaned = cleaned.replace ("C:" + separator, separator);

    return cleaned;
}

void AudioClip::saveScene (juce::ValueTree tree) const
{
    if (const auto f = getLoadedFile(); f != juce::File())
    {
        // A ValueTree copy refers to the same data, so the caller's own tree gets these
        // properties.
        tree.setProperty ("path", f.getFullPathName(), nullptr);
        tree.setProperty ("fileToLoad", f.getFullPathName(), nullptr);
    }
    else
    {
        // loadScene() looks at "fileToLoad" only if "path" is missing, so the empty path also
        // overrides an older value left there.
        tree.setProperty ("path", juce::String(), nullptr);
    }
}

void AudioClip::loadScene (juce::ValueTree tree)
{
    if (isLoading())
        return;

    auto path = tree.hasProperty ("path") ? tree["path"].toString()
                                          : tree.getProperty ("fileToLoad", juce::String()).toString();

    auto candidateFor = [] (const juce::String& p)
    {
        const auto cleaned = cleanFilePath (p);
        // A relative path gives an empty File, which does not exist on disk and so counts as not
        // found.
        return juce::File::isAbsolutePath (cleaned) ? juce::File (cleaned) : juce::File();
    };

    // The path in a child named "AudioClip" is used only if the tree's own leads to no file and
    // the child's is not empty.
    if (! candidateFor (path).existsAsFile())
        if (const auto child = tree.getChildWithName ("AudioClip"); child["path"].toString().isNotEmpty())
            path = child["path"].toString();

    // No path at all leaves the clip as it is, while a path whose file is gone empties it below.
    if (path.isEmpty())
        return;

    if (const auto candidate = candidateFor (path); candidate.existsAsFile())
        loadFileToClip (candidate, false);
    else
        clear();
}
