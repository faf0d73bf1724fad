/*
 * Edits the settings of the open book in a sheet with a page for each area. The pages take their
 * starting values from the data source's shared CDBSysParams and write them back in Save, which
 * CDBPropsDlg::OnOK calls page by page once all of them have passed validation. The parameter and
 * fact pages work differently: their list commands store at once and post ID_DB_STORED, on which
 * the dialog gives up its OK button. Account lists are edited as codes but stored as ids, with
 * CAccountCodes translating both ways.
 */
#include "program/admin/dbprops.h"

#include "base/controls/datecombo.h"
#include "base/controls/editdots.h"
#include "base/foundation/messages.h"
#include "base/ui/appdata.h"
#include "data/access/acl.h"
#include "data/reference/accounts.h"
#include "data/session/datasource.h"
#include "data/session/statistics.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/admin/menuactionsdlg.h"
#include "program/accounts/selectaccounts.h"
#include "program/items/changerights.h"
#include "program/items/databasevalues.h"
#include "program/operations/bindingsupport.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

constexpr int kTitles = 12;
constexpr UINT kFirstDefaultTitle = 22917;

// A reference to the data source's own parameters, not a copy: what a page assigns here is seen by
// the rest of the program at once.
CDBSysParams& params()
{
    return extGetIDataSource()->SysParams;
}

// A control that is absent or is not a button counts as unchecked; setChecked and enable likewise
// pass over a missing control.
bool isChecked(const CWnd* page, int id)
{
    auto* b = qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(id));
    return b && b->isChecked();
}

void setChecked(const CWnd* page, int id, bool on)
{
    if (auto* b = qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(id)))
        b->setChecked(on);
}

void enable(CWnd* page, int id, bool on)
{
    if (CWnd* w = page->GetDlgItem(id))
        w->EnableWindow(on);
}

// The area-4 rights of the database (administrators hold them all).
bool areaRight(DWORD mask)
{
    return extIsAdminMode() || extAclIsItemFlagSimple(etDatabase, 4, ACL_COMMON_FLAGS(mask));
}

} // namespace

// --- account codes --------------------------------------------------------------------------

void CAccountCodes::Load(long chart)
{
    struct Rows : DBC_ACCOUNT_QUERY {
        CAccountCodes* codes;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            // Parse trims what the user typed, so the stored codes have to be trimmed as well for
            // the lookup to match.
            const QString code = QString(row.Code).trimmed();
            codes->m_codes.insert(row.ID, code);
            // When two accounts share a code, the first one read keeps it. If 7 and then 9 both
            // have "51", CodeText writes "51" for either of them, while Parse turns "51" into 7.
            if (!codes->m_ids.contains(code))
                codes->m_ids.insert(code, row.ID);
        }
    } rows;
    rows.codes = this;
    // Emptied before the query, or a second Load would keep accounts of the earlier chart and
    // their hold on the codes.
    m_codes.clear();
    m_ids.clear();
    rows.QueryHash(chart);
}

// Ids that Load did not bring are left out of the text; an empty set gives an empty text.
QString CAccountCodes::CodeText(const CSet<long>& ids) const
{
    QStringList codes;
    for (long id : ids)
        if (m_codes.contains(id))
            codes << m_codes.value(id);
    return codes.join(QLatin1Char(','));
}

// Reads a comma-separated list of codes. With 51 and 52 known, "51, 52,,9x,51" gives two ids and
// puts 9x into unknown: blanks and empty pieces are skipped, and a repeated code adds nothing to
// the set. With a null unknown the strange codes are just passed over, as Save does after
// validation has refused them.
CSet<long> CAccountCodes::Parse(const QString& text, QStringList* unknown) const
{
    CSet<long> ids;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString code = piece.trimmed();
        if (code.isEmpty())
            continue;
        const auto it = m_ids.constFind(code);
        if (it == m_ids.cend()) {
            if (unknown)
                *unknown << code;
            continue;
        }
        ids.SetAt(*it);
    }
    return ids;
}

// --- general --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDBGenericPage, CDBPage)
ON_BN_CLICKED(IDC_DB_COMPANY_CHOOSE, OnCompany)
ON_CONTROL(EN_DOTS_BUTTON, IDC_DB_BANK_ACCOUNTS, OnBankDots)
ON_CONTROL(EN_DOTS_BUTTON, IDC_DB_CASH_ACCOUNTS, OnCashDots)
END_MESSAGE_MAP()

CDBGenericPage::CDBGenericPage()
    : CDBPage(IDD_DB_GENERAL_PAGE), m_bankEdit(std::make_unique<CEditWithDots>()),
      m_cashEdit(std::make_unique<CEditWithDots>())
{}

// Defaulted here, where CEditWithDots is a complete type, which unique_ptr needs in order to
// delete it.
CDBGenericPage::~CDBGenericPage() = default;

void CDBGenericPage::OnChooseAccounts(UINT id)
{
    // SelectAccountList takes the present list and changes the same string; when it returns false
    // the field keeps its text.
    QString text = GetDlgItemText(int(id));
    if (!SelectAccountList(0, text))
        return;
    SetDlgItemText(int(id), text);
}

BOOL CDBGenericPage::OnInitDialog()
{
    CDBPage::OnInitDialog();
    // A working copy: the company buttons and the typed name change only this member, and Save
    // compares it with the program's value.
    m_myCompany = extGetMyCompanyID();
    if (auto* charts = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_DB_CHART))) {
        const QIcon icon = extGetAppData()->GetTreeImageList().ExtractIcon(extGetAccountImage(1, -1, 0));
        // The "no chart" entry comes first and carries the id 0, so index 0 can serve as the
        // fallback below.
        charts->addItem(icon, AfxLoadString(IDS_NO_CHART), QVariant::fromValue<qint32>(0));
        struct Plans : DBC_ACCOUNT_QUERY {
            QComboBox* combo;
            QIcon icon;
            void OnRow(SHORT_ACCOUNT_INFO& row) override
            {
                const QString pattern = extGetAppData()->GetViewInfo(etAccPlan).ViewText;
                combo->addItem(icon, row.GetDrawText(pattern).trimmed(), QVariant::fromValue<qint32>(row.ID));
            }
        } plans;
        plans.combo = charts;
        plans.icon = icon;
        // The query calls OnRow for the charts it finds, so the combo and the icon have to be set
        // before it.
        plans.QueryPlans();
        // The search value has the same type, qint32, as the data of the entries. If the default
        // chart is not among them, findData gives -1 and "no chart" is selected.
        const int index = charts->findData(QVariant::fromValue<qint32>(params().DefaultPlan));
        charts->setCurrentIndex(index >= 0 ? index : 0);
    }
    CNode* company = m_myCompany ? CElementRegistry::GetAgentNode(m_myCompany) : nullptr;
    SetDlgItemText(IDC_DB_COMPANY, company ? company->m_name : QString());
    // The own company may also be typed: the text is looked up when the edit loses the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItemWidget(IDC_DB_COMPANY))) {
        edit->setReadOnly(false);
        // editingFinished also comes when the user merely passes through the field. The modified
        // flag, cleared here, tells typed text from the name the program put in.
        edit->setModified(false);
        QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, edit] {
            if (edit->isModified())
                companyTyped(edit);
        });
    }
    // The codes have to be loaded before CodeText can turn the stored ids into text.
    m_codes.Load(0);
    // The texts as first shown are kept, so that Save can tell whether either list was edited.
    m_bank = m_codes.CodeText(params().BankAccounts);
    m_cash = m_codes.CodeText(params().CashAccounts);
    m_bankEdit->SubclassDlgItem(IDC_DB_BANK_ACCOUNTS, this);
    m_cashEdit->SubclassDlgItem(IDC_DB_CASH_ACCOUNTS, this);
    SetDlgItemText(IDC_DB_BANK_ACCOUNTS, m_bank);
    SetDlgItemText(IDC_DB_CASH_ACCOUNTS, m_cash);
    // This check on leaving a field only warns, since its result is not used; the one in
    // DoDataExchange is what keeps the dialog open.
    for (int id : {IDC_DB_BANK_ACCOUNTS, IDC_DB_CASH_ACCOUNTS})
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItemWidget(id)))
            QObject::connect(edit, &QLineEdit::editingFinished, edit, [this, id] { checkCodes(id); });
    return TRUE;
}

// True when the list can be stored as typed. Unknown codes are reported first, together in one
// message, and the length is tested only when there are none.
bool CDBGenericPage::checkCodes(int id)
{
    QStringList unknown;
    const CSet<long> ids = m_codes.Parse(GetDlgItemText(id), &unknown);
    if (!unknown.isEmpty()) {
        AfxMessageBox(AfxLoadString(IDS_UNKNOWN_ACCOUNT).arg(unknown.join(QStringLiteral(", "))), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The book keeps a list in 255 characters: accounts past them would be left out unseen.
    CSet<long> kept;
    // Formats the ids as they will be stored and reads them back to see what survives. If 60
    // accounts go in and 40 come back, the counts differ and the message is given 40 and 60.
    CDBSysParams::ParseAccountList(CDBSysParams::FormatAccountList(ids), kept);
    if (kept.GetCount() == ids.GetCount())
        return true;
    AfxMessageBox(AfxLoadString(IDS_TOO_MANY_ACCOUNTS).arg(kept.GetCount()).arg(ids.GetCount()), MB_OK | MB_ICONWARNING);
    return false;
}

// Nothing is done when loading, as OnInitDialog fills the fields itself. PrepareCtrl precedes the
// check so that Fail refers to the field at hand.
void CDBGenericPage::DoDataExchange(CDataExchange* pDX)
{
    // Unknown codes are told and the page stays open, instead of being dropped unseen.
    if (!pDX->m_bSaveAndValidate)
        return;
    for (int id : {IDC_DB_BANK_ACCOUNTS, IDC_DB_CASH_ACCOUNTS}) {
        pDX->PrepareCtrl(id);
        if (!checkCodes(id))
            pDX->Fail();
    }
}

// The own company is chosen among all counterparties in the element selector; a program
// without the selector offers the companies list instead.
void CDBGenericPage::OnCompany()
{
    // Starts as the present company, which is also preselected in either dialog. Leaving a dialog
    // without a choice returns before m_myCompany is touched.
    long chosen = m_myCompany;
    if (const auto& select = extAreaHook(&CDocumentFactories::selectElement)) {
        SELECTOR_PARAMS request;
        request.SelectedID = m_myCompany;
        if (!select(request, etAgent))
            return;
        chosen = request.SelectedID;
    } else {
        CMyCompanyDialog dlg;
        dlg.m_id = m_myCompany;
        if (dlg.DoModal() != IDOK)
            return;
        chosen = dlg.m_id;
    }
    if (chosen == m_myCompany)
        return;
    m_myCompany = chosen;
    CNode* company = CElementRegistry::GetAgentNode(m_myCompany);
    SetDlgItemText(IDC_DB_COMPANY, company ? company->m_name : QString());
}

void CDBGenericPage::companyTyped(QLineEdit* edit)
{
    // Cleared before the lookup, so a further editingFinished without new typing does not search
    // again.
    edit->setModified(false);
    long id = m_myCompany;
    // FindAgentLike puts its result into id. No match, or a match with the present company, leaves
    // m_myCompany unchanged.
    if (!FindAgentLike(QString(), id, edit->text(), 0, 0, 0) || id == m_myCompany)
        return;
    m_myCompany = id;
    CNode* company = m_myCompany ? CElementRegistry::GetAgentNode(m_myCompany) : nullptr;
    // Replaces the typed text with the company's name as the registry holds it.
    SetDlgItemText(IDC_DB_COMPANY, company ? company->m_name : QString());
}

// Stores the account lists, the own company and the default chart, in that order, and stops at the
// first failure; what was written before it stays written.
bool CDBGenericPage::Save()
{
    CDBSysParams& p = params();
    const QString bank = GetDlgItemText(IDC_DB_BANK_ACCOUNTS), cash = GetDlgItemText(IDC_DB_CASH_ACCOUNTS);
    if (bank != m_bank || cash != m_cash) {
        p.BankAccounts = m_codes.Parse(bank, nullptr);
        p.CashAccounts = m_codes.Parse(cash, nullptr);
        if (!p.WriteAccounts())
            return false;
        // The new texts become the starting ones only after a successful write, so pressing OK
        // again after a failure tries the lists again.
        m_bank = bank;
        m_cash = cash;
    }
    if (m_myCompany != extGetMyCompanyID()) {
        if (!p.SetMyCompany(m_myCompany))
            return false;
        // The program's own id is changed after the book has accepted it and before the broadcast,
        // so that windows answering the message find the new company.
        extGetAppData()->SetMyCompanyID(m_myCompany);
        extGetAppData()->BroadcastMessage(WM_ZEM_SETTINGCHANGE, SETTING_OWN_COMPANY, 0);
    }
    auto* charts = qobject_cast<QComboBox*>(GetDlgItemWidget(IDC_DB_CHART));
    if (charts && charts->currentIndex() >= 0) {
        // Gives 0 for the "no chart" entry. Unlike the two settings above, the chart is written
        // without asking whether it changed.
        const long plan = charts->currentData().toInt();
        if (!p.SetDefaultPlan(plan))
            return false;
        if (CWorkArea* area = extGetWorkArea())
            area->UpdateAllViews(nullptr, HINT_REPAINT);
    }
    return true;
}

// --- document titles ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDBNamesPage, CDBPage)
ON_BN_CLICKED(IDC_DB_EDIT_TITLE, OnEditTitle)
END_MESSAGE_MAP()

QTreeWidget* CDBNamesPage::list() const
{
    return qobject_cast<QTreeWidget*>(GetDlgItemWidget(IDC_DB_TITLES));
}

BOOL CDBNamesPage::OnInitDialog()
{
    CDBPage::OnInitDialog();
    QTreeWidget* l = list();
    l->setColumnCount(2);
    l->setHeaderLabels(AfxLoadString(IDS_DB_TITLE_COLUMNS).split(QLatin1Char('|')));
    l->header()->setSectionResizeMode(QHeaderView::Stretch);
    l->setRootIsDecorated(false);
    l->setFont(extGetAppData()->GetUIFont());
    // Titles are stored in one string with tabs between them. value(k) gives an empty string past
    // the end, so "A", empty, "C" shows A, the second default, C, and then defaults for the other
    // nine.
    const QStringList stored = params().DocTitles.split(QLatin1Char('\t'));
    for (int k = 0; k < kTitles; ++k) {
        // The default titles have consecutive string ids, 22917 to 22928, in the order of the
        // rows.
        const QString def = AfxLoadString(kFirstDefaultTitle + UINT(k));
        const QString title = stored.value(k);
        auto* item = new QTreeWidgetItem(l, QStringList{title.isEmpty() ? def : title, def});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    // Connected after the rows are built, because creating and flagging the items also emits
    // itemChanged and would mark the page as modified.
    QObject::connect(l, &QTreeWidget::itemChanged, l, [this](QTreeWidgetItem*, int column) {
        if (column == 0)
            m_bModified = true;
    });
    return TRUE;
}

void CDBNamesPage::OnEditTitle()
{
    if (QTreeWidgetItem* item = list()->currentItem())
        list()->editItem(item, 0);
}

bool CDBNamesPage::Save()
{
    if (!m_bModified)
        return true;
    QStringList titles;
    // All twelve texts of column 0 are written, including defaults shown where no title was
    // stored. Their order and the tab between them must match what OnInitDialog splits.
    for (int k = 0; k < kTitles; ++k)
        titles << list()->topLevelItem(k)->text(0);
    if (!params().WriteTitles(titles.join(QLatin1Char('\t'))))
        return false;
    // Cleared only after the write has succeeded, so a failed store is tried again at the next OK.
    m_bModified = false;
    return true;
}

// --- change log -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDBPLogPage, CDBPage)
ON_BN_CLICKED(IDC_DB_LOG_ON, UpdateStates)
ON_BN_CLICKED(IDC_DB_LOG_DOCUMENTS, UpdateStates)
ON_BN_CLICKED(IDC_DB_LOG_KEEP_ALL, UpdateStates)
ON_BN_CLICKED(IDC_DB_LOG_KEEP_DAYS, UpdateStates)
ON_BN_CLICKED(IDC_DB_LOG_CLEAR, OnClearNow)
END_MESSAGE_MAP()

BOOL CDBPLogPage::OnInitDialog()
{
    CDBPage::OnInitDialog();
    const CDBSysParams& p = params();
    setChecked(this, IDC_DB_LOG_ON, p.LogOn);
    setChecked(this, IDC_DB_LOG_DOCUMENTS, p.LogOn && p.LogDocOn);
    const bool limited = p.LogDays > 0;
    // Brings the number into the 1 to 365 that DoDataExchange accepts: 400 becomes 365, and a log
    // without a limit shows 30.
    m_days = limited ? int(std::min<long>(p.LogDays, 365)) : 30;
    if (p.LogOn) {
        setChecked(this, IDC_DB_LOG_KEEP_ALL, !limited);
        setChecked(this, IDC_DB_LOG_KEEP_DAYS, limited);
    }
    // Written by hand, because m_days gets its value only after the base class's OnInitDialog has
    // run.
    SetDlgItemText(IDC_DB_LOG_DAYS, QString::number(m_days));
    UpdateStates();
    return TRUE;
}

// Brings the controls into line with the main switch; run at the start and after a click on any of
// the log's buttons. Turning the log off clears the choices below it, and turning it on makes sure
// that one of the two keeping rules is chosen.
void CDBPLogPage::UpdateStates()
{
    const bool on = isChecked(this, IDC_DB_LOG_ON);
    if (!on) {
        for (int id : {IDC_DB_LOG_KEEP_ALL, IDC_DB_LOG_KEEP_DAYS, IDC_DB_LOG_DOCUMENTS})
            if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItemWidget(id))) {
                // Qt does not let the checked button of an auto-exclusive group be unchecked, so
                // the exclusiveness is lifted before the button is cleared.
                b->setAutoExclusive(false);
                b->setChecked(false);
                b->setAutoExclusive(true);
            }
    } else if (!isChecked(this, IDC_DB_LOG_KEEP_ALL) && !isChecked(this, IDC_DB_LOG_KEEP_DAYS)) {
        setChecked(this, IDC_DB_LOG_KEEP_ALL, true);
    }
    for (int id : {IDC_DB_LOG_KEEP_ALL, IDC_DB_LOG_KEEP_DAYS, IDC_DB_LOG_DOCUMENTS})
        enable(this, id, on);
    // The number of days can be edited only while the rule that uses it is chosen.
    enable(this, IDC_DB_LOG_DAYS, on && isChecked(this, IDC_DB_LOG_KEEP_DAYS));
}

// The range is checked even while the field is disabled, so OnInitDialog has to put a number from
// 1 to 365 there in every case.
void CDBPLogPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_DB_LOG_DAYS, m_days);
    DDV_MinMaxInt(pDX, m_days, 1, 365);
}

void CDBPLogPage::OnClearNow()
{
    // The entries are counted first, so that the question can name their number and an empty log
    // needs no question. No is the default answer. Clearing takes effect at once, whatever button
    // later closes the sheet.
    const long n = DB_ProtocolSize();
    if (n == 0) {
        AfxMessageBox(IDS_LOG_EMPTY, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (AfxMessageBox(AfxLoadString(IDS_LOG_CLEAR_ASK).arg(n), MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) == IDYES)
        DB_ClearProtocolNow();
}

bool CDBPLogPage::Save()
{
    const bool on = isChecked(this, IDC_DB_LOG_ON);
    const bool documents = on && isChecked(this, IDC_DB_LOG_DOCUMENTS);
    // -1 stands for no limit. With the log switched off UpdateStates has cleared the keeping
    // rules, so the triple compared below is off, -1 and no documents.
    const long days = isChecked(this, IDC_DB_LOG_KEEP_DAYS) ? m_days : -1;
    const CDBSysParams& p = params();
    if (on == p.LogOn && days == p.LogDays && documents == p.LogDocOn)
        return true;
    return params().WriteLogMode(on, days, documents);
}

// --- allowed period -------------------------------------------------------------------------

CDBProtectPage::CDBProtectPage()
    : CDBPage(IDD_DB_PROTECT_PAGE), m_start(std::make_unique<CDateCombo>()), m_end(std::make_unique<CDateCombo>())
{}
CDBProtectPage::~CDBProtectPage() = default;

BOOL CDBProtectPage::OnInitDialog()
{
    CDBPage::OnInitDialog();
    m_start->SubclassDlgItem(IDC_DB_PROTECT_START, this);
    m_end->SubclassDlgItem(IDC_DB_PROTECT_END, this);
    m_start->SetDate(params().StartDate);
    m_end->SetDate(params().EndDate);
    return TRUE;
}

bool CDBProtectPage::Save()
{
    // A date that is not valid counts as 0.0, so two empty dates compare as equal whatever their
    // m_dt holds.
    const auto value = [](const COleDateTime& d) { return d.GetStatus() == COleDateTime::valid ? d.m_dt : 0.0; };
    // Enter can press OK without the focus leaving the field, so the focus-loss step is run here
    // before GetDate is read.
    m_start->KillFocusDate();
    m_end->KillFocusDate();
    CDBSysParams& p = params();
    if (value(m_start->GetDate()) == value(p.StartDate) && value(m_end->GetDate()) == value(p.EndDate))
        return true;
    // SaveSrartEnd takes no arguments and stores the members of p, so they have to be set before
    // the call; the old dates are kept for the case that it fails.
    const COleDateTime oldStart = p.StartDate, oldEnd = p.EndDate;
    p.StartDate = m_start->GetDate();
    p.EndDate = m_end->GetDate();
    if (p.SaveSrartEnd()) {
        if (CWorkArea* area = extGetWorkArea())
            area->FireOnProtectedPeriodChanged();
        return true;
    }
    p.StartDate = oldStart; // the period in force stays what the book holds
    p.EndDate = oldEnd;
    return false;
}

// --- parameters and facts of the book -----------------------------------------------------------

namespace {

constexpr FullElementType kBook{etDatabase, 1, 0};

// The list of a page: read-only in a read-only book; the page's command states follow it.
template <class List, class Page>
void setUpList(List& list, Page* page)
{
    // Both pages call this before InitList, so the list is built already knowing whether it may be
    // edited.
    list.m_bReadOnly = extIsReadOnly();
    list.m_onStateChange = [page] { page->UpdateButtons(); };
}

// Posted rather than sent, so the dialog changes its buttons in OnStored after the list command
// has finished.
void tellStored(CWnd* page)
{
    if (CWnd* dlg = page->GetParent())
        dlg->PostMessage(WM_COMMAND, ID_DB_STORED, 0);
}

} // namespace

// Ranges of a single id: ON_COMMAND_RANGE passes the id to its handler, so one OnListCommand can
// serve all five commands.
BEGIN_MESSAGE_MAP(CDBPropsPage, CDBPage)
ON_COMMAND_RANGE(ID_PARAM_NEW, ID_PARAM_NEW, OnListCommand)
ON_COMMAND_RANGE(ID_PARAM_RENAME, ID_PARAM_RENAME, OnListCommand)
ON_COMMAND_RANGE(ID_PARAM_EDIT, ID_PARAM_EDIT, OnListCommand)
ON_COMMAND_RANGE(ID_PARAM_DELETE_VALUE, ID_PARAM_DELETE_VALUE, OnListCommand)
ON_COMMAND_RANGE(ID_PARAM_DELETE, ID_PARAM_DELETE, OnListCommand)
END_MESSAGE_MAP()

BOOL CDBPropsPage::OnInitDialog()
{
    CDBPage::OnInitDialog();
    m_list.m_key = kBook;
    m_list.m_databaseRight = kDatabaseParams;
    setUpList(m_list, this);
    m_list.InitList(IDC_DB_TITLES, this);
    m_list.EnableContextMenu(0, 2);
    UpdateButtons();
    return TRUE;
}

void CDBPropsPage::OnListCommand(UINT id)
{
    // The command itself stores the change, without waiting for OK; a true result means that there
    // is something to announce. The buttons are brought up to date in either case.
    if (RunParamCommand(m_list, id)) {
        ReleaseDatabaseParams(); // scripts read the book's parameters anew
        tellStored(this);
    }
    UpdateButtons();
}

BEGIN_MESSAGE_MAP(CDBFactsPage, CDBPage)
ON_COMMAND_RANGE(ID_LIST_ADD, ID_LIST_DELETE, OnListCommand)
ON_COMMAND_RANGE(ID_RENAME, ID_RENAME, OnListCommand)
ON_CBN_SELCHANGE(IDC_DB_FACTS_DATE, OnDateChosen)
END_MESSAGE_MAP()

CDBFactsPage::CDBFactsPage() : CDBPage(IDD_DB_FACTS_PAGE), m_date(std::make_unique<CDateCombo>()) {}
CDBFactsPage::~CDBFactsPage() = default;

BOOL CDBFactsPage::OnInitDialog()
{
    CDBPage::OnInitDialog();
    m_list.SetKey(kBook);
    setUpList(m_list, this);
    m_list.InitList(IDC_DB_TITLES, this);
    m_date->SubclassDlgItem(IDC_DB_FACTS_DATE, this);
    // The combo takes its first date from the list, and only after it has been attached to its
    // control.
    m_date->SetDate(m_list.Date());
    m_list.EnableContextMenu(1, 3);
    UpdateButtons();
    return TRUE;
}

void CDBFactsPage::OnListCommand(UINT id)
{
    if (RunFactCommand(m_list, id))
        tellStored(this);
    UpdateButtons();
}

void CDBFactsPage::OnDateChosen()
{
    // The combo has no window until OnInitDialog has attached it; a selection message that comes
    // earlier is passed over.
    if (m_date->m_hWnd)
        TakeFactDate(*m_date, m_list);
}

// --- the dialog -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDBPropsDlg, CTreeDialog)
ON_COMMAND(ID_DB_STORED, OnStored)
END_MESSAGE_MAP()

CDBPropsDlg::CDBPropsDlg() : CTreeDialog(IDD_DB_PROPERTIES)
{
    EnableSnap(QStringLiteral("DbProperties"), QSize(335, 215));
}

CDBPropsDlg::~CDBPropsDlg() = default;

// Has to run before DoModal. The user's rights decide which pages exist at all, so code that looks
// for a page must expect it to be absent.
void CDBPropsDlg::BuildPages()
{
    const auto add = [this](CDBPage* page, UINT caption) {
        // m_owned takes the new page at once and keeps it for the dialog's life; AddPage receives
        // only the plain pointer.
        m_owned.emplace_back(page);
        AddPage(page, caption);
    };
    add(new CDBGenericPage, IDS_GENERAL_PAGE);
    add(new CDBNamesPage, IDS_DB_NAMES_PAGE);
    if (extIsAdminMode())
        add(new CDBPLogPage, IDS_DB_LOG_PAGE);
    if (areaRight(0x1))
        add(new CDBProtectPage, IDS_DB_PROTECT_PAGE);
    if (areaRight(0x4))
        add(new CDBPropsPage, IDS_DB_PARAMS_PAGE);
    if (areaRight(0x8))
        add(new CDBFactsPage, IDS_DB_FACTS_PAGE);
}

// The lists have already written to the book, so Cancel could no longer undo everything: OK is
// taken away and the remaining button reads as Close. It may run after each stored change, with
// the same result.
void CDBPropsDlg::OnStored()
{
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(FALSE);
        ok->ShowWindow(0);
    }
    if (CWnd* cancel = GetDlgItem(IDCANCEL))
        cancel->SetWindowText(AfxLoadString(IDS_CLOSE));
    m_bCommit = 1;
}

// Null also for a page that BuildPages left out because of the user's rights.
CDBPage* CDBPropsDlg::FindPage(UINT nIDTemplate) const
{
    for (const auto& p : m_owned)
        if (p->m_nIDTemplate == nIDTemplate)
            return p.get();
    return nullptr;
}

void CDBPropsDlg::OnOK()
{
    // All pages are validated before the first one stores, so a bad entry on a later page keeps
    // the earlier ones from being written.
    if (!ValidatePages())
        return;
    // Each page stores in turn; one whose store failed is shown and the dialog stays open (what
    // earlier pages stored stays stored).
    for (PageDescr& d : m_pages) {
        // A page that was never opened has no window, hence no controls to read and nothing to
        // store. The cast holds because BuildPages adds only CDBPage objects.
        if (d.page->m_hWnd && !static_cast<CDBPage*>(d.page)->Save()) {
            ShowPage(d.page);
            return;
        }
    }
    EndDialog(IDOK);
}

void ShowDatabaseProperties()
{
    // The work-area script may keep the sheet closed.
    if (CWorkArea* area = extGetWorkArea(); area && !area->FireOnProperties(etDatabase, 0))
        return;
    CDBPropsDlg dlg;
    dlg.BuildPages();
    // The result is not looked at: the list pages may have stored changes even when the sheet was
    // not closed with OK, so the cached values are released every time.
    dlg.DoModal();
    // What the sheet may have changed, a script reads anew.
    ReleaseDatabaseParams();
    ReleaseDatabaseFacts();
}
