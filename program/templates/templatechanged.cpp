#include "program/templates/templatechanged.h"

#include "base/controls/datecombo.h"
#include "base/foundation/datetext.h"
#include "data/templates/templates.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/operations/operation.h"
#include "program/shell/workarea.h"
#include "program/templates/templaterunner.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QProgressBar>

namespace {

constexpr LPARAM kHintTemplateOperations = 22;

// Operations are detached up to a date beyond any the book holds.
COleDateTime endOfTime()
{
    return COleDateTime(2999, 12, 31, 23, 59, 0);
}
COleDateTime startOfTime()
{
    return COleDateTime(1800, 1, 1, 0, 0, 0);
}

} // namespace

BEGIN_MESSAGE_MAP(CTemplateChangedDialog, CHCDialog)
ON_COMMAND(IDC_TMLCH_DETACH, OnChoice)
ON_COMMAND(IDC_TMLCH_ALL, OnChoice)
ON_COMMAND(IDC_TMLCH_FROM, OnChoice)
END_MESSAGE_MAP()

CTemplateChangedDialog::CTemplateChangedDialog()
    : CHCDialog(IDD_TEMPLATE_CHANGED), m_date(std::make_unique<CDateCombo>())
{}

CTemplateChangedDialog::~CTemplateChangedDialog() = default;

BOOL CTemplateChangedDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    m_date->SubclassDlgItem(IDC_TMLCH_DATE, this);
    COleDateTime start = extGetWorkArea() ? extGetWorkArea()->m_period.GetStartOf() : COleDateTime::GetCurrentTime();
    extTrimTime(start);
    m_date->SetDate(start);
    SetDlgItemText(IDC_TMLCH_COUNT, GetDlgItemText(IDC_TMLCH_COUNT).arg(m_nCount));
    if (m_nCount == 1)
        GetDlgItem(IDC_TMLCH_FROM)->EnableWindow(FALSE);
    if (QWidget* progress = GetDlgItemWidget(IDC_TMLCH_PROGRESS))
        progress->hide();
    if (QWidget* running = GetDlgItemWidget(IDC_TMLCH_RUNNING))
        running->hide();
    applyChoiceRules();
    return TRUE;
}

void CTemplateChangedDialog::readChoice()
{
    m_nChoice = -1;
    for (int i = 0; i < 3; ++i)
        if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_TMLCH_DETACH + i));
            radio && radio->isChecked())
            m_nChoice = i;
}

void CTemplateChangedDialog::applyChoiceRules()
{
    readChoice();
    GetDlgItem(IDC_TMLCH_DATE)->EnableWindow(m_nChoice == 2);
    GetDlgItem(IDC_TMLCH_DATE_LABEL)->EnableWindow(m_nChoice == 2);
    GetDlgItem(IDOK)->EnableWindow(m_nChoice >= 0);
}

void CTemplateChangedDialog::OnChoice()
{
    applyChoiceRules();
}

void CTemplateChangedDialog::OnOK()
{
    // The run pumps window messages between operations: OK, Enter and Escape then must not
    // start a second run inside the first, nor end the dialog under it.
    if (m_bRunning)
        return;
    readChoice();
    if (m_nChoice < 0)
        return;
    m_bRunning = true;
    for (int id : {IDOK, IDCANCEL})
        if (CWnd* button = GetDlgItem(id))
            button->EnableWindow(FALSE);
    bool ok = false;
    m_refused.clear();
    if (m_nChoice == 0) {
        COleDateTime end = endOfTime();
        ok = SHORT_TEMPLATE_INFO::Unlink(m_nTemplateID, end);
    } else if (m_nChoice == 1) {
        ok = ReapplyFromDate(startOfTime());
    } else {
        // The older operations are detached only once the script has run over the newer ones:
        // a script that cannot start leaves every operation as it was.
        COleDateTime from = m_date->GetDate();
        extTrimTime(from);
        ok = ReapplyFromDate(from) && SHORT_TEMPLATE_INFO::Unlink(m_nTemplateID, from);
    }
    if (!m_refused.empty()) {
        QStringList ids;
        for (long id : m_refused)
            ids << QString::number(id);
        AfxMessageBox(AfxLoadString(IDS_TMLCH_REFUSED).arg(ids.join(QStringLiteral(", "))), MB_OK | MB_ICONWARNING);
    }
    m_bRunning = false;
    if (!ok) {
        EndDialog(IDCANCEL);
        return;
    }
    if (CWorkArea* area = extGetWorkArea())
        area->UpdateAllViews(nullptr, kHintTemplateOperations);
    EndDialog(IDOK);
}

void CTemplateChangedDialog::OnCancel()
{
    if (!m_bRunning)
        CHCDialog::OnCancel();
}

bool CTemplateChangedDialog::ReapplyFromDate(const COleDateTime& date)
{
    for (int id : {IDC_TMLCH_DETACH, IDC_TMLCH_ALL, IDC_TMLCH_FROM, IDC_TMLCH_DATE, IDC_TMLCH_DATE_LABEL})
        if (QWidget* w = GetDlgItemWidget(id)) {
            w->hide();
            w->setEnabled(false);
        }
    auto* progress = qobject_cast<QProgressBar*>(GetDlgItemWidget(IDC_TMLCH_PROGRESS));
    for (QWidget* w : {static_cast<QWidget*>(progress), GetDlgItemWidget(IDC_TMLCH_RUNNING)})
        if (w) {
            w->show();
            w->setEnabled(true);
        }
    std::vector<long> ids;
    COleDateTime from = date;
    if (!SHORT_TEMPLATE_INFO::LoadTmlDate(m_nTemplateID, from, ids))
        return false;
    if (progress)
        progress->setRange(0, int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) {
        if (progress)
            progress->setValue(int(i));
        if (!ReapplyToOperation(ids[i]))
            return false;
        QCoreApplication::processEvents();
    }
    if (progress)
        progress->setValue(int(ids.size()));
    return true;
}

bool CTemplateChangedDialog::ReapplyToOperation(long operationId)
{
    // Both live only for this operation (each made with the one reference released here); the
    // runner is the operation's while the events and the save run, so that the save's BeforeSave
    // and AfterSave reach the same script.
    struct Made {
        CCmdTarget* object;
        ~Made() { object->ExternalRelease(); }
    };
    auto* op = new COperation;
    Made opRef{op};
    auto* runner = new CTemplateRunner;
    Made runnerRef{runner};
    op->m_id = operationId;
    runner->m_pOperation = op;
    op->m_runner = runner;
    const auto detach = [&] {
        op->m_runner = nullptr;
        runner->m_pOperation = nullptr;
        runner->Close();
    };
    op->Load();
    if (!op->IsLoaded() || op->m_missing) {
        // Not read (the data layer told why): nothing is run on it, nothing saved.
        detach();
        m_refused.push_back(operationId);
        return true;
    }
    if (!runner->LoadTemplateScript(m_nTemplateID) || FAILED(runner->Init())
        || (!runner->m_strScript.isEmpty() && FAILED(runner->StartScript(runner->m_strScript)))) {
        detach();
        return false;
    }
    IDispatch* disp = op->GetIDispatch(false);
    const int errors = runner->ErrorCount();
    runner->FireOnApply(disp);
    runner->FireOnEdit(disp);
    runner->FireOnRecalc(disp);
    // An operation that a handler's error left half changed, or whose save was refused (the
    // script's BeforeSave, a closed period, a missing right), keeps its stored values; the run
    // goes on with the next one and the user is told at the end.
    if (runner->ErrorCount() != errors || (op->IsModified() && !op->DoSave(op->m_folderId, 0)))
        m_refused.push_back(operationId);
    detach();
    return true;
}
