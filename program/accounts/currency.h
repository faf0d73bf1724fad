#pragma once
// Currencies as the program holds them: the script object of one currency (also the record that
// the process-wide cache keeps), the cache of every currency of the open book, the formatting of
// amounts in a currency, and the remembered choice of the rate lists.
//
// The cache is filled from the book on first use and emptied when currencies are created or
// saved and when the book closes. Scripts never hold a cached record: they get copies, and a
// copy's Save writes the book and empties the cache so that every later copy reads afresh.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/ui/cmdtarget.h"

#include <QString>

#include <map>
#include <vector>

struct CURRENCY_INFO;

// The currency with id 1 is the base currency, the one the books are held in; 0 is none.
inline constexpr long kBaseCurrency = 1;

class CCurrencyImpl : public CCmdTarget {
public:
    enum : long { ReverseRateFlag = 0x1 };
    enum : long { MarkModified = 0x1, MarkCodeChanged = 0x2 };

    CCurrencyImpl();
    // A script's copy: the record's fields, no change marks, no remembered rate.
    explicit CCurrencyImpl(const CCurrencyImpl& other);

    const DispatchMap* GetDispatchMap() const override;

    // Fills the fields from a record of the book; a stored pattern 0 reads as the default one.
    void SetFromInfo(const CURRENCY_INFO& info);

    long m_id = 0;
    QString m_fullName;
    QString m_shortName;
    QString m_code;
    long m_denom = 1;
    QString m_inWords; // the forms of amounts in words; kept, not shown to scripts
    long m_flags = 0;
    DWORD m_pattern;
    long m_marks = 0;

    // The last rate this object looked up or set.
    struct RateMemo {
        bool valid = false;
        long kind = 0;
        COleDateTime date;
        COleCurrency rate;
    } m_rate;

    bool IsReverse() const { return m_flags & ReverseRateFlag; }

    // Members.
    QString GetShortName() { return m_shortName; }
    void SetShortName(const QString& text);
    QString GetFullName() { return m_fullName; }
    void SetFullName(const QString& text);
    LONG GetID() { return m_id; }
    QString GetCode() { return m_code; }
    void SetCode(const QString& text);
    bool GetModified() { return m_marks & MarkModified; }
    void SetModified(bool on);
    bool GetReverseRate() { return IsReverse(); }
    void SetReverseRate(bool on);
    LONG GetDenom() { return m_denom; }
    void SetDenom(LONG denom);
    bool Save();
    COleCurrency GetRate(const COleVariant& rateKind, const COleVariant& date);
    void SetRate(const COleCurrency& value, const COleVariant& rateKind, const COleVariant& date);
};

class CCurrencyHash {
public:
    // Fills the cache once; nothing when it is loaded (also after a failed load, until ReleaseAll).
    static void Load();
    // The cached record without loading.
    static bool Lookup(long id, CCurrencyImpl*& record);
    // Load, then Lookup; null for an id the book does not have (and for 0).
    static CCurrencyImpl* GetCurrency(long id);
    // The id whose short name (mode 2: code) contains the text, case aside; 1 for an empty text,
    // 0 when none. The first match in the cache's order wins.
    static long FindByCode(const QString& text, int mode = 0);
    // A script's copy of the record (one reference for the caller); null for none.
    static IDispatch* GetDispatch(CCurrencyImpl* record);
    // A new collection of every cached currency (one reference for the caller).
    static IDispatch* CreateCollection();
    static void CollectIDs(std::vector<LONG>& ids);
    // The record's rate of the default kind today; 0 for none.
    static COleCurrency GetCurrentRate(CCurrencyImpl* record);
    static QString FormatShortAndCode(CCurrencyImpl* record);
    static QString FormatAmount(const COleCurrency& amount, CCurrencyImpl* record, bool forEditor);
    static QString FormatSum(long id, const COleCurrency& amount, bool forEditor);
    static QString FormatPrice(long id, const COleCurrency& amount, bool forEditor);
    static void ReleaseAll();
    static bool IsLoaded();

    // The rate lists' remembered period (0-4) and rate kind: read from the profile once per run
    // of the program, written at exit.
    static void LoadPreset();
    static void SavePreset();
    // The program exits: the choice is written and forgotten, so that a later run in the same
    // process (an automation server started again) reads what this one wrote.
    static void EndPresetRun();
    static int PresetPeriod();
    static long PresetRateKind();
    static void SetPreset(int period, long rateKind);

private:
    static QString format(long id, const COleCurrency& amount, bool forEditor, bool price);
};
