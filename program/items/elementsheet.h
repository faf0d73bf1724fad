#pragma once
// What the property sheets of tree elements (accounts, agents, entities, misc items) share: the
// sheet without Apply and Help, the card's pages with their rights, the parameters and facts
// pages, and what follows a written card (the cached object, the windows, the script event).

#include "base/foundation/elementtype.h"
#include "base/ui/hcsheet.h"
#include "data/access/acl.h"

#include <QString>

#include <functional>
#include <memory>

class CParamsPP;
class CFactsPP;

// The name, memo and tag most element pages start with; the name's edit shows only when the
// options rename elements in their dialogs.
enum : UINT {
    IDC_ELEMENT_NAME = 1045,
    IDC_ELEMENT_MEMO = 3008,
    IDC_ELEMENT_TAG = 1036,
};

// A page of an element's card. The sheet's first page writes the card when the sheet is
// confirmed: every page the user opened hands over its fields first, and a refused or failed
// write keeps the sheet open with the user's input on screen.
class CElementPage : public CHCPropertyPage {
public:
    explicit CElementPage(UINT nIDTemplate);

    // The element's access list; without its flag 4 (or in a read-only book) the page only shows.
    CAclCheckRights m_rights;
    // Writes the card (first page only); false keeps the sheet open.
    std::function<bool()> m_save;
    // The element's name in the bold title.
    QString m_strTitle;

    const DWORD* GetHelpIDs() override { return nullptr; }
    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    bool IsReadOnly() const { return m_readOnly; }

protected:
    // Pages that show the name only as the title (contacts, bank accounts) say so.
    bool m_bTitleOnly = false;

private:
    bool m_readOnly = false;
};

// The modal sheet of one element: its pages in order, then the parameters page (element flag
// 16), the facts page (flag 32, where the kind has facts) and the access page (only where the
// element's access list may be edited here: IsAclPageEnabled).
class CElementSheet : public CHCPropertySheet {
public:
    CElementSheet(const QString& caption, ElementType kind, long id, long subType, const QString& name);
    ~CElementSheet() override;

    CAclCheckRights m_rights;

    // Runs the sheet; however it ends, the cached element then forgets the values its pages may
    // have written at once (ReleaseElementCollections).
    int DoModal() override;

    // The access page of an element, made by the administration area (in the context; empty: not
    // registered).
    using AccessPageFactory = std::function<std::unique_ptr<CPropertyPage>(ElementType kind, long id, const QString& name,
                                                                           const CAclCheckRights& rights)>;
    static AccessPageFactory& AccessPageHook();

    // The parameters and facts pages, then the access page unless the sheet has none.
    void AddValuePages(bool facts, bool access = true);
    void AddAccessPage();
    CPropertyPage* AccessPage() const { return m_access.get(); }
    CParamsPP* ParamsPage() const { return m_params.get(); }
    CFactsPP* FactsPage() const { return m_facts.get(); }

private:
    ElementType m_kind;
    long m_id;
    long m_subType;
    QString m_name;
    std::unique_ptr<CParamsPP> m_params;
    std::unique_ptr<CFactsPP> m_facts;
    std::unique_ptr<CPropertyPage> m_access;
};

// Element sheets offer the access page in design mode, when the administration area is linked.
bool IsAclPageEnabled();

// The name (255 characters), memo (255) and tag (50) that every element card has.
void DDX_ElementTexts(CDataExchange* pDX, QString& name, QString& memo, QString& tag);

// Forgets what the cached element keeps of the values that pages write at once (its parameters
// and facts; an item's units, recipes and series as well), so that scripts read them again.
void ReleaseElementCollections(ElementType kind, long id);

// After a card was written: the cached object reads its record again, the open windows show the
// element again and the work area's OnChanged event fires.
void AnnounceElementChanged(ElementType kind, long id);
