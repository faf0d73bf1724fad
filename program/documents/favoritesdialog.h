#pragma once
// The choice of a favorites folder when documents (kind 0) or reports (kind 1) are added to
// favorites: the kind's root and its folders in one flat level; a folder is chosen, not the root.

#include "base/ui/hcdialog.h"

class QTreeWidget;

enum : UINT {
    IDD_ADD_TO_FAVORITES = 447,
    IDC_FAVORITES_FOLDERS = 11000,
};

class CAddToFavoritesDocDialog : public CHCDialog {
public:
    explicit CAddToFavoritesDocDialog(long kind) : CHCDialog(IDD_ADD_TO_FAVORITES), m_kind(kind) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    QTreeWidget* tree() const;

    long m_kind;
    long m_folder = 0; // out: the chosen folder
};
