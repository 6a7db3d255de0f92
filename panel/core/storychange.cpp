/*
 * Derives from a removal's scope which pages must reload.
 */
#include "panel/core/storychange.h"

unsigned StoryChange::pagesToReload() const
{
    if (!m_removal)
        return 0;
    unsigned pages = 0;
    if (touches(Scope(Places | People)))
        pages |= Organisations | Events;
    // Organisations alone gives 8; with People, 12.
    if (touches(Organisations))
        pages |= Events;
    return pages;
}
