// The data-link dialog: what each provider asks for, when OK is allowed, and that no password is
// asked for or handed back.
#include "platform/ui/datalinkdialog.h"
#include "platform/ui/tests/modal.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

using Properties = QList<QPair<QString, QString>>;

// Matches on both the widget's class and its object name, so renaming a control in the dialog
// fails here. EXPECT_NE is used because ASSERT_NE cannot stand in a function that returns a value.
template <class T>
T* child(QObject& dialog, const char* name)
{
    auto* w = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

bool okEnabled(QDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled();
}

TEST(DataLinkDialog, EachProviderNeedsItsDatabaseAndGivesNoPassword)
{
    CDataLinkDialog dialog;
    // The search is recursive, so it also covers the edit inside the port's spin box.
    for (auto* edit : dialog.findChildren<QLineEdit*>())
        EXPECT_NE(edit->echoMode(), QLineEdit::Password);

    EXPECT_FALSE(okEnabled(dialog)); // SQLite without a file
    // The blanks around the path are deliberate: the properties below must hold it trimmed.
    child<QLineEdit>(dialog, "file")->setText("  /data/books.db ");
    EXPECT_TRUE(okEnabled(dialog));
    EXPECT_EQ(dialog.properties(), (Properties{{"Provider", "SQLite"}, {"Data Source", "/data/books.db"}}));

    child<QComboBox>(dialog, "provider")->setCurrentIndex(1);
    EXPECT_FALSE(okEnabled(dialog)); // a server but no database
    // The database alone is enough to allow OK because the host already has a text; clearing the
    // host below refuses it again.
    child<QLineEdit>(dialog, "database")->setText("books");
    EXPECT_TRUE(okEnabled(dialog));
    child<QLineEdit>(dialog, "host")->clear();
    EXPECT_FALSE(okEnabled(dialog));
    child<QLineEdit>(dialog, "host")->setText("db.example");
    child<QSpinBox>(dialog, "port")->setValue(5433);
    child<QLineEdit>(dialog, "user")->setText("anna");
    // List comparison makes the order of the pairs count too, and the port comes back as text.
    EXPECT_EQ(dialog.properties(), (Properties{{"Provider", "PostgreSQL"},
                                               {"Host", "db.example"},
                                               {"Port", "5433"},
                                               {"Database", "books"},
                                               {"User ID", "anna"}}));
}

TEST(DataLinkDialog, PromptAnswersOkWithPropertiesAndCancelWithFalse)
{
    // Must be called before PromptDataLink, which blocks until the dialog closes. The inner lambda
    // runs after this one has returned, so it copies ok.
    const auto answer = [](bool ok) {
        whileModal([ok] {
            auto* dialog = qobject_cast<CDataLinkDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Filled in for both answers, so Cancel is shown to discard even a valid entry.
            dialog->findChild<QLineEdit*>(QStringLiteral("file"))->setText("/data/b.db");
            ok ? dialog->accept() : dialog->reject();
        });
    };
    // A key the dialog does not produce shows that Cancel leaves the list alone and OK replaces it
    // rather than appending.
    Properties props{{"Untouched", "yes"}};
    answer(false);
    EXPECT_FALSE(PromptDataLink(nullptr, props));
    EXPECT_EQ(props, (Properties{{"Untouched", "yes"}}));
    answer(true);
    EXPECT_TRUE(PromptDataLink(nullptr, props));
    EXPECT_EQ(props, (Properties{{"Provider", "SQLite"}, {"Data Source", "/data/b.db"}}));
}

} // namespace
