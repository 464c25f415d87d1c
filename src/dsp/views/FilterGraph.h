#pragma once

#include "dsp/AutoFilterProcessor.h"
#include "FFTGraphView.h"

#include "ui/style/VQ_ComboBox.h"
#include "ui/style/VQ_IconComboBox.h"
#include "framework/views/XY_Graph.h"

/** The interactive picture of one swept filter (an auto filter, a synthesizer voice's
    filter): its magnitude response as a filled curve over
    the live spectrum of its output, a point dragged with the mouse that sets "Freq" (across)
    and "Res" (up; an owner may re-link the Y axis to "Gain"), and selectors of the shape and
    the slope in the top-right corner that fade in while the mouse is over the graph.

    The filter is not owned and must outlive the graph; the graph listens to its change
    messages, which come after every scene load, shape, slope and new response, and follows
    them. Everything runs on the message thread; the response is computed under the band's
    lock by the filter (refreshResponseCurve). */
class FilterGraph : public XY_Graph,
                    public juce::ChangeListener
{
public:
    explicit FilterGraph (SweptFilter* filter);
    ~FilterGraph() override;

    /** Shows another filter; nothing happens for the one already shown. */
    void setFilter (SweptFilter* filter);
    SweptFilter* getFilter() const noexcept { return filter; }

    /** Brings the selectors and the spectrum view in line with the filter. */
    void refreshUI();

    void refreshGraph() override;
    void paintInfo (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    FFTGraphView& getSpectrumView() noexcept     { return *spectrumView; }
    VQ_ComboBox& getOrderBox() noexcept          { return orderBox; }
    VQ_IconComboBox& getShapeBox() noexcept      { return shapeBox; }

    /** The response shown, in the processor's units: x one point per pixel column, y the
        negated level in dB (a boost is negative). */
    const juce::Path& getShownResponse() const noexcept { return shownResponse; }

    /** Whether the selectors fade in and out with the mouse. */
    bool fadeOnHover = true;

protected:
    void addGraphState (FrameDigest&) override;

private:
    void attachTo (SweptFilter*);
    void detach();
    void shapeChosen();
    void orderChosen();

    SweptFilter* filter = nullptr;
    ViewFeed<FFTProcessor>::Attachment analyser;   // the filter's analyser exists while a graph shows it
    std::unique_ptr<FFTGraphView> spectrumView;
    VQ_ComboBox orderBox { "order" };
    VQ_IconComboBox shapeBox { "shape" };
    juce::ComponentAnimator animator;
    juce::Path shownResponse;
    // What the picture shows; it is drawn again only when this changes.
    FrameDigest pictureState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterGraph)
};
