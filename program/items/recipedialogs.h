#pragma once
// The recipes window of an item: its recipes (composition variants) with their entries, the
// sheets of one recipe and of one entry, and the tree's command that opens it.

#include "base/ui/hcsheet.h"
#include "data/access/acl.h"
#include "program/accounts/reflist.h"
#include "program/shell/ids.h"

#include <functional>
#include <memory>

class CDateCombo;
class CEditWithDots;
class CRecipe;
class CRecipes;

enum : UINT {
    IDD_RECIPES = 480,
    IDD_RECIPE_PAGE = 481,
    IDD_RECIPE_ENTRY_PAGE = 482,
    IDC_RECIPES_LIST = 11000, // the item's recipes, and the entries of the one selected
    IDC_RECIPES_ENTRIES = 11002,
    IDC_RECIPE_NAME = 1045, // one recipe's name, tag, quantity, dates and memo
    IDC_RECIPE_TAG = 1036,
    IDC_RECIPE_QTY = 3025,
    IDC_RECIPE_DATE_IN = 3161,
    IDC_RECIPE_DATE_OUT = 3162,
    IDC_RECIPE_MEMO = 3008,
    IDC_RECIPE_ENTRY_ITEM = 1045, // one entry's component, its quantity and ratio, the agent, a tag
    IDC_RECIPE_ENTRY_QTY = 3025,
    IDC_RECIPE_ENTRY_RATIO = 3027,
    IDC_RECIPE_ENTRY_AGENT = 11006,
    IDC_RECIPE_ENTRY_TAG = 1036,
};

// The right an item's access list gives to its recipes.
inline constexpr ACL_COMMON_FLAGS kRecipesRight = ACL_COMMON_FLAGS(0x400);

// A page that writes what it edits when the sheet is confirmed: a refused or failed write keeps
// the sheet open.
class CRecipePage : public CHCPropertyPage {
public:
    using CHCPropertyPage::CHCPropertyPage;
    std::function<bool()> m_save;
    const DWORD* GetHelpIDs() override { return nullptr; }
    BOOL OnApply() override { return !m_save || m_save() ? CHCPropertyPage::OnApply() : FALSE; }

protected:
    // An amount field: an empty text is no value; false (and the focus there) for a wrong text.
    bool TakeAmount(int id, COleCurrency& value);
    void ShowAmount(int id, const COleCurrency& value);
};

class CRecipeItemDialog : public CRecipePage {
public:
    CRecipeItemDialog();
    ~CRecipeItemDialog() override;
    long m_nID = 0;
    QString m_strName, m_strTag, m_strMemo;
    COleCurrency m_qty; // 1 in a new recipe; null when emptied
    COleDateTime m_dateIn, m_dateOut; // null when not given

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void enableOk();
    std::unique_ptr<CDateCombo> m_in, m_out;
};

class CRecipeEntryDialog : public CRecipePage {
public:
    CRecipeEntryDialog();
    ~CRecipeEntryDialog() override;
    long m_nEntityID = 0, m_nAgentID = 0;
    COleCurrency m_qty, m_ratio; // 0 in a new entry; null when emptied
    QString m_strTag;

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    // The names typed into the entity and agent fields are looked up, as leaving them does.
    void TakeTypedNames();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnEntityDots();
    void OnEntityTake();
    void OnAgentDots();
    void OnAgentTake();

private:
    void showEntity();
    void showAgent();
    std::unique_ptr<CEditWithDots> m_entity, m_agent;
};

class CRecipesDialog : public CHCDialog {
public:
    explicit CRecipesDialog(long entityId);
    ~CRecipesDialog() override;

    QTreeWidget* recipes() const;
    QTreeWidget* entries() const;

    BOOL OnInitDialog() override;
    void UpdateControls();
    void OnNewRecipe();
    void OnEditRecipe();
    void OnDeleteRecipe();
    void OnNewEntry();
    void OnEditEntry();
    void OnDeleteEntry();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void fillRecipes();
    void fillEntries();
    void updateTotal();
    void setRecipeRow(QTreeWidgetItem* row, const CRecipe& recipe);
    QTreeWidgetItem* appendEntryRow(long entryId, long entityId, const COleCurrency& qty, const COleCurrency& ratio);
    void setEntryRow(QTreeWidgetItem* row, long entityId, const COleCurrency& qty, const COleCurrency& ratio);
    CRecipe* selectedRecipe() const;
    // The right to change the item's recipes, said when refused.
    bool mayChange() const;

    long m_nEntityID;
    CRecipes* m_recipes = nullptr;
};

// The tree's command on an item: its recipes, when the user holds the right to them.
bool ShowEntityRecipes(long entityId);
void RegisterRecipesCommand();
