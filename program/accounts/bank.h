#pragma once
// Banks and the bank accounts that agents hold at them: the script object of a bank (also the
// record the process-wide cache keeps), the cache, filled one bank at a time as banks are asked
// for, and the script object of one bank account. Scripts never hold a cached bank: they get
// copies, and a copy's Save writes the book and then the cached bank.

#include "platform/core/guid.h"
#include "platform/ui/cmdtarget.h"

#include <QString>

struct BANK_INFO;
struct BANK_ACCOUNTS;

class CBank : public CCmdTarget {
public:
    enum : unsigned { Loaded = 0x1, Modified = 0x2 };

    explicit CBank(long id = 0);
    const DispatchMap* GetDispatchMap() const override;

    long m_id;
    QString m_code, m_name, m_memo, m_city, m_country, m_corrAccount;
    long m_corrBankId = 0;
    ::GUID m_guid = GUID_NULL;
    unsigned m_flags = 0;

    bool IsLoaded() const { return m_flags & Loaded; }
    void FromInfo(const BANK_INFO& info);
    void CopyFrom(const CBank& other);
    // Reads the bank from the book unless it is loaded.
    void Load();
    // "name г. city" (without the city part when there is no city).
    QString GetNameCity() const;
    // The name and city, then the bank code on a line of its own.
    QString GetTitle() const;

    LONG GetID() { return m_id; }
    QString GetName() { return m_name; }
    void SetName(const QString& text);
    QString GetCode() { return m_code; }
    void SetCode(const QString& text);
    bool GetModified() { return m_flags & Modified; }
    void SetModified(bool on);
    QString GetTypeName() { return QStringLiteral("Bank"); }
    IDispatch* GetApplication();
    QString GetCity() { return m_city; }
    void SetCity(const COleVariant& value);
    QString GetCountry() { return m_country; }
    void SetCountry(const QString& text);
    QString GetCorrAccount() { return m_corrAccount; }
    void SetCorrAccount(const QString& text);
    IDispatch* GetCorrBank();
    LONG GetCorrBankID() { return m_corrBankId; }
    void SetCorrBankID(LONG id);
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& text);
    QString GetGUIDText();
    bool Save();

private:
    void setText(QString& field, const QString& text);
};

class CBankHash {
public:
    // The cached bank; a bank not cached yet is made, read from the book when `load` is set (null
    // and not cached when that fails) or cached empty for the caller to fill.
    static CBank* GetBank(long id, bool load);
    static CBank* Find(long id);
    // A script's copy of the bank (one reference for the caller); null for 0 or an unknown bank.
    static IDispatch* CreateCopy(long id);
    // Takes the bank out of the cache without releasing it.
    static bool RemoveKey(long id);
    static void RemoveAll();
};

class CBankAccount : public CCmdTarget {
public:
    enum : long { InactiveFlag = 0x1 };

    CBankAccount();
    const DispatchMap* GetDispatchMap() const override;

    QString m_accountNo, m_memo, m_tag;
    long m_bankId = 0, m_accId = 0, m_curId = 0, m_flags = 0, m_id = 0, m_aux = 0;
    long m_position = 0;
    long m_agentId = 0;
    bool m_modified = false;

    void FromInfo(const BANK_ACCOUNTS& info);
    void ToInfo(BANK_ACCOUNTS& info) const;
    CBank* GetCachedBank() const;
    bool IsActive() const { return !(m_flags & InactiveFlag); }

    IDispatch* GetBank();
    LONG GetBankID() { return m_bankId; }
    void SetBankID(LONG id) { setLong(m_bankId, id); }
    QString GetAccountNo() { return m_accountNo; }
    void SetAccountNo(const QString& text) { setText(m_accountNo, text); }
    QString GetMemo() { return m_memo; }
    void SetMemo(const COleVariant& value);
    bool GetModified() { return m_modified; }
    void SetModified(bool on) { m_modified = on; }
    LONG GetID() { return m_id; }
    QString GetTag() { return m_tag; }
    void SetTag(const QString& text) { setText(m_tag, text); }
    LONG GetAccID() { return m_accId; }
    void SetAccID(LONG id) { setLong(m_accId, id); }
    bool Save();
    LONG GetCurID() { return m_curId; }
    void SetCurID(LONG id) { setLong(m_curId, id); }
    bool GetActive() { return IsActive(); }
    void SetActive(bool on);

private:
    void setLong(long& field, long value);
    void setText(QString& field, const QString& text);
};

// A text argument where a missing or null value is the empty text.
QString TextOrEmpty(const COleVariant& value);
