/*
 * Maps the chain's list of control names onto a stack of containers, reusing those it has, adding
 * what is short and hiding the surplus.
 */
#include "ControlsView.h"

ControlsView::ControlsView (EffectsReferencer* r)
    : referencer (r)
{
    if (r != nullptr)
        r->addChangeListener (this);

    refreshUI();
    addMouseListener (this, true);
    setName ("controls view");
}

ControlsView::~ControlsView()
{
    removeMouseListener (this);
    if (auto* r = referencer.get())
        r->removeChangeListener (this);

    containers.clear();
}

void ControlsView::refreshUI()
{
    for (auto* c : containers)
        copyAllExplicitColoursTo (*c);

    auto* r = referencer.get();
    auto* host = r != nullptr ? r->effectsHost.get() : nullptr;
    if (host == nullptr || host == shownHost.get())
        return;

    shownHost = host;
    const auto names = host->getListOfControls();

    for (int j = 0; j < names.size(); ++j)
    {
        if (j >= containers.size())
            addAndMakeVisible (containers.add (new ControlsContainer (host)));

        auto* container = containers[j];
        // The index is looked up in the chain the container follows: a new container was built
        // with this host, and a reused one already shares the referencer that points at it.
        container->setControlToView (j);
        container->setReferencer (r);
        container->setVisible (true);

        if (j > 0)
            container->setSize (container->getWidth(), 20);
    }

    for (int j = names.size(); j < containers.size(); ++j)
        containers[j]->setVisible (false);

    resized();
}

void ControlsView::resized()
{
    const auto w = getWidth();
    int y = 0;

    for (auto* c : containers)
    {
        // Containers keep their own heights: with 150 and 20 for the first two, the third lands at
        // y = 180.
        c->setBounds (gap, y, w - 2 * gap, c->getHeight());
        y += c->getHeight() + gap;
    }
}
