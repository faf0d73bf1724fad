/*
 * Starts reports from a descriptor, a saved file, a stored definition or an intranet query. The
 * first three are each reduced to a ReportRequest, which openReport builds through a CReportObject
 * and, if asked, shows through ShowReport. ShowReport notes the windows it opens, so that
 * CloseAllOwned can close them at cleanup. A page goes another way: ParseGet fills its parameters,
 * then DoHTML writes the body without a window.
 */
#include "outside/reports/reportmanager.h"

#include "data/reports/reportdefs.h"
#include "data/session/conventions.h"

#include "outside/reports/reportdefinition.h"
#include "outside/reports/reportobject.h"
#include "outside/reports/reportpages.h"
#include "outside/reports/reportparams.h"
#include "outside/reports/reportwindow.h"
#include "outside/reports/reportwizards.h"
#include "platform/com/typeinfo.h"
#include "platform/core/context.h"
#include "platform/ui/modal.h"

#include <QStringDecoder>
#include <QWidget>

#include <cctype>

namespace {

// {7C2B5E11-3D4A-4E8B-9A61-52E0C4B7D201}, the report library's type library and its class.
constexpr GUID LIBID_ZemReports{0x7c2b5e11, 0x3d4a, 0x4e8b, {0x9a, 0x61, 0x52, 0xe0, 0xc4, 0xb7, 0xd2, 0x01}};
constexpr GUID CLSID_ZemReport{0x7c2b5e12, 0x3d4a, 0x4e8b, {0x9a, 0x61, 0x52, 0xe0, 0xc4, 0xb7, 0xd2, 0x01}};

// An invalid or null OLE date becomes a null QDate, which the period tests elsewhere read as no
// date.
QDate dayOf(const COleDateTime& date)
{
    return date.GetStatus() == COleDateTime::valid ? QDate(date.GetYear(), date.GetMonth(), date.GetDay()) : QDate();
}

bool isHexDigit(QChar c)
{
    // The range test must come first, because isxdigit is defined only for values that fit an
    // unsigned char and for EOF.
    return c.unicode() < 0x80 && std::isxdigit(c.unicode());
}

// '+' and %XX decoded to bytes; characters past one byte (a caller's own text) as UTF-8.
QByteArray queryBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('+')) {
            bytes += ' ';
        } else if (c == QLatin1Char('%') && i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            // The decoded byte is not looked at again, so "%2B" gives a real plus sign and not a
            // blank.
            bytes += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else if (c.unicode() < 0x100) {
            // Characters below 0x100 stand for one byte each, so a query whose raw bytes were
            // widened to characters gets the same bytes back.
            bytes += char(c.unicode());
        } else {
            bytes += QString(c).toUtf8();
        }
    }
    return bytes;
}

QString queryText(QStringView text)
{
    const QByteArray bytes = queryBytes(text);
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is put into the QString, so hasError can be asked only
    // after this line. The bytes D1 F7 E5 F2, for instance, are not valid UTF-8 and are read below
    // as the windows-1251 word "Счет".
    QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    QStringDecoder ansi("windows-1251");
    return ansi(bytes);
}

} // namespace

CReportManager* extGetReportManager()
{
    // The context's: it ends with the context (a test's, or the program's run).
    return &zemState<CReportManager>();
}

void CRepHTML::ParseGet(const QString& query)
{
    // Split before decoding, so that an encoded "%26" or "%3D" stays part of its name or value.
    for (const QStringView piece : QStringView(query).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        const QString name = queryText(eq < 0 ? piece : piece.left(eq));
        if (name.isEmpty())
            continue;
        // Parameters already in the map before the call are kept too, not only the first of two in
        // the query.
        Params.try_emplace(name, eq < 0 ? QString() : queryText(piece.mid(eq + 1)));
    }
}

// ---- the manager ---------------------------------------------------------------------------

void CReportManager::Cleanup()
{
    CloseAllOwned();
    m_initialized = false;
}

bool CReportManager::CloseAllOwned()
{
    // The list is taken out of the member first, so that a window which calls back into the
    // manager while closing cannot change the list being walked. Windows destroyed earlier have
    // become null pointers and are passed over.
    for (const QPointer<QWidget>& window : std::exchange(m_windows, {})) {
        if (window)
            window->close();
    }
    return true;
}

QWidget* CReportManager::ShowReport(const ReportRequest& request, const ReportDocument& document)
{
    // Forgets the windows the user has closed for good, so the list does not grow with each report
    // opened.
    std::erase_if(m_windows, [](const QPointer<QWidget>& window) { return window.isNull(); });
    QWidget* window = showReportWindow(request, document);
    if (window)
        m_windows.emplace_back(window);
    return window;
}

void CReportManager::ForceCacheTypeLib()
{
    // The library goes into the process's table of type libraries once; the table tells whether
    // it is there.
    ComPtr<ITypeLib> known;
    if (SUCCEEDED(LoadRegTypeLib(LIBID_ZemReports, 1, 0, 0, known.put())))
        return;
    ComPtr<ICreateTypeLib2> builder;
    if (FAILED(CreateTypeLib2(SYS_WIN32, nullptr, &builder)))
        return;
    builder->SetGuid(LIBID_ZemReports);
    builder->SetName(const_cast<OLECHAR*>(u"ZemvikReports"));
    builder->SetVersion(1, 0);
    ComPtr<ITypeInfo> iface;
    // The interface is described from the object's own dispatch map, so the two cannot drift
    // apart. It must come before the class, which refers to it.
    CReportObject::dispatchMap().AddToTypeLib(builder, &iface);
    AddCoClassToTypeLib(builder, QStringLiteral("Report"), CLSID_ZemReport, iface, nullptr, {}, 0);
    ComPtr<ITypeLib> lib;
    builder.queryInterface(IID_ITypeLib, lib);
    // A failure is not reported; the lookup at the top simply fails again on the next call, which
    // then makes another attempt.
    if (lib)
        RegisterTypeLib(lib);
}

ReportRequest CReportManager::RequestOf(const StdRepDescriptor& descriptor)
{
    ReportRequest request;
    // The cast accepts any number. Callers that build a report from the result check the number
    // with reportKindFromText first, and definitionRequest takes only the period from it.
    request.kind = ReportKind(descriptor.ReportKind);
    request.from = dayOf(descriptor.Period.GetStartOf());
    request.to = dayOf(descriptor.Period.GetEndOf());
    request.priceList = descriptor.PriceListId;
    // The element's kind decides which field its number goes to. For -1, 5 or an unknown kind the
    // number is not used.
    switch (descriptor.ElementKind) {
    case 1:
        // The trial balance and the chess sheet are asked for on a chart, the others on an account.
        if (request.kind == ReportKind::Balance || request.kind == ReportKind::Chess)
            request.chart = descriptor.ElementId;
        else
            request.account = descriptor.ElementId;
        break;
    case 2:
    case 3:
    case 4:
        // The turnover sheet's analytic follows the element's kind (2 agents, 3 entities, 4 misc).
        request.analytic = descriptor.ElementKind;
        request.element = descriptor.ElementId;
        break;
    case 0:
    case 6:
        // Folders and templates share the element field, so this flag is what tells them apart.
        request.template_ = descriptor.ElementKind == 6;
        request.element = descriptor.ElementId;
        break;
    default: break;
    }
    return request;
}

IDispatch* CReportManager::CreateStandardReport(const StdRepDescriptor& descriptor)
{
    if (!reportKindFromText(QString::number(descriptor.ReportKind)))
        return nullptr;
    IDispatch* report = CReportObject::Create(RequestOf(descriptor), descriptor.Title);
    if (descriptor.Flag) {
        // The cast relies on the object having been made by CReportObject::Create just above.
        if (auto* object = static_cast<CReportObject*>(CAutomationObject::FromIDispatch(report)))
            object->EnsureBuilt(); // a failure waits in the object for its first use
    }
    return report;
}

namespace {

// Builds the report and shows its window; a failure not yet shown is told to the user.
bool openReport(const ReportRequest& request, const QString& title, bool show)
{
    // The object lives only until this function returns, so a window that stays open needs its own
    // copy of the document.
    CReportObject report(request, title);
    const bool built = report.EnsureBuilt();
    if (!built) {
        // Skipped when a message was shown during the build, so the user does not see two for one
        // failure.
        if (!report.ErrorReported())
            AfxMessageBox(report.LastError(), MB_OK | MB_ICONWARNING);
        return false;
    }
    // Without `show` a successful build is enough; with it, the answer is also false when no
    // window could be made.
    return !show || extGetReportManager()->ShowReport(request, report.Document());
}

} // namespace

// The last argument is accepted for the callers' sake but has no effect on how the window opens.
bool CReportManager::OpenStandardReport(const StdRepDescriptor& descriptor, int show, int)
{
    if (!reportKindFromText(QString::number(descriptor.ReportKind)))
        return false;
    return openReport(RequestOf(descriptor), descriptor.Title, show != 0);
}

bool CReportManager::OpenStandardReport(const QString& path)
{
    ReportRequest request;
    QString title, error;
    if (!readReportFile(path, request, title, error)) {
        AfxMessageBox(error, MB_OK | MB_ICONWARNING);
        return false;
    }
    return openReport(request, title, true);
}

bool CReportManager::StartDefinedReport(long reportId, const StdRepDescriptor& descriptor, int show)
{
    FULL_REPORT_INFO definition;
    definition.ID = reportId;
    if (definition.DB_Load() != LoadResultLoaded)
        return false; // the data-access layer has said why
    // Tested before the request is made, so a kind that no wizard defines returns false without a
    // message box, while unreadable parameters or a cross report lacking its account give one
    // below.
    if (!definedReportKind(definition.Type))
        return false;
    ReportRequest request;
    QString error;
    if (!definitionRequest(definition, descriptor, request, error)) {
        AfxMessageBox(error, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The title is the definition's name; the descriptor's Title is not used on this path.
    return openReport(request, definition.Name.toQString(), show != 0);
}

// This and the next three differ only in the kind they pass on; the record is filled in by the
// wizard itself.
bool CReportManager::WizardReport(SHORT_REPORT_INFO& record)
{
    return RunReportWizard(ReportKind::Wizard, record);
}

bool CReportManager::RepChess(SHORT_REPORT_INFO& record)
{
    return RunReportWizard(ReportKind::Chess, record);
}

bool CReportManager::RepCross(SHORT_REPORT_INFO& record)
{
    return RunReportWizard(ReportKind::Cross, record);
}

bool CReportManager::RepJournal(SHORT_REPORT_INFO& record)
{
    return RunReportWizard(ReportKind::Journal, record);
}

bool CReportManager::DoHTML(CRepHTML& page)
{
    // Without an output text nothing is built and Status keeps its old value.
    if (!page.Output)
        return false;
    QString body;
    // The main window is asked only when the page brings no period of its own, so a caller on
    // another thread must set WorkPeriod. The body is appended, leaving text already in the output
    // in place, and the answer is true even for an error page, which only Status reveals.
    page.Status = writeReportPage(page.Params, page.WorkPeriod ? *page.WorkPeriod : reportWorkPeriod(), body);
    *page.Output += body;
    return true;
}
