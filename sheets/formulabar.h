#pragma once
// CFormulaBar: the bar above a sheet in edit mode with the name of the current cell and its
// contents. It keeps no cell of its own: it asks its owner what to show and tells it what the
// user confirmed; the sheet view answers (see CSheetView::OnFormulaBarNotify).

#include <QLineEdit>
#include <QString>
#include <QToolBar>

#include <functional>

// Ids of the bar and of its two edits; notification codes.
enum : int {
    ID_FORMULA_BAR = 59403,
    ID_FORMULA_NAME = 34047,
    ID_FORMULA_TEXT = 34050,
    ID_FORMULA_COMMIT = 34048,
    ID_FORMULA_CANCEL = 34049,
    FBN_GETTEXT = 4096,
    FBN_COMMIT = -4,
    FBN_SETFOCUS = -7,
    FBN_KILLFOCUS = -8,
};

struct FormulaBarNotify {
    int code = 0;
    int id = 0; // the edit concerned
    QString text; // the edit's text; the answer to FBN_GETTEXT
    // FBN_COMMIT, FBN_KILLFOCUS: the user changed the edit's text since it was last loaded.
    bool changed = true;
};

class CFormulaBar;

// An edit of the bar: Tab goes to the bar's next edit, Enter confirms, Esc reloads and confirms.
class CLocalEdit : public QLineEdit {
public:
    CLocalEdit(CFormulaBar* bar, int id);
    int Id() const { return m_id; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }

private:
    CFormulaBar* m_bar;
    int m_id;
};

class CFormulaBar : public QToolBar {
public:
    explicit CFormulaBar(QWidget* parent = nullptr);

    // The owner's answer; false (or no owner) empties the edit.
    std::function<bool(FormulaBarNotify&)> notify;

    CLocalEdit* FormulaEdit() const { return m_formula; }
    CLocalEdit* NameEdit() const { return m_name; }
    // The idle update: both edits follow the current cell while neither has the focus.
    void OnIdleUpdate();
    // Reloads one edit from the owner.
    void Reload(CLocalEdit* edit);
    // Frame commands: confirm or restore the formula edit while it has the focus.
    bool HasFormulaFocus() const;
    void Commit();
    void Cancel();

private:
    friend class CLocalEdit;
    bool Send(int code, CLocalEdit* edit, QString& text, bool changed = true);
    void SendCommit(CLocalEdit* edit);
    void SendFocus(int code);
    CLocalEdit* m_formula = nullptr;
    CLocalEdit* m_name = nullptr;
};
