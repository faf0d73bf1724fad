/*
 * Runs a two-page wizard over one stored report definition. RunReportWizard loads the definition
 * or starts a new one and unpacks it into a ReportDefinition that both pages hold by reference.
 * The first page writes the report's parameters there on Next, the second the period on Finish,
 * along with the name and memo kept beside it. Only after Finish is the choice packed back and
 * saved, and only after a successful save does the caller's record change. The list boxes carry
 * database IDs as item data, with 0 for no particular choice.
 */
#include "outside/reports/reportwizards.h"

#include "base/controls/datecombo.h"
#include "base/ui/hcsheet.h"
#include "data/reference/accounts.h"
#include "data/reference/currencies.h"
#include "data/reports/reportdefs.h"
#include "outside/reports/reportkinds.h"
#include "platform/ui/modal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHash>

namespace {

// The template picked here must hold the controls that OnInitDialog fills and OnWizardNext reads
// for the same kind, so a kind with its own page needs a case in all three switches.
UINT pageOf(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Chess: return IDD_REPWIZ_CHESS;
    case ReportKind::Cross: return IDD_REPWIZ_CROSS;
    case ReportKind::Journal: return IDD_REPWIZ_JOURNAL;
    default: return IDD_REPWIZ_WIZARD;
    }
}

QAbstractButton* buttonOf(const CWnd* page, int id)
{
    return qobject_cast<QAbstractButton*>(page->GetDlgItemWidget(id));
}

// A control that is absent or not a button is passed over here, and isChecked() reads it as off.
void setChecked(const CWnd* page, int id, bool on)
{
    if (QAbstractButton* b = buttonOf(page, id))
        b->setChecked(on);
}

bool isChecked(const CWnd* page, int id)
{
    const QAbstractButton* b = buttonOf(page, id);
    return b && b->isChecked();
}

// The first item (id 0) names what 0 means; the others are the book's, in the book's order.
void fill(QComboBox* box, const QString& none, const std::vector<std::pair<long, QString>>& items, long current)
{
    if (!box)
        return;
    box->clear();
    // A null text means that the list has no item for 0; an empty but non-null one would still add
    // a blank item.
    if (!none.isNull())
        box->addItem(none, 0);
    for (const auto& [id, text] : items)
        box->addItem(text, qlonglong(id));
    // findData() gives -1 for an ID that is not in the list, such as that of a deleted account;
    // the first item is then selected.
    box->setCurrentIndex(std::max(0, box->findData(qlonglong(current))));
}

// An empty list has no current data, which converts to 0, the same answer as for a missing box or
// the "none" item.
long chosen(const QComboBox* box)
{
    return box ? long(box->currentData().toLongLong()) : 0;
}

// Works in two steps: the query yields the IDs in order, then the codes and names are loaded for
// all of them at once and matched back by ID.
std::vector<std::pair<long, QString>> accounts()
{
    struct Ids : DBC_ACCOUNT_QUERY {
        std::vector<long> ids;
        void OnRow(SHORT_ACCOUNT_INFO& row) override
        {
            // A row that is its own plan stands for a chart, not an account, and is not offered.
            if (row.ID != row.PlanID)
                ids.push_back(row.ID);
        }
    } query;
    query.QueryHash(0);
    CGArray<SHORT_ACCOUNT_INFO> rows;
    DB_Account_LoadArray(query.ids, rows);
    QHash<long, QString> texts;
    for (const SHORT_ACCOUNT_INFO& a : rows)
        texts.insert(a.ID, a.Code.toQString() + QLatin1Char(' ') + a.Name.toQString());
    // In the book's order: by chart, then by code.
    std::vector<std::pair<long, QString>> items;
    // Walking the IDs instead of the loaded rows keeps the query's order whatever order the rows
    // came in; an ID with no loaded row is dropped.
    for (long id : query.ids)
        if (texts.contains(id))
            items.emplace_back(id, texts.value(id));
    return items;
}

std::vector<std::pair<long, QString>> charts()
{
    struct Rows : DBC_ACCOUNT_QUERY {
        std::vector<std::pair<long, QString>> items;
        void OnRow(SHORT_ACCOUNT_INFO& row) override { items.emplace_back(row.ID, row.Name.toQString()); }
    } query;
    query.QueryPlans();
    return query.items;
}

std::vector<std::pair<long, QString>> currencies()
{
    struct Rows : DBC_CURRENCY_QUERY {
        std::vector<std::pair<long, QString>> items;
        void OnRow(CURRENCY_INFO& row) override { items.emplace_back(row.ID, row.FullName.toQString()); }
    } query;
    query.LoadAll();
    return query.items;
}

} // namespace

// ---- the parameters ------------------------------------------------------------------------

CRepWizOptionsPage::CRepWizOptionsPage(ReportDefinition& choice)
    : CPropertyPage(pageOf(choice.request.kind)), m_choice(choice)
{}

QComboBox* CRepWizOptionsPage::combo(int id) const
{
    return qobject_cast<QComboBox*>(GetDlgItemWidget(id));
}

BOOL CRepWizOptionsPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    const ReportRequest& r = m_choice.request;
    switch (r.kind) {
    case ReportKind::Chess:
        fill(combo(IDC_REPWIZ_CHART), repText(IDS_REPWIZ_ALL_CHARTS), charts(), r.chart);
        setChecked(this, IDC_REPWIZ_MERGE, r.mergeSubs);
        break;
    case ReportKind::Cross:
        fill(combo(IDC_REPWIZ_ACCOUNT), repText(IDS_REPWIZ_CHOOSE_ACCOUNT), accounts(), r.account);
        // 3 means entities and any other value shows as agents. OnWizardNext writes 3 or 2, so a
        // definition holding 0 comes back as 2 once the user goes on.
        setChecked(this, IDC_REPWIZ_AGENTS, r.analytic != 3);
        setChecked(this, IDC_REPWIZ_ENTITIES, r.analytic == 3);
        break;
    case ReportKind::Journal:
        fill(combo(IDC_REPWIZ_ACCOUNT), repText(IDS_REPWIZ_ALL_ACCOUNTS), accounts(), r.account);
        break;
    default: {
        // Loaded once for both account lists.
        const auto all = accounts();
        fill(combo(IDC_REPWIZ_ACCOUNT), repText(IDS_REPWIZ_ALL_ACCOUNTS), all, r.account);
        fill(combo(IDC_REPWIZ_CORR), repText(IDS_REPWIZ_ANY), all, r.corrAccount);
        fill(combo(IDC_REPWIZ_CURRENCY), repText(IDS_REPWIZ_BOOK_MONEY), currencies(), r.currency);
        std::vector<std::pair<long, QString>> groupings;
        const unsigned texts[] = {IDS_REP_PAR_BY_CORR, IDS_REP_PAR_BY_AGENTS, IDS_REP_PAR_BY_ENTITIES, IDS_REP_PAR_DAYS,
                                  IDS_REP_PAR_BY_DOCS};
        // The position in texts is the stored grouping value, 0 to 4, so reordering the array
        // would change the meaning of definitions already saved.
        for (long i = 0; i < long(std::size(texts)); ++i)
            groupings.emplace_back(i, repText(texts[i]));
        // No extra first item, because 0 is itself a grouping, the one by corresponding account.
        fill(combo(IDC_REPWIZ_GROUPING), QString(), groupings, r.grouping);
        setChecked(this, IDC_REPWIZ_DRAFTS, r.drafts);
        setChecked(this, IDC_REPWIZ_MERGE, r.mergeSubs);
        break;
    }
    }
    return TRUE;
}

BOOL CRepWizOptionsPage::OnSetActive()
{
    // The first page has nothing to go back to, so only Next is offered.
    m_pSheet->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPage::OnSetActive();
}

// Reads back the controls that OnInitDialog filled for this kind; 0 goes on to the next page and
// -1 stays on this one.
LRESULT CRepWizOptionsPage::OnWizardNext()
{
    ReportRequest& r = m_choice.request;
    switch (r.kind) {
    case ReportKind::Chess:
        r.chart = chosen(combo(IDC_REPWIZ_CHART));
        r.mergeSubs = isChecked(this, IDC_REPWIZ_MERGE);
        break;
    case ReportKind::Cross:
        r.account = chosen(combo(IDC_REPWIZ_ACCOUNT));
        r.analytic = isChecked(this, IDC_REPWIZ_ENTITIES) ? 3 : 2;
        // A cross report is about one account, so the first item, which stands for 0, is not
        // accepted here.
        if (!r.account) {
            AfxMessageBox(repText(IDS_REPWIZ_NEED_ACCOUNT), MB_OK | MB_ICONINFORMATION);
            return -1;
        }
        break;
    case ReportKind::Journal: r.account = chosen(combo(IDC_REPWIZ_ACCOUNT)); break;
    default:
        r.account = chosen(combo(IDC_REPWIZ_ACCOUNT));
        r.corrAccount = chosen(combo(IDC_REPWIZ_CORR));
        r.currency = chosen(combo(IDC_REPWIZ_CURRENCY));
        r.grouping = chosen(combo(IDC_REPWIZ_GROUPING));
        r.drafts = isChecked(this, IDC_REPWIZ_DRAFTS);
        r.mergeSubs = isChecked(this, IDC_REPWIZ_MERGE);
        break;
    }
    return 0;
}

// ---- name, memo and period -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRepWizNamePage, CPropertyPage)
ON_BN_CLICKED(IDC_REPWIZ_WORK_PERIOD, OnPeriodKind)
ON_BN_CLICKED(IDC_REPWIZ_FIXED_PERIOD, OnPeriodKind)
END_MESSAGE_MAP()

CRepWizNamePage::CRepWizNamePage(ReportDefinition& choice, QString& name, QString& memo)
    : CPropertyPage(IDD_REPWIZ_NAME), m_choice(choice), m_name(name), m_memo(memo),
      m_from(std::make_unique<CDateCombo>()), m_to(std::make_unique<CDateCombo>())
{}

// Defined here because the header only declares CDateCombo, and the unique_ptr members need the
// whole type to delete it.
CRepWizNamePage::~CRepWizNamePage() = default;

BOOL CRepWizNamePage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The combos must be attached to the dialog's controls before they are given dates.
    m_from->SubclassDlgItem(IDC_REPWIZ_FROM, this);
    m_to->SubclassDlgItem(IDC_REPWIZ_TO, this);
    const ReportRequest& r = m_choice.request;
    const QDate today = QDate::currentDate();
    // Without stored dates the page proposes the current month so far: on 17 March, 1 to 17 March.
    m_from->SetDate(oleDate(r.from.isValid() ? r.from : QDate(today.year(), today.month(), 1)));
    m_to->SetDate(oleDate(r.to.isValid() ? r.to : today));
    setChecked(this, IDC_REPWIZ_WORK_PERIOD, !m_choice.fixedPeriod);
    setChecked(this, IDC_REPWIZ_FIXED_PERIOD, m_choice.fixedPeriod);
    SetDlgItemText(IDC_REPWIZ_MEMO, m_memo);
    // The click handlers run only on clicks, so the date fields' first enabled state is set by
    // hand.
    OnPeriodKind();
    return TRUE;
}

// Runs each time the page comes up; only a blank name is filled, so one typed before going Back
// survives.
BOOL CRepWizNamePage::OnSetActive()
{
    m_pSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    // A new report is named after its kind until the user names it.
    if (GetDlgItemText(IDC_REPWIZ_NAME).trimmed().isEmpty())
        SetDlgItemText(IDC_REPWIZ_NAME, m_name.isEmpty() ? reportKindTitle(m_choice.request.kind) : m_name);
    return CPropertyPage::OnSetActive();
}

void CRepWizNamePage::OnPeriodKind()
{
    const bool fixed = isChecked(this, IDC_REPWIZ_FIXED_PERIOD);
    m_from->EnableWindow(fixed);
    m_to->EnableWindow(fixed);
}

// FALSE keeps the wizard open. The name and memo are handed over last, after all the checks have
// passed.
BOOL CRepWizNamePage::OnWizardFinish()
{
    const QString name = GetDlgItemText(IDC_REPWIZ_NAME).trimmed();
    if (name.isEmpty()) {
        AfxMessageBox(repText(IDS_REPWIZ_NEED_NAME), MB_OK | MB_ICONINFORMATION);
        GotoDlgCtrl(GetDlgItem(IDC_REPWIZ_NAME));
        return FALSE;
    }
    ReportRequest& r = m_choice.request;
    m_choice.fixedPeriod = isChecked(this, IDC_REPWIZ_FIXED_PERIOD);
    if (m_choice.fixedPeriod) {
        // The check stops at the first combo that refuses, so the user is not told off twice.
        if (!m_from->KillFocusDate() || !m_to->KillFocusDate())
            return FALSE; // the combo said why
        const QDate from = dateOf(m_from->GetDate()), to = dateOf(m_to->GetDate());
        // Equal dates pass, as a period of one day.
        if (!from.isValid() || !to.isValid() || from > to) {
            AfxMessageBox(repText(IDS_REPWIZ_NEED_PERIOD), MB_OK | MB_ICONINFORMATION);
            return FALSE;
        }
        r.from = from;
        r.to = to;
    } else {
        // A working period stores no dates, so any that an edited definition had are cleared.
        r.from = r.to = QDate();
    }
    m_name = name.left(255);
    m_memo = GetDlgItemText(IDC_REPWIZ_MEMO).trimmed().left(255);
    return TRUE;
}

// ---- the wizard ----------------------------------------------------------------------------

bool RunReportWizard(ReportKind kind, SHORT_REPORT_INFO& record)
{
    FULL_REPORT_INFO definition;
    ReportDefinition choice;
    choice.request.kind = kind;
    if (record.ID) {
        definition.ID = record.ID;
        if (definition.DB_Load() != LoadResultLoaded)
            return false; // the data-access layer has said why
        QString error;
        // A definition of another kind is refused before it is read; the error text is then still
        // empty, which selects the general message about the kind.
        if (definitionKindOf(kind) != definition.Type || !readDefinition(definition, choice, error)) {
            AfxMessageBox(error.isEmpty() ? repText(IDS_REP_ERR_KIND) : error, MB_OK | MB_ICONWARNING);
            return false;
        }
    } else {
        // Copies the short part of the record, so that the new definition belongs to the same
        // element; ID 0 marks it as not yet stored.
        static_cast<SHORT_REPORT_INFO&>(definition) = record;
        definition.ID = 0;
    }
    // The pages keep references to these strings and to choice, so they are declared before the
    // sheet and the pages and outlive them.
    QString name = definition.Name.toQString(), memo = definition.Memo.toQString();
    CHCPropertySheet sheet(repText(IDS_REPWIZ_CAPTION).arg(reportKindTitle(kind)));
    sheet.SetWizardMode();
    // choice must already hold its kind here, since the page picks its dialog template while being
    // constructed.
    CRepWizOptionsPage options(choice);
    CRepWizNamePage naming(choice, name, memo);
    sheet.AddPage(&options);
    sheet.AddPage(&naming);
    if (sheet.DoModal() != ID_WIZFINISH)
        return false;
    writeDefinition(choice, definition);
    definition.Name = name;
    definition.Memo = memo;
    if (!definition.DB_Save())
        return false;
    // Reached only after a successful save, so a cancelled or failed run leaves the caller's
    // record as it was; a new report gets its ID here.
    record.ID = definition.ID;
    record.Name = definition.Name;
    record.Memo = definition.Memo;
    record.Type = definition.Type;
    record.RepX = definition.RepX;
    record.KindID = definition.KindID;
    return true;
}
