#pragma once
// The object browser ("Список объектов"): the type libraries the program has loaded, the classes,
// the global module and the enumerations of each, the properties, methods, events and constants
// of each of those, and a formatted description of the chosen item. Everything is read from the
// type information when it is chosen; nothing is kept.

#include "platform/com/comptr.h"
#include "platform/com/typeinfo.h"
#include "platform/ui/wnd.h"

#include <vector>

class QComboBox;
class QTextEdit;
class QTreeWidget;
class QAction;

enum BrowserItemKind {
    bikProperty = 1,
    bikReadOnlyProperty = 2,
    bikMethod = 3,
    bikEvent = 4,
    bikClass = 5,
    bikModule = 6,
    bikEnum = 7,
    bikConst = 8,
};

struct BrowserItem {
    int kind = 0;
    QString name;
    QString parameters;
    LONG type = -1; // VARTYPE in the low 16 bits; -1 for classes, modules, enumerations
    QString userType;
    QString description;
    int index = -1; // position in the library (objects only)
    DWORD helpContext = 0;
    QString helpFile;
    bool isDefault = false;
    COleVariant value; // a constant's value
};

// The objects of a library: classes that are not hidden ("<global>" for the program's global
// object), enumerations. The members of the object at `index`. Both sorted; both throw
// COleException when the type information cannot be read.
std::vector<BrowserItem> extBrowseObjects(ITypeLib* lib);
std::vector<BrowserItem> extBrowseMembers(ITypeLib* lib, int index);
// The description shown for a library, an object or a member, as rich text.
QString extDescribeLibrary(const QString& name, const QString& doc);
QString extDescribeBrowserItem(const BrowserItem& item);
QString extBrowserInitialText();

class CBrowserSheet : public CWnd {
public:
    // A new browser window, not visible; null when it cannot be made.
    static CBrowserSheet* StaticCreate(CWnd* pParent);
    ~CBrowserSheet() override;
    void ShowMe();

    QComboBox* Libraries() const { return m_libraries; }
    QTreeWidget* Objects() const { return m_objects; }
    QTreeWidget* Members() const { return m_members; }
    QTextEdit* Description() const { return m_description; }
    // Copy: the name of the chosen member, else of the chosen object. False when there is none.
    bool CopyName();
    bool CanCopy() const;
    // Help on the chosen item of the list that has the focus, when that item has a help context.
    bool CanHelp() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CBrowserSheet() = default;
    BOOL Create(QWidget* parent);
    void ListLibraries();
    void OnLibrary();
    void OnObject();
    void OnMember();
    void OnHelp();
    // The bar's Copy and Help follow the lists' choice and the focus.
    void UpdateCommands();
    void Fill(QTreeWidget* list, const std::vector<BrowserItem>& items);
    const BrowserItem* Chosen(QTreeWidget* list) const;
    ITypeLib* ChosenLibrary() const;

    QComboBox* m_libraries = nullptr;
    QTreeWidget* m_objects = nullptr;
    QTreeWidget* m_members = nullptr;
    QTextEdit* m_description = nullptr;
    QAction* m_pin = nullptr;
    QAction* m_copy = nullptr;
    QAction* m_help = nullptr;
    std::vector<ComPtr<ITypeLib>> m_libs;
    std::vector<BrowserItem> m_objectItems, m_memberItems;
};
