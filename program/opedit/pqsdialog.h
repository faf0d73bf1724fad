#pragma once
// The price, quantity and sum of one transaction row with an item, edited on a scratch copy of
// the row: the dialog parses and shows the figures, the row does the arithmetic. In derived-unit
// mode the quantity and price are also shown per a derived unit of the item.

#include "base/ui/hcdialog.h"

#include <functional>
#include <memory>

class CTransaction;
class CEditWithDots;
class CEntUnits;
class QLineEdit;

class CPQSDialog : public CHCDialog {
public:
    explicit CPQSDialog(CTransaction* row);
    ~CPQSDialog() override;

    CTransaction* m_row; // the scratch copy
    BOOL m_bDerived = FALSE;
    // The choice among all units, from the units' own dialogs (in the context); unset, the field
    // has no button.
    using UnitChooser = std::function<bool(long& unitId)>;
    static UnitChooser& SelectUnitHook();

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Leaving an edit after typing (also the tests' way in): the typed figure goes to the row.
    void TakeNumber(int id);
    void SetDerivedMode(bool on);
    void TakeUnitText();
    void TakeDerivedUnitText();
    void Refresh();
    void ApplyLayout();

protected:
    DECLARE_MESSAGE_MAP()
    void OnDerivedCheck();
    void OnUnitDots();
    void OnDerivedUnitDots();
    void OnUnitTake() { TakeUnitText(); }
    void OnDerivedUnitTake() { TakeDerivedUnitText(); }

private:
    QLineEdit* edit(int id) const;
    void setUnit(long id);
    void refreshDerived();
    bool acceptsSum() const;
    void colourNegatives();
    std::unique_ptr<CEditWithDots> m_unit, m_derivedUnit;
    CEntUnits* m_units = nullptr; // one reference
};

// Edits the row's price, quantity and sum in the dialog; true when the row changed. A row
// without an item opens nothing.
bool EditPriceQuantitySum(CTransaction* row);
