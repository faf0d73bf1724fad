// The database's messages in the interface language: the catalogue's entries matched against
// whole texts, their parts translated in turn, and the program's message path using the library.
#include "program/shell/tests/shellfixture.h"

#include "data/documents/favorites.h"
#include "data/documents/folders.h"
#include "data/session/hooks.h"
#include "platform/core/profilestore.h"
#include "program/shell/dbmessages.h"

namespace {

TEST(DbMessages, EntriesMatchWholeTextsAndTranslateTheirParts)
{
    const DbMessageCatalogue catalogue = ParseDbMessageCatalogue(QStringLiteral(R"(
# a comment, then pairs
"The %1 %2 of the transaction does not exist."
"Нет элемента: %1 %2."
"debit account"
"счёт дебета"
"bank account of the receiving agent"
"счёт получателя"

"The %1 row %2 of the transaction %3 does not exist."
"Строка %2 (%1) проводки %3 не существует."
"tax"
"налог"
"Two\nlines with \"quotes\""
"Две\nстроки"
"%1 is not a date."
"%1: не дата."
"The finder's date %1 is not a date."
"Дата поиска %1 - не дата."
)"));
    ASSERT_EQ(catalogue.size(), 8u);
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"The debit account 999999 of the transaction does not exist.", "Нет элемента: счёт дебета 999999."},
        // A part of several words is split where the words are known, not at the first space.
        {"The bank account of the receiving agent 12 of the transaction does not exist.",
         "Нет элемента: счёт получателя 12."},
        // An unknown part stays as it is; the order of parts follows the translation.
        {"The ledger 7 of the transaction does not exist.", "Нет элемента: ledger 7."},
        {"The tax row 5 of the transaction 9 does not exist.", "Строка 5 (налог) проводки 9 не существует."},
        {"Two\nlines with \"quotes\"", "Две\nстроки"},
        // Line by line when the whole text is no entry.
        {"Cannot save.\nThe debit account 1 of the transaction does not exist.",
         "Cannot save.\nНет элемента: счёт дебета 1."},
        // The entry that words more of the text wins over a broader one standing before it.
        {"The finder's date 5 is not a date.", "Дата поиска 5 - не дата."},
        {"The sum is not a date.", "The sum: не дата."},
        {"Something else entirely.", "Something else entirely."},
        {"The debit account 5 of the transaction does not exist. Really.",
         "The debit account 5 of the transaction does not exist. Really."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateDbMessage(catalogue, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

using DbMessagesShown = ShellTest;

TEST_F(DbMessagesShown, TheDatabasesMessageReachesTheUserInTheInterfaceLanguage)
{
    ASSERT_TRUE(Start({}));
    DbShowMessage(QStringLiteral("The debit account 999999 of the transaction does not exist."), DbMessageIcon::Warning);
    DbShowMessage(QStringLiteral("Неизвестное сообщение."), DbMessageIcon::None);
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("Проводка ссылается на отсутствующий элемент: счёт дебета 999999."),
                                       QStringLiteral("Неизвестное сообщение.")}));
}

// A refusal of the database, worded in English there (or, for a denied right, in Russian), reaches
// the user in the interface language the options name.
TEST_F(DbMessagesShown, RefusalsReadInTheInterfaceLanguage)
{
    const struct {
        int options; // the options word: the same but for its language bits
        const char* unnamed;
        const char* missing; // a text with a part put in
        const char* denied;
    } cases[] = {
        {2171264, "Укажите имя папки.", "Папка избранного 999999 не существует.", "Доступ запрещен!"},
        {10559872, "Вкажіть назву теки.", "Тека обраного 999999 не існує.", "Доступ заборонено!"},
        {18948480, "A folder needs a name.", "The favorites folder 999999 does not exist.", "Access denied!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        GetUserProfile().WriteProfileInt(QStringLiteral("Options"), QStringLiteral("Generic"), c.options);
        ASSERT_TRUE(Start({DemoUdl()}));
        const long folder = SHORT_FOLDER_INFO::DB_CreateNew(0, 0, QStringLiteral("Новая"), GUID_NULL);
        ASSERT_NE(folder, 0) << qPrintable(m_messages.join(u'\n'));
        EXPECT_FALSE(SHORT_FOLDER_INFO::DB_Rename(folder, QString()));
        EXPECT_FALSE(FAVORITES_INFO::DB_Delete(999999));
        DbShowMessage(QStringLiteral("Доступ запрещен!"), DbMessageIcon::Warning);
        EXPECT_EQ(m_messages,
                  (QStringList{QString::fromUtf8(c.unnamed), QString::fromUtf8(c.missing), QString::fromUtf8(c.denied)}));
        Stop();
        m_messages.clear();
    }
}

} // namespace
