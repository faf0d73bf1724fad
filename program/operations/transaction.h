#pragma once
// The transactions of an operation: a CTransactionList is one transaction, an ordered list of
// posting rows (CTransaction). Both are script objects reached through their operation; rows are
// addressed 0-based inside the program and 1-based by scripts. Every change of a row goes through
// its setters, which test the operation's state and folder rights, keep the per-field change mask
// that the save sends, and keep the list's bookkeeping of used rows.

#include "data/operations/records.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/ui/cmdtarget.h"

#include <memory>
#include <vector>

class COperation;
class CTransactionList;
class CParamCollection;
class CTransMisc;
class CTransTaxes;
class CTransCurrencies;

// Row flags.
enum : unsigned long { kRowModified = 0x10000, kRowUsed = 0x20000 };

class CTransaction : public CCmdTarget {
public:
    explicit CTransaction(CTransactionList* list);
    ~CTransaction() override;

    long m_id = 0;
    COleDateTime m_date;
    long m_accDb = 0, m_accCr = 0;
    COleCurrency m_sum, m_qty, m_price, m_fqty;
    long m_agTo = 0, m_agFrom = 0, m_entity = 0, m_unit = 0, m_funit = 0, m_link = 0, m_series = 0, m_parentDoc = 0;
    long m_agToBank = 0, m_agFromBank = 0;
    QString m_tag;
    long m_curId = 0;
    COleCurrency m_curSum, m_curAmount, m_rate;
    bool m_hasCurrency = false;
    unsigned long m_flags = 0;
    unsigned long m_changes = 0;
    CTransactionList* m_list; // null once the list let the row go
    // Made on first use; read from the book once for a stored row.
    std::unique_ptr<CTransMisc> m_misc;
    std::unique_ptr<CTransTaxes> m_taxes;
    CParamCollection* m_params = nullptr; // owned reference
    CTransCurrencies* m_curs = nullptr; // owned reference; multi-currency mode only

    COperation* Operation() const;
    bool IsUsed() const { return m_flags & kRowUsed; }
    bool IsModified() const { return m_flags & kRowModified; }
    // Sets the used flag once; a row after the first takes the list's inheritance.
    void MarkUsed();
    // The row and its operation are marked modified.
    void MarkModified();
    // Blank: nothing entered (the list's used rows end at the last row that is not blank).
    bool IsBlank() const;
    // Empty as scripts see it (IsEmpty): no account, agent, item, unit, sum or quantity.
    bool IsEmptyRow() const;
    // The stored row is forgotten (its id goes to the deleted rows): it is saved as a new row.
    void Renew();
    void CopyFrom(const CTransaction& other);
    void FromRecord(const TRANSACTION_INFO& record);
    void ToRecord(TRANSACTION_INFO& record);

    // The rights test of the setters: edit, then the field's flag (0 none), then the folder.
    bool CanChange(unsigned long fieldFlag) const;
    void SetAccount(bool credit, long id);
    void SetAgent(bool giving, long id);
    void SetEntityId(long id);
    void SetSumValue(const COleCurrency& value);
    void SetQtyValue(const COleCurrency& value) { PutQty(value); }
    // The item as pickers and bindings set it: the edit right only; the unit follows the item and
    // the derived unit and its quantity are cleared.
    void SetEntity(long id);
    // The unit as the unit pickers set it: the edit right only.
    void PutUnitFromPicker(long id);
    // The bank account of a side; no rights are tested (the agent's own choice).
    void SetBankAccount(bool giving, long id);
    // Sums, price, quantity and the currency amounts are zero; nothing is marked.
    void ClearSums();

    // Misc analytics by analytic number.
    CTransMisc& GetMiscMap();
    long LookupMisc(long kind);
    // The edit right, the misc right (28119) and the folder; the row is marked modified when the
    // value changed.
    void SetMiscID(long kind, long id);
    CTransTaxes& GetTaxes();
    // Null in simple-currency mode.
    CTransCurrencies* GetCurrencies();
    CParamCollection* GetParams();
    void UpdateCurrencyFlag();
    // Simple-currency mode: the row's one currency, its amount and the sum in the simple currency
    // dialog; on OK the sum goes through its setter and the rest is taken. True after OK.
    bool EditSimpleCurrency();
    // Takes the currencies, rate kinds and rates of another row's currency parts.
    void TakeRatesFrom(CTransaction& source);
    // The row's derived unit among its item's units: false when it is not found.
    bool DerivedUnit(COleCurrency& num, COleCurrency& denom);
    void PutFQtyValue(const COleCurrency& v);
    void PutPriceValue(const COleCurrency& v) { PutPrice(v); }
    void PutQtyValue(const COleCurrency& v) { PutQty(v); }
    void SetSeriesID(long id) { PutSeriesID(id); }
    void RecalcCurrencies() { recalcCurrencies(); }
    void SetFUnitID(long id) { PutFUnitID(id); }

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

private:
    void recalcFromQty();
    void recalcCurrencies();
    void rateFromSums();
    void qtyFromFQty();
    void fqtyFromQty();
    long position() const; // 0-based slot, -1 when not in a list

    // ITransaction
    LONG GetID() { return m_id; }
    COleCurrency GetSum() { return m_sum; }
    void PutSum(const COleCurrency& v) { SetSumValue(v); }
    LONG GetEntID() { return m_entity; }
    void PutEntID(LONG v) { SetEntityId(v); }
    LONG GetAgFromID() { return m_agFrom; }
    void PutAgFromID(LONG v) { SetAgent(true, v); }
    LONG GetAgToID() { return m_agTo; }
    void PutAgToID(LONG v) { SetAgent(false, v); }
    IDispatch* GetParent();
    QString GetTypeName() { return QStringLiteral("Transaction"); }
    LONG GetAccDbID() { return m_accDb; }
    void PutAccDbID(LONG v) { SetAccount(false, v); }
    LONG GetAccCrID() { return m_accCr; }
    void PutAccCrID(LONG v) { SetAccount(true, v); }
    COleCurrency GetPrice() { return m_price; }
    void PutPrice(const COleCurrency& v);
    COleCurrency GetQty() { return m_qty; }
    void PutQty(const COleCurrency& v);
    IDispatch* GetOperationDisp();
    bool GetIsEmpty() { return IsEmptyRow(); }
    QString GetRowNo();
    LONG GetUnitID() { return m_unit; }
    void PutUnitID(LONG v);
    IDispatch* GetAgFrom();
    IDispatch* GetAgTo();
    IDispatch* GetAccDb();
    IDispatch* GetAccCr();
    IDispatch* GetEntity();
    COleDateTime GetDate();
    void PutDate(const COleDateTime& v);
    LONG GetLink() { return m_link; }
    void PutLink(LONG v);
    LONG GetRowNo2() { return position() + 1; }
    COleCurrency GetFQty() { return m_fqty; }
    void PutFQty(const COleCurrency& v) { PutFQtyValue(v); }
    LONG GetFUnitID() { return m_funit; }
    void PutFUnitID(LONG v);
    IDispatch* GetUnit();
    IDispatch* GetFUnit();
    IDispatch* GetSeries();
    IDispatch* GetParamsDisp();
    IDispatch* GetTransCurs();
    IDispatch* GetAgToBind();
    IDispatch* GetAgFromBind();
    IDispatch* GetEntBind();
    IDispatch* GetUnitBind();
    IDispatch* GetAccDbBind();
    IDispatch* GetAccCrBind();
    IDispatch* GetFUnitBind();
    IDispatch* GetSeriesBind();
    IDispatch* GetMiscBind(LONG no, const COleVariant& flags);
    LONG GetMiscID(LONG no) { return LookupMisc(no); }
    void PutMiscID(LONG no, LONG id) { SetMiscID(no, id); }
    IDispatch* GetMisc(LONG no);
    IDispatch* GetTransTax(LONG taxId);
    LONG GetSeriesID() { return m_series; }
    void PutSeriesID(LONG v);
    LONG GetParentDocID() { return m_parentDoc; }
    void PutParentDocID(LONG v);
    LONG GetTransNo();
    void Clear();
    void Touch() { MarkUsed(); }
    void ShowExtra(const COleVariant& pages);
    QString GetTag() { return m_tag; }
    void PutTag(const QString& v);
};

class CTransactionList : public CCmdTarget {
public:
    explicit CTransactionList(COperation* op);
    ~CTransactionList() override;

    std::vector<CTransaction*> m_rows; // owned references; a slot may be null until addressed
    COperation* m_op; // null once the operation let the list go
    unsigned long m_uiLocks = 0;
    unsigned long m_inherit = 0x1BE;

    // The row of a 0-based slot, created (and the list grown) when missing.
    CTransaction* GetRow(long index);
    long IndexOf(const CTransaction* row) const;
    CTransaction* PrevRow(const CTransaction* row) const;
    long SlotCount() const { return long(m_rows.size()); }
    // The slot after the last row that is not blank; 0 when all are blank.
    long UsedRows() const;
    long UsedRowsAtLeastOne() const { return std::max(1L, UsedRows()); }
    void InheritRow(long index, CTransaction* row);
    void DeleteRowAt(long index);
    // Drops the slots that are empty or not used (before a save).
    void DropUnused();
    // Every stored row's id goes to the deleted rows; the list has no slots.
    void ClearRows();
    // Lets every row go (the rows forget the list).
    void ReleaseRows();
    void CopyFrom(const CTransactionList& other);
    COleCurrency SumTotal() const;
    bool IsComplete() const;
    void MarkAllModified();
    void RenewRows(bool usedOnly);
    void SetDateRows(const COleDateTime& date, bool usedOnly);
    // The list-wide setters of the bindings: the list's rights first, then each used row's own
    // setter.
    void ApplyAccount(bool credit, long id) { applyAccount(credit, id); }
    void ApplyAgent(bool giving, long id) { applyAgent(giving, id); }
    void ApplyMisc(long no, long id);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

private:
    friend class COperation;
    bool canChange(unsigned long flag, bool rows) const;
    template <class F>
    void walk(IDispatch* callback, F&& call);

    // ITransactionList
    LONG GetRows();
    void PutRows(LONG n);
    IDispatch* GetParent();
    IDispatch* GetApplication();
    QString GetTypeName() { return QStringLiteral("TransList"); }
    COleCurrency GetSum() { return SumTotal(); }
    LONG GetInherit() { return LONG(m_inherit); }
    void PutInherit(LONG v) { m_inherit = (m_inherit & ~0x1FEUL) | (DWORD(v) & 0x1FEUL); }
    COleCurrency GetQty();
    COleCurrency GetFQty();
    LONG GetTransNo();
    void LockUI(LONG flags) { m_uiLocks = DWORD(flags) & 0xFFF; }
    void SetAccDb(LONG id) { applyAccount(false, id); }
    void SetAccCr(LONG id) { applyAccount(true, id); }
    void SetAgTo(LONG id) { applyAgent(false, id); }
    void SetAgFrom(LONG id) { applyAgent(true, id); }
    void SetAgMCTo();
    void SetAgMCFrom();
    IDispatch* GetAgFromBind();
    IDispatch* GetAgToBind();
    IDispatch* GetAccDbBind();
    IDispatch* GetAccCrBind();
    IDispatch* GetMiscBind(LONG no, const COleVariant& flags);
    void SetMisc(LONG no, LONG id) { ApplyMisc(no, id); }
    void SetTax(LONG taxId, const QString& addr1);
    void SetCur(LONG no, LONG id);
    void SetRate(LONG no, const COleCurrency& rate);
    void SetLockRate(bool lock);
    COleCurrency GetCurSum(const COleVariant& no);
    void SetEnt(LONG id);
    void CalcSum(const QString& formula);
    void CalcQty(const QString& formula);
    void Pack();
    void DeleteRow(LONG row);
    void SetDate(const COleDateTime& date);
    LONG InsertRow(const COleVariant& row);
    void ClearMember() { ClearRows(); }
    IDispatch* GetItem(LONG index);
    void SwapRows(LONG row1, LONG row2);
    void Sort(SHORT field, const COleVariant& flags);
    void EnumTrans(IDispatch* callback, VARIANT* param);
    IDispatch* FindTrans(IDispatch* callback, const COleVariant& param1, const COleVariant& param2);

    void applyAccount(bool credit, long id);
    void applyAgent(bool giving, long id);
    // Part `no` (1-based) of each used row's currencies, for the list-wide currency setters:
    // edit and folder rights, a number below 1 refused; nothing in simple-currency mode. With
    // `onlyWithParts` rows whose currency parts are all blank are passed over.
    template <class F>
    void eachCurrencyPart(LONG no, bool onlyWithParts, F&& apply);
    short m_sortField = 0;
    long m_sortFlags = 0;
};
