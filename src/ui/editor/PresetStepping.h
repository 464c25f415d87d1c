#pragma once

/** A processor's view that shows a list of presets: the editor's "<" and ">" buttons step
    through the list it shows rather than through the processor's own list, so that the next
    preset is the one below in the list the user sees. */
class PresetStepping
{
public:
    virtual ~PresetStepping() = default;

    /** Loads the preset `delta` places from the loaded one in the list shown, wrapping around;
        false when no list is shown now (the processor's own list is stepped instead). Message
        thread. */
    virtual bool stepShownPreset (int delta) = 0;
};
