// Pictures of the grids with Russian, Ukrainian and English texts (also written to
// pictures/<name>.png in the test's build folder, for a look), and the windowless picture of a
// grid's shape, each checked by what it shows.
#include "base/grids/tests/gridfixture.h"

#include "base/grids/griddraw.h"
#include "base/ui/appdata.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace {

struct Texts {
    const char* lang;
    QStringList captions;
    QStringList names;
    QString kinds;
};

const Texts kTexts[] = {
    {"rus",
     {QStringLiteral("Счёт"), QStringLiteral("Контрагент"), QStringLiteral("Сумма"), QStringLiteral("Дата"),
      QStringLiteral("Оплачено"), QStringLiteral("Вид операции")},
     {QStringLiteral("ООО «Ромашка»"), QStringLiteral("ИП Щукин Ю. Э."), QStringLiteral("Банк «Восход»")},
     QStringLiteral("Приход|Расход|Перемещение")},
    {"ukr",
     {QStringLiteral("Рахунок"), QStringLiteral("Контрагент"), QStringLiteral("Сума"), QStringLiteral("Дата"),
      QStringLiteral("Сплачено"), QStringLiteral("Вид операції")},
     {QStringLiteral("ТОВ «Їжачок»"), QStringLiteral("ФОП Ґудзь Є. І."), QStringLiteral("Банк «Південь»")},
     QStringLiteral("Надходження|Витрата|Переміщення")},
    {"eng",
     {QStringLiteral("Account"), QStringLiteral("Counterparty"), QStringLiteral("Amount"), QStringLiteral("Date"),
      QStringLiteral("Paid"), QStringLiteral("Operation")},
     {QStringLiteral("Daisy Ltd"), QStringLiteral("J. Smith & Sons"), QStringLiteral("Sunrise Bank")},
     QStringLiteral("Receipt|Payment|Transfer")},
};

class PictureGrid : public CGridControl3 {
public:
    using CGridControl::CalcHeaderWidth;
    using CGridControl::SetupSizes;
};

class GridPictureTest : public GridTest {};

TEST_F(GridPictureTest, GridsInThreeLanguages)
{
    for (const Texts& t : kTexts) {
        ASSERT_TRUE(LoadUiLibraries(t.lang));
        m_window = std::make_unique<QWidget>();
        m_window->resize(560, 260);
        PictureGrid grid;
        grid.m_nFixedColumns = 1;
        grid.m_nGridStyle = GS_SHOWEDITORALWAYS;
        for (int c = 0; c < 6; ++c)
            grid.SetCaption(c, t.captions[c]);
        const int rows = 9;
        for (int r = 0; r < rows; ++r) {
            grid.SetType({0, r}, gctLabel);
            grid.SetValue({0, r}, COleVariant(QStringLiteral("%1.%2").arg(50 + r % 3).arg(r + 1)));
            grid.SetType({1, r}, gctSelector);
            grid.SetValue({1, r}, COleVariant(t.names[r % 3]));
            grid.SetType({2, r}, gctEditor);
            grid.SetDataType({2, r}, VT_CY);
            grid.SetFormat({2, r}, QStringLiteral("#,00(g)(-r)"));
            COleVariant amount;
            amount.vt = VT_CY;
            amount.cyVal.int64 = (r % 4 == 3 ? -1 : 1) * LONGLONG(12345670 + 1111 * r) * (r + 1);
            grid.SetValue({2, r}, amount);
            grid.SetAlignment({2, r}, gaRight);
            grid.SetType({3, r}, gctDate);
            grid.SetValue({3, r}, COleVariant(COleDateTime(2024, 3, 1 + r, 0, 0, 0)));
            grid.SetType({4, r}, gctCheck);
            grid.SetValue({4, r}, COleVariant(r % 2 == 0));
            grid.SetAlignment({4, r}, gaCenter);
            grid.SetType({5, r}, gctCombo);
            grid.SetItems({5, r}, t.kinds);
            grid.SetValue({5, r}, COleVariant(LONG(1 + r % 3)));
        }
        grid.SetBackColor({2, 4}, RGB(255, 255, 200));
        grid.SetNewSize({6, rows});
        Show(grid, QRect(5, 5, 550, 250));
        grid.FitAllColumnsWidthByHeaderOrContents();
        Click(grid, Centre(grid, {1, 2}));
        QApplication::processEvents();
        EXPECT_TRUE(SavePicture(m_window.get(), QStringLiteral("grid_%1").arg(QLatin1String(t.lang))));
        // Each column is as wide as its caption at least, the click made its cell the current
        // one, and the coloured cell shows its colour beside its right-aligned amount.
        const QFontMetrics metrics(grid.Viewport()->font());
        for (int c = 0; c < 6; ++c)
            EXPECT_GE(grid.GetColumnWidth(c), metrics.horizontalAdvance(t.captions[c])) << t.lang << " " << c;
        EXPECT_EQ(grid.m_ptEdit, QPoint(1, 2));
        const QImage shot = grid.Viewport()->grab().toImage();
        const QRect yellow = grid.GetCellRect({2, 4});
        EXPECT_EQ(shot.pixelColor(yellow.left() + 3, yellow.center().y()), QColor(255, 255, 200)) << t.lang;
        EXPECT_EQ(shot.pixelColor(grid.GetCellRect({2, 5}).left() + 3, grid.GetCellRect({2, 5}).center().y()),
                  GridColor(grid.m_clrBack))
            << t.lang;

        // A two-row record grid with a selection, and an empty grid.
        grid.m_nRowsPerRecord = 2;
        grid.SetNewSize({6, 8});
        grid.SetRowSelection(1);
        QApplication::processEvents();
        EXPECT_TRUE(SavePicture(m_window.get(), QStringLiteral("grid_records_%1").arg(QLatin1String(t.lang))));
        const QImage records = grid.Viewport()->grab().toImage();
        EXPECT_NE(records, shot) << t.lang;
        grid.SetNewSize({6, 0});
        QApplication::processEvents();
        EXPECT_TRUE(SavePicture(m_window.get(), QStringLiteral("grid_empty_%1").arg(QLatin1String(t.lang))));
        // No rows: nothing of a cell is drawn where the rows were.
        const QImage empty = grid.Viewport()->grab().toImage();
        EXPECT_NE(empty.pixelColor(yellow.left() + 3, yellow.center().y()), QColor(255, 255, 200)) << t.lang;
        grid.DestroyWindow();
    }
    ASSERT_TRUE(LoadUiLibraries("rus"));
}

class WindowlessTest : public GridTest {
protected:
    // The picture of a grid of `columns` x `rows` in a rectangle of the given size.
    QImage Picture(PictureGrid& grid, int columns, int rows, QSize size, int leftHeader)
    {
        grid.SetupSizes();
        grid.m_sizeGrid = {columns, rows};
        grid.m_nLeftHeaderWidth = leftHeader;
        grid.CreateWindowlessInfo();
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        const QRect rect(QPoint(0, 0), size);
        grid.DrawWindowlessControl(&painter, rect);
        grid.DrawWindowlessScrollBars(&painter, rect);
        painter.end();
        image.save(QStringLiteral("pictures/windowless_%1x%2.png").arg(columns).arg(rows));
        return image;
    }
};

TEST_F(WindowlessTest, ColumnsAre50PixelsWithTheFixedLineAfterTheLeftHeader)
{
    QDir().mkpath(QStringLiteral("pictures"));
    PictureGrid grid;
    const QImage image = Picture(grid, 3, 4, QSize(400, 300), 30);
    const int y = grid.m_nTopHeaderHeight + grid.m_nRowHeight / 2;
    EXPECT_EQ(image.pixelColor(30, y), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(80, y), GridColor(grid.m_clrLines));
    EXPECT_EQ(image.pixelColor(130, y), GridColor(grid.m_clrLines));
    EXPECT_EQ(image.pixelColor(180, y), QColor(0, 0, 0)); // the table's right border
    EXPECT_EQ(image.pixelColor(55, y), GridColor(grid.m_clrBack));
    // Right of the last column: the caption-coloured area.
    EXPECT_EQ(image.pixelColor(250, y), GridColor(grid.m_clrCaption));
    EXPECT_NE(image.pixelColor(5, 5), QColor(Qt::magenta));
}

TEST_F(WindowlessTest, OnlyTheBarsThatThePictureNeedsAreDrawn)
{
    QDir().mkpath(QStringLiteral("pictures"));
    const int bar = GridScrollBarExtent();
    PictureGrid grid;
    // Wide enough, too low: only the vertical bar, the whole height.
    QImage image = Picture(grid, 3, 40, QSize(300, 200), 30);
    const QColor face = GridColor(GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(image.pixelColor(300 - bar / 2, 199 - bar / 2), GridColor(grid.m_clrBack));
    EXPECT_EQ(image.pixelColor(300 - bar - 1, 100), face); // the line left of the strip
    EXPECT_NE(image.pixelColor(100, 200 - bar - 1), face); // no horizontal bar

    // No rows: the empty text on the caption colour; a horizontal bar for the wide columns.
    image = Picture(grid, 10, 0, QSize(300, 120), 30);
    EXPECT_EQ(image.pixelColor(3, 3), GridColor(extGetCaptionColor()));
    EXPECT_EQ(image.pixelColor(150, 120 - bar - 1), face);
    EXPECT_NE(image.pixelColor(300 - bar - 1, 10), face);
}

} // namespace
