#pragma once
// The card of a fixed asset for scripts (an entity's Asset): code, passport, useful life, rate,
// the dates in and out, the act of acceptance and the manufacturer. The entity keeps one card
// object from its first read until the asset sheet has written the card.

#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/ui/cmdtarget.h"

#include <QString>

class CNode;
struct ASSET_INFO;

// The fixed-asset entity types.
bool IsAssetType(long type);

class CAsset : public CCmdTarget {
public:
    enum : DWORD { Modified = 1, Loaded = 4 };

    explicit CAsset(long entityId);
    const DispatchMap* GetDispatchMap() const override;

    long m_entityId;
    DWORD m_flags = 0;
    QString m_code, m_passport, m_inActNo, m_manufacturer, m_manufNo;
    COleCurrency m_usefulLife, m_percent;
    COleDateTime m_dateIn, m_dateOut, m_inActDate, m_manufDate;

    // Reads the card once; a card the book lacks (or a failed read) leaves the fields empty.
    void Load();
    // Writes the card when it was changed; true without writing otherwise. The modified mark
    // stays, as scripts expect.
    bool Save();
    void Reload();
    void Clear();

    bool GetModified() { return m_flags & Modified; }
    void SetModified(bool on);
    QString GetCode() { return m_code; }
    void SetCode(const QString& v) { setText(m_code, v); }
    QString GetPassport() { return m_passport; }
    void SetPassport(const QString& v) { setText(m_passport, v); }
    COleCurrency GetUsefulLife() { return m_usefulLife; }
    void SetUsefulLife(const COleCurrency& v) { setMoney(m_usefulLife, v); }
    COleCurrency GetPercent() { return m_percent; }
    void SetPercent(const COleCurrency& v) { setMoney(m_percent, v); }
    QString GetTypeName() { return QStringLiteral("Asset"); }
    COleDateTime GetDateIn() { return m_dateIn; }
    void SetDateIn(const COleDateTime& v) { setDate(m_dateIn, v); }
    COleDateTime GetDateOut() { return m_dateOut; }
    void SetDateOut(const COleDateTime& v) { setDate(m_dateOut, v); }
    QString GetInActNo() { return m_inActNo; }
    void SetInActNo(const QString& v) { setText(m_inActNo, v); }
    COleDateTime GetInActDate() { return m_inActDate; }
    void SetInActDate(const COleDateTime& v) { setDate(m_inActDate, v); }
    QString GetManufacturer() { return m_manufacturer; }
    void SetManufacturer(const QString& v) { setText(m_manufacturer, v); }
    QString GetManufNo() { return m_manufNo; }
    void SetManufNo(const QString& v) { setText(m_manufNo, v); }
    COleDateTime GetManufDate() { return m_manufDate; }
    void SetManufDate(const COleDateTime& v) { setDate(m_manufDate, v); }
    bool SaveMember() { return Save(); }
    void ReloadMember() { Reload(); }

private:
    void setText(QString& field, const QString& v);
    void setMoney(COleCurrency& field, const COleCurrency& v);
    void setDate(COleDateTime& field, const COleDateTime& v);
};

// A date of the card as it travels in the record: a date value, or none for an empty date.
COleDateTime AssetDateOf(const VARIANT& value);
// An amount of the card: its value, 0 when the record holds none.
COleCurrency AssetMoneyOf(const VARIANT& value);

// The entity's card for its Asset member: null for an entity that is no fixed asset; else the
// kept card, made and read on first use; with a reference for the caller.
IDispatch* GetEntityAsset(CNode* entity);
// Drops the kept card of the entity, so that the next read loads it again.
void ReleaseEntityAsset(long entityId);
void ReleaseAllAssets();
