/*
 * Keeps a report request, an optional caller's title and the document last built from them, and
 * exposes all three to automation. Setters that really alter the request clear m_built; the
 * members that need figures call EnsureBuilt first, which builds only when that flag is down. A
 * failure leaves its text in m_error and whether the user has seen it in m_reported, and failed()
 * then turns that pair into an exception or a plain false. SaveTo and EnsureBuilt just return
 * false, so C++ callers can use them without catching anything.
 */
#include "outside/reports/reportobject.h"

#include "outside/reports/reporthtml.h"
#include "outside/reports/reportmanager.h"
#include "outside/reports/reportoutput.h"
#include "outside/reports/reportparams.h"
#include "outside/reports/reportstrings.h"
#include "platform/com/errorinfo.h"

#include <QApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// {7C2B5E10-3D4A-4E8B-9A61-52E0C4B7D201}
constexpr GUID IID_IZemReport{0x7c2b5e10, 0x3d4a, 0x4e8b, {0x9a, 0x61, 0x52, 0xe0, 0xc4, 0xb7, 0xd2, 0x01}};
constexpr WORD kReportError = 10000;

// QSaveFile replaces the target only in commit(), so a failed open or a short write stops the
// chain earlier and leaves an existing file as it was.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

CReportObject::CReportObject(const ReportRequest& request, const QString& title) : m_request(request), m_title(title)
{
    EnableAutomation();
}

IDispatch* CReportObject::Create(const ReportRequest& request, const QString& title)
{
    auto* report = new CReportObject(request, title);
    // The new reference has to be taken before the creator's own is released, or the count would
    // reach zero and destroy the object.
    IDispatch* dispatch = report->GetIDispatch(true);
    report->ExternalRelease(); // the caller's reference is the only one
    return dispatch;
}

const DispatchMap& CReportObject::dispatchMap()
{
    // Built once, on the first call, and shared by all instances. The numbers are the dispatch ids
    // clients call by, so a new member needs an unused one and existing ones should stay. Each
    // getNumber or getFlag pair is instantiated for one request field, and its setter goes through
    // changeTo.
    static const DispatchMap map = [] {
        using R = ReportRequest;
        using C = CReportObject;
        DispatchMap m(QStringLiteral("IReport"), IID_IZemReport);
        DispatchMapBuilder<C>(m)
            .property(u"Kind", 1, &C::GetKind, &C::SetKind)
            .property(u"Name", 2, &C::GetName, &C::SetName)
            .property(u"DateFrom", 3, &C::GetDateFrom, &C::SetDateFrom)
            .property(u"DateTo", 4, &C::GetDateTo, &C::SetDateTo)
            .property(u"Title", 5, &C::GetTitle, &C::SetTitle)
            .property(u"Account", 6, &C::getNumber<&R::account>, &C::setNumber<&R::account>)
            .property(u"Chart", 7, &C::getNumber<&R::chart>, &C::setNumber<&R::chart>)
            .property(u"Currency", 8, &C::getNumber<&R::currency>, &C::setNumber<&R::currency>)
            .property(u"Analytic", 9, &C::getNumber<&R::analytic>, &C::setNumber<&R::analytic>)
            .property(u"Element", 10, &C::getNumber<&R::element>, &C::setNumber<&R::element>)
            .property(u"CorrAccount", 11, &C::getNumber<&R::corrAccount>, &C::setNumber<&R::corrAccount>)
            .property(u"ByMonth", 12, &C::getFlag<&R::byMonth>, &C::setFlag<&R::byMonth>)
            .property(u"Template", 13, &C::getFlag<&R::template_>, &C::setFlag<&R::template_>)
            .property(u"MergeSubs", 14, &C::getFlag<&R::mergeSubs>, &C::setFlag<&R::mergeSubs>)
            .property(u"Quantities", 15, &C::getFlag<&R::quantities>, &C::setFlag<&R::quantities>)
            .property(u"Drafts", 16, &C::getFlag<&R::drafts>, &C::setFlag<&R::drafts>)
            .readOnly(u"RowCount", 20, &C::RowCount)
            .readOnly(u"ColumnCount", 21, &C::ColumnCount)
            .readOnly(u"Cell", 22, &C::Cell, {u"Row", u"Column"})
            .readOnly(u"ColumnCaption", 23, &C::ColumnCaption, {u"Column"})
            .readOnly(u"ErrorText", 24, &C::GetErrorText)
            .method(u"Show", 30, &C::Show)
            .method(u"Print", 31, &C::Print)
            .method(u"SaveAs", 32, &C::SaveAs, {u"Path"})
            .method(u"Refresh", 33, &C::Refresh);
        return m;
    }();
    return map;
}

// ---- building ----------------------------------------------------------------------------

bool CReportObject::EnsureBuilt()
{
    if (m_built)
        return true;
    ReportResult result = buildReport(m_request);
    if (!result.ok) {
        // m_built stays false here, so the next use tries the build again. The previous document
        // is left in m_document, which is why readers must check the result before touching it.
        m_error = result.error;
        m_reported = result.reported;
        return false;
    }
    m_document = std::move(result.document);
    if (!m_title.isEmpty())
        m_document.title = m_title;
    m_error.clear();
    m_reported = false;
    m_built = true;
    return true;
}

// Call it only after a failure has set m_error and m_reported. When it returns instead of
// throwing, callers fall back to a neutral value: RowCount gives 0 and Cell an empty string.
bool CReportObject::failed()
{
    if (m_reported)
        return false;
    throw COleDispatchException(kReportError, m_error);
}

bool CReportObject::SaveTo(const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    // A flag left by an earlier failed build would make SaveAs answer a silent false for a bad
    // extension or a write error, instead of raising it.
    m_reported = false;
    // Only the request and title are written, so this works without building the report, even when
    // a build would fail.
    if (ext == QLatin1String("zrp"))
        return writeReportFile(path, m_request, m_title, m_error);
    const bool known = ext == QLatin1String("csv") || ext == QLatin1String("txt") || ext == QLatin1String("pdf")
                       || ext == QLatin1String("html") || ext == QLatin1String("htm");
    // Checked before the build, so a wrong extension doesn't cost one. "Balance.PDF" passes as
    // "pdf"; a path without an extension is refused.
    if (!known) {
        m_error = repText(IDS_REP_BAD_FORMAT).arg(path);
        return false;
    }
    if (!EnsureBuilt())
        return false;
    if (ext == QLatin1String("pdf"))
        return saveReportPdf(m_document, path, &m_error);
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return saveReportHtml(m_document, path, &m_error);
    // Only csv and txt can reach this point.
    const QByteArray bytes = ext == QLatin1String("csv") ? reportToCsv(m_document) : reportToText(m_document).toUtf8();
    if (writeBytes(path, bytes))
        return true;
    m_error = repText(IDS_REP_CANNOT_WRITE).arg(path);
    return false;
}

// ---- properties ----------------------------------------------------------------------------

COleDateTime CReportObject::dateOf(const QDate& date)
{
    if (!date.isValid()) {
        COleDateTime none;
        none.SetStatus(COleDateTime::null);
        return none;
    }
    return COleDateTime(date.year(), date.month(), date.day(), 0, 0, 0);
}

// The time of day is dropped: setting 31 January 18:30 over a stored 31 January changes nothing
// and keeps the built report. A date that isn't valid clears the field, and dateOf gives it back
// as null.
void CReportObject::setDate(QDate& field, const COleDateTime& date)
{
    const QDate day =
        date.GetStatus() == COleDateTime::valid ? QDate(date.GetYear(), date.GetMonth(), date.GetDay()) : QDate();
    changeTo(field, day);
}

void CReportObject::SetKind(LONG kind)
{
    const auto known = reportKindFromText(QString::number(kind));
    if (!known)
        throw COleDispatchException(kReportError, repText(IDS_REP_UNKNOWN_KIND).arg(kind));
    changeTo(m_request.kind, *known);
}

QString CReportObject::GetName()
{
    return reportKindName(m_request.kind);
}

void CReportObject::SetName(const QString& name)
{
    bool numeric = false;
    name.toInt(&numeric);
    // Text that parses as an integer is refused, so "3" is an unknown name here; numbers go
    // through SetKind. Both setters throw before touching the request.
    const auto known = numeric ? std::nullopt : reportKindFromText(name);
    if (!known)
        throw COleDispatchException(kReportError, repText(IDS_REP_UNKNOWN_KIND).arg(name));
    changeTo(m_request.kind, *known);
}

void CReportObject::SetTitle(const QString& title)
{
    m_title = title;
    // A title of the caller's is patched straight into the document without a rebuild, but the
    // kind's own title was overwritten there and only a build restores it.
    if (title.isEmpty())
        m_built = false; // the kind's own title comes back with the next build
    else
        m_document.title = title;
}

QString CReportObject::GetTitle()
{
    if (!m_title.isEmpty())
        return m_title;
    return m_built ? m_document.title : reportKindTitle(m_request.kind);
}

LONG CReportObject::RowCount()
{
    return EnsureBuilt() ? LONG(m_document.rows.size()) : (failed(), 0);
}

LONG CReportObject::ColumnCount()
{
    return EnsureBuilt() ? LONG(m_document.columns.size()) : (failed(), 0);
}

QString CReportObject::Cell(LONG row, LONG column)
{
    if (!EnsureBuilt())
        return failed(), QString();
    // Indexes start at 0, so 12 rows allow 0 to 11. The sizes are known only after the build, and
    // negatives must be caught before the cast to size_t makes them huge.
    if (row < 0 || column < 0 || row >= LONG(m_document.rows.size()) || column >= LONG(m_document.columns.size()))
        throw COleDispatchException(kReportError, repText(IDS_REP_BAD_INDEX).arg(row).arg(column));
    return m_document.cellText(m_document.rows[size_t(row)], int(column));
}

QString CReportObject::ColumnCaption(LONG column)
{
    if (!EnsureBuilt())
        return failed(), QString();
    // The message is the one Cell uses and takes a row first, so 0 fills that place.
    if (column < 0 || column >= LONG(m_document.columns.size()))
        throw COleDispatchException(kReportError, repText(IDS_REP_BAD_INDEX).arg(0).arg(column));
    return m_document.columns[size_t(column)].caption;
}

// ---- methods ------------------------------------------------------------------------------

bool CReportObject::Show()
{
    if (!EnsureBuilt())
        return failed();
    return extGetReportManager()->ShowReport(m_request, m_document) != nullptr;
}

bool CReportObject::Print()
{
    if (!EnsureBuilt())
        return failed();
    return printReport(m_document, QApplication::activeWindow()); // false: the user cancelled
}

bool CReportObject::SaveAs(const QString& path)
{
    return SaveTo(path) || failed();
}

bool CReportObject::Refresh()
{
    // Needed because EnsureBuilt would otherwise keep the old figures while the parameters are
    // unchanged.
    m_built = false;
    return EnsureBuilt() || failed();
}
