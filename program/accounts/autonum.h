#pragma once
// Autonumbering rules as scripts see them: the rule object (a name, a prefix, a current number
// and a suffix: a document number reads prefix, number, suffix), the collection of all rules,
// and the program-wide cache of the rules' names that the project item pages show.

#include "data/operations/autonum.h"
#include "platform/ui/cmdtarget.h"

#include <vector>

// One rule; not cached: every request makes a new object that the script owns. Changes reach
// the book only through Save.
class CAutonum : public CCmdTarget {
public:
    CAutonum();
    explicit CAutonum(const FORM_AUTONUM_INFO& record);

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    // Reads the rule of the object's id; false (and NotFound) when the book has none.
    bool Load();
    bool NotFound() const { return m_notFound; }

    LONG m_id = 0;
    QString m_name;
    QString m_prefix;
    QString m_suffix;
    LONG m_number = 0;

    // Members.
    QString GetName() { return m_name; }
    void SetName(const QString& value);
    LONG GetID() { return m_id; }
    QString GetPrefix() { return m_prefix; }
    void SetPrefix(const QString& value);
    QString GetSuffix() { return m_suffix; }
    void SetSuffix(const QString& value);
    LONG GetNumber() { return m_number; }
    void SetNumber(LONG value);
    QString GetTypeName() { return QStringLiteral("Autonum"); }
    bool GetModified() { return m_modified; }
    void SetModified(bool value) { m_modified = value; }
    bool Save();

private:
    void setText(QString& field, const QString& value);

    bool m_modified = false;
    bool m_notFound = false;
};

// The collection's description in the type information.
enum : UINT { IDS_AUTONUM_ITEMS_DOC = 50252 };

// The rules of the book as read when the collection was made; a copy of each record, changed
// only by the collection's own Create and RemoveID.
class CAutonums : public CCmdTarget {
public:
    CAutonums();

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    // Reads every rule of the book; false after a reported failure.
    bool LoadAll();

    IDispatch* Item(LONG index);
    LONG Count() { return LONG(m_records.size()); }
    IDispatch* Create(const QString& name);
    bool RemoveID(LONG id);
    LONG Find(const COleVariant& text, const COleVariant& mode, const COleVariant& like);

private:
    std::vector<FORM_AUTONUM_INFO> m_records;
};

// The names of the rules by id, read once per book: empty for an unknown id.
QString GetAutonumName(long id);
// The first rule whose name contains the text (letter case counts); false when none.
bool FindAutonumByName(const QString& text, long& id);
// Forgets the names (after the rules change, and when the book closes).
void ResetAutonumNames();

// Gives the work area its Autonum and AutoNums members and empties the names at close.
void RegisterAutonumObjects();
