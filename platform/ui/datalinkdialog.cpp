/*
 * Builds a dialog that collects the connection properties of a SQLite file or a PostgreSQL server
 * and turns its fields into key and value pairs. The provider box picks the page, and a change of
 * provider, file, host or database runs updateOk, which decides whether OK can be pressed.
 * PromptDataLink wraps the whole run: it makes the dialog, waits for the answer and reads
 * properties() only after acceptance.
 */
#include "platform/ui/datalinkdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The page numbers must equal the order in which the providers are added to the box, because its
// index goes straight to the stacked widget.
constexpr int kSqlitePage = 0;
constexpr int kPostgresPage = 1;
constexpr int kDefaultPostgresPort = 5432;
} // namespace

CDataLinkDialog::CDataLinkDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Data Link"));

    provider_ = new QComboBox(this);
    provider_->setObjectName(QStringLiteral("provider"));
    provider_->addItem(QStringLiteral("SQLite"));
    provider_->addItem(QStringLiteral("PostgreSQL"));

    auto* sqlite = new QWidget;
    file_ = new QLineEdit;
    file_->setObjectName(QStringLiteral("file"));
    auto* browseButton = new QPushButton(tr("Browse..."));
    auto* fileRow = new QHBoxLayout;
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->addWidget(file_);
    fileRow->addWidget(browseButton);
    newFile_ = new QPushButton;
    newFile_->setObjectName(QStringLiteral("newFile"));
    // Stays hidden until SetNewFile is given a function to run.
    newFile_->hide();
    fileRow->addWidget(newFile_);
    auto* sqliteForm = new QFormLayout(sqlite);
    sqliteForm->setContentsMargins(0, 0, 0, 0);
    sqliteForm->addRow(tr("Database file:"), fileRow);

    auto* postgres = new QWidget;
    host_ = new QLineEdit(QStringLiteral("localhost"));
    host_->setObjectName(QStringLiteral("host"));
    port_ = new QSpinBox;
    port_->setObjectName(QStringLiteral("port"));
    // The range comes first: a spin box starts with a maximum of 99, so a value of 5432 set before
    // it would be cut to 99.
    port_->setRange(1, 65535);
    port_->setValue(kDefaultPostgresPort);
    database_ = new QLineEdit;
    database_->setObjectName(QStringLiteral("database"));
    user_ = new QLineEdit;
    user_->setObjectName(QStringLiteral("user"));
    auto* pgForm = new QFormLayout(postgres);
    pgForm->setContentsMargins(0, 0, 0, 0);
    pgForm->addRow(tr("Host:"), host_);
    pgForm->addRow(tr("Port:"), port_);
    pgForm->addRow(tr("Database:"), database_);
    pgForm->addRow(tr("User name:"), user_);

    pages_ = new QStackedWidget(this);
    pages_->insertWidget(kSqlitePage, sqlite);
    pages_->insertWidget(kPostgresPage, postgres);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* top = new QFormLayout;
    top->addRow(tr("Provider:"), provider_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pages_);
    layout->addWidget(buttons_);

    connect(provider_, &QComboBox::currentIndexChanged, pages_, &QStackedWidget::setCurrentIndex);
    connect(provider_, &QComboBox::currentIndexChanged, this, &CDataLinkDialog::updateOk);
    // Port and user name are not watched: the port always holds a number from 1 to 65535, and the
    // user name may stay empty.
    for (QLineEdit* edit : {file_, host_, database_})
        connect(edit, &QLineEdit::textChanged, this, &CDataLinkDialog::updateOk);
    connect(browseButton, &QPushButton::clicked, this, &CDataLinkDialog::browse);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Called once by hand for the starting state: the file field is empty, so OK begins disabled.
    updateOk();
}

void CDataLinkDialog::SetNewFile(const QString& text, NewFile make)
{
    newFile_->setText(text);
    newFile_->setVisible(bool(make));
    // Drops the connection of an earlier call; otherwise one click would run both the old function
    // and the new one.
    disconnect(newFile_, &QPushButton::clicked, this, nullptr);
    if (make)
        connect(newFile_, &QPushButton::clicked, this, [this, make = std::move(make)] {
            const QString made = make(this);
            if (!made.isEmpty())
                file_->setText(made);
        });
}

QList<QPair<QString, QString>> CDataLinkDialog::properties() const
{
    QList<QPair<QString, QString>> props;
    auto add = [&props](const char* key, const QString& value) {
        if (!value.isEmpty())
            props.append({QString::fromLatin1(key), value});
    };
    add("Provider", provider_->currentText());
    // Only the chosen provider's fields are read, so text left on the other page is not returned.
    // SQLite with " a.db " gives Provider=SQLite and Data Source=a.db.
    if (provider_->currentIndex() == kSqlitePage) {
        add("Data Source", file_->text().trimmed());
    } else {
        add("Host", host_->text().trimmed());
        add("Port", QString::number(port_->value()));
        add("Database", database_->text().trimmed());
        add("User ID", user_->text().trimmed());
    }
    return props;
}

void CDataLinkDialog::updateOk()
{
    // A link must name its database: a file, or a server with a database on it.
    const bool complete = provider_->currentIndex() == kSqlitePage
                              ? !file_->text().trimmed().isEmpty()
                              : !host_->text().trimmed().isEmpty() && !database_->text().trimmed().isEmpty();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(complete);
}

void CDataLinkDialog::browse()
{
    // A cancelled chooser returns an empty string and the field keeps its text; a chosen path set
    // into the field triggers updateOk through textChanged.
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Database file"), file_->text(),
                                                        tr("Databases (*.db *.sqlite);;All files (*)"));
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

bool PromptDataLink(QWidget* parent, QList<QPair<QString, QString>>& properties, const QString& newFileText,
                    const CDataLinkDialog::NewFile& make)
{
    CDataLinkDialog dialog(parent);
    if (make)
        dialog.SetNewFile(newFileText, make);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The caller's list is replaced only here, so after a cancel it still holds what it held
    // before.
    properties = dialog.properties();
    return true;
}
