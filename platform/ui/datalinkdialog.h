#pragma once
// The data-link dialog: the user chooses a provider and the place of the database, and gets back
// the connection's properties. It never asks for a password: a data link keeps none, the server's
// logon asks for it when the database is opened.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

class CDataLinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDataLinkDialog(QWidget* parent = nullptr);

    // "Provider" first, then the keys of the chosen provider; empty fields are left out.
    QList<QPair<QString, QString>> properties() const;

private:
    void updateOk();
    void browse();

    QComboBox* provider_;
    QStackedWidget* pages_;
    QLineEdit* file_;
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* database_;
    QLineEdit* user_;
    QDialogButtonBox* buttons_;
};

// Shows the dialog modally over `parent`; false when cancelled, else fills `properties`.
bool PromptDataLink(QWidget* parent, QList<QPair<QString, QString>>& properties);
