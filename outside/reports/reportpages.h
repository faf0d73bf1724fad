#pragma once
// The intranet's report pages: the index of the standard reports with a form to ask for one,
// and each report by its parameters (reportparams.h). A page is the body of the HTML document
// that the main window heads.

#include "outside/cmlib/period.h"
#include "outside/reports/reportparams.h"

// The book's work period as the main window gives it, or the current month: ask it on the
// window's thread, as pages may be built on another.
CPeriod reportWorkPeriod();

// Writes the page's body ("<BODY>...</BODY>") and answers its HTTP status: 200, 400 for bad
// parameters, 403 for a request for what the user may not see, 500 for a report that could not
// be built; the body says why. The work period gives the defaults of the period.
int writeReportPage(const ReportParams& params, const CPeriod& workPeriod, QString& body);
