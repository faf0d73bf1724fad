/*
 * Turns the one-based kind back into an ElementType and inverts the event's answer.
 */
#include "program/shell/reportstart.h"

#include "program/shell/workarea.h"

bool FireReportStartLocked(long kind, long kindId, short repKind, long repId)
{
    CWorkArea* area = extGetWorkArea();
    return area && area->m_bOpen && !area->FireOnReportStart(kind - 1, kindId, repKind, repId);
}
