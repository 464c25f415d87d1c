#pragma once

/** The fixed grid of control blocks a processor's block runs on, whatever lengths the host
    cuts its stream into: blocks of `frames` frames, counted from the moment the processor was
    prepared. The block callback splits each host block where a control block starts, does its
    control-rate work (the modulators, the learnt controls, the smoothers' targets) only at
    those starts, and lets the audio between follow: so a stream sounds the same in host blocks
    of 1, 7 or 4096 frames.

    Audio thread of the processor that owns it. */
class ControlGrid
{
public:
    static constexpr int frames = 32;

    /** The frames of the running control block already played. */
    int offset() const noexcept                { return position; }
    bool atStart() const noexcept              { return position == 0; }

    /** Frames left until the next control block starts. */
    int framesToNextStart() const noexcept     { return frames - position; }

    /** How many of the next available frames belong to the running control block. */
    int nextSegment (int available) const noexcept
    {
        return available < framesToNextStart() ? available : framesToNextStart();
    }

    void advance (int numFrames) noexcept      { position = (position + numFrames % frames) % frames; }
    void reset() noexcept                      { position = 0; }

    /** Follows another grid, so that a processor run inside another's block (an effect in a
        slot) starts its control blocks where its caller's start. */
    void alignWith (const ControlGrid& other) noexcept { position = other.position; }

private:
    int position = 0;
};
