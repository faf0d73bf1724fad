#pragma once
// "Редактор строк": edits a string expression as plain text with the expressions in blue. The
// right mouse button over a selection marks or unmarks its words. Its size is kept from one
// opening to the next.

#include <QDialog>

class QCheckBox;
class QTextEdit;

class CStringDialog : public QDialog {
    Q_OBJECT
public:
    explicit CStringDialog(QWidget* parent = nullptr);

    // The code to edit; it is read when set (malformed code: the message "Error", an empty text).
    void SetCode(const QString& code);
    // After OK: the code written back.
    QString Code() const { return m_code; }

    QTextEdit* Edit() const { return m_edit; }
    QCheckBox* LineFeedBox() const { return m_lineFeed; }
    // Marks or unmarks the selected text, as the right mouse button does.
    void ToggleMark();

    void accept() override;
    // Keeps the dialog's size for its next opening.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextEdit* m_edit;
    QCheckBox* m_lineFeed;
    QString m_code;
    QString m_prefix;
};
