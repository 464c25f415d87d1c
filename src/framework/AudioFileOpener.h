#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Opens audio files that come from outside (a clip, an SFZ sample, an impulse, a render's
    input) so that what follows always ends and never believes a header over the file.

    - Only regular files are opened (a pipe would hold open() for good, a device is read for
      ever), and the chunks of a WAV, RF64 or AIFF file are walked before JUCE's readers see
      them (AudioChunkWalk): damage before the audio refuses the file, damage after it is left
      out with a line in the log, and the reader is handed the file as the walk mended it
      (AudioChunkView). Audio in an encoding that is not read (μ-law, A-law, ADPCM, …) is
      refused with its name; 64-bit floating-point samples, which JUCE does not read, are read
      by a Float64FileReader.
    - The reader is the one of the format the file's name gives. Only when that reader refuses
      the file, and the content begins with the signature of another format (a download named
      ".mp3" that carries WAV data), is the content's format tried: a damaged file is never
      taken by a reader that guesses. A name no format claims is read by its signature alone.
    - An Ogg file is handed to libvorbisfile only when OggVorbisCheck finds nothing in its
      pages and headers that libvorbisfile would fail on and then decode with all the same. A
      FLAC file is read by a FlacFileReader, whose reads end with an error where libFLAC's
      search of a damaged stream would run for ever, or a frame is not of the shape its
      STREAMINFO gives.
    - WAV, AIFF, FLAC, Ogg Vorbis and MP3 are read. MP3 goes to libmpg123 (Mp3AudioFormat), and
      only when the file holds MPEG audio from near its start: an ID3v2 tag that fits in the
      file, a frame header that the next frame's confirms, or three frames in a row within
      the first 64 KB after any ID3v2 tag (MpegAudioSignature). The decoder finds frames in
      anything, so a file that only its name calls MP3 (a web page that a failed download
      saved, noise) is refused with what it is.
    - What the header says must be audio: 1 to maxChannels channels, a sample size (of whole
      bytes in a WAV or AIFF file), a sample rate from lowestSampleRate to highestSampleRate,
      samples JUCE reads as they are.
    - A sampler's loop comes as JUCE's WAV reader gives a smpl chunk's ("Loop0Start",
      "Loop0End", the end being the loop's last frame), whatever the format: an AIFF file's
      sustain loop from the frames of the markers it names (AiffSustainLoop), a 64-bit float
      file's as JUCE's reader gives it for the file shown with a header of 32-bit floats.
      FileLoop turns it into loop points.
    - The frame count is what the file can hold: for an uncompressed file the frames its audio
      chunk really holds, for a compressed one no more than a file of its size can decode to, for
      a FLAC file that claims far more than music compresses to, the frames it decodes to, and
      for an MP3 file the frames counted from the file itself, whatever its Xing header says.

    Any thread; nothing is kept between calls. */
struct AudioFileOpener
{
    /** The lowest rate read: 1/500 of the highest (768 kHz, the highest rate JUCE's devices
        run at too). juce::dsp::Convolution raises an impulse to the working rate through a
        ResamplingAudioSource, whose low-pass after the rise is set no lower than a thousandth
        of the rate it makes: from a file below 1/500 of that rate, images above the file's
        band would pass. The sampler, the clip and the preview play far slower files at their
        pitch, and bound the lengths such a file makes at the working rate. */
    static constexpr double lowestSampleRate = 1536.0, highestSampleRate = 768000.0;
    static constexpr int maxChannels = 64;

    /** The most frames a byte of FLAC or Ogg Vorbis data decodes to (a block of silence
        takes a dozen bytes for up to 65535 frames). */
    static constexpr juce::int64 maxFramesPerCompressedByte = 8192;

    /** A FLAC file that claims more frames per byte than this is decoded once to count them:
        music takes a byte or more per frame, only near silence comes close. */
    static constexpr juce::int64 plausibleFramesPerFlacByte = 64;

    struct Opened
    {
        std::unique_ptr<juce::AudioFormatReader> reader;

        /** The frames that can be read: the header's count cut to what the file can hold. */
        juce::int64 frames = 0;
    };

    /** Opens the file, or fails with a message that starts with the file's full path and says
        why ("…: not an audio file that can be read …", "…: its sample rate of 1 Hz lies
        outside …", "…: holds no audio frames"). */
    static juce::Result open (const juce::File& file, Opened& opened);

    /** The formats open() reads, for a format manager that lists or chooses them. */
    static void registerFormats (juce::AudioFormatManager& formats);
};
