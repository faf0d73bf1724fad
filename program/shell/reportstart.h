#pragma once
// The work area's OnReportStart event, fired before any report runs: a script handler may stop
// the run by setting Lock.

// Fires OnReportStart with the element kind (ElementType + 1), the element id, the way the report
// runs and the report id (0 for a standard report); true when the script set Lock. Without an
// open work area nothing is fired and the run goes on.
bool FireReportStartLocked(long kind, long kindId, short repKind, long repId);
