#pragma once
// Report elements: the reports users attach to an element, or to every element of a kind, as
// script objects. CBRepElems lists the reports of one (kind, element id); CBRepElem is one report
// definition, which can be run for its element.

#include "platform/com/interfaces.h"
#include "program/shell/ids.h"

#include <QString>

#include <functional>

enum : UINT {
    IDS_COMPILED_ITEM_READ_ONLY = 28115,
};

// How a report of a type runs, as OnReportStart receives it (100 wizard ... 115 any file).
short ReportRunKind(short type);
// Runs the report definition of the type for the element (kind index 0-6 and id) without asking
// the script first: the wizard kinds through the report library, sheets, modules, user dialogs,
// forms and pages through their libraries, other files with the desktop's application. False
// when nothing was opened.
bool OpenReportByType(long reportId, short type, long kindIndex, long elementId);
// Fires the work area's OnReportStart and, unless the script locks it, runs the report.
void RunReportElement(long kindIndex, long reportId, long elementId, short type);
// Opens a standard report of the kind code for the element (kind index 0-6 and id) after the
// work area's OnReportStart, unless the script locks it.
void OpenStandardElementReport(long code, long kindIndex, long elementId);
// Opens a file report for editing: a sheet, a module (not a packed one), a dialog or a form.
void EditReportElement(long reportId);
// The desktop's "open" of an existing file, kept in the context; replaceable for tests.
std::function<bool(const QString& fullPath)>& ReportShellOpenHook();

// A new listing of the reports of the element `id` of ElementType `elementType` (its own and
// those of every element of the kind), one reference for the caller.
IDispatch* CreateRepElems(long elementType, long id);
// The report definition `reportId` as a new report element, or null when it does not load.
IDispatch* LoadRepElem(long reportId);
