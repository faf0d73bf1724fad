#pragma once
// The parts that hang off a transaction row: its misc analytics (one value per analytic number),
// its links to tax reports (CTransTaxItem, kept by CTransTaxes) and, in multi-currency mode, its
// amounts in further currencies (CTransCurrency, kept by CTransCurrencies). Each is made on first
// use, read from the book once when the row is stored, and written with the operation's save
// when changed or new. A change marks the row and its operation modified.

#include "data/operations/records.h"
#include "platform/core/currency.h"
#include "platform/ui/cmdtarget.h"

#include <map>
#include <vector>

class CTransaction;
class CTransCurrencies;

// ---- misc analytics -----------------------------------------------------------------------------

struct CMiscTransItem {
    long id = 0; // the stored link; 0 for a new one
    long miscId = 0;
    long kind = 0; // the analytic number, the key
    bool changed = false;
};

class CTransMisc {
public:
    std::map<long, CMiscTransItem> m_items;
    bool m_loaded = false;

    // Reads the row's links once when the row is stored.
    void Load(long rowId);
    long Lookup(long kind) const;
    // Sets the kind's value; a missing entry is added only for a value other than 0. True when
    // anything changed.
    bool Set(long kind, long miscId);
    bool IsBlank() const;
    bool Uses(long miscId) const;
    void Renew();
    void SaveTo(TRANSACTION_INFO& record) const;
};

// ---- tax links ----------------------------------------------------------------------------------

class CTransTaxItem : public CCmdTarget {
public:
    explicit CTransTaxItem(CTransaction* row);
    const DispatchMap* GetDispatchMap() const override;

    QString m_addr1, m_addr2;
    long m_sign = 0, m_id = 0, m_taxId = 0;
    bool m_changed = false;
    CTransaction* m_row; // not counted; cleared when the row lets the item go

    QString GetAddr1() { return m_addr1; }
    void PutAddr1(const QString& v) { setText(m_addr1, v); }
    QString GetAddr2() { return m_addr2; }
    void PutAddr2(const QString& v) { setText(m_addr2, v); }
    LONG GetSign() { return m_sign; }
    void PutSign(LONG v);

private:
    void setText(QString& field, const QString& v);
    void markChanged();
};

class CTransTaxes {
public:
    explicit CTransTaxes(CTransaction* row) : m_row(row) {}
    ~CTransTaxes() { ReleaseAll(); }
    CTransTaxes(const CTransTaxes&) = delete;
    CTransTaxes& operator=(const CTransTaxes&) = delete;

    // The item of the tax report, made when missing (after the stored links are read once).
    CTransTaxItem* Get(long taxId);
    // The item of the tax report when the row has one (after the stored links are read once).
    CTransTaxItem* Find(long taxId);
    bool IsBlank() const;
    void Renew();
    void CopyFrom(const CTransTaxes& source);
    void SaveTo(TRANSACTION_INFO& record);
    void ReleaseAll();
    void Load();

private:
    CTransaction* m_row;
    std::map<long, CTransTaxItem*> m_items; // one reference each
    bool m_loaded = false;
};

// ---- currency parts -----------------------------------------------------------------------------

// The currency's denomination (1 for none or a currency not in the cache) and whether its rate
// is quoted inversely.
void CurrencyDenom(long curId, long& denom, bool& reverse);

class CTransCurrency : public CCmdTarget {
public:
    explicit CTransCurrency(CTransCurrencies* owner, long no);
    const DispatchMap* GetDispatchMap() const override;

    COleCurrency m_sum, m_price, m_rate;
    long m_id = 0, m_curId = 0, m_rateKindId = 0, m_no = 0;
    bool m_changed = false, m_lockRate = false;
    CTransCurrencies* m_owner; // cleared when the collection lets the part go

    CTransaction* Row() const;
    bool IsBlank() const;
    // Currency, rate kind and rate by the binding's setters: each only when it differs.
    void SetCurrency(long id);
    void SetRateKind(long id);
    void SetRateValue(const COleCurrency& rate);
    // Takes the currency, rate kind and rate of another part (the operation's currency copy).
    void CopyRatesFrom(const CTransCurrency& source);
    // Sum from the row's sum and the rate, then the price (the row changed).
    void RecalcFromRow();

    // Members.
    COleCurrency GetSum() { return m_sum; }
    void PutSum(const COleCurrency& v);
    COleCurrency GetPrice() { return m_price; }
    void PutPrice(const COleCurrency& v);
    IDispatch* GetParent();
    IDispatch* GetCur();
    LONG GetCurID() { return m_curId; }
    void PutCurID(LONG v);
    LONG GetNo() { return m_no; }
    IDispatch* GetCurBind();
    COleCurrency GetRate() { return m_rate; }
    void PutRate(const COleCurrency& v);
    bool GetLockRate() { return m_lockRate; }
    void PutLockRate(bool v) { m_lockRate = v; }
    LONG GetRateKindID() { return m_rateKindId; }
    void PutRateKindID(LONG v) { SetRateKind(v); }
    void Clear();
    bool BrowseRate(const COleVariant& rateKind, const COleVariant& dateSelect);

private:
    void markChanged();
    void markUsed();
    bool recalcLocked() const;
    void denomOf(long& d, bool& reverse) const;
    void sumFromRate();
    void priceFromSum();
    void rateFromSums();
    void rowFollows();
    void afterAmount();
};

class CTransCurrencies : public CCmdTarget {
public:
    explicit CTransCurrencies(CTransaction* row);
    ~CTransCurrencies() override;
    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    CTransaction* m_row; // cleared when the row lets the collection go
    std::vector<CTransCurrency*> m_parts; // one reference each; a slot may be empty
    bool m_loaded = false;

    void EnsureLoaded();
    // The part of a 0-based slot, made when missing; not loaded first.
    CTransCurrency* GetItem(long index);
    bool IsBlank() const;
    void RecalcAll();
    void RecalcOthers(long no);
    void ClearAmounts();
    void Renew();
    void CopyFrom(const CTransCurrencies& source);
    void TakeRatesFrom(CTransCurrencies& other);
    void SaveTo(TRANSACTION_INFO& record) const;
    void ReleaseAll();

    // Members.
    LONG GetCount();
    bool GetLockRate();
    void PutLockRate(bool v);
    IDispatch* GetParent();
    void Grow(LONG size);
    void Browse();
    IDispatch* GetItemDisp(LONG index);
};
