// The dialog file: its bytes, both variants, every kind's record read back, and damaged or
// hostile files refused with a report instead of a crash or a half-read dialog.
#include "base/scripteditor/findinfiles.h"
#include "dialogs/dialogmanager.h"
#include "dialogs/items/buttonitems.h"
#include "dialogs/items/dateitem.h"
#include "dialogs/items/edititem.h"
#include "dialogs/items/listitems.h"
#include "dialogs/items/meteritem.h"
#include "dialogs/items/staticitems.h"
#include "dialogs/tests/dialogtesting.h"
#include "platform/core/archive.h"

#include <QBuffer>

namespace {

using DialogFileTest = DialogTest;

// Gives the characters as they lie in memory, two bytes per UTF-16 code unit, with no terminator
// and no length. A caller building expected file bytes has to put the string tag and length in
// front itself.
QByteArray utf16(const QString& s)
{
    // The size is passed explicitly because UTF-16 text is full of zero bytes, and a length found
    // by searching for a terminator would stop at the first of them. The constructor copies, so
    // the result outlives the string.
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

// Saves one document twice, as source and as compiled file, compares the leading bytes of each
// with fixed values, then loads both through the same checks. The byte checks matter because a
// writer and a reader that changed together would still agree with each other.
TEST_F(DialogFileTest, ANewDialogIsWrittenInBothVariantsAndReadsBack)
{
    CDialogDoc* doc = newDialog();
    // Set by hand so that the check after loading compares a real name and not just an empty
    // default.
    doc->m_strSnapName = QStringLiteral("Main");
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("new.zdg"))));
    ASSERT_TRUE(doc->SaveCopy(path(QStringLiteral("new.zdc")), true));
    doc->ExternalRelease();

    const QByteArray source = contentsOf(path(QStringLiteral("new.zdg")));
    // Little-endian fields: item count 0, width 0xbb = 187, height 0x62 = 98, then the caption.
    // The bytes ff fe ff mark a UTF-16 string and 06 is its length in characters, not bytes.
    const QByteArray head = QByteArray::fromHex("00000000"
                                                "bb000000"
                                                "62000000"
                                                "fffeff06")
                            + utf16(QStringLiteral("Диалог"));
    EXPECT_EQ(source.left(head.size()).toHex(), head.toHex());
    const QByteArray compiled = contentsOf(path(QStringLiteral("new.zdc")));
    // A compiled file has eight bytes in front, and then the same item count and width as the
    // source file: 00000000, bb000000. Offsets into a compiled file are therefore 8 larger than in
    // a source file, as long as no packed field has been passed.
    EXPECT_EQ(compiled.left(16).toHex(), QByteArray("2603991902000001"
                                                    "00000000bb000000"));
    EXPECT_FALSE(CDialogManager::IsCompiledDialogFile(path(QStringLiteral("new.zdg"))));
    EXPECT_TRUE(CDialogManager::IsCompiledDialogFile(path(QStringLiteral("new.zdc"))));

    for (const char* name : {"new.zdg", "new.zdc"}) {
        SCOPED_TRACE(name);
        auto* read = new CDialogDoc;
        // A fatal assertion, since the checks below index the items and would read past the end of
        // a list that failed to load.
        ASSERT_TRUE(read->OnOpenDocument(path(QString::fromLatin1(name))));
        // The character at index 6 is the last letter of the extension: g for the source file, c
        // for the compiled one. The packed flag must come from the file read, as both documents
        // start out the same.
        EXPECT_EQ(read->m_bPackedCode, name[6] == 'c');
        EXPECT_EQ(read->m_strCaption, QStringLiteral("Диалог"));
        EXPECT_EQ(read->m_size, QSize(187, 98));
        EXPECT_EQ(read->m_strFontName, QStringLiteral("MS Shell Dlg"));
        EXPECT_EQ(read->m_nFontSize, 8);
        EXPECT_EQ(read->m_nFlags, DWORD(DOC_SHOW_GRID | DOC_SNAP));
        EXPECT_EQ(read->m_sizeGrid, QSize(5, 5));
        EXPECT_EQ(read->m_strSnapName, QStringLiteral("Main"));
        EXPECT_EQ(read->m_strScript, DefaultDialogScript());
        ASSERT_EQ(read->m_items.size(), 2u);
        EXPECT_EQ(read->m_items[0]->m_strName, QStringLiteral("cmdOk"));
        EXPECT_TRUE(read->m_items[0]->GetDesignFlags() & DF_DEFAULT_BUTTON);
        EXPECT_TRUE(read->m_items[1]->GetDesignFlags() & DF_CANCEL_BUTTON);
        EXPECT_EQ(read->m_items[1]->m_rect, (DlgRect{130, 24, 180, 38}));
        EXPECT_EQ(read->m_items[1]->m_pDoc, read);
        read->ExternalRelease();
    }
}

// A program keeps characters that windows-1251 lacks in every file a dialog is kept in: a source
// file holds it in clear, a compiled file and a project's sub-storage pack it in a form that
// keeps them. A program that windows-1251 holds is packed as it always was, its length in
// characters stated before it.
TEST_F(DialogFileTest, AProgramKeepsEveryCharacterInEveryFile)
{
    // Greek, the accented e and the emoji have no place in windows-1251, while the dash and the
    // number sign do. The emoji also takes two UTF-16 units, so a form that handled single units
    // only would lose it.
    const QString wide = QStringLiteral("MsgBox \"Ελλάδα — café 😀 №5\"\r\n' Итого\r\n");
    // Every character here is in windows-1251, including the number sign, the dash and the
    // guillemets, so this text must take the older packing although it isn't ASCII.
    const QString cyrillic = QStringLiteral("MsgBox \"Итого №5 — «счёт»\"\r\n");
    for (const QString& program : {wide, cyrillic}) {
        SCOPED_TRACE(program.toStdString());
        CDialogDoc* doc = newDialog();
        doc->m_strScript = program;
        ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("p.zdg"))));
        ASSERT_TRUE(doc->SaveCopy(path(QStringLiteral("p.zdc")), true));
        {
            // The inner block releases the storage before the file is opened again below. It was
            // created with exclusive sharing, so a reader could not open it while this pointer
            // lived.
            ComPtr<IStorage> project;
            ASSERT_EQ(StgCreateDocfile(path(QStringLiteral("p.zcp")),
                                       STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &project),
                      S_OK);
            ASSERT_TRUE(doc->SaveCompiledToStorage(project.get(), QStringLiteral("Dialog1")));
            ASSERT_EQ(project->Commit(0), S_OK);
        }
        doc->ExternalRelease();
        // The part after the # names the sub-storage inside the project file, so the same open
        // call serves a plain file and a dialog kept in a project.
        for (const QString& name : {QStringLiteral("p.zdg"), QStringLiteral("p.zdc"), QStringLiteral("p.zcp#Dialog1")}) {
            SCOPED_TRACE(name.toStdString());
            auto* read = new CDialogDoc;
            ASSERT_TRUE(read->OnOpenDocument(path(name)));
            EXPECT_EQ(read->m_strScript, program);
            read->ExternalRelease();
        }
        const QByteArray compiled = contentsOf(path(QStringLiteral("p.zdc")));
        // Adds up to 68: the prefix, the item count, the width and height, the caption of six
        // characters, the font name of twelve, and the font size. It holds only while the new
        // dialog keeps a caption and font name of those lengths.
        const int lengthAt = 8 + 4 + 8 + (4 + 12) + (4 + 24) + 4;
        const qint32 stated = *reinterpret_cast<const qint32*>(compiled.constData() + lengthAt);
        // The Cyrillic program is 28 characters long and the file states 28. For the other one the
        // stated number counts bytes: the emoji alone adds 4, and the mark in front adds 3, which
        // lets a reader tell the two forms apart after unpacking.
        if (program == cyrillic)
            EXPECT_EQ(stated, program.size());
        else
            EXPECT_EQ(stated, 3 + program.toUtf8().size()); // the byte-order mark and UTF-8
    }
    // Neither saving nor loading may have told the user anything, so keeping the wider characters
    // happens without a warning.
    EXPECT_TRUE(messages.empty());
}

// Fills one item of several kinds with values unlike the defaults, saves, loads into a second
// document and compares the two lists item by item. The original stays alive to the end, because
// its pointers are used to find the matching items.
TEST_F(DialogFileTest, EveryKindKeepsItsOwnFields)
{
    auto* doc = new CDialogDoc;
    // The static casts here rely on InsertItem creating the class that belongs to the kind passed.
    // A kind mapped to another class would make the field writes below invalid.
    auto* label = static_cast<CDlgStatic*>(doc->InsertItem(kindLabel, {5, 5, 60, 15}));
    label->m_strCaption = QStringLiteral("Сумма:");
    label->m_dwExStyle |= WS_EX_CLIENTEDGE_;
    auto* edit = static_cast<CDlgEdit*>(doc->InsertItem(kindEdit, {65, 5, 120, 17}));
    edit->m_strName = QStringLiteral("txtSum");
    edit->m_nMaxLength = 12;
    edit->m_nDataType = VT_CY;
    edit->m_strFormat = QStringLiteral("# ##0.00");
    edit->m_strDataSource = QStringLiteral("Sum");
    edit->m_strParentTab = QStringLiteral("tab:1");
    edit->m_strDataSourceCheck = QStringLiteral("Check");
    auto* check = static_cast<CDlgCheck*>(doc->InsertItem(kindCheck, {5, 20, 60, 30}));
    check->m_bFlag = false;
    // The rectangle asks for a height of 35 to 80, that is 45, so that the check for the fixed
    // height below can tell a corrected value from a kept one.
    auto* date = static_cast<CDlgDate*>(doc->InsertItem(kindDate, {5, 35, 60, 80}));
    date->m_dateCombo.m_date = COleDateTime(2026, 3, 31, 0, 0, 0);
    auto* frame = static_cast<CDlgFrame*>(doc->InsertItem(kindFrame, {0, 90, 100, 91}));
    frame->SetEtched(true);
    auto* meter = static_cast<CDlgMeter*>(doc->InsertItem(kindMeter, {5, 82, 60, 90}));
    meter->m_nMax = 250;
    meter->m_nPos = 40;
    meter->m_clrBar = RGB(10, 20, 30);
    // These kinds get no values of their own, but they still go through the loop that compares
    // class, rectangle, styles and tab index.
    for (int kind : {kindRadio, kindGroupBox, kindListBox, kindComboBox, kindButton})
        ASSERT_NE(doc->InsertItem(kind, {1, 1, 30, 30}), nullptr);
    EXPECT_EQ(date->m_rect.height(), 12); // the date item's height is fixed
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("kinds.zdg"))));

    auto* read = new CDialogDoc;
    ASSERT_TRUE(read->OnOpenDocument(path(QStringLiteral("kinds.zdg"))));
    // Must be fatal: the loop and the lookups below use positions in the first list as indexes
    // into the second.
    ASSERT_EQ(read->m_items.size(), doc->m_items.size());
    for (size_t i = 0; i < doc->m_items.size(); ++i) {
        const CDialogItem* a = doc->m_items[i];
        const CDialogItem* b = read->m_items[i];
        SCOPED_TRACE(a->GetTypeName().toStdString());
        // The class is compared as well as the kind number, because the file stores both
        // separately: the class name in the archive's object tag, the kind in the item's record.
        EXPECT_EQ(QString::fromLatin1(b->GetRuntimeClass()->m_lpszClassName),
                  QString::fromLatin1(a->GetRuntimeClass()->m_lpszClassName));
        EXPECT_EQ(b->m_nKind, a->m_nKind);
        EXPECT_EQ(b->m_rect, a->m_rect);
        EXPECT_EQ(b->m_dwStyle, a->m_dwStyle);
        EXPECT_EQ(b->m_dwExStyle, a->m_dwExStyle);
        EXPECT_EQ(b->m_nTabIndex, a->m_nTabIndex);
    }
    // If the name isn't found, dynamic_cast of a null pointer gives null again, so the one
    // assertion covers both a lost name and a wrong class.
    auto* edit2 = dynamic_cast<CDlgEdit*>(read->FindItemByName(QStringLiteral("txtSum")));
    ASSERT_NE(edit2, nullptr);
    EXPECT_EQ(edit2->m_nMaxLength, 12);
    EXPECT_EQ(edit2->m_nDataType, VT_CY);
    EXPECT_EQ(edit2->m_strFormat, QStringLiteral("# ##0.00"));
    EXPECT_EQ(edit2->m_strParentTab, QStringLiteral("tab:1"));
    EXPECT_EQ(edit2->m_strDataSourceCheck, QStringLiteral("Check"));
    EXPECT_EQ(edit2->m_varValue.vt, VT_CY); // the value is reset to the empty value of its type
    // The check box was given no name, so it is found by position: its index in the original list
    // is its index in the loaded one, since the file keeps list order. The date and the meter are
    // found the same way.
    const auto* check2 = dynamic_cast<CDlgCheck*>(
        read->m_items[std::find(doc->m_items.begin(), doc->m_items.end(), check) - doc->m_items.begin()]);
    ASSERT_NE(check2, nullptr);
    EXPECT_FALSE(check2->m_bFlag);
    const auto* date2 = dynamic_cast<CDlgDate*>(
        read->m_items[std::find(doc->m_items.begin(), doc->m_items.end(), date) - doc->m_items.begin()]);
    ASSERT_NE(date2, nullptr);
    // Compares the underlying number exactly, which is fair because the value is stored and loaded
    // and not computed again.
    EXPECT_EQ(date2->m_dateCombo.m_date.m_dt, COleDateTime(2026, 3, 31, 0, 0, 0).m_dt);
    const auto* meter2 = dynamic_cast<CDlgMeter*>(
        read->m_items[std::find(doc->m_items.begin(), doc->m_items.end(), meter) - doc->m_items.begin()]);
    ASSERT_NE(meter2, nullptr);
    EXPECT_EQ(meter2->m_nMax, 250);
    EXPECT_EQ(meter2->m_nPos, 40);
    EXPECT_EQ(meter2->m_clrBar, RGB(10, 20, 30));
    doc->ExternalRelease();
    read->ExternalRelease();
}

// Builds an old file field by field, since the present writer can't produce one, and checks that
// absent fields get defaults. The order of the writes is the format itself: moving or retyping one
// shifts everything after it.
TEST_F(DialogFileTest, OlderRecordsAndHeadersReadWithTheirDefaults)
{
    // One label written by hand the way older files are: no first marker (its place holds
    // DataType 0), no marker 122; a header without a snap name and with summary flag 2.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The archive lives in its own block so that it is closed, and what it still holds has
        // reached the buffer, before the buffer's data is written to the file.
        CArchive ar(&buffer, CArchive::store);
        // The same header order as today: item count, width 100, height 50, caption, font name and
        // font size. With no eight-byte prefix in front, this is a source file and its program
        // follows in clear.
        ar << DWORD(0) << LONG(100) << LONG(50) << QStringLiteral("Old") << QStringLiteral("Arial") << LONG(9);
        ar << QStringLiteral("MsgBox 1") << DWORD(0x13) << LONG(4) << LONG(4) << LONG(2);
        // The 7 stands where a newer file has the marker that announces the snap name. The reader
        // has to see that it isn't the marker and still use up all five numbers, or the item count
        // after them would be read from the wrong place.
        ar << LONG(7) << LONG(8) << LONG(9) << LONG(10) << LONG(11); // no snap-name marker
        ar.WriteCount(1);
        // This object is needed only for its runtime class and its default style. It is never
        // serialized, because that would write the present record.
        auto* label = new CDlgStatic;
        label->m_nKind = kindLabel;
        // Writes just the class tag, as stands before an archived object, so the fields that
        // follow are taken as that object's record.
        ar.WriteClass(label->GetRuntimeClass());
        // The record as an older version wrote it.
        ar << LONG(kindLabel) << LONG(1) << LONG(2) << LONG(30) << LONG(12);
        ar << QStringLiteral("Текст") << QStringLiteral("lbl") << QString() << QString();
        ar << LONG(label->m_dwStyle) << LONG(0) << LONG(0) << QString() << LONG(0);
        ar << LONG(0) /* DataType in the marker's place */ << LONG(-1) /* reserved */ << LONG(0) /* no 122 */;
        for (int i = 0; i < 5; ++i)
            ar << LONG(0);
        label->ExternalRelease();
    }
    writeContents(path(QStringLiteral("old.zdg")), buffer.data());
    auto* doc = new CDialogDoc;
    // On failure the last message shown to the user is added to the test output, which tells which
    // part of the hand-made file was refused.
    ASSERT_TRUE(doc->OnOpenDocument(path(QStringLiteral("old.zdg"))))
        << (messages.empty() ? "" : messages.back().toStdString());
    EXPECT_EQ(doc->m_strSnapName, QString());
    EXPECT_EQ(doc->m_nFlags, 0x13u);
    ASSERT_EQ(doc->m_items.size(), 1u);
    const CDialogItem* item = doc->m_items[0];
    EXPECT_EQ(item->m_strCaption, QStringLiteral("Текст"));
    EXPECT_EQ(item->m_nDataType, VT_BSTR); // 0 reads as string
    EXPECT_TRUE(item->m_strParentTab.isEmpty());
    EXPECT_TRUE(item->m_strDataSourceCheck.isEmpty());
    doc->ExternalRelease();
}

// Takes a good compiled file and damages it by truncation, by patched bytes and by false lengths.
// In each case opening must fail, and where items or the program are checked, nothing partly read
// may remain in the document.
TEST_F(DialogFileTest, DamagedAndHostileFilesAreRefusedAndReported)
{
    CDialogDoc* doc = newDialog();
    // A new item goes to the front of the list, so the edit is the first object written. The
    // offsets below depend on this: its class name is the first in the file, straight after the
    // item count.
    doc->InsertItem(kindEdit, {5, 5, 60, 17});
    ASSERT_TRUE(doc->SaveCopy(path(QStringLiteral("good.zdc")), true));
    doc->ExternalRelease();
    const QByteArray good = contentsOf(path(QStringLiteral("good.zdc")));
    // A nearly empty file would make the loop below pass without testing much.
    ASSERT_GT(good.size(), 100);

    // Every cut of the stream fails cleanly, wherever it falls.
    for (int cut = 0; cut < good.size(); cut += 7) {
        SCOPED_TRACE(cut);
        writeContents(path(QStringLiteral("cut.zdc")), good.left(cut));
        messages.clear();
        auto* read = new CDialogDoc;
        EXPECT_FALSE(read->OnOpenDocument(path(QStringLiteral("cut.zdc"))));
        EXPECT_TRUE(read->m_items.empty());
        // Exactly one message: a failure noticed at several levels must not be reported several
        // times.
        EXPECT_EQ(messages.size(), 1u);
        read->ExternalRelease();
    }

    QByteArray foreign = good;
    const int at = foreign.indexOf("CDlgEdit");
    ASSERT_GT(at, 0);
    // The replacement has the same eight letters' length, so the stated name length stays right
    // and only the lookup of the class can fail.
    foreign.replace(at, 8, "CDlgEvil");
    QByteArray schema = good;
    // Before the name stand its length word at 2 bytes back, the schema word at 4 and the
    // new-class tag at 6. Writing the low byte turns schema 6 into 9.
    schema[at - 4] = 9; // the class's schema word
    QByteArray count = good;
    const int items = at - 8; // the item count before the first class tag
    // The two bytes form 0xFFFE, or 65534 items. One more, 0xFFFF, would be the archive's sign
    // that a longer count follows, so this is the largest count that fits the word.
    count[items] = char(0xFE);
    count[items + 1] = char(0xFF);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"unknown class", foreign},
        {"other schema", schema},
        {"absurd item count", count},
        {"embedded items claimed", QByteArray::fromHex("26039919020000010100000000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeContents(path(QStringLiteral("bad.zdc")), c.bytes);
        auto* read = new CDialogDoc;
        EXPECT_FALSE(read->OnOpenDocument(path(QStringLiteral("bad.zdc"))));
        EXPECT_TRUE(read->m_items.empty());
        read->ExternalRelease();
    }

    QFile plain(path(QStringLiteral("plain.zdg")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // A source file has no signature, so the letters fall where a real one has its zero item count
    // and its size.
    plain.write("not a dialog at all");
    plain.close();
    auto* read = new CDialogDoc;
    EXPECT_FALSE(read->OnOpenDocument(path(QStringLiteral("plain.zdg"))));
    read->ExternalRelease();

    // A damaged packed program is refused with the storage's message, as a damaged module is:
    // read as empty, it would run as nothing and be saved back over the program.
    doc = new CDialogDoc;
    // The default program fits windows-1251, so its stated length is a count of characters, which
    // the assertion below relies on.
    doc->m_strScript = DefaultDialogScript();
    ASSERT_TRUE(doc->SaveCopy(path(QStringLiteral("prog.zdc")), true));
    doc->ExternalRelease();
    const QByteArray prog = contentsOf(path(QStringLiteral("prog.zdc")));
    // The character count follows the font size: header 8, OLE items 4, size 8, the caption
    // (tag and length 4, six characters) and the font name (4 and twelve), font size 4.
    const int lengthAt = 8 + 4 + 8 + (4 + 12) + (4 + 24) + 4;
    // Returns a copy with only the four-byte length replaced. The packed bytes and the file size
    // stay as they were, so each case is a pure disagreement between the length and the data.
    const auto withLength = [&](qint32 length) {
        QByteArray bytes = prog;
        bytes.replace(lengthAt, 4, QByteArray(reinterpret_cast<const char*>(&length), 4));
        return bytes;
    };
    const qint32 stated = *reinterpret_cast<const qint32*>(prog.constData() + lengthAt);
    // Also proves the offset: if the default caption or font name changed length, this would fail
    // here, before the cases below patched some other field and were refused for the wrong reason.
    ASSERT_EQ(stated, DefaultDialogScript().size());
    const struct {
        const char* what;
        QByteArray bytes;
    } damaged[] = {
        {"longer than packed", withLength(stated + 5)},
        {"shorter than packed", withLength(stated - 5)},
        {"empty but with packed bytes", withLength(0)},
        {"negative", withLength(-1)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        writeContents(path(QStringLiteral("prog.zdc")), c.bytes);
        // Needed because the whole message list is compared below, and messages of the previous
        // case would make it differ.
        messages.clear();
        read = new CDialogDoc;
        EXPECT_FALSE(read->OnOpenDocument(path(QStringLiteral("prog.zdc"))));
        // An unpacked part of the program must not stay in the document, where a later save could
        // write it out.
        EXPECT_TRUE(read->m_strScript.isEmpty());
        EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Ошибка при обращении к файлу %1: файл повреждён или "
                                                                "записан в другом формате.")
                                                     .arg(path(QStringLiteral("prog.zdc")))});
        read->ExternalRelease();
    }
}

// The project's search reads a dialog's program: its hits name the dialog's file; a compiled
// dialog shows no program, and a dialog that is not there is reported as missing.
TEST_F(DialogFileTest, TheProjectSearchReadsTheProgramOfASourceDialog)
{
    // Collects the callbacks as lines of text, so that hits, missing files and their order are
    // checked in one comparison. The plain notice that an item is being searched is ignored.
    struct Recorder : FIND_IN_FILES {
        QStringList lines;
        void OnSearchItem(const QString&) override {}
        void OnMatch(const FIND_IN_FILES_RESULT& r) override
        {
            lines << QStringLiteral("%1 %2 %3:%4").arg(r.name).arg(r.itemKind).arg(r.line).arg(r.column);
        }
        void OnItemNotFound(const QString& name) override { lines << QStringLiteral("missing ") + name; }
    } search;
    search.pattern = QStringLiteral("MsgBox");
    CDialogDoc* doc = newDialog();
    // The word searched for is on the second line after two spaces. Lines and columns count from
    // 0, so the hit is expected at 1:2.
    doc->m_strScript = QStringLiteral("Sub OK_Click\r\n  MsgBox 1\r\nEnd Sub");
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("prog.zdg"))));
    ASSERT_TRUE(doc->SaveCopy(path(QStringLiteral("prog.zdc")), true));
    doc->ExternalRelease();

    CDialogManager* manager = extGetDialogManager();
    manager->FindInFiles(path(QStringLiteral("prog.zdg")), search);
    manager->FindInFiles(path(QStringLiteral("prog.zdc")), search);
    manager->FindInFiles(path(QStringLiteral("gone.zdg")), search);
    // Only two lines for three calls: the compiled dialog gives neither a hit nor a report that it
    // is missing, though it holds the same program.
    EXPECT_EQ(search.lines, (QStringList{path(QStringLiteral("prog.zdg")) + QStringLiteral(" 1 1:2"),
                                         QStringLiteral("missing ") + path(QStringLiteral("gone.zdg"))}));
    EXPECT_EQ(search.itemsWithHits, 1);
}

} // namespace

// The whole "Contents" stream of a small dialog, byte for byte: the header, a label, an edit, the
// buttons a new dialog has, and a program. Any change of the layout fails here.
TEST_F(DialogFileTest, TheBytesOfADialogFileStayAsTheyAre)
{
    CDialogDoc* doc = newDialog();
    doc->m_strCaption = QStringLiteral("Приход");
    doc->m_size = QSize(180, 60);
    // The label is inserted before the edit but comes after it in the file, since each new item
    // goes to the front: edit, label, then the two buttons.
    auto* label = static_cast<CDlgStatic*>(doc->InsertItem(kindLabel, {5, 5, 60, 15}));
    label->m_strCaption = QStringLiteral("Сумма:");
    auto* edit = static_cast<CDlgEdit*>(doc->InsertItem(kindEdit, {65, 5, 120, 17}));
    edit->m_strName = QStringLiteral("txtSum");
    edit->m_nDataType = VT_CY;
    edit->m_strDataSource = QStringLiteral("Sum");
    doc->m_strScript = QStringLiteral("Dim Sum\r\n");
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("golden.zdg"))));
    doc->ExternalRelease();
    // The header (size, caption, font, program), then the four items as archived objects, the
    // second button's class by a back reference.
    const QByteArray golden = QByteArray::fromHex(
        "00000000b40000003c000000fffeff061f044004380445043e043404fffeff0c4d00530020005300680065006c006c00"
        "200044006c00670008000000fffeff09440069006d002000530075006d000d000a000300000005000000050000000100"
        "000026039919fffeff00000000000000000000000000000000000400ffff0600080043446c6745646974020000004100"
        "0000050000007800000011000000fffeff00fffeff06740078007400530075006d00fffeff00fffeff00800081500002"
        "000000000000fffeff03530075006d000000000099190326fffeff00fffeff00fffeff0006000000ffffffff7a000000"
        "fffeff00000000000000000000000000000000000000000000000000ffff06000a0043446c6753746174696301000000"
        "05000000050000003c0000000f000000fffeff06210443043c043c0430043a00fffeff00fffeff00fffeff0000030050"
        "0000000001000000fffeff000000000099190326fffeff00fffeff00fffeff0008000000ffffffff7a000000fffeff00"
        "000000000000000000000000000000000000000000000000ffff06000a0043446c67427574746f6e0300000082000000"
        "07000000b400000015000000fffeff024f004b00fffeff0563006d0064004f006b00fffeff00fffeff00010001500000"
        "000002000000fffeff000000000099190326fffeff00fffeff00fffeff0008000000ffffffff7a000000fffeff000000"
        "00000000000000000000000000000000000000000000000000000580030000008200000018000000b400000026000000"
        "fffeff061e0442043c0435043d043004fffeff0963006d006400430061006e00630065006c00fffeff00fffeff000000"
        "01500000000003000000fffeff000000000099190326fffeff00fffeff00fffeff0008000000ffffffff7a000000fffe"
        "ff0000000000010000000000000000000000000000000000000000000000");
    // Compared as hex text so that a mismatch prints readably. The back reference is the bytes 05
    // 80, or 0x8005: classes and objects share one numbering, so the edit's class and object take
    // 1 and 2, the label's 3 and 4, and the button class 5, with the high bit marking a class.
    EXPECT_EQ(contentsOf(path(QStringLiteral("golden.zdg"))).toHex().toStdString(), golden.toHex().toStdString());
}
