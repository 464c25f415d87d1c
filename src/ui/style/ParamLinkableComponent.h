#pragma once

#include "framework/ObjectWithParamArray.h"

/** Mix-in of the parameter-bound controls: knows the parameter array of the processor the
    control lives in and builds the menu through which the user links the control to one of
    its parameters (ids 30000 + parameter index). */
class ParamLinkableComponent
{
public:
    static constexpr int linkMenuIdBase = 30000;

    ObjectWithParamArray* linkedParams = nullptr;

    juce::PopupMenu getParamMenu (MidiParam* current) const;
};
