// The wave generator effect's graph is built here, on the view side, so the processor's own
// source includes no view.
#include "effects/modulation/WaveGenProcessor.h"
#include "ui/modulation/WaveGeneratorGraph.h"

WaveGeneratorGraph* WaveGenProcessor::getGraph()
{
    auto* graph = new WaveGeneratorGraph (generator);
    graph->linkXY (&freq(), &amp());
    return graph;
}
