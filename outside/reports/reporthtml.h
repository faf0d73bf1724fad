#pragma once
// The report as HTML: the one rendering that the window, printing, PDF and the intranet pages
// share. Every text of the document is escaped. The table's caption row is a <thead>, so that
// printing repeats it on every page.

#include "outside/reports/reportdocument.h"

// A whole page (<html> with its heading and the table), UTF-8 declared.
QString reportToHtml(const ReportDocument& doc);
// The table alone (for the clipboard and for pages that frame it themselves).
QString reportTableHtml(const ReportDocument& doc);
// The heading lines above the table: title, company, period, parameters (empty ones left out).
QString reportHeadingHtml(const ReportDocument& doc);
// The table as tab-separated text: the captions, then one line per row; numbers without
// grouping blanks so that spreadsheets read them.
QString reportToText(const ReportDocument& doc);
