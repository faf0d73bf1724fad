#pragma once
// Series (batches) of an entity: the program-wide cache that reads each series when it is first
// asked for, the series object that scripts receive (the cached object itself, so a script's
// Save acts on the cache), and the entity's SeriesCollection.

#include "base/automation/enumlongarray.h"
#include "data/reference/series.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CParamCollection;

class CSeries : public CCmdTarget {
public:
    CSeries();
    ~CSeries() override;

    long m_id = 0;
    long m_entId = 0;
    QString m_name, m_tag, m_memo, m_code, m_number;
    COleDateTime m_dateIn, m_dateOut; // null when not set
    COleCurrency m_priceIn, m_priceOut;
    long m_agFromId = 0;
    bool m_modified = false;

    // Copies every field of the record; Modified is left alone.
    void SetFromInfo(const SERIES_INFO& info);
    // False for id 0 or when the book has no such series (the fields then stay as they were).
    bool Load();
    // Writes the series when it is modified; false when the book refused it.
    bool Save();
    // Field 0 Name, 1 Tag, 2 Code, 3 Number against the pattern, both upper-cased: mode 1 the
    // field begins with it, 2 equals it, any other contains it.
    bool MatchField(long field, const QString& pattern, long mode) const;

    const DispatchMap* GetDispatchMap() const override;

    // Automation members.
    LONG GetID() { return m_id; }
    QString GetName() { return m_name; }
    void SetName(const QString& v);
    QString GetTag() { return m_tag; }
    void SetTag(const QString& v);
    QString GetCode() { return m_code; }
    void SetCode(const QString& v);
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& v);
    LONG GetEntID() { return m_entId; }
    QString GetNumber() { return m_number; }
    void SetNumber(const QString& v);
    bool GetModified() { return m_modified; }
    void SetModified(bool v) { m_modified = v; }
    COleDateTime GetDateIn() { return m_dateIn; }
    void SetDateIn(const COleDateTime& v);
    COleDateTime GetDateOut() { return m_dateOut; }
    void SetDateOut(const COleDateTime& v);
    IDispatch* GetParams();
    COleCurrency GetPriceIn() { return m_priceIn; }
    void SetPriceIn(const COleCurrency& v);
    COleCurrency GetPriceOut() { return m_priceOut; }
    void SetPriceOut(const COleCurrency& v);
    LONG GetAgFromID() { return m_agFromId; }
    void SetAgFromID(LONG v);
    bool GetCanDelete();
    bool SaveMember() { return Save(); }

private:
    CParamCollection* m_params = nullptr;
};

// The cache.
bool LookupSeries(long id, CSeries*& series);
CSeries* FindSeries(long id);
// The cached series, or a new one of that id stored unloaded.
CSeries* GetOrCreateSeries(long id);
// The cached series, or a new cached one read from the book (a series the book lacks keeps its
// id and empty fields).
CSeries* GetLoadedSeries(long id);
// Null for 0; the cached series, read from the book when it is not cached (a series the book
// lacks stays cached with its id and empty fields); with a reference for the caller.
IDispatch* GetSeriesDispatch(long id);
// Field 0 Name, 1 Tag, 2 Code, 3 Number, 4 Memo of the series (read when not cached); empty for
// id 0 or another field.
QString GetSeriesField(long field, long id);
void ReleaseAllSeries();
// Drops the entity's series from the cache, so that the next request reads them again.
void ReleaseCachedSeriesOfEntity(long entityId);
// Drops one series from the cache (it was deleted).
void DropCachedSeries(long id);
// Reads the series of the ids that are neither 0 nor cached, seven per execution, into the cache.
void PreloadSeries(const std::vector<long>& ids);

class CEnumSeries : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override { return GetSeriesDispatch(id); }
    CEnumLongArray* NewEnumerator() override { return new CEnumSeries; }
};

// The series of one entity, read from the book when it is made.
class CSeriesCollection : public CCmdTarget {
public:
    explicit CSeriesCollection(long entityId);

    long m_entId;
    std::vector<LONG> m_ids;

    // Reads the entity's series again into the list (and the cache); false after a reported
    // failure.
    bool Fill();
    // The first of the entity's series (read again) whose field matches the text; an empty text
    // is series 0. No match shows 28097 and gives false.
    bool FindSeriesID(long field, const QString& text, long& id, long mode);

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    IUnknown* NewEnum();
    LONG GetCount() { return LONG(m_ids.size()); }
    QString GetTypeName() { return QStringLiteral("SeriesCollection"); }
    IDispatch* GetApplication();
    bool GetIsEmpty() { return m_ids.empty(); }
    LONG GetEntID() { return m_entId; }
    IDispatch* Create(const COleVariant& name, const COleVariant& code, const COleVariant& number,
                      const COleVariant& dateIn, const COleVariant& dateOut);
    LONG Browse(const COleVariant& id, const COleVariant& caption);
    bool Remove(LONG index);
    bool RemoveID(LONG id);
    IDispatch* Item(LONG index);
    IDispatch* ItemID(LONG id);
};

// The series collection of an entity, kept per entity until the book closes (one reference for
// the caller).
IDispatch* GetEntitySeriesDispatch(long entityId);
// Forgets the entity's kept collection, so that the next request reads the series again.
void ReleaseEntitySeriesCollection(long entityId);
