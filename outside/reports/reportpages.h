#pragma once
// The intranet's report pages: the index of the standard reports with a form to ask for one,
// and each report by its parameters (reportparams.h). A page is the body of the HTML document
// that the main window heads.

#include "outside/reports/reportparams.h"

// Writes the page's body ("<BODY>...</BODY>") and answers its HTTP status: 200, 400 for bad
// parameters, 500 for a report that could not be built; the body says why.
int writeReportPage(const ReportParams& params, QString& body);
