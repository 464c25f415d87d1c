#pragma once

#include "dsp/OmbrelEQAP.h"

#include "ui/style/VQ_ComboBox.h"

/** The band picker of the parametric editor: shows the edited band's number in its colour
    ("filter" while none is edited) and opens a menu of the ten bands, each in its colour with
    its shape's icon. Picking a band edits it; a band not in use comes into use at 800 Hz.

    It holds no items of its own: the menu is built each time it opens. Message thread only;
    the equaliser is not owned and must outlive the picker. */
class FilterSelectorCombo : public VQ_ComboBox
{
public:
    explicit FilterSelectorCombo (OmbrelEQAP* eq);

    /** The menu of bands, as the picker opens it. */
    juce::PopupMenu buildMenu() const;
    /** What a pick from that menu does (0: dismissed). */
    void myMenuCallback (int result);

    void showPopup() override;
    void paint (juce::Graphics&) override;

private:
    OmbrelEQAP* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterSelectorCombo)
};
