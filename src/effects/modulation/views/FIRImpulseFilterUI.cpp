/*
 * Shows a mix knob, a picture of the impulse and a load button. A click opens an asynchronous file
 * chooser, whose result goes through loadImpulseFile to the processor and then to a refresh of the
 * picture.
 */
#include "FIRImpulseFilterUI.h"

#include "effects/modulation/ConvolutionProcessor.h"
#include "ui/style/StyleSheet.h"

FIRImpulseFilterUI::FIRImpulseFilterUI (ConvolutionProcessor* p)
    : processor (p),
      impulseView (p)
{
    for (int i = 0; i < processor->getNumParams(); ++i)
        addAndMakeVisible (sliders.add (new VQ_Slider (processor->getControlParameter (i))));

    // Under a look and feel that is not a StyleSheet the button simply gets no icon.
    if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        loadButton.setImages (&sheet->folderIcon, nullptr, nullptr, nullptr, &sheet->folderIcon);

    loadButton.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::black);
    loadButton.setWantsKeyboardFocus (false);
    loadButton.setTooltip ("Load IR\nLoad an impulse response of your own");
    loadButton.addListener (this);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (impulseView);

    setSize (300, 120);
}

void FIRImpulseFilterUI::resized()
{
    const auto w = getWidth(), h = getHeight();
    loadButton.setBounds (w - 42, 2, 40, 40);

    // Only the first parameter ("Mix") has a control here; the picture stands beside it, where
    // it takes none of the knob's mouse.
    if (! sliders.isEmpty())
        sliders[0]->setBounds (10, 10, 20, 100);

    impulseView.setBounds (36, h - 72, w - 46, 70);
}

void FIRImpulseFilterUI::buttonClicked (juce::Button* b)
{
    if (b != &loadButton)
        return;

    // The chooser is a member because it must outlive this call while its dialog is open.
    chooser = std::make_unique<juce::FileChooser> ("Load Impulse Response", juce::File(), impulseFilePatterns, true);
    // The editor may be deleted before the user answers; the safe pointer is then null and the
    // result is ignored.
    juce::Component::SafePointer<FIRImpulseFilterUI> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [self] (const juce::FileChooser& fc)
                          {
                              if (self != nullptr)
                                  self->loadImpulseFile (fc.getResult());
                          });
}

void FIRImpulseFilterUI::loadImpulseFile (const juce::File& file)
{
    // A cancelled dialog yields an empty file and stops here. "Hall.WAV" is turned into "*.wav"
    // and found among the patterns, so the case of the extension does not matter.
    if (! file.existsAsFile() || ! juce::StringArray::fromTokens (impulseFilePatterns, ";", {}).contains ("*" + file.getFileExtension().toLowerCase()))
        return;

    processor->loadImpulseFromFile (file);
    impulseView.refreshImpulse();
    impulseView.repaint();
}

juce::Component* ConvolutionProcessor::createNativeUI()
{
    return new FIRImpulseFilterUI (this);
}
