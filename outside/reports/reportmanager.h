#pragma once
// The report library's manager: started last of the document libraries and stopped with them.
// It makes the standard reports as automation objects, opens them in report windows (from a
// request or from a saved report file) and writes the intranet's report pages.

#include "base/ui/libraryexit.h"
#include "outside/cmlib/period.h"
#include "platform/core/unknown.h"

#include <QPointer>
#include <QString>

#include <map>
#include <optional>
#include <vector>

class QWidget;
class ReportDocument;
struct ReportRequest;
struct SHORT_REPORT_INFO;

// A standard report to make.
struct StdRepDescriptor {
    long ReportKind = 0;
    IDispatch* Params = nullptr; // not read: the report's parameters are the fields below
    // Build at once, so that a library asking for a report by name gets its figures ready.
    bool Flag = false;
    CPeriod Period;
    // The element the report is about: 0 folder, 1 account, 2 agent, 3 entity, 4 misc item,
    // 5 binder, 6 template; -1 none. Price lists take the group as an entity.
    long ElementKind = -1;
    long ElementId = 0;
    long PriceListId = 0; // a price list's report: the list, 0 the default one
    QString Title; // empty: the kind's own title
};

// An intranet page being answered: the parameters of its query and the output text.
struct CRepHTML {
    QString* Output = nullptr;
    std::map<QString, QString> Params;
    // The HTTP status of the page that DoHTML wrote: 200, 400 for a request it refused, 500 for
    // a report that could not be built (the body says why in each case).
    int Status = 200;
    // The book's work period for the page's defaults; none: DoHTML asks the main window (on the
    // window's thread only).
    std::optional<CPeriod> WorkPeriod;

    // Fills the parameters from a query text "a=1&b=two": '+' is a blank, %XX a byte; a '%' not
    // followed by two hex digits stays as it is. The bytes are UTF-8, or windows-1251 (the
    // encoding the pages declare, in which browsers send their forms) when they are not valid
    // UTF-8. A name given twice keeps its first value; a piece without '=' is a name with an
    // empty value.
    void ParseGet(const QString& query);
};

class CReportManager {
public:
    void Initialize() { m_initialized = true; }
    void Cleanup();
    bool IsInitialized() const { return m_initialized; }
    // Reports keep nothing to save: each is built again from the book.
    bool SaveAllModified() { return true; }
    // Closes every report window the library opened.
    bool CloseAllOwned();
    // Registers the type library of the report object, once (object browser).
    void ForceCacheTypeLib();

    // A report automation object for the descriptor, with the caller's reference; null for a
    // kind that is not a standard report.
    IDispatch* CreateStandardReport(const StdRepDescriptor& descriptor);
    // Builds the report and shows it in a report window (`show` 0: built only); false when it
    // could not be built, after telling the user why.
    bool OpenStandardReport(const StdRepDescriptor& descriptor, int show = 1, int modeless = 1);
    // Opens a saved report file (".zrp", see reportparams.h) the same way.
    bool OpenStandardReport(const QString& path);
    // Runs a report the book keeps as a definition of the wizard kinds (11 wizard, 16 cross, 17
    // journal-order, 20 chess; the form of reportdefinition.h): the definition's kind chooses the
    // report and its name is the title; the descriptor gives the period, unless the definition
    // fixes one, and the element where the kind reports on one. False when the definition does
    // not load, its kind is none of these, or the report could not be built (the user has been
    // told).
    bool StartDefinedReport(long reportId, const StdRepDescriptor& descriptor, int show = 1);

    // The wizards that define those reports over a report list's record: with an ID the stored
    // definition is edited, without one a new report of the record's element is made. True when
    // the definition was saved; the record then holds its ID, Name and Memo.
    bool WizardReport(SHORT_REPORT_INFO& record);
    bool RepChess(SHORT_REPORT_INFO& record);
    bool RepCross(SHORT_REPORT_INFO& record);
    bool RepJournal(SHORT_REPORT_INFO& record);

    // Writes the body of the page that the record's parameters ask for: the index of the reports
    // without "rep", else that report (parameters as in reportparams.h). Sets the record's
    // status; true when a body was written.
    bool DoHTML(CRepHTML& page);

    // The request a descriptor describes.
    static ReportRequest RequestOf(const StdRepDescriptor& descriptor);
    // Opens a report window that CloseAllOwned closes; null when none could be made.
    QWidget* ShowReport(const ReportRequest& request, const ReportDocument& document);

private:
    bool m_initialized = false;
    std::vector<QPointer<QWidget>> m_windows;
    CLibraryExit m_exit{[this] { Cleanup(); }};
};

CReportManager* extGetReportManager();
