// A new connection's single-file book made from a database template: the data-link dialog's
// button lets the user pick the template and name the book, which is made as a copy of it.
#include "program/shell/tests/shellfixture.h"

#include "base/ui/selectzdt.h"
#include "data/session/hooks.h"
#include "platform/ui/datalinkdialog.h"
#include "platform/ui/tests/modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using NewBook = ShellTest;

// A failed open returns from this helper only, so the caller still goes on. The file closes when
// `f` goes out of scope, before the application reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(NewBook, DataLinkMakesABookFromTheChosenTemplate)
{
    const QString root = FreshTestFolder(QStringLiteral("newbook"));
    for (const char* sub : {"templates", "books"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    writeFile(root + QStringLiteral("/templates/Торговля.zdt"), "the template's book");
    const QString rules = root + QStringLiteral("/rules.zrd");
    // One `arg` fills both `%1` places with the same root.
    writeFile(rules, QStringLiteral("*.zdt = %1/templates\n*.zdb = %1/books/\n").arg(root).toUtf8());
    ASSERT_TRUE(Start({QStringLiteral("/D") + rules}));

    // Only "Склад" is typed below, so the folder and the `.zdb` ending must be added on the way to
    // this path.
    const QString made = QDir(root).canonicalPath() + QStringLiteral("/books/Склад.zdb");
    QString shown;
    // Set up before `promptDataLink`, which shows the dialog this handler works on.
    whileModal([&] {
        auto* link = qobject_cast<CDataLinkDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(link, nullptr);
        auto* button = link->findChild<QPushButton*>(QStringLiteral("newFile"));
        ASSERT_NE(button, nullptr);
        ASSERT_FALSE(button->isHidden());
        // The inner handler must be in place before the click that opens the second dialog; the
        // field is read after that click returns.
        whileModal([] {
            auto* pick = dynamic_cast<CSelectZDTDialog*>(CWnd::FromHandlePermanent(QApplication::activeModalWidget()));
            ASSERT_NE(pick, nullptr);
            // A single entry means row 0 can only be the template written above.
            ASSERT_EQ(pick->List()->count(), 1);
            pick->List()->setCurrentRow(0);
            pick->SetDlgItemText(IDC_ZDT_NAME, QStringLiteral("Склад"));
            qobject_cast<QPushButton*>(pick->GetDlgItemWidget(IDOK))->click();
        });
        button->click();
        shown = link->findChild<QLineEdit*>(QStringLiteral("file"))->text();
        link->accept();
    });
    QList<QPair<QString, QString>> properties;
    ASSERT_TRUE(extGetDbHooks().promptDataLink(nullptr, properties));
    EXPECT_EQ(shown, made);
    EXPECT_TRUE(properties.contains({QStringLiteral("Data Source"), made}));
    QFile book(made);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // The template is plain text, not a real database, so equal bytes show that the book is a
    // straight copy.
    EXPECT_EQ(book.readAll(), QByteArray("the template's book"));
}

} // namespace
