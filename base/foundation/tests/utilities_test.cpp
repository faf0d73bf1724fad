/*
 * Checks small helpers for paths, window placement, GUID text, machine settings, text files and
 * font names. The tests that touch a profile run on the temporary folders of their fixture and
 * write through the profile store what the helpers then read, or the other way round. The text
 * file test follows the choice between windows-1251 and UTF-8 in both directions, because a text
 * has to read back exactly as it was written.
 */
#include "base/foundation/utilities.h"

#include "base/foundation/tests/profilefixture.h"

#include <QBuffer>
#include <QFile>

namespace {

TEST(Paths, SplitLikeThePlatform)
{
    // Either slash ends the folder part, which keeps its last separator, and only the last dot
    // starts the extension. So "book.tar.zdb" splits into "book.tar" and ".zdb", ".hidden" is all
    // extension with an empty name, and "c." has the extension ".". Joining the four parts gives
    // the path back.
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\data\\report.txt", "C:", "\\data\\", "report", ".txt"},
        {"/home/u/book.tar.zdb", "", "/home/u/", "book.tar", ".zdb"},
        {"plain", "", "", "plain", ""},
        {"dir/.hidden", "", "dir/", "", ".hidden"},
        {"a\\b/c.", "", "a\\b/", "c", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CFilePath p;
        extSplitPath(QString::fromUtf8(c.path), p);
        EXPECT_EQ(p.Drive, c.drive);
        EXPECT_EQ(p.Dir, c.dir);
        EXPECT_EQ(p.Name, c.name);
        EXPECT_EQ(p.Ext, c.ext);
    }
    EXPECT_EQ(extGetFileNameFromPath(QStringLiteral("C:\\data\\report.txt")), "report");
    EXPECT_TRUE(extCreateAppPathWithName(QStringLiteral("guide74.chm")).endsWith("/guide74.chm"));
}

using PlacementTest = TempProfileTest;

TEST_F(PlacementTest, RoundTripAndIncompleteRecords)
{
    WindowPlacementFields p;
    // The values differ between most fields, so that fields swapped in the record would show. With
    // no name given, the record goes to the entry "WindowPos".
    p.flags = 2;
    p.showCmd = 3;
    p.minX = -1;
    p.minY = -1;
    p.maxX = -8;
    p.maxY = -8;
    p.left = 10;
    p.top = 20;
    p.right = 810;
    p.bottom = 620;
    ASSERT_TRUE(extWriteWindowPlacement(p));
    EXPECT_EQ(GetUserProfile().GetProfileString("Settings", "WindowPos"), "2,3,-1,-1,-8,-8,10,20,810,620");
    WindowPlacementFields back;
    ASSERT_TRUE(extReadWindowPlacement(back));
    EXPECT_EQ(back.right, 810);
    EXPECT_EQ(back.maxY, -8);
    EXPECT_EQ(back.showCmd, 3u);

    // In turn: nine fields, a last field that is no number, a negative value for the unsigned
    // flags, and eleven fields. The record is taken whole or not at all, so a caller can fill in
    // defaults first and keep them on failure.
    for (const char* bad : {"1,1,0,0,0,0,0,0,0", "1,1,0,0,0,0,0,0,0,x", "-1,1,0,0,0,0,0,0,0,0", "1,1,0,0,0,0,0,0,0,0,0"}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(GetUserProfile().WriteProfileString("Settings", "Journal", bad));
        WindowPlacementFields untouched;
        untouched.left = 77;
        EXPECT_FALSE(extReadWindowPlacement(untouched, QStringLiteral("Journal")));
        EXPECT_EQ(untouched.left, 77);
    }
    EXPECT_FALSE(extReadWindowPlacement(back, QStringLiteral("Missing")));
}

TEST(Guids, TextForm)
{
    const GUID g{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    const QString text = Guid2String(g);
    // The first two of the eight last bytes form a group of their own. The length is fixed: 7
    // characters before the digits, 36 for the GUID and 2 closing braces make 45.
    EXPECT_EQ(text, "{guid {12345678-9ABC-DEF0-0102-030405060708}}");
    EXPECT_EQ(text.size(), 45);
    EXPECT_EQ(String2Guid(text), g);
    // Failure has no separate signal; text that cannot be read gives GUID_NULL.
    EXPECT_EQ(String2Guid(QStringLiteral("anything at all")), GUID_NULL);
    EXPECT_EQ(String2Guid(QString()), GUID_NULL);
}

using MachineKeyTest = TempProfileTest;

TEST_F(MachineKeyTest, OnlyNumbersAreRead)
{
    CProfileStore& machine = GetMachineProfile();
    ASSERT_TRUE(machine.WriteProfileInt(QString(), "IdleGuard", 600));
    ASSERT_TRUE(machine.WriteProfileString(QString(), "LockAdminMsg", "yes"));
    // Four bytes are the size of a DWORD, yet a binary value is not taken for a number. Since 0
    // also stands for a missing or mistyped value, a stored 0 cannot be told from these.
    ASSERT_TRUE(machine.WriteProfileBinary(QString(), "Blob", QByteArray(4, '\1')));
    EXPECT_EQ(extGetExtensionDWordKey(QStringLiteral("IdleGuard")), 600u);
    EXPECT_EQ(extGetExtensionDWordKey(QStringLiteral("LockAdminMsg")), 0u);
    EXPECT_EQ(extGetExtensionDWordKey(QStringLiteral("Blob")), 0u);
    EXPECT_EQ(extGetExtensionDWordKey(QStringLiteral("Missing")), 0u);
    // The user's own profile does not count.
    ASSERT_TRUE(GetUserProfile().WriteProfileInt(QString(), "Other", 5));
    EXPECT_EQ(extGetExtensionDWordKey(QStringLiteral("Other")), 0u);
}

TEST(AnsiText, RoundTripAndFailures)
{
    const QString text = QStringLiteral("Счёт №5\r\nИтого: 100");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(extWriteAnsiTextToFile(buffer, text));
    EXPECT_EQ(buffer.data().size(), text.size()); // one byte a character, no terminator
    buffer.close();

    buffer.open(QIODevice::ReadOnly);
    QString back = QStringLiteral("old");
    ASSERT_TRUE(extLoadAnsiTextFromFile(buffer, back));
    EXPECT_EQ(back, text);
    buffer.close();

    // A text windows-1251 cannot hold is kept whole, as UTF-8 after a byte-order mark; so is one
    // whose windows-1251 bytes would begin like that mark.
    for (const QString& wide : {QStringLiteral("MsgBox \"Ελλάδα 😀\""), QStringLiteral("п»їMsgBox 1")}) {
        // The letters "п»ї" are the bytes EF BB BF in windows-1251, the same as the UTF-8 mark.
        // Written plainly, that text would lose its first three characters when read back.
        QBuffer w;
        w.open(QIODevice::WriteOnly);
        ASSERT_TRUE(extWriteAnsiTextToFile(w, wide));
        EXPECT_EQ(w.data(), QByteArray("\xEF\xBB\xBF") + wide.toUtf8());
        w.close();
        w.open(QIODevice::ReadOnly);
        ASSERT_TRUE(extLoadAnsiTextFromFile(w, back));
        EXPECT_EQ(back, wide);
    }
    // A module saved by a Linux editor is UTF-8 without the mark; windows-1251 letters that happen
    // to form UTF-8 ("Рё" is the bytes of "и") are written as UTF-8 so they read back as they were.
    QBuffer linux;
    linux.setData(QStringLiteral("MsgBox \"Итого\"").toUtf8());
    linux.open(QIODevice::ReadOnly);
    ASSERT_TRUE(extLoadAnsiTextFromFile(linux, back));
    EXPECT_EQ(back, QStringLiteral("MsgBox \"Итого\""));
    // "Р" and "ё" are D0 and B8 in windows-1251, and D0 B8 is "и" in UTF-8. Without the mark the
    // reader would take the pair for that one letter.
    QBuffer lookalike;
    lookalike.open(QIODevice::WriteOnly);
    ASSERT_TRUE(extWriteAnsiTextToFile(lookalike, QStringLiteral("Рё")));
    lookalike.close();
    lookalike.open(QIODevice::ReadOnly);
    ASSERT_TRUE(extLoadAnsiTextFromFile(lookalike, back));
    EXPECT_EQ(back, QStringLiteral("Рё"));
    // Bytes after the mark that are not UTF-8 read as windows-1251, as they always did.
    QBuffer old;
    // C8 opens a two-byte UTF-8 sequence, but F2 cannot continue it. The whole buffer then falls
    // back to windows-1251, so the mark itself appears as three letters.
    old.setData(QByteArray("\xEF\xBB\xBF\xC8\xF2\xEE\xE3\xEE"));
    old.open(QIODevice::ReadOnly);
    ASSERT_TRUE(extLoadAnsiTextFromFile(old, back));
    EXPECT_EQ(back, QStringLiteral("п»їИтого"));

    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    // An empty file counts as success but leaves the string alone, so a caller that reuses a
    // string has to clear it first.
    back = QStringLiteral("kept");
    EXPECT_TRUE(extLoadAnsiTextFromFile(empty, back));
    EXPECT_EQ(back, "kept");

    // A device that refuses the write reports it.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(extWriteAnsiTextToFile(readOnly, text));
    // On Linux each write to this device fails for lack of space. Where it cannot be opened, the
    // checks are passed over.
    QFile full(QStringLiteral("/dev/full"));
    if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        EXPECT_FALSE(extWriteAnsiTextToFile(full, text));
    }
    full.close();
    // Opened the ordinary way, the file buffers the text: the full disk shows at the flush.
    if (full.open(QIODevice::WriteOnly)) {
        // The write itself goes into the buffer and seems to succeed, so the function has to flush
        // before it reports the result.
        EXPECT_FALSE(extWriteAnsiTextToFile(full, text));
    }
    QBuffer writeOnly;
    writeOnly.open(QIODevice::WriteOnly);
    EXPECT_FALSE(extLoadAnsiTextFromFile(writeOnly, back));
}

TEST(FontText, PointsFromHeight)
{
    // Points are the height times 72 over the dots per inch, rounded, with the sign ignored: 13 *
    // 72 / 96 = 9.75 gives 10, and 13 * 72 / 120 = 7.8 gives 8.
    EXPECT_EQ(extLogFont2Text(QStringLiteral("Arial"), -13, 96), "Arial 10 pt.");
    EXPECT_EQ(extLogFont2Text(QStringLiteral("Tahoma"), 16, 96), "Tahoma 12 pt.");
    EXPECT_EQ(extLogFont2Text(QStringLiteral("Arial"), -13, 120), "Arial 8 pt.");
}

} // namespace
