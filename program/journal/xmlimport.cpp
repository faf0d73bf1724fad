#include "program/journal/xmlimport.h"

#include "base/foundation/datetext.h"
#include "base/foundation/patterns.h"
#include "base/ui/appdata.h"
#include "base/ui/hcdialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/journal/journalwnd.h"
#include "program/operations/operation.h"
#include "program/operations/transaction.h"
#include "program/shell/elements.h"

#include <QFile>
#include <QProgressDialog>
#include <QXmlStreamReader>

namespace {

enum : UINT {
    IDS_XML_FILTER = 22997, IDS_XML_FAILED = 28134, IDS_XML_DONE = 28135, IDS_XML_NO_ACCOUNT = 27960,
    IDS_XML_AT_LINE = 27961, IDS_XML_NO_ATTRIBUTE = 27962, IDS_XML_BAD_NUMBER = 27963, IDS_XML_BAD_SUM = 27964,
    IDS_XML_NOT_XML = 27965, IDS_XML_TOO_LARGE = 27966, IDS_XML_DOCTYPE = 27967, IDS_XML_READING = 27968,
    IDS_CANCEL = 61442, ID_REFRESH = 33117,
};

const QString kProducer = QStringLiteral("salvex7");
constexpr qint64 kProgressStep = 64 * 1024;

// The transaction number as the producer writes it: leading white space, an optional sign and
// decimal digits (none is 0). False for a number past the import's limit.
bool transactionNumber(const QString& text, long& number)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > kXmlImportMaxTransactions)
            return false;
    }
    number = long(negative ? -value : value);
    return true;
}

// Reads the file's tree with the producer's layout: the root names the producer, its first
// child node holds the transactions, each with its accounts and sum.
class PlanReader {
public:
    PlanReader(QIODevice& in, const std::function<bool(qint64)>& progress) : m_xml(&in), m_in(in), m_progress(progress) {}

    XmlImportPlan Read()
    {
        if (!readRoot() || !readContainer())
            return finish();
        while (next()) {
            if (m_xml.isEndElement())
                break;   // the container ends
            if (m_xml.isStartElement()) {
                if (m_xml.name() == QLatin1String("transaction") ? !readTransaction() : !skip())
                    return finish();
            }
        }
        // The rest of the file must be well formed too.
        while (next()) {
        }
        return finish();
    }

private:
    // The next token; false at the end, on an error or when stopped.
    bool next()
    {
        if (m_failed || m_xml.atEnd())
            return false;
        m_xml.readNext();
        if (m_xml.hasError())
            return false;
        if (m_xml.isDTD())
            return fail(CResources::LoadString(IDS_XML_DOCTYPE));
        if (m_progress && m_in.pos() - m_reported >= kProgressStep) {
            m_reported = m_in.pos();
            if (!m_progress(m_reported)) {
                m_stopped = true;
                return false;
            }
        }
        return !m_xml.atEnd();
    }
    bool fail(const QString& reason)
    {
        if (!m_failed)
            m_plan.error = CResources::LoadString(IDS_XML_AT_LINE).arg(reason).arg(m_xml.lineNumber());
        m_failed = true;
        return false;
    }
    bool missing(const QString& attribute)
    {
        return fail(CResources::LoadString(IDS_XML_NO_ATTRIBUTE).arg(attribute, m_xml.name().toString()));
    }
    XmlImportPlan finish()
    {
        if (!m_failed && !m_stopped && m_xml.hasError())
            fail(CResources::LoadString(IDS_XML_NOT_XML).arg(m_xml.errorString()));
        m_plan.ok = !m_failed && !m_stopped && m_haveRoot;
        if (!m_plan.ok)
            m_plan.steps.clear();
        return std::move(m_plan);
    }
    // Skips the element just started, with all it holds.
    bool skip()
    {
        for (int depth = 1; depth > 0;) {
            if (!next())
                return false;
            if (m_xml.isStartElement())
                ++depth;
            else if (m_xml.isEndElement())
                --depth;
        }
        return true;
    }
    bool readRoot()
    {
        while (next())
            if (m_xml.isStartElement()) {
                m_haveRoot = true;
                const QXmlStreamAttributes attributes = m_xml.attributes();
                if (!attributes.hasAttribute(QLatin1String("source-application")))
                    return missing(QStringLiteral("source-application"));
                m_plan.foreign = attributes.value(QLatin1String("source-application")) != kProducer;
                return true;
            }
        if (!m_failed && !m_xml.hasError())
            fail(CResources::LoadString(IDS_XML_NOT_XML).arg(QStringLiteral("no root element")));
        return false;
    }
    // The root's first child node is the container, whatever it is; white space between elements
    // is no node. Only an element holds transactions. A file of another program stops here, read
    // through for its well-formedness only.
    bool readContainer()
    {
        while (next()) {
            if (m_xml.isCharacters() && m_xml.isWhitespace() && !m_xml.isCDATA())
                continue;
            if (m_xml.isEndElement())
                return fail(CResources::LoadString(IDS_XML_NOT_XML).arg(QStringLiteral("the root element is empty")));
            if (m_xml.isStartElement() && !m_plan.foreign)
                return true;
            // Not an element (a comment, a text) or another program's file: nothing to import.
            while (next()) {
            }
            return false;
        }
        return false;
    }
    bool readTransaction()
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (!attributes.hasAttribute(QLatin1String("no")))
            return missing(QStringLiteral("no"));
        const QString text = attributes.value(QLatin1String("no")).toString();
        long number = 0;
        if (!transactionNumber(text, number) || number < 1)
            return fail(CResources::LoadString(IDS_XML_BAD_NUMBER).arg(text));
        while (next()) {
            if (m_xml.isEndElement())
                return true;
            if (!m_xml.isStartElement())
                continue;
            const QStringView name = m_xml.name();
            const bool account = name == QLatin1String("db") || name == QLatin1String("cr");
            if (account || name == QLatin1String("value")) {
                XmlImportStep step;
                step.transaction = number - 1;
                const QXmlStreamAttributes values = m_xml.attributes();
                if (account) {
                    if (!values.hasAttribute(QLatin1String("code")))
                        return missing(QStringLiteral("code"));
                    step.kind = name == QLatin1String("db") ? XmlImportStep::Debit : XmlImportStep::Credit;
                    step.code = values.value(QLatin1String("code")).toString();
                    m_plan.steps.push_back(step);
                } else if (values.hasAttribute(QLatin1String("sum"))) {
                    const QString sum = values.value(QLatin1String("sum")).toString();
                    step.kind = XmlImportStep::Sum;
                    step.sum = CCrcPattern::ParseCurrency(sum);
                    if (step.sum.GetStatus() != COleCurrency::valid)
                        return fail(CResources::LoadString(IDS_XML_BAD_SUM).arg(sum));
                    m_plan.steps.push_back(step);
                }
            }
            if (!skip())
                return false;
        }
        return false;
    }

    QXmlStreamReader m_xml;
    QIODevice& m_in;
    const std::function<bool(qint64)>& m_progress;
    XmlImportPlan m_plan;
    qint64 m_reported = 0;
    bool m_failed = false, m_stopped = false, m_haveRoot = false;
};

void showFailure(const QString& reason)
{
    QString text = CResources::LoadString(IDS_XML_FAILED);
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

long accountOfCode(const QString& code)
{
    // The default chart first, then any chart.
    const long id = AccountIdByCode(code, extGetDefaultAccountPlan());
    return id ? id : AccountIdByCode(code, 0);
}

} // namespace

long ImportTransactionsPlan(const XmlImportPlan& plan)
{
    auto* op = new COperation;
    op->ClearIds();
    COleDateTime today = COleDateTime::GetCurrentTime();
    extTrimTime(today);
    op->SetDateAll(today);
    for (const XmlImportStep& step : plan.steps) {
        CTransaction* row = op->GetTransList(step.transaction)->GetRow(0);
        if (step.kind == XmlImportStep::Sum) {
            row->SetSumValue(step.sum);
        } else if (const long id = accountOfCode(step.code)) {
            row->SetAccount(step.kind == XmlImportStep::Credit, id);
        } else {
            AfxMessageBox(CResources::LoadString(IDS_XML_NO_ACCOUNT).arg(step.code), MB_OK);
        }
    }
    // A failed save tells its own reason.
    const long id = op->DoSave(0, 0) ? op->m_id : 0;
    op->ExternalRelease();
    return id;
}

XmlImportPlan ReadTransactionsXml(QIODevice& in, const std::function<bool(qint64)>& progress)
{
    if (in.size() > kXmlImportMaxBytes) {
        XmlImportPlan plan;
        plan.error = CResources::LoadString(IDS_XML_TOO_LARGE).arg(kXmlImportMaxBytes / (1024 * 1024));
        return plan;
    }
    return PlanReader(in, progress).Read();
}

bool ImportTransactionsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showFailure(file.errorString());
        return false;
    }
    XmlImportPlan plan;
    {
        QProgressDialog meter(CResources::LoadString(IDS_XML_READING), CResources::LoadString(IDS_CANCEL), 0,
                              int(std::min(file.size(), kXmlImportMaxBytes) / 1024), AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
        meter.setWindowModality(Qt::WindowModal);
        meter.setMinimumDuration(500);
        plan = ReadTransactionsXml(file, [&meter](qint64 done) {
            meter.setValue(int(done / 1024));
            return !meter.wasCanceled();
        });
    }
    if (!plan.ok) {
        // Stopped by the user: nothing imported, nothing to tell.
        if (!plan.error.isEmpty())
            showFailure(plan.error);
        return false;
    }
    if (!plan.foreign)
        ImportTransactionsPlan(plan);
    AfxMessageBox(IDS_XML_DONE, MB_OK | MB_ICONINFORMATION);
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_COMMAND, ID_REFRESH, 0);
    return true;
}

void ImportTransactionsXML()
{
    CFileDialogEx dlg(TRUE, QStringLiteral("xml"), QString(), 0, CResources::LoadString(IDS_XML_FILTER), AfxGetMainWnd());
    if (dlg.DoModal() != IDOK)
        return;
    ImportTransactionsFile(dlg.GetPathName());
}
