#include "app/velmora/writingside.h"

void attachWritingSide(CMainFrame& frame, const WritingSideOptions& options)
{
    (void)frame;
    (void)options;
}
