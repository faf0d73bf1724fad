#pragma once
// The data-link dialog: the user chooses a provider and the place of the database, and gets back
// the connection's properties. It never asks for a password: a data link keeps none, the server's
// logon asks for it when the database is opened.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

class CDataLinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDataLinkDialog(QWidget* parent = nullptr);

    // Makes a new single-file database for the link: the program picks a template, names the
    // file and creates it; the path, or empty when nothing was made.
    using NewFile = std::function<QString(QWidget* parent)>;
    // Offers a button with the text beside the file that makes a new database with `make`.
    void SetNewFile(const QString& text, NewFile make);

    // "Provider" first, then the keys of the chosen provider; empty fields are left out.
    QList<QPair<QString, QString>> properties() const;

private:
    void updateOk();
    void browse();

    QComboBox* provider_;
    QStackedWidget* pages_;
    QLineEdit* file_;
    class QPushButton* newFile_;
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* database_;
    QLineEdit* user_;
    QDialogButtonBox* buttons_;
};

// Shows the dialog modally over `parent`; false when cancelled, else fills `properties`.
// With `make`, the dialog offers the new database of SetNewFile.
bool PromptDataLink(QWidget* parent, QList<QPair<QString, QString>>& properties, const QString& newFileText = {},
                    const CDataLinkDialog::NewFile& make = {});
