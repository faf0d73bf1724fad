/*
 * Computes totals and balances per agent from a collection's operations, and writes single sums
 * back into them. Get goes through Prepare, which loads the operations and fills the tag map. Set
 * uses that map without filling it, so it changes nothing unless Prepare or Get ran before on the
 * same object. The accounts are read again on each call, and a changed operation is marked
 * modified but not saved here.
 */
#include "program/operations/htmlvalues.h"

#include "base/ui/appdata.h"
#include "data/reference/accounts.h"
#include "program/operations/operation.h"
#include "program/operations/operationcache.h"
#include "program/operations/transaction.h"
#include "program/operations/variantarray.h"
#include "program/shell/node.h"

#include <algorithm>
#include <map>

namespace {

struct Account {
    long id = 0;
    QString tag;
};

// The accounts of every chart by code, read once per call.
class AccountCodes : DBC_ACCOUNT_QUERY {
public:
    // The query hands its rows to OnRow, which fills m_codes, so the object can answer find as
    // soon as it is constructed.
    AccountCodes() { QueryHash(0); }
    Account find(const QString& code) const
    {
        auto it = m_codes.find(code);
        return it == m_codes.end() ? Account{} : it->second;
    }

private:
    void OnRow(SHORT_ACCOUNT_INFO& row) override
    {
        // emplace keeps the first account read for a code; a later one with the same code, from
        // another chart for instance, is ignored.
        m_codes.emplace(row.Code.toQString(), Account{row.ID, row.Tag.toQString()});
    }
    std::map<QString, Account> m_codes;
};

template <class F>
void forEachRow(COperation* op, F&& f)
{
    for (CTransactionList* list : op->m_lists)
        if (list)
            for (CTransaction* row : list->m_rows)
                if (row)
                    f(*row);
}

// The totals of an operation against "00": Sum2 its debit rows, Sum1 its other credit rows; the
// operation's sum is its first transaction's.
void recompute(COperation* op, long zero)
{
    // Example: a row of 100 with "00" as debit and a row of 40 with "00" as credit give Sum2 = 100
    // and Sum1 = 40. A row with "00" on both sides counts as debit alone.
    COleCurrency debit, credit;
    forEachRow(op, [&](CTransaction& row) {
        if (row.m_accDb == zero)
            debit += row.m_sum;
        else if (row.m_accCr == zero)
            credit += row.m_sum;
    });
    op->m_sumN[1] = debit;
    op->m_sumN[0] = credit;
    op->m_sum = op->ListCount() ? op->GetTransList(0)->SumTotal() : COleCurrency();
    op->SetModified(true);
}

} // namespace

void CHtmlValues::Prepare(const std::vector<long>& ids)
{
    if (m_prepared)
        return;
    // LoadSeven takes seven ids, so a short last group is filled up with zeros: nine ids make two
    // calls, the second with two ids and five zeros.
    for (size_t i = 0; i < ids.size(); i += 7) {
        long seven[7] = {};
        for (size_t k = 0; k < 7 && i + k < ids.size(); ++k)
            seven[k] = ids[i + k];
        COperationHash::LoadSeven(seven);
    }
    // insert replaces an earlier entry, so of several operations with the same tag, the empty one
    // included, the last in `ids` is found.
    for (long id : ids)
        m_byTag.insert(COperationHash::GetLoadedOperation(id)->m_tag, id);
    m_prepared = true;
}

COleVariant CHtmlValues::Get(const std::vector<long>& ids, const QString& kindText, const QString& args)
{
    Prepare(ids);
    const QString kind = kindText.toLower();
    const AccountCodes accounts;
    if (kind == QLatin1String("total_income") || kind == QLatin1String("total_acc")) {
        COleCurrency first, second;
        if (kind == QLatin1String("total_income")) {
            for (long id : ids) {
                COperation* op = COperationHash::GetLoadedOperation(id);
                first += op->m_sumN[0];
                second += op->m_sumN[1];
            }
        } else {
            // The account, then its sub-accounts by the codes one digit longer, depth first.
            std::function<void(const QString&)> add = [&](const QString& code) {
                // An unknown code ends its branch. With accounts 60, 601 and 6012, the code 60
                // reaches 601 and through it 6012; if 601 did not exist, 6012 would not be
                // reached.
                const Account account = accounts.find(code);
                if (account.id == 0)
                    return;
                // An account without a tag is summed from the rows of the operation whose tag is
                // empty. An account with a tag has an operation of its own, found under the
                // account's code, and its stored Sum1 and Sum2 are taken.
                auto it = m_byTag.find(account.tag.isEmpty() ? QString() : code);
                if (it != m_byTag.end()) {
                    COperation* op = COperationHash::GetLoadedOperation(it.value());
                    if (account.tag.isEmpty()) {
                        forEachRow(op, [&](CTransaction& row) {
                            if (row.m_accDb == account.id)
                                first += row.m_sum;
                            if (row.m_accCr == account.id)
                                second += row.m_sum;
                        });
                    } else {
                        first += op->m_sumN[0];
                        second += op->m_sumN[1];
                    }
                }
                for (char d = '0'; d <= '9'; ++d)
                    add(code + QLatin1Char(d));
            };
            add(args);
        }
        return VariantArray({COleVariant(first), COleVariant(second)});
    }
    if (kind == QLatin1String("agent_array")) {
        auto it = m_byTag.find(args);
        if (it == m_byTag.end())
            return VariantArray({});
        const long zero = accounts.find(QStringLiteral("00")).id;
        COperation* op = COperationHash::GetLoadedOperation(it.value());
        std::map<long, std::pair<COleCurrency, COleCurrency>> totals;
        if (op->ListCount())
            for (CTransaction* row : op->GetTransList(0)->m_rows) {
                if (!row)
                    continue;
                // A credit to "00" is income of the agent in m_agTo, a debit of "00" an expense of
                // the agent in m_agFrom; an agent id of 0 is left out.
                if (row->m_accCr == zero && row->m_agTo)
                    totals[row->m_agTo].first += row->m_sum;
                if (row->m_accDb == zero && row->m_agFrom)
                    totals[row->m_agFrom].second += row->m_sum;
            }
        std::vector<std::pair<QString, long>> agents;
        for (const auto& [agent, sums] : totals)
            agents.emplace_back(CElementRegistry::GetAgentNode(agent)->m_name, agent);
        // The map yields the agents by ascending id, and the stable sort keeps that order among
        // equal names.
        std::stable_sort(agents.begin(), agents.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<COleVariant> lines;
        for (const auto& [name, agent] : agents) {
            const auto& [income, expense] = totals[agent];
            const COleCurrency balance = income - expense;
            // This text brings a tab of its own, so a line has six fields, the last being the
            // alignment. Income 100 and expense 130 give -30 in red with "right"; a balance of
            // zero gets "left".
            const QString balanceText =
                balance < COleCurrency()
                    ? QStringLiteral("<font color=red>%1</font>\tright").arg(extFormatSum(balance, false))
                    : extFormatSum(balance, false) + QStringLiteral("\tleft");
            // The four texts go in with one arg call, so a name containing "%3" is not taken for a
            // place marker.
            lines.emplace_back(QStringLiteral("%1\t%2\t%3\t%4\t%5")
                                   .arg(agent)
                                   .arg(name, extFormatSum(income, false), extFormatSum(expense, false), balanceText));
        }
        return VariantArray(lines);
    }
    return COleVariant();
}

void CHtmlValues::Set(const QString& kindText, const QString& args, const COleVariant& valueArg)
{
    const QString kind = kindText.toLower();
    const bool debit = kind == QLatin1String("value_db");
    if (!debit && kind != QLatin1String("value_cr"))
        return;
    COleVariant converted(valueArg);
    converted.ChangeType(VT_CY);
    const COleCurrency value(converted.cyVal);
    const AccountCodes accounts;
    const Account account = accounts.find(args);
    if (!account.tag.isEmpty())
        return;
    auto it = m_byTag.find(QString());
    if (it == m_byTag.end())
        return;
    COperation* op = COperationHash::GetLoadedOperation(it.value());
    const long zero = accounts.find(QStringLiteral("00")).id;
    for (CTransactionList* list : op->m_lists) {
        if (!list)
            continue;
        for (long i = 0; i < list->SlotCount(); ++i) {
            CTransaction* row = list->m_rows[size_t(i)];
            // The first row with the account takes the value and ends the search; later rows with
            // the same account keep their sums.
            if (!row || (debit ? row->m_accDb : row->m_accCr) != account.id)
                continue;
            if (value == COleCurrency()) {
                if (list->SlotCount() > 1)
                    list->DeleteRowAt(i);
                op->UpdateState();
            } else {
                row->SetSumValue(value);
            }
            recompute(op, zero);
            return;
        }
    }
    if (value == COleCurrency())
        return;
    CTransactionList* first = op->GetTransList(0);
    // SlotCount is one past the last index, so this asks for a new row at the end.
    CTransaction* row = first->GetRow(first->SlotCount());
    if (zero == 0)
        return; // the row stays empty without the account "00"
    (debit ? row->m_accDb : row->m_accCr) = account.id;
    (debit ? row->m_accCr : row->m_accDb) = zero;
    row->SetSumValue(value);
    recompute(op, zero);
}
