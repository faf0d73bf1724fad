#pragma once
// Find and replace in the cells of a book's current page. One search state, kept in the context,
// serves every sheet window: the remembered texts and options, the open find or replace dialog
// (at most one) and the position the search has reached.

#include "platform/ui/dialog.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class CSheetDoc;
class CSheetPage;

// The modeless find (replace false) or replace dialog; its buttons answer through the search
// state: 0 find next, 1 replace, 2 replace all, 3 closing.
class CSheetFindDialog : public CDialog {
public:
    explicit CSheetFindDialog(bool replace);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    bool m_replace;
    std::function<void(int)> m_notify;

protected:
    DECLARE_MESSAGE_MAP()
    void OnReplace();
    void OnReplaceAll();

private:
    // Reads the dialog into the search state; false without a text to find.
    bool Read();
    bool Checked(int id) const;
    void SetChecked(int id, bool on);
};

class CSheetFind {
public:
    static CSheetFind& Instance();

    // One step-by-step pass over the page's data extent, from `position` (not itself a hit)
    // with wrap-around; true with `position` at the first matching cell. A pass ends where it
    // began or, when it began outside the extent, after every cell was looked at.
    static bool Search(const CSheetPage& page, QPoint& position, const QString& text, bool matchCase, bool down);

    QString m_strFind;
    QString m_strReplace;
    bool m_bMatchCase = false;
    bool m_bDown = true;
    QPoint m_current;
    QPoint m_start;

    // The find (replace false) or replace dialog for the book's current page.
    void OpenDialog(CSheetDoc* doc, bool replace);
    // Searches again with what was remembered; the find dialog when nothing was.
    void Repeat(CSheetDoc* doc);
    // One search; a hit becomes the current cell. On failure the user hears and is told.
    bool FindNext(CSheetDoc* doc);
    // Replacing happens only in edit mode.
    void Replace(CSheetDoc* doc);
    void ReplaceAll(CSheetDoc* doc);
    // Closes the dialog (a book's window is closing); `doc` null: whatever book it serves.
    void CloseDialog(const CSheetDoc* doc = nullptr);
    // Deletes the dialog's window (the library's clean-up).
    void DestroyDialog();
    CSheetFindDialog* Dialog() const { return m_dialog.get(); }
    bool IsDialogOpen() const;

private:
    struct ContextSlot; // holds the context's one
    CSheetFind();
    ~CSheetFind();
    std::unique_ptr<CSheetFindDialog> m_dialog;
    CSheetDoc* m_doc = nullptr;
    bool m_bReplaceKind = false;
};
