/*
 * Counts admitted windows up to the limit; a refused one leaves the count unchanged.
 */
#include "shell/popuprun.h"

bool PopupRun::admit()
{
    if (m_opened >= m_limit)
        return false;
    ++m_opened;
    return true;
}
