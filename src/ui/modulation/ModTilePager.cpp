/*
 * Pages through modulator tiles: wire gives the buttons their actions, and layOutButtons decides
 * which of them show and returns the pitch left for each tile. The two share firstVisible, the
 * slot at the left end.
 */
#include "ModTilePager.h"

#include "framework/InternalPlugin.h"

void ModTilePager::wire (InternalPlugin& processor, std::function<void()> relayout, std::function<void (int)> added)
{
    nextButton.onClick = [this, &processor, relayout]
    {
        // With 8 slots the paging stops at 3, as 3 + 5 reaches the count.
        if (firstVisible + 5 < processor.getNumMods())
            ++firstVisible;
        relayout();
    };
    prevButton.onClick = [this, relayout]
    {
        if (firstVisible > 0)
            --firstVisible;
        relayout();
    };
    addButton.onClick = [&processor, added = std::move (added)]
    {
        processor.addMod (AutoMod::NONE);
        added (processor.getNumMods() - 1);
    };
}

float ModTilePager::layOutButtons (const Geometry& geometry, int tileCount)
{
    const auto fn = (float) geometry.shown;
    auto pitch = geometry.width / fn;
    rowStart = geometry.x;

    if (geometry.shown < tileCount)
    {
        prevButton.setVisible (firstVisible != 0);
        if (prevButton.isVisible())
        {
            prevButton.setBounds ((int) geometry.x, 0, 15, geometry.buttonHeight);
            rowStart = geometry.x + geometry.prevStep;
            pitch -= geometry.prevStep / fn;
        }

        nextButton.setVisible (geometry.shown + firstVisible < tileCount);
        if (nextButton.isVisible())
        {
            nextButton.setBounds ((int) (geometry.x + geometry.width - 15.0f - geometry.nextInset), 0, 15, geometry.buttonHeight);
            // A button's width is shared out over the shown tiles: at width 430 with 5 tiles, this
            // takes the pitch from 86 to 83. While more tiles follow, "+" gives up its place to
            // this button.
            pitch -= 15.0f / fn;
            addButton.setVisible (false);
            return pitch;
        }
    }
    else
    {
        // Every tile fits: none may stay paged out of sight with no button to bring it back.
        firstVisible = 0;
        prevButton.setVisible (false);
        nextButton.setVisible (false);
    }

    pitch -= 22.0f / fn;
    addButton.setVisible (true);
    return pitch;
}
