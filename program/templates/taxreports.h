#pragma once
// Tax reports for scripts: the definitions of the book's tax reports (a name, a tag, a memo and
// the spreadsheet file of the report) held in one cache per open book, the TaxReport object of
// one definition and the TaxReports collection with its search by file and its creation.

#include "base/automation/enumlongarray.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

class CTaxReport : public CCmdTarget {
public:
    explicit CTaxReport(long id);

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    long m_nID;
    QString m_strName;
    QString m_strTag;
    QString m_strMemo;
    QString m_strFileName;
    bool m_bModified = false;
    long m_nData = 0; // the book's extra value of the definition, written back as it was read

    LONG GetID() { return m_nID; }
    QString GetName() { return m_strName; }
    void SetName(const QString& value) { change(m_strName, value); }
    QString GetMemo() { return m_strMemo; }
    void SetMemo(const QString& value) { change(m_strMemo, value); }
    QString GetTag() { return m_strTag; }
    void SetTag(const QString& value) { change(m_strTag, value); }
    QString GetFileName() { return m_strFileName; }
    void SetFileName(const QString& value) { change(m_strFileName, value); }
    bool GetModified() { return m_bModified; }
    // Writes the definition when something changed; false when the database refused it.
    bool Save();

private:
    void change(QString& field, const QString& value);
};

// The cached definition of `id` (the cache is read on first use), or null.
CTaxReport* GetTaxReport(long id);
// The ids of every cached definition, in the cache's order (by name, as the book lists them).
void GetAllTaxReportIDs(std::vector<LONG>& ids);
// Gives back the cache's reference of every definition; the next use reads the book again.
void ReleaseTaxReports();

class CEnumTaxReports : public CEnumLongArray {
public:
    IDispatch* GetElementDispatch(LONG id) override;
    CEnumLongArray* NewEnumerator() override { return new CEnumTaxReports; }
};

class CTaxReports : public CCmdTarget {
public:
    CTaxReports();

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    // The ids are taken from the cache once; the list is not refreshed by Create.
    void FillIds();

    IUnknown* NewEnum();
    LONG GetCount();
    IDispatch* GetItem(LONG index);
    QString GetTypeName() { return QStringLiteral("TaxReports"); }
    IDispatch* FindFile(const QString& fileName, const COleVariant& flags);
    IDispatch* Create(const QString& name);

private:
    std::vector<LONG> m_ids;
    bool m_bFilled = false;
};

// Gives the work area its TaxReport(ID) and TaxReports members, empties the cache when a book
// closes, and gives the main window its tax reports command.
void RegisterTaxReportObjects();
