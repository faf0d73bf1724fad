#pragma once
// The banks of the book: the list of every bank, to keep them (the frame's command) or to pick
// one (the agents' pages, the correspondent bank), and the dialog of one bank.

#include "program/accounts/reflist.h"

enum : UINT {
    IDD_BANKS = 564,
    IDD_BANK = 581,
    IDC_BANK_NAME = 1045,
    IDC_BANK_CODE = 3160,
    IDC_BANK_CITY = 11093,
    IDC_BANK_COUNTRY = 11068,
    IDC_BANK_CORR_ACCOUNT = 3158,
    IDC_BANK_CORR_BANK = 11064, // the correspondent bank's title and the button that picks it
    IDC_BANK_CORR_BANK_PICK = 1051,
    IDC_BANK_MEMO = 3008,
    ID_BANKS_COMMAND = 30807,
};

class CBankItemDialog : public CHCDialog {
public:
    CBankItemDialog() : CHCDialog(IDD_BANK) {}

    long m_nID = 0; // 0 for a new bank; the new bank's id after OK
    QString m_strName, m_strCode, m_strCity, m_strCountry, m_strCorrAccount, m_strMemo;
    long m_nCorrBankID = 0;

    BOOL OnInitDialog() override;
    // Checks the code and the name, then writes the bank; a refusal keeps the dialog open.
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void OnCorrBank();
    void ShowCorrBank();
};

class CBankDialog : public CRefListDialog {
public:
    CBankDialog();

    long m_nBankID = 0; // in: the bank to select; out: the bank picked
    QString m_strFind; // the digits typed on the list

    // Runs the list in selection mode starting at the bank; true and the id after OK.
    static bool SelectBank(long& bankId);
    // The frame's command: the list to keep the banks.
    static void ShowDialog();

    BOOL OnInitDialog() override;
    void OnAddSnapControls() override;
    void OnOK() override;
    void UpdateControls() override;
    void OnNew();
    void OnEdit();
    void OnDelete();
    // Sorts by the column: ascending first, descending when it is sorted ascending already.
    void SortBy(int column);
    // A digit on the list: appended to the search, which selects the first bank whose code
    // begins with it; Backspace empties it.
    void OnFindKey(int key);

    // The sort shared by every banks list of the context (not stored).
    struct SortOrder {
        int column = 0;
        bool descending = false;
    };
    static SortOrder& Sort();

protected:
    DECLARE_MESSAGE_MAP()

private:
    void fill();
    void setRowTexts(int row);
    void sortRows();
};
