#pragma once
// The template's settings and transaction rows while the template is edited: what the generated
// sections of its script say, parsed from the script and written back into it. A row is one
// transaction list of the operation that the template fills; each of its values is either fixed
// (an element id), copied from another row ("=D2", "=AT1&", "=ES3", "=M2", "=MC") or computed by
// a formula ("=$1*2").

#include <QString>

#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

// The error of the section parser, the row setters and the formula translation. The text says
// what was wrong, for the log and the tests; users see the caller's own message.
class CTException : public std::runtime_error {
public:
    explicit CTException(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// Index into a row's Levels and Refs: what kind of value a reference leads to.
enum TRefKind { rkSum, rkAccDb, rkAccCr, rkAgTo, rkAgFrom, rkEnt, rkMisc, rkQty, rkCur, rkCount };

// A parsed script may not name more rows than an operation can hold sensibly; a larger number
// is a damaged text, not a template.
inline constexpr long kMaxTemplateRows = 1000;

class CTTransaction {
public:
    CTTransaction() { Levels.fill(-1); }
    CTTransaction(const CTTransaction& other) { *this = other; }
    virtual ~CTTransaction() = default;
    // Copies the values; the levels and references are the reference check's, not copied.
    CTTransaction& operator=(const CTTransaction& other);

    long AccDb = 0;
    long AccCr = 0;
    long AgTo = 0;
    long AgFrom = 0;
    long Ent = 0;
    long Cur = 0;
    bool AgToMC = false;
    bool AgFromMC = false;
    std::map<long, long> Miscs; // slot number -> misc element id
    std::map<long, QString> MiscCopies; // slot number -> copy reference
    std::map<long, QString> Taxes; // tax id -> tax text
    QString SumFormula;
    QString QtyFormula;
    QString AccDbCopy;
    QString AccCrCopy;
    QString AgToCopy;
    QString AgFromCopy;
    QString EntCopy;
    QString CurCopy;
    std::array<int, rkCount> Levels{};
    std::array<std::vector<int>, rkCount> Refs;

    long GetMisc(long no) const;
    void SetMisc(long no, long id);
    void SetMiscCopy(long no, const QString& text);
    // The slot's copy reference, else the name of the element its value denotes, else empty.
    QString GetMiscText(long no) const;
    void SetTax(long taxId, const QString& text);
    QString GetTax(long taxId) const;
};

class CTOperation {
public:
    CTOperation() = default;

    std::vector<CTTransaction> Rows;
    QString OpSumFormula;
    QString OpName;
    QString OpMemo; // line breaks as CR LF
    QString OpTag;
    long OpFormID = 0;
    long OpFolderID = 0;
    bool OpAutonum = false;
    int ApplyBegin = 0, ApplyEnd = 0, RecalcBegin = 0, RecalcEnd = 0, EditBegin = 0, EditEnd = 0;
    int SumLevel = -1;
    std::vector<int> SumRefs;

    long RowCount() const { return long(Rows.size()); }
    CTTransaction& Row(long i);
};

enum TAgentSide { asTo, asFrom };

// Row list operations; indexes count from 0. Outside the array they raise CTException.
void InsertTemplateRow(CTOperation& op, long i);
void SwapTemplateRows(CTOperation& op, long i, long j);
void RemoveTemplateRow(CTOperation& op, long i);
void EnsureTemplateRow(CTOperation& op, long i);

// Setters by row index: the row is made when missing; a negative index raises CTException.
void SetRowAgent(CTOperation& op, long i, TAgentSide side, long id);
void ClearRowAgentCopy(CTOperation& op, long i, TAgentSide side);
void SetRowEntity(CTOperation& op, long i, long id);
void ClearRowEntityCopy(CTOperation& op, long i);

// Setters of references typed into the grid: true when the text names another existing row and
// was stored as typed.
bool SetRowCurCopy(CTOperation& op, long i, const QString& text);
bool SetRowQtyFormula(CTOperation& op, long i, const QString& text);
bool SetRowEntCopy(CTOperation& op, long i, const QString& text);

// The ids stored in the rows, for the check against the book.
void CollectRowAccounts(const CTOperation& op, std::set<long>& ids);
void CollectRowAgents(const CTOperation& op, std::set<long>& ids);
void CollectRowEntities(const CTOperation& op, std::set<long>& ids);
void CollectRowCurrencies(const CTOperation& op, std::set<long>& ids);
// Misc values whose slot is not bound to agents or items (those are checked with their kinds).
void CollectRowMiscs(const CTOperation& op, std::set<long>& ids);
void ClearRowAccount(CTOperation& op, long id);
void ClearRowAgent(CTOperation& op, long id);
void ClearRowEntity(CTOperation& op, long id);
void ClearRowCurrency(CTOperation& op, long id);
void ClearRowMisc(CTOperation& op, long id);

void ResetTemplateLevels(CTOperation& op);
void ResetSumLevels(CTOperation& op);

// The number written directly after the first occurrence of `code` in `text`: -1 when the code
// is missing or no digit follows it. `end` receives the offset after the digits.
long RefNumberAfter(const QString& text, QStringView code, qsizetype* end = nullptr);
