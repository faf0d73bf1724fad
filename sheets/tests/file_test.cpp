// The stored book: a book written and read back keeps everything it stores, in source and compiled
// form, also inside a project file; damaged and hostile streams are refused with a message.
#include "base/storage/redirect.h"
#include "platform/core/archive.h"
#include "platform/script/value.h"
#include "platform/com/comptr.h"
#include "platform/storage/storage.h"
#include "base/scripteditor/findinfiles.h"
#include "sheets/sheetmanager.h"
#include "sheets/sheetold.h"
#include "sheets/sheetprint.h"
#include "sheets/tests/sheetfixture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <functional>

namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Gives the raw bytes of a book's Contents stream, past the reader under test, so that the tests
// can compare the layout itself. A storage or stream that cannot be opened gives an empty array,
// which is why callers check the size or emptiness before they index into the result.
QByteArray contentsOf(const QString& path)
{
    ComPtr<IStorage> root;
    ComPtr<IStream> stream;
    // The file is opened for reading and denies nothing to others, because the book that saved it
    // may still hold it open for writing. The || keeps root from being used when the storage did
    // not open.
    if (FAILED(StgOpenStorage(path, STGM_READ | STGM_SHARE_DENY_NONE, &root))
        || FAILED(root->OpenStream(QStringLiteral("Contents"), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream)))
        return {};
    STATSTG stat{};
    // STATFLAG_NONAME asks for the size without the stream's name, which the caller would
    // otherwise have to free.
    stream->Stat(&stat, STATFLAG_NONAME);
    QByteArray bytes(static_cast<qsizetype>(stat.cbSize), '\0');
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    // A short read must not leave the zero filling of the buffer looking like stored data, so the
    // array is cut to the bytes that arrived.
    return bytes.left(read);
}

// The counterpart of contentsOf: wraps the given bytes in a new storage, so that OnOpenDocument
// meets them as it would meet a book's own file. A failed ASSERT here returns from this helper
// only; the calling test runs on.
void writeContents(const QString& path, const QByteArray& bytes)
{
    ComPtr<IStorage> root;
    ComPtr<IStream> stream;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, &root), S_OK);
    ASSERT_EQ(root->CreateStream(QStringLiteral("Contents"), kCreate, &stream), S_OK);
    ULONG written = 0;
    stream->Write(bytes.constData(), static_cast<ULONG>(bytes.size()), &written);
    stream->Commit(STGC_DEFAULT);
    // The stream is committed and let go before its storage is committed, so the root's commit
    // comes last and covers the finished stream.
    stream.reset();
    root->Commit(STGC_DEFAULT);
}

// Every stored field of a book, and what reading a book gives back.
void fill(CSheetDoc* doc)
{
    doc->m_strScript = QStringLiteral("' программа\r\nDim x\r\n");
    doc->m_defaultFont.SetFaceName(QStringLiteral("Times New Roman"));
    doc->m_defaultFont.yHeight = 240;
    doc->m_linkColour = 0x00FF00;
    CSheetPage* page = doc->GetCurrentPage();
    page->m_strCaption = QStringLiteral("Итоги");
    page->m_nColumns = 12;
    page->m_nRows = 300;
    page->m_nFlags = 0x13;
    page->m_rowBreaks = {4, 40};
    page->m_columnBreaks = {2};
    // A QRect made of two points includes both corners: (0,1) to (1,2) is two columns by two rows.
    page->m_rcPrintTitles = QRect(QPoint(0, 1), QPoint(1, 2));
    page->SetColWidth(3, 150, false);
    page->SetRowHeight(1, 40, false);
    CCell6* cell = page->GetCellGrow(QPoint(2, 3));
    cell->m_strTip = QStringLiteral("подсказка");
    cell->m_strFormula = QStringLiteral("=A1*2");
    // Whole units and ten-thousandths: 12 and 3400 make 12.34. Together with the text, date,
    // double and, on the second page, LONG values below, this takes several variant types through
    // the file.
    cell->m_value = COleVariant(COleCurrency(12, 3400));
    cell->SetAlign(2);
    cell->SetVAlign(1);
    cell->m_pattern.SetCode(0x88300);
    cell->SetHyperlink(true);
    // The cell itself holds a key, m_wInterior, while the colour lives in the book's table; that
    // is why the book is passed along. expectSame checks both the keys and the tables.
    cell->SetBkColor(0xE0FFFF, doc);
    // Starting from the default font keeps face and height equal, so this table entry differs from
    // the default by its effects and mask.
    CCharFormat bold = doc->m_defaultFont;
    bold.dwEffects = CCharFormat::CFE_BOLD;
    bold.dwMask = CCharFormat::kDefaultMask;
    cell->SetFont(bold, doc);
    page->GetCellGrow(QPoint(0, 0))->m_value = COleVariant(QStringLiteral("текст"));
    page->GetCellGrow(QPoint(1, 0))->m_value = COleVariant(COleDateTime(2026, 12, 15, 0, 0, 0));
    page->GetCellGrow(QPoint(0, 5))->m_value = COleVariant(2.5);
    page->MergeCells(4, 4, 2, 3);
    // The page set-up and a picture behind the cells.
    CSheetPageSetup& setup = SheetPageSetup(*page);
    setup.left = 123;
    setup.bottom = 77;
    setup.footerDistance = 55;
    setup.header = QStringLiteral("&A|стр. &P из &N|");
    setup.footer = QStringLiteral("||&F");
    setup.orientation = 2;
    setup.fitToPage = true;
    // Four by three pixels, shown at 40 by 30: the two sizes differ on purpose of the check, so
    // pixel size and display size cannot be mistaken for each other unnoticed.
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    CPagePicture picture;
    EXPECT_TRUE(picture.SetData(png));
    picture.width = 40;
    picture.height = 30;
    picture.behind = true;
    page->m_pictures[CSheetUndo::Key(2, 1)] = picture;
    // The user buttons.
    doc->m_buttonBar.AddButton(QStringLiteral("Печать"));
    // This is a copy of the button just added. The changes below reach the bar only when
    // ChangeButton hands the copy back.
    CUserButton second = doc->m_buttonBar.AddButton(QStringLiteral("Отчёт"));
    second.toolTip = QStringLiteral("Построить отчёт");
    second.menu = QStringLiteral("1:Кратко:1|1:Подробно:2");
    second.tag = QStringLiteral("report");
    second.dropDown = true;
    doc->m_buttonBar.ChangeButton(second);
    // A single cell at column 7, row 7 leaves empty places before it, so the reader must also
    // restore cells that are not there. The page has no set-up written to it here, unlike the
    // first.
    doc->AddPage(-1, QStringLiteral("Второй"))->GetCellGrow(QPoint(7, 7))->m_value = COleVariant(LONG(-5));
}

// Compares a book read back, b, with the one that was written, a. Sizes and null pointers are
// asserted before anything is indexed or dereferenced, and such a failure leaves only this helper,
// not the test that called it. A field newly added to the stored form needs a line here and a
// value other than the default in fill, or its loss goes unseen.
void expectSame(const CSheetDoc* a, const CSheetDoc* b)
{
    EXPECT_EQ(b->m_strScript, a->m_strScript);
    EXPECT_TRUE(b->m_defaultFont == a->m_defaultFont);
    EXPECT_EQ(b->m_linkColour, a->m_linkColour);
    ASSERT_EQ(b->m_pages.size(), a->m_pages.size());
    for (size_t i = 0; i < a->m_pages.size(); ++i) {
        const CSheetPage* p = a->m_pages[i];
        const CSheetPage* q = b->m_pages[i];
        EXPECT_EQ(q->m_strName, p->m_strName);
        EXPECT_EQ(q->m_strCaption, p->m_strCaption);
        EXPECT_EQ(q->m_nColumns, p->m_nColumns);
        EXPECT_EQ(q->m_nRows, p->m_nRows);
        EXPECT_EQ(q->m_nFlags, p->m_nFlags);
        EXPECT_EQ(q->m_rowBreaks, p->m_rowBreaks);
        EXPECT_EQ(q->m_columnBreaks, p->m_columnBreaks);
        EXPECT_EQ(q->m_rcPrintTitles, p->m_rcPrintTitles);
        EXPECT_EQ(q->m_columnWidths, p->m_columnWidths);
        EXPECT_EQ(q->m_rowHeights, p->m_rowHeights);
        // Both pages must have a set-up or both must lack one; after this, testing p alone is
        // enough to dereference both.
        ASSERT_EQ(!q->m_pPageSetup, !p->m_pPageSetup);
        if (p->m_pPageSetup) {
            const CSheetPageSetup &x = *p->m_pPageSetup, &y = *q->m_pPageSetup;
            // The two ties must list the same fields in the same order; a new set-up field goes
            // into both.
            EXPECT_EQ(std::tie(y.left, y.top, y.right, y.bottom, y.headerDistance, y.footerDistance, y.header, y.footer,
                               y.orientation, y.fitToPage),
                      std::tie(x.left, x.top, x.right, x.bottom, x.headerDistance, x.footerDistance, x.header, x.footer,
                               x.orientation, x.fitToPage));
        }
        ASSERT_EQ(q->m_pictures.size(), p->m_pictures.size());
        for (const auto& [key, x] : p->m_pictures) {
            // The map's key packs two coordinates: the low 16 bits are the first argument, the
            // bits above them the second. Key 0x10002 thus asks for PictureAt(2, 1).
            const CPagePicture* y = q->PictureAt(int(key & 0xFFFF), int(key >> 16));
            ASSERT_NE(y, nullptr);
            EXPECT_EQ(std::tie(y->width, y->height, y->behind, y->data), std::tie(x.width, x.height, x.behind, x.data));
            // The stored bytes were compared just above; the size shows that the reader also
            // decoded them into an image again.
            EXPECT_EQ(y->image.size(), x.image.size());
        }
        ASSERT_EQ(q->m_rows.size(), p->m_rows.size());
        for (size_t r = 0; r < p->m_rows.size(); ++r)
            for (int c = 0; c < p->GetRowCellCount(static_cast<int>(r)); ++c) {
                const CCell6* x = p->GetCell(c, static_cast<int>(r));
                const CCell6* y = q->GetCell(c, static_cast<int>(r));
                // A null cell is an empty place in the row and must come back as null, not as a
                // blank cell.
                ASSERT_EQ(!x, !y) << r << "," << c;
                if (!x)
                    continue;
                EXPECT_EQ(y->m_strTip, x->m_strTip);
                EXPECT_EQ(y->m_strFormula, x->m_strFormula);
                EXPECT_EQ(y->m_wFormat, x->m_wFormat);
                // Fonts and interiors are compared here as keys into the book's tables; what the
                // keys stand for is compared at the end of this function.
                EXPECT_EQ(y->m_wFont, x->m_wFont);
                EXPECT_EQ(y->m_wInterior, x->m_wInterior);
                EXPECT_EQ(y->m_wMerge, x->m_wMerge);
                // The type is checked beside the text, because a number that came back as a string
                // could still show the same text.
                EXPECT_EQ(y->m_value.vt, x->m_value.vt);
                EXPECT_EQ(y->GetText(), x->GetText());
                EXPECT_EQ(y->m_pattern.GetCode(), x->m_pattern.GetCode());
                EXPECT_EQ(y->m_dwFlags, x->m_dwFlags);
            }
    }
    const auto& buttonsA = a->m_buttonBar.Buttons();
    const auto& buttonsB = b->m_buttonBar.Buttons();
    ASSERT_EQ(buttonsB.size(), buttonsA.size());
    for (size_t i = 0; i < buttonsA.size(); ++i) {
        const CUserButton &x = buttonsA[i], &y = buttonsB[i];
        // Buttons are matched by position, so their order is part of what must survive, as is the
        // command each one carries.
        EXPECT_EQ(std::tie(y.command, y.caption, y.toolTip, y.menu, y.tag, y.dropDown),
                  std::tie(x.command, x.caption, x.toolTip, x.menu, x.tag, x.dropDown));
    }
    ASSERT_EQ(b->m_fonts.size(), a->m_fonts.size());
    // The lookup goes by a's key into b, so a table that was renumbered on reading fails even when
    // it holds the same fonts.
    for (const auto& [key, format] : a->m_fonts)
        EXPECT_TRUE(b->GetFontFormat(key) == format);
    ASSERT_EQ(b->m_interiors.size(), a->m_interiors.size());
    for (const auto& [key, interior] : a->m_interiors)
        EXPECT_TRUE(*b->GetInterior(key) == interior);
}

} // namespace

// Saves one filled book in both forms and reads each into a fresh document. The first bytes tell
// the forms apart, expectSame checks the content, and the last expectation makes sure that none of
// the saves and reads raised a message.
TEST_F(SheetTest, ABookReadsBackWhatItWroteInSourceAndCompiledForm)
{
    NewBook();
    fill(m_doc);
    const QString source = Path(QStringLiteral("book.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(source));
    const QByteArray bytes = contentsOf(source);
    ASSERT_GT(bytes.size(), 8);
    EXPECT_EQ(bytes.left(3), QByteArray("\xFF\xFE\xFF", 3)); // the source form begins with the script

    auto* read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(source));
    expectSame(m_doc, read);
    EXPECT_FALSE(read->IsCompiled());
    EXPECT_EQ(read->GetScript(), m_doc->m_strScript);
    read->ExternalRelease();

    // The flag belongs to the book and decides the form of its next save, so it is put back
    // straight after the compiled one.
    m_doc->m_bCompileOnSave = true;
    const QString compiled = Path(QStringLiteral("book.zsc"));
    ASSERT_TRUE(m_doc->OnSaveDocument(compiled));
    m_doc->m_bCompileOnSave = false;
    // The length 8 has to be given: the literal contains zero bytes, and without a length the
    // array would end at the first of them, after five bytes.
    EXPECT_EQ(contentsOf(compiled).left(8), QByteArray("\x26\x03\x99\x19\x02\x00\x00\x01", 8));
    read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(compiled));
    // This compares m_strScript, which a compiled book still holds after reading. GetScript,
    // checked below, returns an empty string for the same book.
    expectSame(m_doc, read);
    EXPECT_TRUE(read->IsCompiled());
    EXPECT_EQ(read->GetScript(), QString()); // a compiled book does not give its program away
    read->ExternalRelease();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

// Two edge cases in telling the forms apart: a compiled book with no program at all, and a source
// book whose opening bytes happen to equal the compiled tag.
TEST_F(SheetTest, AnEmptyProgramCompilesAndALookAlikeHeaderIsReadAsSource)
{
    NewBook();
    m_doc->m_strScript.clear();
    m_doc->m_bCompileOnSave = true;
    const QString compiled = Path(QStringLiteral("empty.zsc"));
    ASSERT_TRUE(m_doc->OnSaveDocument(compiled));
    auto* read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(compiled));
    EXPECT_TRUE(read->IsCompiled());
    // The member is read directly, since GetScript would be empty for a compiled book with a
    // program too.
    EXPECT_EQ(read->m_strScript, QString());
    read->ExternalRelease();

    // A source stream whose script (narrow form, 38 bytes) begins with the bytes of the tag.
    m_doc->m_bCompileOnSave = false;
    const QString plain = Path(QStringLiteral("plain.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(plain));
    const QByteArray rest = contentsOf(plain).mid(4); // after the empty script FF FE FF 00
    const QByteArray text = QByteArray("\x03\x99\x19", 3) + QByteArray(35, 'a');
    const QString lookAlike = Path(QStringLiteral("lookalike.zsh"));
    // 0x26 is 38, the length byte of a narrow string, and 3 + 35 bytes of text follow it. The
    // stream therefore opens with 26 03 99 19, just as a compiled book does, and differs from it
    // only from the fifth byte on. Four matching bytes must not be enough to call a book compiled.
    writeContents(lookAlike, QByteArray(1, '\x26') + text + rest);
    read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(lookAlike));
    EXPECT_FALSE(read->IsCompiled());
    EXPECT_TRUE(read->m_strScript.endsWith(QString(35, u'a')));
    // The three leading characters are checked by count only: 38 less the 35 letters.
    EXPECT_EQ(read->m_strScript.size(), 38);
    read->ExternalRelease();
}

// Damages one good stream in several ways and expects the same answer to each: the open fails,
// exactly one message appears and no half-read page stays in the book.
TEST_F(SheetTest, DamagedAndHostileStreamsAreRefusedWithAMessage)
{
    NewBook();
    fill(m_doc);
    const QString path = Path(QStringLiteral("good.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(path));
    const QByteArray good = contentsOf(path);
    ASSERT_FALSE(good.isEmpty());

    std::vector<std::pair<const char*, QByteArray>> bad;
    // The cuts run from an empty stream, through one that ends inside the script's string header,
    // to one that lacks just its last byte. The casts give the list a single element type.
    for (qsizetype cut : {qsizetype(0), qsizetype(3), good.size() / 3, good.size() / 2, good.size() - 1})
        bad.emplace_back("truncated", good.left(cut));
    QByteArray otherClass = good;
    // The replacement is as long as the original name, so the stored name length still fits and
    // the class name is the only thing wrong.
    otherClass.replace("CSheetPage", "CSheetPagX");
    bad.emplace_back("unknown class", otherClass);
    QByteArray otherSchema = good;
    const qsizetype at = otherSchema.indexOf("CCell6");
    ASSERT_GT(at, 4);
    // A class is introduced by FF FF, a schema word, a length word and the name. Four bytes before
    // the name is thus the low byte of the schema, which turns from 6 into 7. The assertion above
    // also catches a name that was not found, where indexOf gives -1.
    otherSchema[at - 4] = 7; // the schema word before the name's length
    bad.emplace_back("other schema", otherSchema);
    QByteArray hugeCount = good;
    // The first page's class header is the first FF FF 06 00 in the stream, and the count of pages
    // is the word right before it. Were the header not found, the result would be -3 and the next
    // assertion would stop the test.
    const qsizetype pages = hugeCount.indexOf(QByteArray("\xFF\xFF\x06\x00", 4)) - 2; // the pages' count
    ASSERT_GT(pages, 0);
    hugeCount[pages] = '\xFF';
    hugeCount[pages + 1] = '\xFF';
    // In the archive's count format a word of FF FF says that a 32-bit count follows. These bytes,
    // low one first, make 0x7FFFFFFF, or 2147483647 pages, far more than the stream can hold.
    hugeCount.insert(pages + 2, QByteArray("\xFF\xFF\xFF\x7F", 4));
    bad.emplace_back("huge count", hugeCount);

    for (const auto& [what, bytes] : bad) {
        // Cleared on each pass, so that the count below belongs to this case alone.
        m_messages.clear();
        const QString file = Path(QStringLiteral("bad.zsh"));
        writeContents(file, bytes);
        auto* read = new CSheetDoc;
        EXPECT_FALSE(read->OnOpenDocument(file)) << what << " " << bytes.size();
        EXPECT_EQ(m_messages.size(), 1) << what; // the user learns it once
        EXPECT_TRUE(read->m_pages.empty()) << what;
        read->ExternalRelease();
    }
}

namespace {

// A book's stream as the writer makes it, with its pages written by `pages`.
QByteArray contentsWith(CSheetDoc* doc, const std::function<void(CArchive&)>& pages)
{
    // Follows the book writer's layout field by field, leaving only the pages to the caller. It
    // has to change together with the stored form; the "no reference" case below fails when the
    // two drift apart.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar << doc->m_strScript;
    WriteSheetFont(ar, doc->m_defaultFont);
    ar << DWORD(0) << DWORD(1) << DWORD(0xFFFFFFFF) << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0);
    pages(ar);
    ar << DWORD(0) << DWORD(0);
    doc->m_buttonBar.Serialize(ar);
    return bytes;
}

} // namespace

// Puts the same pointer into the book's structure twice, writes the stream and takes the pointer
// out again, which yields a stream with a back reference where a new object belongs. Each such
// stream must be refused whole.
TEST_F(SheetTest, AStreamThatRefersBackToAnObjectReadIsDamage)
{
    // The archive writes an object it meets again as a reference back to it: here a cell, a row
    // and a page that a damaged file names twice. Read as two owners, they would be freed twice.
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->m_value = COleVariant(LONG(1));
    CRow* row = page->m_rows[0];
    const auto onePage = [&](CArchive& ar) {
        ar.WriteCount(1);
        ar.WriteObject(page);
    };
    std::vector<std::pair<const char*, QByteArray>> cases;
    row->m_cells.push_back(row->m_cells[0]);
    cases.emplace_back("a cell twice", contentsWith(m_doc, onePage));
    // The second pointer is removed as soon as the bytes are made. Left in place, the test's own
    // book would hold the cell twice when it is freed; the same goes for the row below.
    row->m_cells.pop_back();
    page->m_rows.push_back(row);
    cases.emplace_back("a row twice", contentsWith(m_doc, onePage));
    page->m_rows.pop_back();
    cases.emplace_back("a page twice", contentsWith(m_doc, [&](CArchive& ar) {
                           ar.WriteCount(2);
                           ar.WriteObject(page);
                           ar.WriteObject(page);
                       }));
    // The control case: the same builder with nothing doubled must load, which shows that the
    // refusals come from the reference and not from the hand-made stream.
    cases.emplace_back("no reference", contentsWith(m_doc, onePage));

    for (const auto& [what, bytes] : cases) {
        m_messages.clear();
        const QString file = Path(QStringLiteral("twice.zsh"));
        writeContents(file, bytes);
        auto* read = new CSheetDoc;
        // The label is a plain char pointer, so it is turned into a string to compare the text and
        // not the addresses.
        const bool whole = std::string(what) == "no reference";
        EXPECT_EQ(read->OnOpenDocument(file), whole) << what;
        EXPECT_EQ(m_messages.size(), whole ? 0 : 1) << what;
        EXPECT_EQ(read->m_pages.size(), whole ? 1u : 0u) << what;
        read->DeleteContents();
        read->ExternalRelease();
    }
}

// Works at the edge of what a page can hold. The script counts from 1 and the page from 0, so
// Cell(65535, 3) is row 65534, column 2: the last row there is.
TEST_F(SheetTest, NoCellPastTheLastRowAndTheLastRowSurvivesASave)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    ASSERT_TRUE(Run(QStringLiteral("Sheet1.Cell(65535, 3).Value = 7 : Dim x")));
    // Past the last row or column a page can hold, a range reads as empty, and changes through
    // it are refused before anything changes.
    EXPECT_EQ(ErrorOf(QStringLiteral("x = IsEmpty(Sheet1.Cell(70000, 1).Value)")), 0);
    EXPECT_EQ(Text(QStringLiteral("x")), QStringLiteral("True"));
    // The statements reach past the edge in different ways: wholly outside, one row too far at
    // 65536, a range that starts inside at 65530 and ends outside, and one column too far at
    // 16385. The array of two starts in the very last cell, so its second value has no place. An
    // inserted row would push the filled last row out.
    for (const char* statement :
         {"Sheet1.Cell(70000, 1).Value = 1", "Sheet1.Cell(65536, 1).BackColor = 255",
          "Sheet1.Cell(70000, 1).RowHeight = 30", "Sheet1.Range(1, 70000, 1, 70001).MergeCells = True",
          "Sheet1.Range(1, 65530, 2, 65536).Value = 1", "Sheet1.Cell(1, 16385).Value = 1",
          "Sheet1.Cell(65535, 16384).Value = Array(1, 2)", "Sheet1.GroupRows 65530, 10, 0", "Sheet1.InsertRow 1",
          "Sheet1.InsertRow"})
        EXPECT_EQ(ErrorOf(QString::fromLatin1(statement)), 10000) << statement;
    EXPECT_EQ(page->m_rows.size(), size_t(CSheetPage::kMaxRows));
    // The page's row count is kept apart from the rows that hold cells: it stays 100 although
    // m_rows reaches the last row.
    EXPECT_EQ(page->m_nRows, 100);
    EXPECT_EQ(page->GetRowCellCount(CSheetPage::kMaxRows - 1), 3);
    // Row 70000 is index 69999. Cut to 16 bits it would become 4463, so a cell there would mean
    // that a refused write had landed in another row.
    EXPECT_EQ(page->GetCell(0, 70000 - 1 - 65536), nullptr);

    // The last row's keys do not wrap: undo takes back exactly the cells it changed.
    const int last = CSheetPage::kMaxRows - 1;
    // The colour goes over three columns, of which only column 2 has a cell. Undo must therefore
    // remove the cells that were made for the colour and give the existing one its old style back.
    page->SetBkColor(QRect(0, last, 3, 1), 0x0000FF, true);
    m_doc->m_undo.Undo(m_doc);
    EXPECT_EQ(page->GetCell(0, last), nullptr);
    ASSERT_NE(page->GetCell(2, last), nullptr);
    EXPECT_EQ(page->GetCell(2, last)->m_wInterior, kNoStyle);
    EXPECT_EQ(page->GetCell(0, last & 0xFFFF), nullptr);

    // The whole file round trip: saved, read (from a copy the book does not hold), saved again,
    // the same bytes.
    const QString first = Path(QStringLiteral("rows.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(first));
    const QString copy = Path(QStringLiteral("rows-copy.zsh"));
    ASSERT_TRUE(QFile::copy(first, copy));
    auto* read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(copy));
    expectSame(m_doc, read);
    // GetCellValue takes the row first, whereas GetCell takes the column first.
    EXPECT_EQ(vbs::toStr(read->GetCurrentPage()->GetCellValue(last, 2)), QStringLiteral("7"));
    const QString second = Path(QStringLiteral("rows2.zsh"));
    ASSERT_TRUE(read->OnSaveDocument(second));
    // Only the Contents streams are compared, not the storage files around them.
    EXPECT_EQ(contentsOf(second), contentsOf(first));
    read->ExternalRelease();
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

// A save must not replace a good file with one that the reader would refuse. The test saves once,
// makes the book unreadable, saves to the same path again and expects a failure, one message and
// the old bytes.
TEST_F(SheetTest, ASaveThatWouldNotReadBackKeepsTheFile)
{
    NewBook();
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->m_value = COleVariant(LONG(1));
    const QString path = Path(QStringLiteral("kept.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(path));
    // Makes this path the book's own, so the second save goes over the file the book already has.
    // FALSE keeps it off the recent files list.
    m_doc->SetPathName(path, FALSE);
    const QByteArray before = contentsOf(path);

    // A row past what a page can hold, made beneath the script's checks, cannot be read back.
    page->GetCellGrow(QPoint(0, CSheetPage::kMaxRows))->m_value = COleVariant(LONG(2));
    m_messages.clear();
    // The cell just made is in row index 65535, one past the last valid index, 65534.
    EXPECT_FALSE(m_doc->OnSaveDocument(path));
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_EQ(contentsOf(path), before);
    auto* read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(path));
    EXPECT_EQ(read->GetCurrentPage()->GetCellValue(0, 0), COleVariant(LONG(1)));
    read->ExternalRelease();
}

// Stores a source book as an item of a project file, opens it from there, and then writes a
// compiled copy next to the source. The manager is given a bare file name, so the redirect rule
// set up here is what leads it to the test's folder.
TEST_F(SheetTest, BooksInsideAProjectFile)
{
    NewBook();
    fill(m_doc);
    const QString source = Path(QStringLiteral("item.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(source));
    const QString project = Path(QStringLiteral("project.zpr"));
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(project, kCreate, &root), S_OK);
    // Books are found in the test's folder.
    struct Host final : CRedirectHost {
        QString file;
        QString RedirectFileName() const override { return file; }
    } host;
    host.file = Path(QStringLiteral("redirect.txt"));
    QFile rules(host.file);
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    rules.write((QStringLiteral("*.zsh = ") + m_dir.path() + u'\n').toUtf8());
    rules.close();
    CRedirect::SetHost(&host);
    // Reset follows each change of host, so that rules taken from the previous host do not stay in
    // force.
    CRedirect::Reset();
    // The redirect host is global and points at a local object. A destructor clears it even when
    // an ASSERT leaves the test early, and since restore is declared after host, it runs while
    // host still exists.
    struct Restore {
        ~Restore()
        {
            CRedirect::SetHost(nullptr);
            CRedirect::Reset();
        }
    } restore;
    CSheetManager manager;
    // The section call keeps the part after the last slash, here item.zsh.
    ASSERT_TRUE(manager.SaveSheetToStorage(root.get(), source.section(u'/', -1)));
    root->Commit(STGC_DEFAULT);
    // The project was created with exclusive sharing, so it is committed and released before the
    // book is opened out of it.
    root.reset();
    auto* read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(project + QStringLiteral("#item.zsh")));
    // The item was saved from a source book, yet inside the project it is stored compiled.
    EXPECT_TRUE(read->IsCompiled());
    expectSame(m_doc, read);
    read->ExternalRelease();
    // A compiled copy beside the source; the source stays as it was.
    const QString target = Path(QStringLiteral("copy.zsc"));
    EXPECT_TRUE(manager.SheetSaveCompiled(source, target));
    EXPECT_EQ(contentsOf(target).left(4), QByteArray("\x26\x03\x99\x19", 4));
    EXPECT_EQ(contentsOf(source).left(3), QByteArray("\xFF\xFE\xFF", 3));
}

// The project's search reads a book's program: its hits name the book's file; a compiled book
// shows none, and a book that is not there is reported as missing.
TEST_F(SheetTest, TheProjectSearchReadsTheProgramOfASourceBook)
{
    // Turns each callback into one line of text, so that a single list comparison checks the hits,
    // their order and the absence of any others.
    struct Recorder : FIND_IN_FILES {
        QStringList lines;
        void OnSearchItem(const QString&) override {}
        void OnMatch(const FIND_IN_FILES_RESULT& r) override
        {
            lines << QStringLiteral("%1 %2 %3:%4").arg(r.name).arg(r.itemKind).arg(r.line).arg(r.column);
        }
        void OnItemNotFound(const QString& name) override { lines << QStringLiteral("missing ") + name; }
    } search;
    search.pattern = QStringLiteral("Итого");
    NewBook();
    m_doc->m_strScript = QStringLiteral("' программа\r\nИтого = 1");
    const QString source = Path(QStringLiteral("find.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(source));
    m_doc->m_bCompileOnSave = true;
    ASSERT_TRUE(m_doc->OnSaveDocument(Path(QStringLiteral("find.zsc"))));
    m_doc->m_bCompileOnSave = false;

    CSheetManager manager;
    manager.FindInFiles(source, search);
    manager.FindInFiles(Path(QStringLiteral("find.zsc")), search);
    manager.FindInFiles(Path(QStringLiteral("gone.zsh")), search);
    // The line and column count from 0: the word stands at the start of the program's second line,
    // hence 1:0. The compiled book adds nothing between the two entries, not even a report that it
    // was not found.
    EXPECT_EQ(search.lines, (QStringList{source + QStringLiteral(" 2 1:0"),
                                         QStringLiteral("missing ") + Path(QStringLiteral("gone.zsh"))}));
}

// Opens one file in two documents. The second still loads, but its title is marked and it does not
// take the modified flag, even in edit mode.
TEST_F(SheetTest, ABookAnotherWindowHoldsOpensReadOnly)
{
    NewBook();
    const QString path = Path(QStringLiteral("held.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(path)); // this book keeps the file open for writing
    auto* second = new CSheetDoc;
    ASSERT_TRUE(second->OnOpenDocument(path));
    second->SetPathName(path, FALSE);
    EXPECT_TRUE(second->GetTitle().endsWith(QStringLiteral(" [RO]")));
    second->m_bEditMode = true;
    second->SetModifiedFlag(TRUE);
    EXPECT_FALSE(second->IsModified());
    second->ExternalRelease();
}

// A book closed by its script lets go of its file at once, though its window closes later:
// the same script can open the file again for writing.
TEST_F(SheetTest, ABookClosedByItsScriptFreesItsFile)
{
    CSheetManager manager;
    auto* hidden = static_cast<CSheetDoc*>(manager.OpenSheet2(QString(), 0, nullptr));
    ASSERT_NE(hidden, nullptr);
    const QString path = Path(QStringLiteral("closed.zsh"));
    hidden->SaveAs(path);
    ASSERT_EQ(hidden->GetPathName(), path);
    // The book may be gone after this, so hidden is not used again.
    hidden->Close();
    auto* again = new CSheetDoc;
    ASSERT_TRUE(again->OnOpenDocument(path));
    again->SetPathName(path, FALSE);
    // Had the closed book kept its hold on the file, this title would carry the mark that the test
    // above expects.
    EXPECT_FALSE(again->GetTitle().endsWith(QStringLiteral(" [RO]"))) << qPrintable(again->GetTitle());
    again->ExternalRelease();
}

// The stored form of a small book, byte for byte: a change of the layout (a field added, moved
// or widened) fails here before it reaches users' files; the bytes read back as the book.
TEST_F(SheetTest, TheStoredFormOfASmallBookStaysByteForByte)
{
    // Lower-case hex, two digits a byte, the form toHex produces. The values a new book starts
    // with, such as its default font and its 100 rows, are stored too, so changing a default fails
    // here just as a change of the layout does.
    static const char kGolden[] =
        "fffeff192700200067006f006c00640065006e000d000a00440069006d0020004c006100730074004500720072006f00"
        "72000d000a003c0000000f0000e800000000a00000000000000000000000cc00417269616c0000000000000000000000"
        "0000000000000000000000000000000000000100000001000000ffffffff000000000000000000000000000000000100"
        "ffff06000a0043536865657450616765fffeff06530068006500650074003100fffeff061b0438044104420420003100"
        "64000000640000000b00000036073101000000007f378d01000000000000000000000000000000000000000000000000"
        "0000000000000000000000000100640000000400160000001600000016000000000000000300ffff0600040043526f77"
        "0200ffff060006004343656c6c36fffeff00fffeff0020000000ffff000008000a000000180442043e0433043e040082"
        "0800000000000000000000000000000000000580fffeff00fffeff002200ffffffff0000060039300000000000000082"
        "0800000000000000000000000000000000000380020000000580fffeff093f043e04340441043a04300437043a043004"
        "fffeff053d00420031002a0032002000ffffffff00000000008208000000000000000000000000000000000003800200"
        "0580fffeff00fffeff002000ffffffff0281000000820800000000000000000000000000000000000580fffeff00fffe"
        "ff002000ffffffff810000000082080000000000000000000000000000000000000000000100000000003c0000000f00"
        "00e801000000a00000000000000000000000cc00417269616c0000000000000000000000000000000000000000000000"
        "0000000000000000000000000000";
    NewBook(QStringLiteral("' golden"));
    CSheetPage* page = m_doc->GetCurrentPage();
    page->GetCellGrow(QPoint(0, 0))->SetString(QStringLiteral("Итого"));
    page->GetCellGrow(QPoint(0, 0))->SetTextEffects(1, 1, m_doc);
    // A raw currency count in ten-thousandths: 12345 stands for 1.2345.
    page->GetCellGrow(QPoint(1, 0))->SetCurrency(COleCurrency::FromInt64(12345));
    page->GetCellGrow(QPoint(1, 1))->m_strFormula = QStringLiteral("=B1*2");
    page->GetCellGrow(QPoint(1, 1))->m_strTip = QStringLiteral("подсказка");
    // Two columns by one row, starting at column 0, row 2; the cell at that corner is the master
    // checked below.
    page->MergeCells(0, 2, 2, 1);
    page->SetColWidth(0, 100, false);
    page->SetRowHeight(3, 0, false);
    const QString path = Path(QStringLiteral("golden.zsh"));
    ASSERT_TRUE(m_doc->OnSaveDocument(path));
    const QByteArray bytes = contentsOf(path);
    // On a mismatch the whole new stream is printed in the same hex form, ready to be compared
    // with the constant.
    EXPECT_EQ(bytes.toHex(), QByteArray(kGolden)) << bytes.toHex().toStdString();

    auto* read = new CSheetDoc;
    ASSERT_TRUE(read->OnOpenDocument(path));
    const CSheetPage* back = read->GetCurrentPage();
    ASSERT_NE(back->GetCell(1, 1), nullptr);
    EXPECT_EQ(back->GetCell(0, 0)->GetText(), QStringLiteral("Итого"));
    EXPECT_EQ(back->GetCell(1, 1)->m_strFormula, QStringLiteral("=B1*2"));
    EXPECT_TRUE(back->GetCell(0, 2)->IsMaster());
    EXPECT_EQ(back->ColWidth(0), 100);
    read->DeleteContents();
    read->ExternalRelease();
}
