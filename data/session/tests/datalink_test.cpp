/*
 * Checks that extCreateUDL turns the answer of the data-link dialog into a .udl file, and that it
 * leaves the disk alone when it refuses. The fixture replaces the dialog with a hook that hands
 * over answer_ or cancels, and counts the calls in prompts_. A test therefore sets answer_ and
 * cancel_ before the call, then looks at the return value, the file and the count. The written
 * file is read back through ReadUdlFile and the connection string parser.
 */
#include "data/session/datalink.h"
#include "data/session/hooks.h"
#include "platform/core/context.h"
#include "platform/oledb/connstring.h"
#include "platform/oledb/udl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using Properties = QList<QPair<QString, QString>>;

// Answers the data-link dialog with fixed properties (or a cancel), in a context of its own.
class CreateUdlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        extGetDbHooks().promptDataLink = [this](void* parent, Properties& props) {
            ++prompts_;
            parent_ = parent;
            props = answer_;
            return !cancel_;
        };
        ASSERT_TRUE(dir_.isValid());
    }

    // A file that cannot be opened and an empty one both come back as an empty array.
    QByteArray bytesOf(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    ScopedContext context_;
    QTemporaryDir dir_;
    Properties answer_;
    bool cancel_ = false;
    int prompts_ = 0;
    void* parent_ = nullptr;
};

TEST_F(CreateUdlTest, WritesTheChosenConnectionWithoutAnyPassword)
{
    // The database name holds a semicolon, the separator of connection strings, and the password
    // is given under two different keys.
    answer_ = {{"Provider", "PostgreSQL"}, {"Host", "db.example"}, {"Port", "5433"},  {"Database", "books;main"},
               {"User ID", "anna"},        {"Password", "secret"}, {"pwd", "secret2"}};
    const QString path = dir_.filePath("new.udl");
    int window = 0;
    ASSERT_TRUE(extCreateUDL(&window, path));
    EXPECT_EQ(prompts_, 1);
    EXPECT_EQ(parent_, &window);

    const QByteArray raw = bytesOf(path);
    EXPECT_FALSE(raw.isEmpty());
    const auto read = oledb::ReadUdlFile(path);
    ASSERT_EQ(read.hr, S_OK) << read.error.toStdString();
    // One search covers both values, since "secret2" contains "secret". The key names are searched
    // for as well, so an empty "Password=" would also fail.
    EXPECT_FALSE(read.initString.contains("secret"));
    EXPECT_FALSE(read.initString.contains("Password", Qt::CaseInsensitive));
    EXPECT_FALSE(read.initString.contains("pwd", Qt::CaseInsensitive));
    const auto cs = oledb::ConnectionString::parse(read.initString);
    ASSERT_TRUE(cs);
    EXPECT_EQ(cs->provider(), "PostgreSQL");
    EXPECT_EQ(cs->value("Host"), "db.example");
    EXPECT_EQ(cs->value("Port"), "5433");
    EXPECT_EQ(cs->value("Database"), "books;main"); // quoted, not split
    EXPECT_EQ(cs->value("User ID"), "anna");
}

TEST_F(CreateUdlTest, ExistingFileIsLeftUnchangedAndNoDialogShown)
{
    const QString path = dir_.filePath("old.udl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    answer_ = {{"Provider", "SQLite"}, {"Data Source", "/tmp/x.db"}};
    EXPECT_FALSE(extCreateUDL(nullptr, path));
    EXPECT_EQ(bytesOf(path), QByteArray("keep me"));
    // With a usable answer waiting, a count of 0 shows that the existing file is noticed before
    // the dialog is asked for.
    EXPECT_EQ(prompts_, 0);
}

// Each step spoils one thing and puts the previous one right, so every refusal has a single cause:
// the folder, the cancel, the absent provider, the absent hook. The last three calls share one
// path, which is why a single existence check at the end is enough for them.
TEST_F(CreateUdlTest, CancelNoProviderUnwritableOrNoDialogWriteNothing)
{
    const QString path = dir_.filePath("none.udl");
    answer_ = {{"Provider", "SQLite"}, {"Data Source", "/tmp/x.db"}};
    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(extCreateUDL(nullptr, dir_.filePath("missing/dir/a.udl")));
    cancel_ = true;
    EXPECT_FALSE(extCreateUDL(nullptr, path));
    cancel_ = false;
    answer_ = {{"Data Source", "/tmp/x.db"}};
    EXPECT_FALSE(extCreateUDL(nullptr, path));
    extGetDbHooks().promptDataLink = nullptr;
    EXPECT_FALSE(extCreateUDL(nullptr, path));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
