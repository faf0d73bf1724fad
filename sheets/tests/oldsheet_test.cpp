// Books of the older flat format: a file written here to that format's layout opens as a
// one-page book; damaged and hostile files are refused with a message and no book.
#include "platform/core/archive.h"
#include "sheets/tests/sheetfixture.h"

#include <QBuffer>
#include <QFile>

#include <map>
#include <optional>

namespace {

struct OldCell {
    QString text;
    DWORD back = 0xFFFFFF;
    DWORD style = 0;
    std::array<DWORD, 4> borders{};
    QString tip{};
    std::optional<_charformat> font{};
};

// Writes the older layout: the header fields, the wide default font, no embedded items, the
// sizes, the unused texts and values, then the grid of columns of cells.
class OldWriter {
public:
    OldWriter() : m_buffer(&m_bytes) { m_buffer.open(QIODevice::WriteOnly); }

    QByteArray Write(DWORD columns, DWORD rows, const std::vector<DWORD>& widths, const std::vector<DWORD>& heights,
                     const std::vector<std::optional<std::vector<std::optional<OldCell>>>>& grid)
    {
        CArchive ar(&m_buffer, CArchive::store);
        ar << DWORD(0x4D535331) << columns << rows << DWORD(0) << DWORD(0) << DWORD(7) << DWORD(8) << WORD(9);
        // The default font: the wide 92-byte record.
        ar << DWORD(92) << DWORD(0xE800000F) << DWORD(0) << LONG(200) << LONG(0) << DWORD(0) << BYTE(204) << BYTE(0);
        const QString face = QStringLiteral("Tahoma");
        for (int i = 0; i < 32; ++i)
            ar << WORD(i < face.size() ? face.at(i).unicode() : 0);
        ar << WORD(0);
        // Embedded items: none, or one cell whose attached object is a cell, and so on.
        ar << DWORD(m_nestedItems > 0 ? 1 : 0);
        for (int i = 0; i < m_nestedItems; ++i) {
            Tag(ar, "CCell", 40);
            ar << QString() << DWORD(0xFFFFFF) << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0) << DWORD(0) << QString()
               << WORD(0);
        }
        if (m_nestedItems > 0)
            ar << WORD(0);
        for (int i = 0; i < m_nestedItems; ++i)
            ar << QString() << QString() << static_cast<const VARIANT&>(COleVariant()) << DWORD(0);
        for (const auto* sizes : {&widths, &heights}) {
            ar.WriteCount(DWORD(sizes->size()));
            for (DWORD v : *sizes)
                ar << v;
        }
        for (int i = 0; i < 4; ++i)
            ar << QStringLiteral("unused");
        for (int i = 0; i < 5; ++i)
            ar << DWORD(i);
        ar.WriteCount(DWORD(grid.size()));
        for (const auto& column : grid) {
            if (!column) {
                ar << WORD(0);
                continue;
            }
            Tag(ar, "CColumn", 40);
            ar.WriteCount(DWORD(column->size()));
            for (const auto& cell : *column) {
                if (!cell) {
                    ar << WORD(0);
                    continue;
                }
                Tag(ar, m_cellClass, m_cellSchema);
                WriteCell(ar, *cell);
            }
        }
        return m_bytes;
    }

    // An object tag: a new class with its schema and name, or a class already written.
    void Tag(CArchive& ar, const QByteArray& name, WORD schema)
    {
        if (const auto it = m_classes.find(name); it != m_classes.end()) {
            ar << WORD(0x8000 | it->second);
        } else {
            ar << WORD(0xFFFF) << schema << WORD(name.size());
            ar.Write(name.constData(), UINT(name.size()));
            m_classes[name] = m_next++;
        }
        ++m_next; // the object itself
    }

    void WriteCell(CArchive& ar, const OldCell& cell)
    {
        ar << QString() << cell.back << cell.style;
        for (DWORD b : cell.borders)
            ar << b;
        ar << cell.tip << WORD(cell.font ? 1 : 0);
        if (cell.font)
            ar.Write(&*cell.font, sizeof(_charformat));
        ar << WORD(0); // no attached object
        ar << cell.text << QString() << static_cast<const VARIANT&>(COleVariant()) << DWORD(0);
    }

    QByteArray m_cellClass = "CCell";
    int m_nestedItems = 0;
    WORD m_cellSchema = 40;

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    std::map<QByteArray, WORD> m_classes;
    WORD m_next = 1;
};

_charformat boldArial()
{
    _charformat f;
    f.dwMask = 0xFFFFFFFF;
    f.dwEffects = 1;
    f.yHeight = 240;
    f.crTextColor = 0x0000C0;
    qstrcpy(f.szFaceName, "Arial");
    return f;
}

QByteArray sample(OldWriter& writer)
{
    OldCell plain{QStringLiteral("Приход")};
    OldCell styled{QStringLiteral("12,50"), 0x00FFFF, 3, {1, 0, 0, 2}, QStringLiteral("подсказка"), boldArial()};
    OldCell wrapped{QStringLiteral("две|строки"), 0xFFFFFF, 0x10};
    using Column = std::vector<std::optional<OldCell>>;
    return writer.Write(3, 5, {72 | 0xABCD0000u, 100, 72}, {22, 40},
                        {Column{plain, std::nullopt}, Column{styled, std::nullopt, std::nullopt, std::nullopt, wrapped},
                         std::nullopt});
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST_F(SheetTest, AnOlderBookOpensAsOnePageOfTheCurrentKind)
{
    OldWriter writer;
    const QByteArray bytes = sample(writer);
    const QString path = Path(QStringLiteral("old.MSS"));
    writeFile(path, bytes);

    m_doc = new CSheetDoc;
    ASSERT_TRUE(m_doc->OnOpenDocument(path)) << m_messages.join(u'\n').toStdString();
    m_doc->SetPathName(path);
    EXPECT_EQ(m_doc->GetTitle(), QStringLiteral("old.MSS"));
    EXPECT_TRUE(m_doc->GetPathName().isEmpty()); // saving asks for a new name
    EXPECT_FALSE(m_doc->IsModified());
    ASSERT_EQ(m_doc->m_pages.size(), 1u);
    const CSheetPage* page = m_doc->GetCurrentPage();
    EXPECT_EQ(page->m_strName, QStringLiteral("Sheet1"));
    EXPECT_EQ(m_doc->m_defaultFont.FaceName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(m_doc->m_defaultFont.yHeight, 200);

    // Sizes: only those that differ from the default; the high bits of an element are not part
    // of it.
    EXPECT_EQ(page->m_columnWidths, (std::vector<int>{72, 100}));
    EXPECT_EQ(page->RowHeight(1), 40);

    // Only the cells the columns hold.
    int cells = 0;
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 6; ++r)
            cells += page->GetCell(c, r) != nullptr;
    EXPECT_EQ(cells, 3);

    const CCell6* plain = page->GetCell(0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_value.vt, VT_BSTR);
    EXPECT_EQ(plain->GetText(), QStringLiteral("Приход"));
    EXPECT_EQ(plain->m_wInterior, kNoStyle); // no fill, no lines: no interior at all
    EXPECT_EQ(plain->m_wFont, kNoStyle);

    const CCell6* styled = page->GetCell(1, 0);
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->m_value.vt, VT_BSTR); // a text, not a parsed amount
    EXPECT_EQ(styled->GetText(), QStringLiteral("12,50"));
    EXPECT_EQ(styled->m_strTip, QStringLiteral("подсказка"));
    EXPECT_EQ(styled->GetAlign(), 2); // centred and right: right
    const CInterior* interior = m_doc->GetInterior(styled->m_wInterior);
    ASSERT_NE(interior, nullptr);
    EXPECT_EQ(interior->back, 0x00FFFFu);
    EXPECT_EQ(interior->sides[0].style, 1);
    EXPECT_EQ(interior->sides[1].style, 0);
    EXPECT_EQ(interior->sides[2].style, 0);
    EXPECT_EQ(interior->sides[3].style, 1);
    const CCharFormat& font = m_doc->GetFontFormat(styled->m_wFont);
    EXPECT_EQ(font.FaceName(), QStringLiteral("Arial"));
    EXPECT_EQ(font.yHeight, 240);
    EXPECT_TRUE(font.dwEffects & CCharFormat::CFE_BOLD);
    EXPECT_EQ(styled->GetTextColor(m_doc), 0x0000C0u);

    ASSERT_NE(page->GetCell(1, 4), nullptr);
    EXPECT_TRUE(page->GetCell(1, 4)->IsMultiline());

    // The older file itself is never written.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST_F(SheetTest, DamagedOlderBooksAreRefusedWithAMessage)
{
    std::vector<std::pair<std::string, QByteArray>> cases;
    {
        OldWriter writer;
        const QByteArray good = sample(writer);
        // Every cut of the file.
        for (qsizetype n = 0; n < good.size(); n += 7)
            cases.emplace_back("cut at " + std::to_string(n), good.left(n));
    }
    {
        OldWriter writer;
        writer.m_cellSchema = 41;
        cases.emplace_back("wrong schema", sample(writer));
    }
    {
        OldWriter writer;
        writer.m_cellClass = "CEvil";
        cases.emplace_back("unknown class", sample(writer));
    }
    {
        // Counts far beyond the data: embedded items, and sizes.
        // The item count follows 30 bytes of header fields and the 92-byte font.
        OldWriter writer;
        QByteArray bytes = sample(writer);
        ASSERT_EQ(bytes.mid(122, 6), QByteArray::fromHex("000000000300"));
        QByteArray items = bytes;
        items.replace(122, 4, QByteArray::fromHex("ffffffff"));
        cases.emplace_back("item count", items);
        QByteArray widths = bytes;
        widths.replace(126, 2, QByteArray::fromHex("ffff")).insert(128, QByteArray::fromHex("ffffff7f"));
        cases.emplace_back("width count", widths);
    }
    {
        // Cells nested in each other's attached objects, deeper than any real file: a shallow
        // nesting opens, a deep one is refused before it can exhaust the stack.
        OldWriter shallowWriter;
        shallowWriter.m_nestedItems = 3;
        const QString path = Path(QStringLiteral("nested.mss"));
        writeFile(path, sample(shallowWriter));
        auto* shallow = new CSheetDoc;
        EXPECT_TRUE(shallow->OnOpenDocument(path)) << m_messages.join(u'\n').toStdString();
        shallow->DeleteContents();
        shallow->ExternalRelease();
        OldWriter deepWriter;
        deepWriter.m_nestedItems = 5000;
        cases.emplace_back("nested objects", sample(deepWriter));
    }
    for (const auto& [name, bytes] : cases) {
        const QString path = Path(QStringLiteral("bad.mss"));
        writeFile(path, bytes);
        m_messages.clear();
        auto* doc = new CSheetDoc;
        EXPECT_FALSE(doc->OnOpenDocument(path)) << name;
        ASSERT_EQ(m_messages.size(), 1) << name;
        EXPECT_TRUE(m_messages[0].contains(QStringLiteral("повреждён"))) << name << ": " << m_messages[0].toStdString();
        EXPECT_TRUE(doc->m_pages.empty()) << name;
        doc->DeleteContents();
        doc->ExternalRelease();
    }
}
