#include "program/templates/templaterefs.h"

#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"

#include <set>

namespace {

constexpr UINT IDS_REF_CYCLES = 28065;
// The kinds of values named under it, the items' being IDS_KIND_ENTITIES.
constexpr UINT IDS_CYCLE_SUMS = 49430;
constexpr UINT IDS_CYCLE_QUANTITIES = 49431;
constexpr UINT IDS_CYCLE_AGENTS = 49432;
constexpr UINT IDS_CYCLE_ACCOUNTS = 49433;
constexpr UINT IDS_CYCLE_MISCS = 49434;
constexpr UINT IDS_CYCLE_CURRENCIES = 49435;

// Every occurrence of `code` in `text`, with the number written directly after it (-1 without
// digits). Numbers beyond any row are capped, so that they stay unresolved without overflowing.
template <typename F>
void forEachCode(const QString& text, QStringView code, F onRef)
{
    qsizetype at = text.indexOf(code);
    while (at >= 0) {
        qsizetype pos = at + code.size();
        long n = -1;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            n = std::min<long>((n < 0 ? 0 : n) * 10 + (text[pos].unicode() - '0'), kMaxTemplateRows + 1);
            ++pos;
        }
        onRef(n);
        at = text.indexOf(code, at + 1);
    }
}

// Row references of a single kind: the row index of every n >= 1.
void addRows(std::vector<int>& refs, const QString& text, QStringView code)
{
    forEachCode(text, code, [&](long n) {
        if (n >= 1)
            refs.push_back(int(n - 1));
    });
}

// Sum references: rows by "$n" and "Tn", the operation sum (-1) by "$" or "T" alone.
void addSums(std::vector<int>& refs, const QString& text)
{
    for (QStringView code : {u"$", u"T"})
        forEachCode(text, code, [&](long n) {
            if (n < 0)
                refs.push_back(-1);
            else if (n >= 1)
                refs.push_back(int(n - 1));
        });
}

// Pair references: +n for the first side of row n, -n for the second.
void addPair(std::vector<int>& refs, const QString& text, QStringView first, QStringView second)
{
    forEachCode(text, first, [&](long n) {
        if (n >= 1)
            refs.push_back(int(n));
    });
    forEachCode(text, second, [&](long n) {
        if (n >= 1)
            refs.push_back(int(-n));
    });
}

void buildSumLists(CTOperation& op)
{
    addSums(op.SumRefs, op.OpSumFormula);
    for (CTTransaction& row : op.Rows)
        addSums(row.Refs[rkSum], row.SumFormula);
}

void buildLists(CTOperation& op)
{
    buildSumLists(op);
    for (CTTransaction& row : op.Rows) {
        addPair(row.Refs[rkAccDb], row.AccDbCopy, u"D", u"C");
        addPair(row.Refs[rkAccCr], row.AccCrCopy, u"D", u"C");
        addPair(row.Refs[rkAgTo], row.AgToCopy, u"AT", u"AF");
        addPair(row.Refs[rkAgFrom], row.AgFromCopy, u"AT", u"AF");
        // "En" and "ESn" alike: the series letter stands between the code and the number.
        addRows(row.Refs[rkEnt], row.EntCopy, u"E");
        addRows(row.Refs[rkEnt], row.EntCopy, u"ES");
        for (const auto& [no, text] : row.MiscCopies)
            addRows(row.Refs[rkMisc], text, u"M");
        addRows(row.Refs[rkQty], row.QtyFormula, u"Q");
        addRows(row.Refs[rkCur], row.CurCopy, u"M");
    }
}

// One node of the levelling: a level and the nodes it reads.
struct Node {
    int* level;
    const std::vector<int>* refs;
    int id;
};

// Levels the nodes in passes from those that read nothing; true when every node got a level
// within the bound.
bool level(const std::vector<Node>& nodes, int bound)
{
    std::set<int> frontier;
    for (const Node& node : nodes) {
        *node.level = node.refs->empty() ? 0 : -1;
        if (node.refs->empty())
            frontier.insert(node.id);
    }
    const bool hasRows = bound > 0;
    if (hasRows && frontier.empty())
        return false;
    for (int l = 1, pass = 0; !frontier.empty() && pass <= bound; ++l, ++pass) {
        std::set<int> next;
        for (const Node& node : nodes)
            for (int d : *node.refs)
                if (frontier.count(d)) {
                    *node.level = l;
                    next.insert(node.id);
                }
        frontier.swap(next);
    }
    for (const Node& node : nodes)
        if (*node.level < 0 || *node.level > bound)
            return false;
    return true;
}

bool levelSingle(CTOperation& op, TRefKind kind)
{
    std::vector<Node> nodes;
    for (size_t i = 0; i < op.Rows.size(); ++i)
        nodes.push_back({&op.Rows[i].Levels[kind], &op.Rows[i].Refs[kind], int(i)});
    return level(nodes, int(op.Rows.size()));
}

bool levelPair(CTOperation& op, TRefKind first, TRefKind second)
{
    std::vector<Node> nodes;
    for (size_t i = 0; i < op.Rows.size(); ++i) {
        nodes.push_back({&op.Rows[i].Levels[first], &op.Rows[i].Refs[first], int(i + 1)});
        nodes.push_back({&op.Rows[i].Levels[second], &op.Rows[i].Refs[second], -int(i + 1)});
    }
    return level(nodes, int(2 * op.Rows.size()));
}

bool levelSums(CTOperation& op)
{
    std::vector<Node> nodes{{&op.SumLevel, &op.SumRefs, -1}};
    for (size_t i = 0; i < op.Rows.size(); ++i)
        nodes.push_back({&op.Rows[i].Levels[rkSum], &op.Rows[i].Refs[rkSum], int(i)});
    return level(nodes, int(op.Rows.size()));
}

bool tellCycles(unsigned flags)
{
    if (flags)
        AfxMessageBox(RefCycleMessage(flags), MB_OK);
    return flags == 0;
}

} // namespace

unsigned FindRefCycles(CTOperation& op)
{
    unsigned flags = 0;
    if (!levelSums(op))
        flags |= rcSums;
    if (!levelPair(op, rkAgTo, rkAgFrom))
        flags |= rcAgents;
    if (!levelPair(op, rkAccDb, rkAccCr))
        flags |= rcAccounts;
    if (!levelSingle(op, rkEnt))
        flags |= rcItems;
    if (!levelSingle(op, rkQty))
        flags |= rcQuantities;
    if (!levelSingle(op, rkCur))
        flags |= rcCurrencies;
    if (!levelSingle(op, rkMisc))
        flags |= rcMiscs;
    return flags;
}

bool CheckTemplateRefs(CTOperation& op)
{
    ResetTemplateLevels(op);
    buildLists(op);
    return FindRefCycles(op) == 0;
}

bool CheckRowRefs(CTOperation& op)
{
    ResetTemplateLevels(op);
    buildLists(op);
    return tellCycles(FindRefCycles(op));
}

bool CheckSumRefs(CTOperation& op)
{
    ResetSumLevels(op);
    buildSumLists(op);
    return tellCycles(levelSums(op) ? 0u : unsigned(rcSums));
}

QString RefCycleMessage(unsigned flags)
{
    // One line for each kind of value whose references go round.
    static constexpr std::pair<unsigned, UINT> lines[] = {
        {rcSums, IDS_CYCLE_SUMS},
        {rcQuantities, IDS_CYCLE_QUANTITIES},
        {rcAgents, IDS_CYCLE_AGENTS},
        {rcAccounts, IDS_CYCLE_ACCOUNTS},
        {rcItems, IDS_KIND_ENTITIES},
        {rcMiscs, IDS_CYCLE_MISCS},
        {rcCurrencies, IDS_CYCLE_CURRENCIES},
    };
    QString text = AfxLoadString(IDS_REF_CYCLES);
    for (const auto& [flag, line] : lines)
        if (flags & flag)
            text += AfxLoadString(line) + QLatin1Char('\n');
    return text;
}
