#pragma once

#include "MeasureCapture.h"

/** What a measure view reads of the processor it shows: the one-measure capture, where the
    grain lies in it and where it plays. The stutter and the grain effect provide it.

    The audio thread writes everything behind these calls; views call them on the message
    thread, which the values tolerate (plain atomics, and the capture read under its lock). */
class MeasureViewSource
{
public:
    virtual ~MeasureViewSource() = default;

    virtual const MeasureCapture& getCapture() const noexcept = 0;
    /** Capture index where the grain begins. */
    virtual int getGrainStart() const noexcept = 0;
    /** Position inside the grain of the next block's reading, in samples. */
    virtual float getGrainReadPosition() const noexcept = 0;
    /** The grain's length in the capture once pitched. */
    virtual float getAbsGrainLength() const noexcept = 0;
    /** The grain's length before pitching, in capture samples. */
    virtual float getRelGrainLength() const noexcept = 0;
    /** The grid grain starts snap to, in samples. */
    virtual float getWinLength() const noexcept = 0;
    virtual bool isTriggered() const noexcept = 0;
    /** Whether views draw the window and grain grids. */
    virtual bool showsGrid() const noexcept = 0;
};
