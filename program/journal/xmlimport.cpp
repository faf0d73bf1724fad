#include "program/journal/xmlimport.h"

#include "base/foundation/commandids.h"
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
#include <QHash>
#include <QProgressDialog>

namespace {

enum : UINT {
    IDS_XML_FILTER = 22997,
    IDS_XML_FAILED = 28134,
    IDS_XML_DONE = 28135,
    IDS_XML_NO_ACCOUNT = 27960,
    IDS_XML_AT_LINE = 27961,
    IDS_XML_READING = 27968,
    IDS_XML_IMPORTING = 27959,
};

constexpr size_t kStepsPerProgress = 2048;

QString faultText(const XmlImportFault& fault)
{
    // The arguments at once, so that a "%2" in the file's text stays as it is.
    QString text = CResources::LoadString(fault.message);
    if (fault.args.size() >= 2)
        text = text.arg(fault.args[0], fault.args[1]);
    else if (fault.args.size() == 1)
        text = text.arg(fault.args[0]);
    return fault.line > 0 ? CResources::LoadString(IDS_XML_AT_LINE).arg(text, QString::number(fault.line)) : text;
}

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

long ImportTransactionsPlan(const XmlImportPlan& plan, const std::function<bool(size_t)>& progress)
{
    auto* op = new COperation;
    op->ClearIds();
    COleDateTime today = COleDateTime::GetCurrentTime();
    extTrimTime(today);
    op->SetDateAll(today);
    // Each account set asks the operation whether all its rows are complete now, a walk over
    // all of them: over a payroll's thousands of rows that is quadratic. The state of an
    // operation in the trash is left as it is, so the rows are filled while the operation is
    // held there, and its state is worked out once at the end.
    const int doneState = op->DoneState();
    op->SetDoneState(100);
    // A payroll names the same few accounts again and again: each code is looked up once.
    QHash<QString, long> accounts;
    bool stopped = false;
    for (size_t k = 0; k < plan.steps.size(); ++k) {
        if (progress && k % kStepsPerProgress == 0 && !progress(k)) {
            stopped = true;
            break;
        }
        const XmlImportStep& step = plan.steps[k];
        CTransaction* row = op->GetTransList(step.transaction)->GetRow(0);
        if (step.kind == XmlImportStep::Sum) {
            row->SetSumValue(step.sum);
            continue;
        }
        auto found = accounts.constFind(step.code);
        if (found == accounts.constEnd()) {
            found = accounts.insert(step.code, accountOfCode(step.code));
            // Told once for each code, however many rows name it.
            if (!*found)
                AfxMessageBox(CResources::LoadString(IDS_XML_NO_ACCOUNT).arg(step.code), MB_OK);
        }
        if (*found)
            row->SetAccount(step.kind == XmlImportStep::Credit, *found);
    }
    op->SetDoneState(doneState);
    op->UpdateState();
    // Stopped: the operation goes unsaved. A failed save tells its own reason.
    const long id = !stopped && op->DoSave(0, 0) ? op->m_id : 0;
    op->ExternalRelease();
    return id;
}

XmlImportPlan ReadTransactionsXml(QIODevice& in, const std::function<bool(qint64)>& progress)
{
    XmlImportPlan plan = ReadTransactionsPlan(in, progress);
    if (plan.fault.message)
        plan.error = faultText(plan.fault);
    return plan;
}

bool ImportTransactionsFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showFailure(file.errorString());
        return false;
    }
    QProgressDialog meter(CResources::LoadString(IDS_XML_READING), CResources::LoadString(IDS_BTN_CANCEL), 0,
                          int(std::min(file.size(), kXmlImportMaxBytes) / 1024),
                          AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    meter.setWindowModality(Qt::WindowModal);
    meter.setMinimumDuration(500);
    const XmlImportPlan plan = ReadTransactionsXml(file, [&meter](qint64 done) {
        meter.setValue(int(done / 1024));
        return !meter.wasCanceled();
    });
    if (!plan.ok) {
        // Stopped by the user: nothing imported, nothing to tell.
        if (!plan.error.isEmpty())
            showFailure(plan.error);
        return false;
    }
    if (!plan.foreign) {
        meter.setLabelText(CResources::LoadString(IDS_XML_IMPORTING));
        meter.setRange(0, int(plan.steps.size()));
        const long id = ImportTransactionsPlan(plan, [&meter](size_t done) {
            meter.setValue(int(done));
            return !meter.wasCanceled();
        });
        // Stopped by the user, or a save that told its own reason: nothing was imported, so
        // neither success nor a refresh follows.
        if (!id)
            return false;
    }
    meter.reset();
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
