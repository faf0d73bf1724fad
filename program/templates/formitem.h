#pragma once
// Project items: the forms, user dialogs, spreadsheets and script modules registered in the
// book's forms registry, as one cached object per item (the script object ProjectItem), and the
// functions by which the program finds, lists and creates them. The cache reads the whole
// registry on its first use and is emptied when the book closes.

#include "data/templates/forms.h"
#include "platform/ui/cmdtarget.h"

#include <functional>
#include <vector>

class CParamCollection;

class CFormItem : public CCmdTarget {
public:
    enum : LONG { Modified = 0x1, LinksLoaded = 0x2 };

    CFormItem();
    ~CFormItem() override;

    const DispatchMap* GetDispatchMap() const override;
    static const DispatchMap& dispatchMap();

    // Takes the registry row's fields and forgets the links read before.
    void SetFromInfo(const FORM_ITEM_INFO& info);
    // Renames the item in the registry; false after a reported failure.
    bool Rename(const QString& name);
    // The image of the item's type in trees and lists.
    int GetImage() const;
    // Whether the item can be opened: the registry says so, or its file resolves and exists.
    bool IsAvailable() const;
    QString GetName() const { return m_name; }
    QString DisplayText() const { return m_display; }
    // The links, read from the registry once; false after a reported failure.
    bool LoadLinks();

    LONG m_id = 0;
    SHORT m_type = -1;
    LONG m_autonumId = 0;
    LONG m_folderId = 0;
    LONG m_presence = 0; // kept by the registry, never written here
    QString m_name;
    QString m_shortName;
    QString m_fileName;
    QString m_memo;
    QString m_tag;
    LONG m_flags = 0;
    std::vector<long> m_incoming; // the items that link to this one
    std::vector<long> m_outgoing; // the items this one links to

    // Members.
    QString GetTypeName() { return QStringLiteral("ProjectItem"); }
    QString GetNameMember() { return m_name; }
    void SetName(const QString& value);
    QString GetMemo() { return m_memo; }
    void SetMemo(const QString& value);
    LONG GetID() { return m_id; }
    LONG GetAutonumID() { return m_autonumId; }
    void SetAutonumID(LONG value);
    QString GetShortName() { return m_shortName; }
    void SetShortName(const QString& value);
    SHORT GetType() { return m_type; }
    QString GetFileName() { return m_fileName; }
    void SetFileName(const QString& value);
    bool GetModified() { return m_flags & Modified; }
    void SetModified(bool value);
    LONG GetFolderID() { return m_folderId; }
    void SetFolderID(LONG value);
    IDispatch* GetAutonum();
    QString GetTag() { return m_tag; }
    void SetTag(const QString& value);
    IDispatch* GetParams();
    IDispatch* GetTemplates();
    bool Save();
    IDispatch* GetLinked(bool incoming);
    bool Compile(const QString& filePath, const COleVariant& flags);
    bool AddLink(bool incoming, LONG id);
    bool RemoveLink(bool incoming, LONG id);
    void ShowProps();
    // Shows the item for editing: a form or dialog in its designer (run instead while the book
    // runs from a project file), a sheet, a module in the script editor.
    void Open();
    // Forgets the parameters read so far: the next use reads them again.
    void ReleaseParams();

    // The item's property sheet (set by the documents area, in the context); unset, ShowProps
    // says it is not available.
    using PropsShower = std::function<bool(long id)>;
    static PropsShower& ShowPropsHook();

private:
    void setText(QString& field, const QString& value);
    void setLong(LONG& field, LONG value);
    void updateDisplay();

    QString m_display;
    CParamCollection* m_params = nullptr; // made on first use, one reference held
};

// The cached item of the id; null for 0 and for an id the registry does not have.
CFormItem* GetFormItem(long id);
QString GetFormItemName(long id);
// The first form whose name contains the text (letter case aside), else the first such dialog;
// an empty text gives id 0. Shows "not found" and answers false when nothing matches.
bool FindFormOrDialogByName(const QString& text, long& id);
// Appends the ids of the items of the type, ordered by name.
void CollectFormItemsByType(short type, std::vector<long>& ids);
void GetAllFormItemIDs(std::vector<long>& ids);
// Registers a new item and caches it; its id, or 0 after a reported failure.
long CreateFormItem(const QString& fileName, short type, const QString& name);
// Marks the module as the work-area module in the cache (0: none); the registry has it already.
void SetWorkareaModuleType(long id);
// Forgets the item (after its registry row was deleted); a script holding it keeps a valid object.
void RemoveFormItem(long id);
// Empties the cache: the next look-up reads the registry again.
void ReleaseFormItems();

// Gives the work area its ProjectItem and ProjectItems members and the element texts of
// project items, and empties the cache when a book closes.
void RegisterProjectItems();
