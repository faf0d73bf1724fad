#pragma once
// The series (batches) of an entity in dialogs: the sheet of one series, and the list of the
// entity's series to pick one, with the commands that add, change and delete a series.

#include "program/accounts/reflist.h"
#include "program/items/elementsheet.h"

#include <memory>

struct SERIES_INFO;
class CDateCombo;
class CEditWithDots;

enum : UINT {
    IDD_ENTITY_SERIES_PAGE = 468,
    IDD_SERIES_PAGE = 469,
    IDD_SERIES_SELECT = 470,
    IDC_ENTITY_SERIES_LIST = 11000, // the item's series, on its page and in the choice of one
    IDC_SERIES_SELECT_LIST = 11000,
    IDC_SERIES_PAGE_CODE = 1037, // one series: codes, names, dates with prices, the supplier, memo
    IDC_SERIES_PAGE_NUMBER = 3037,
    IDC_SERIES_PAGE_NAME = 1045,
    IDC_SERIES_PAGE_TAG = 1036,
    IDC_SERIES_PAGE_DATE_IN = 3161,
    IDC_SERIES_PAGE_PRICE_IN = 3026,
    IDC_SERIES_PAGE_DATE_OUT = 3162,
    IDC_SERIES_PAGE_PRICE_OUT = 3171,
    IDC_SERIES_PAGE_SUPPLIER = 11004,
    IDC_SERIES_PAGE_MEMO = 3008,
};

class CSerialPP1 : public CHCPropertyPage {
public:
    CSerialPP1();
    ~CSerialPP1() override;

    QString m_strEntity; // the entity's display name
    QString m_strCode, m_strName, m_strTag, m_strNumber, m_strMemo;
    COleCurrency m_priceIn, m_priceOut; // null when empty
    COleDateTime m_dateIn, m_dateOut; // null when empty
    long m_nSupplierID = 0;

    const DWORD* GetHelpIDs() override { return nullptr; }
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    // The supplier's dots: the element selector of agents.
    void OnSupplierDots();
    // The supplier's text left after typing: the agent whose name holds it.
    void OnSupplierTake();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void showSupplier();
    std::unique_ptr<CDateCombo> m_in, m_out;
    std::unique_ptr<CEditWithDots> m_supplier;
};

// The sheet of one series; after OK a changed record is written. False when cancelled or when
// the book refused the write (the sheet then stays open with the message).
bool EditSeriesProperties(SERIES_INFO& record, const QString& entityName, long entityId);

// The series of one entity in a report list: read from the book, and the commands that add,
// change and delete one, each true when the book changed.
class CSeriesList {
public:
    QTreeWidget* m_list = nullptr;
    long m_nEntityID = 0;

    void Fill();
    bool NewSeries();
    bool EditSeries();
    bool DeleteSeries();

private:
    void setRowTexts(int row, const SERIES_INFO& record);
};

class CSeriesSelectDialog : public CRefListDialog {
public:
    CSeriesSelectDialog() : CRefListDialog(IDD_SERIES_SELECT) {}

    long m_nEntityID = 0;
    long m_nSeriesID = 0; // in: the series to select; out: the series picked (0 for none)
    QString m_strCaption;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls() override;
    void OnNew();
    void OnEdit();
    void OnDelete();

protected:
    DECLARE_MESSAGE_MAP()

private:
    CSeriesList m_series;
};

// The series page of an item's sheet: its series kept at once, the sheet then only closes.
class CEntPPSeries : public CElementPage {
public:
    CEntPPSeries() : CElementPage(IDD_ENTITY_SERIES_PAGE) { m_bTitleOnly = true; }
    long m_nEntityID = 0;

    BOOL OnInitDialog() override;
    QTreeWidget* list() const { return m_series.m_list; }
    void OnNew() { after(m_series.NewSeries()); }
    void OnEdit() { after(m_series.EditSeries()); }
    void OnDelete() { after(m_series.DeleteSeries()); }
    void UpdateButtons();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void after(bool changed);
    CSeriesList m_series;
};
