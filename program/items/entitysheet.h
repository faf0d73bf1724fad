#pragma once
// The property sheets of entities: groups and items (fixed assets have their own sheet), with
// the common pages of their card, the unit and account pages, and the parameters and facts.

#include "program/items/elementsheet.h"

#include <memory>

class CEditWithDots;
class CEntUnit;
class CEntUnits;
class QTreeWidget;
class QTreeWidgetItem;
struct FULL_ENTITY_INFO;

enum : UINT {
    IDD_ENTITY_ACCOUNTS_PAGE = 483,
    IDD_ENTITY_COMMON_PAGE = 509,
    IDD_ENTITY_SIMPLE_PAGE = 510,
    IDD_ENTITY_UNITS_PAGE = 598,
    IDC_ENTITY_NOMENCLATURE = 3037, // the item's numbers on the common page
    IDC_ENTITY_CATALOGUE = 3036,
    IDC_ENTITY_ARTICLE = 3038,
    IDC_ENTITY_BARCODE = 3039,
    IDC_ENTITY_GROUPS_REF = 11008, // the accounts and units pages: the group's or the item's own,
    IDC_ENTITY_OWN_REF = 11009, // the note a group shows in their place, and the field's label
    IDC_ENTITY_GROUP_NOTE = 11064,
    IDC_ENTITY_REF_LABEL = 11065,
    IDC_ENTITY_ACCOUNT = 3158, // the accounts page's account
    IDC_ENTITY_UNIT = 3028, // the units page's base unit and its further units
    IDC_ENTITY_UNITS_LIST = 11000,
    IDS_ENTITY_ITEM_CAPTION = 22002,
    IDS_ENTITY_GROUP_CAPTION = 22008,
    IDS_ENTITY_GROUP1_CAPTION = 22030,
};

// The card texts of an entity; groups edit the first three only.
class CEntityPPCommon : public CElementPage {
public:
    explicit CEntityPPCommon(bool group);
    QString m_strName, m_strMemo, m_strTag, m_strNom, m_strCat, m_strBar, m_strArt;

    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool m_bGroup;
};

// A reference of the entity that it either has of its own or takes from its group: the unit of
// measure or the account. A group always has its own.
class CEntityOwnRefPage : public CElementPage {
public:
    CEntityOwnRefPage(UINT nIDTemplate, int picker, bool group);
    ~CEntityOwnRefPage() override;
    int m_nOwn = 0; // 0 the group's, 1 its own
    long m_nRefID = 0;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnOwnClicked(UINT id);
    void OnDots();
    void OnTake();
    // The picker's text of a reference; the id a typed text names (false: not found, said so).
    virtual QString RefText(long id) const = 0;
    virtual bool Choose(long& id) = 0;
    virtual bool Parse(const QString& text, long& id) = 0;
    void ShowRef();
    // The reference or the own flag changed and the picker shows it.
    virtual void OnRefShown() {}

    int m_picker;
    bool m_bGroup;
    std::unique_ptr<CEditWithDots> m_edit;
};

class CEntityPPAccounts : public CEntityOwnRefPage {
public:
    explicit CEntityPPAccounts(bool group) : CEntityOwnRefPage(IDD_ENTITY_ACCOUNTS_PAGE, IDC_ENTITY_ACCOUNT, group) {}

protected:
    QString RefText(long id) const override;
    bool Choose(long& id) override;
    bool Parse(const QString& text, long& id) override;
};

// The base unit of measure, and the further units of the entity with their conversions (written
// at once, as the list changes).
class CEntityPPUnits : public CEntityOwnRefPage {
public:
    explicit CEntityPPUnits(bool group);
    ~CEntityPPUnits() override;
    long m_nEntityID = 0;

    BOOL OnInitDialog() override;
    QTreeWidget* list() const;
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnMove(UINT id);
    void UpdateButtons();

protected:
    DECLARE_MESSAGE_MAP()
    QString RefText(long id) const override;
    bool Choose(long& id) override;
    bool Parse(const QString& text, long& id) override;
    void OnRefShown() override;

private:
    bool listed() const { return m_nOwn == 1 && m_nRefID != 0; }
    void fill();
    void setRowTexts(QTreeWidgetItem* row, const CEntUnit& entry);
    // A change of the list: the book has it, the sheet can only be closed.
    void written();
    bool mayChange() const;
    CEntUnits* m_units = nullptr;
};

bool ShowEntityProperties(long id);
bool EditEntityGroupProperties(FULL_ENTITY_INFO& record);
bool EditEntityItemProperties(FULL_ENTITY_INFO& record);
