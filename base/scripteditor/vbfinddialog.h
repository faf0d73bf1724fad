#pragma once
// The editors' find and replace dialog: modeless, one for all editor windows, with the text to
// find, the replacement, match case, whole word and the direction kept for the process.

#include <QDialog>
#include <QPointer>

class CVBEditView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class CVBFindDialog : public QDialog {
    Q_OBJECT
public:
    // Opens (or brings up) the dialog for the view: Find only, or Find and Replace. The text to
    // find is the view's selection unless it is empty or spans lines.
    static CVBFindDialog* Open(CVBEditView* view, bool replace);
    // The open dialog, or null; the editor frame closes it when it closes.
    static CVBFindDialog* Current();

    void FindNext();
    void Replace();
    void ReplaceAll();
    // The outcome of the last command ("" when found).
    QString Message() const;
    QLineEdit* FindEdit() const { return m_find; }
    QLineEdit* ReplaceEdit() const { return m_replace; }

private:
    CVBFindDialog(CVBEditView* view, bool replace);
    void Remember();
    void NotFound();

    QPointer<CVBEditView> m_view;
    bool m_replaceMode;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QCheckBox* m_case;
    QCheckBox* m_word;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QLabel* m_message;
};
