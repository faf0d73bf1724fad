#include "outside/reports/reportbuilder.h"

#include "outside/reports/reportkinds.h"

#include "data/access/accessmessages.h"
#include "data/access/acl.h"
#include "data/access/rights.h"
#include "data/access/states.h"
#include "data/session/datasource.h"
#include "data/reference/accounts.h"
#include "data/reports/repwizard.h"
#include "outside/cmlib/cmstrings.h"
#include "platform/ui/resources.h"

namespace {

const QDate kOleEpoch(1899, 12, 30);

struct KindInfo {
    ReportKind kind;
    unsigned title;
    bool (*build)(BuildContext&);
    bool needsAccount;
    bool needsPeriod;
};

const KindInfo kKinds[] = {
    {ReportKind::Balance, IDS_REP_TITLE_BALANCE, buildBalance, false, true},
    {ReportKind::Chess, IDS_REP_TITLE_CHESS, buildChess, false, true},
    {ReportKind::Synth, IDS_REP_TITLE_SYNTH, buildSynth, true, true},
    {ReportKind::Turn, IDS_REP_TITLE_TURN, buildTurn, true, true},
    {ReportKind::SubList, IDS_REP_TITLE_SUBLIST, buildSubList, true, true},
    {ReportKind::GLedger, IDS_REP_TITLE_GLEDGER, buildGLedger, true, true},
    {ReportKind::BankList, IDS_REP_TITLE_BANK, buildCashOrBank, true, true},
    {ReportKind::CashBook, IDS_REP_TITLE_CASH, buildCashOrBank, true, true},
    {ReportKind::DocList, IDS_REP_TITLE_DOCLIST, buildDocList, false, true},
    {ReportKind::Journal, IDS_REP_TITLE_JOURNAL, buildJournal, false, true},
    {ReportKind::PriceList, IDS_REP_TITLE_PRICES, buildPriceList, false, false},
    {ReportKind::Cross, IDS_REP_TITLE_CROSS, buildCross, true, true},
    {ReportKind::Wizard, IDS_REP_TITLE_WIZARD, buildWizard, false, true},
    {ReportKind::Wizard2, IDS_REP_TITLE_WIZARD2, buildWizard, false, true},
    {ReportKind::Common, IDS_REP_TITLE_CARD, buildCommon, true, true},
    {ReportKind::Tax, IDS_REP_TITLE_TAX, buildTax, false, false},
};

const KindInfo* kindInfo(ReportKind kind)
{
    for (const KindInfo& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace

bool BuildContext::dataFailed()
{
    error = repText(IDS_REP_ERR_DATA);
    reported = true;
    return false;
}

bool BuildContext::folderVisible(long folder)
{
    const auto [it, added] = visibleFolders.try_emplace(folder, false);
    if (added) {
        // As the document lists judge a folder: its own entry, its parents', the root's.
        CAclCheckRights rights;
        rights.Type = etFolder;
        rights.ID = folder;
        it->second = rights.IsEnabled(aclVisible, false);
    }
    return it->second;
}

bool BuildContext::accountVisible(long account)
{
    const auto [it, added] = visibleAccounts.try_emplace(account, false);
    if (added)
        it->second = SHORT_ACCOUNT_INFO::IsVisible(account);
    return it->second;
}

bool BuildContext::transactionVisible(const NREPWIZ_ITEM& item)
{
    // The folder is the seventh number of the row; an account of 0 is no account.
    return folderVisible(item.Long7) && (!item.Account1 || accountVisible(item.Account1))
           && (!item.Account2 || accountVisible(item.Account2));
}

bool BuildContext::refuse(const QString& message)
{
    error = message;
    refused = true;
    return false;
}

void BuildContext::addTotalRow(std::span<const qint64> totals)
{
    std::vector<QVariant> cells{repText(IDS_REP_ROW_TOTAL)};
    for (qint64 v : totals)
        cells.push_back(moneyCell(v));
    doc.addRow(RowKind::Total, 0, std::move(cells));
}

qint64 amountOf(const COleCurrency& value)
{
    return value.GetStatus() == COleCurrency::valid ? CY(value).int64 : 0;
}

qint64 amountOf(const VARIANT& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return 0;
    return amountOf(COleCurrency(value));
}

QDate dateOf(const COleDateTime& date)
{
    return kOleEpoch.addDays(qint64(std::floor(DATE(date))));
}

COleDateTime oleDate(const QDate& date)
{
    return COleDateTime(DATE(kOleEpoch.daysTo(date)));
}

QString monthTitle(int year, int month)
{
    return QStringLiteral("%1 %2").arg(CmLoadString(IDS_CM_MONTHS).split(QLatin1Char('|')).value(month - 1)).arg(year);
}

QString accountParameter(BuildContext& c)
{
    return repText(IDS_REP_PAR_ACCOUNT).arg(c.names.account(c.request.account));
}

QString repText(unsigned id)
{
    const auto text = CResources::FindString(id);
    return text ? *text : QStringLiteral("[%1]").arg(id);
}

QString reportKindTitle(ReportKind kind)
{
    const KindInfo* info = kindInfo(kind);
    return info ? repText(info->title) : QString();
}

namespace {

// The book's rule, on the rights the program holds: a document is hidden when the folders' root
// (documents in no folder) is not visible, or a folder is not, or a state does not let the user
// view its documents. Folders are visible through the root or their nearest entry, so only those
// with an entry of their own need asking; silence refuses, as in the book, so a user with no
// entries at all sees none.
bool rightsHideDocuments()
{
    // No book, no rights: the report fails with the book's own error, not as a refusal.
    if (!extGetIDataSource()->IsOpen())
        return false;
    if (!extAclIsItemFlagRoot(etFolder, 0, aclVisible))
        return true;
    if (const CDBAclElement* folders = extGetAcl().Map(etFolder))
        for (auto it = folders->cbegin(); it != folders->cend(); ++it) {
            CAclCheckRights rights;
            rights.Type = etFolder;
            rights.ID = it.key();
            if (it.key() != 0 && !rights.IsEnabled(aclVisible, false))
                return true;
        }
    struct States : DBC_STATES_QUERY {
        bool hidden = false;
        void OnRow(STATE_INFO& state) override { hidden = hidden || !extIsStateFlagSet(state.ID, aclVisible); }
    } states;
    // A list that cannot be read hides what it would have named.
    return !states.QueryAll() || states.hidden;
}

// Whether the user's rights hide anything from her: the book's rule on documents, or an access
// list that does not show an element. Turnovers and balances come from the book's totals, which
// count every document: such a user gets only the reports built from the documents themselves,
// which her lists filter; the book refuses her the same totals.
bool listsHideSomething()
{
    if (extIsAdminMode())
        return false;
    for (const CDBAclElement& kind : extGetAcl().Elements)
        for (const DWORD word : kind)
            if (!extIsAclEnabled(word, aclVisible))
                return true;
    return rightsHideDocuments();
}

bool builtFromDocuments(ReportKind kind)
{
    return kind == ReportKind::Journal || kind == ReportKind::DocList || kind == ReportKind::PriceList;
}

} // namespace

bool reportRequestAllowed(const ReportRequest& request, QString& error)
{
    if (!builtFromDocuments(request.kind) && listsHideSomething()) {
        error = repText(IDS_REP_ERR_RESTRICTED);
        return false;
    }
    const bool folder =
        (request.kind == ReportKind::Journal || request.kind == ReportKind::DocList) && !request.template_;
    bool allowed = SHORT_ACCOUNT_INFO::IsVisible(request.account) && SHORT_ACCOUNT_INFO::IsVisible(request.corrAccount);
    if (allowed && folder && request.element) {
        CAclCheckRights rights;
        rights.Type = etFolder;
        rights.ID = request.element;
        allowed = rights.IsEnabled(aclVisible, false);
    }
    if (!allowed)
        error = AccessLoadString(IDS_ACCESS_DENIED);
    return allowed;
}

ReportResult buildReport(const ReportRequest& request)
{
    ReportResult result;
    const KindInfo* info = kindInfo(request.kind);
    if (!info) {
        result.error = repText(IDS_REP_ERR_KIND).arg(int(request.kind));
        return result;
    }
    if (info->needsAccount && request.account == 0) {
        result.error = repText(IDS_REP_ERR_ACCOUNT).arg(repText(info->title));
        return result;
    }
    if (info->needsPeriod && (!request.from.isValid() || !request.to.isValid())) {
        result.error = repText(IDS_REP_ERR_PERIOD).arg(repText(info->title));
        return result;
    }
    if (request.from.isValid() && request.to.isValid() && request.from > request.to) {
        result.error = repText(IDS_REP_ERR_REVERSED);
        return result;
    }
    if (!reportRequestAllowed(request, result.error))
        return result;
    ReportDocument& doc = result.document;
    doc.kind = request.kind;
    doc.title = repText(info->title);
    doc.periodFrom = request.from;
    doc.periodTo = request.to;
    BuildContext c{request, doc, {}, oleDate(request.from), oleDate(request.to), {}, false, {}, {}, false};
    doc.company = c.names.company();
    result.ok = info->build(c);
    if (!result.ok) {
        result.error = c.error;
        result.reported = c.reported;
        result.refused = c.refused;
        result.document = ReportDocument();
    }
    return result;
}
