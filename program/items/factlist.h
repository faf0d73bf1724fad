#pragma once
// The facts of one element as of one date in a list: every fact of the element's kind with its
// type and the value that holds on that date. Definitions are added, renamed and deleted in
// designer mode; a fact's history opens its dated values. Every change is written to the book
// at once, and the element's cached facts are dropped so that scripts read them anew.

#include "base/ui/hcdialog.h"
#include "data/access/acl.h"
#include "program/items/factdialogs.h"
#include "program/items/valuelist.h"

class CFact;
class CFacts;
class CDateCombo;

enum : UINT {
    IDD_FACTS_PAGE = 512,
    IDC_FACTS_DATE = 1031, // the date the page's facts are shown on
    IDC_FACTS_LIST = 11000,
};

class CFactListCtrl : public CValueListCtrl {
public:
    CFactListCtrl();
    ~CFactListCtrl() override;

    // The element's facts; their key and date are the list's.
    CFacts& Facts() { return *m_facts; }
    void SetKey(const FullElementType& key);
    void SetDate(const COleDateTime& date);
    const COleDateTime& Date() const;

    void InitList(int id, CWnd* dialog);
    void Fill();
    // Reads the facts again, keeping the selected fact selected.
    void Reload();

    bool NewFact();
    bool EditFact();
    bool DeleteFact();
    bool RenameFact();

    bool IsEnabled(UINT command) const;
    CFact* SelectedFact() const;

private:
    CFact* factOf(const QTreeWidgetItem* item) const;
    void showRow(QTreeWidgetItem* item, CFact* fact);
    bool mayWrite() const;
    CFacts* m_facts;
};

// The facts page of element property sheets: the date, the list and the buttons. The creator
// sets the list's key, date and read-only flag before the page is shown.
class CFactsPP : public CHCPropertyPage {
public:
    CFactsPP();
    ~CFactsPP() override;
    CFactListCtrl m_list;
    QString m_strCaption;

    BOOL OnInitDialog() override;
    const DWORD* GetHelpIDs() override { return nullptr; }
    // The date combo's date was chosen: a different date reloads the list.
    void OnDateChosen();
    void UpdateButtons();
    CDateCombo& DateCombo() { return *m_date; }

protected:
    DECLARE_MESSAGE_MAP()
    void OnCommandOf(UINT id);

private:
    std::unique_ptr<CDateCombo> m_date;
};

// What the fact pages share with the database properties dialog.
bool RunFactCommand(CFactListCtrl& list, UINT id);
void UpdateFactButtons(CWnd* page, const CFactListCtrl& list);
// The date combo's date, when it differs from the list's (date and status), becomes the list's
// date: the list reads again and takes the focus. True when it did.
bool TakeFactDate(CDateCombo& combo, CFactListCtrl& list);
// The shape of a fact object, for the dialogs.
FactShape ShapeOf(const CFact& fact);
// The history dialog of a fact of the collection; true when a value was changed.
bool BrowseFactHistory(CFacts& facts, CFact& fact, bool readOnly);
