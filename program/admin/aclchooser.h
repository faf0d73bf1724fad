#pragma once
// The book's own chooser of the user or group that an element's access list gains, for a program
// in which no add-in offers one: the book's groups, then its users, each named once.

#include "base/ui/hcdialog.h"

class QTreeWidget;
class QTreeWidgetItem;

enum : UINT {
    IDD_ACL_CHOOSER = 9487,
    IDC_ACL_CHOOSER_LIST = 11000,
};

// A row of a list of access-list holders: the name, "Группа" or "Пользователь" with its picture,
// the access word as its data.
QTreeWidgetItem* AppendAclHolderRow(QTreeWidget* list, const QString& name, bool group, DWORD word);

class CAclChooserDialog : public CHCDialog {
public:
    explicit CAclChooserDialog(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    QTreeWidget* list() const;
    // The choice in the form the access page reads: "name|group" or "name|user".
    QString m_strChoice;

protected:
    DECLARE_MESSAGE_MAP()
    void OnSelection();
    void OnAddSnapControls() override
    {
        AddSnap(IDC_ACL_CHOOSER_LIST, 15);
        AddSnap(IDOK, 12);
        AddSnap(IDCANCEL, 12);
    }
};
