// Typed cells: values shown and edited as text by their type, in the Russian and the English
// locale; combo indexes counted from 1; kinds and value types; colours of negative numbers.
#include "base/grids/tests/gridfixture.h"

namespace {

// Counts the change announcements, so a test can tell a value that was set silently from one that
// was announced.
class Recording : public CGridControl3 {
public:
    int m_changes = 0;
    void OnValueChanged(QPoint) override { ++m_changes; }
};

// VT_CY keeps an amount as a whole number of ten-thousandths: 12345678 is 1234.5678 and -5000 is
// -0.5.
COleVariant Currency(LONGLONG tenThousandths)
{
    COleVariant v;
    v.vt = VT_CY;
    v.cyVal.int64 = tenThousandths;
    return v;
}

class TypedGridTest : public GridTest {
protected:
    // Reads into a fresh variant, so nothing from an earlier read can show through.
    COleVariant Value(QPoint pt)
    {
        COleVariant v;
        m_grid.GetValue(pt, v);
        return v;
    }
    // An editor cell of the value type holding the value.
    void Cell(QPoint pt, VARTYPE vt, const COleVariant& value, const QString& format = QString())
    {
        // The value goes in last, because a change of kind or of value type can reset what the
        // cell holds.
        m_grid.SetType(pt, gctEditor);
        m_grid.SetDataType(pt, vt);
        m_grid.SetFormat(pt, format);
        m_grid.SetValue(pt, value);
    }
    Recording m_grid;
};

TEST_F(TypedGridTest, ValuesConvertToAndFromTextInBothLocales)
{
    // One row covers both directions: value must show as shown in the cell and as editor in the
    // editor, and typed, once set as the cell's text, must be held as stored.
    struct Case {
        LCID lcid;
        VARTYPE vt;
        COleVariant value;
        QString format;
        QString shown;
        QString editor;
        QString typed;
        COleVariant stored;
    };
    // The cell and the editor may differ on purpose. The Russian currency 1234.5678 shows as "1
    // 234,57", rounded by its format, while the editor gets "1234.5678" with all four decimals, so
    // committing it unchanged loses nothing.
    const Case cases[] = {
        {LCID_RUSSIAN,
         VT_I4,
         COleVariant(LONG(-1250)),
         {},
         QStringLiteral("-1250"),
         QStringLiteral("-1250"),
         QStringLiteral("77"),
         COleVariant(LONG(77))},
        {LCID_RUSSIAN, VT_R8, COleVariant(1234.5), QStringLiteral("#,00(g)"), QStringLiteral("1 234,50"),
         QStringLiteral("1 234,50"), QStringLiteral("2,25"), COleVariant(2.25)},
        {LCID_ENGLISH_US,
         VT_R8,
         COleVariant(0.5),
         {},
         QStringLiteral("0.50"),
         QStringLiteral("0.50"),
         QStringLiteral("1.75"),
         COleVariant(1.75)},
        {LCID_RUSSIAN, VT_CY, Currency(12345678), QStringLiteral("#,00(g)"), QStringLiteral("1 234,57"),
         QStringLiteral("1234.5678"), QStringLiteral("99.5"), Currency(995000)},
        {LCID_ENGLISH_US,
         VT_CY,
         Currency(-5000),
         {},
         QStringLiteral("-0.50"),
         QStringLiteral("-0.5"),
         QStringLiteral("-12.25"),
         Currency(-122500)},
        {LCID_RUSSIAN,
         VT_DATE,
         COleVariant(COleDateTime(2024, 3, 5, 0, 0, 0)),
         {},
         QStringLiteral("05/03/2024"),
         QStringLiteral("05.03.2024"),
         QStringLiteral("06.04.2024"),
         COleVariant(COleDateTime(2024, 4, 6, 0, 0, 0))},
        {LCID_ENGLISH_US, VT_DATE, COleVariant(COleDateTime(2024, 3, 5, 0, 0, 0)), QStringLiteral("dd.mm.yyyy"),
         QStringLiteral("05.03.2024"), QStringLiteral("3/5/2024"), QStringLiteral("4/6/2024"),
         COleVariant(COleDateTime(2024, 4, 6, 0, 0, 0))},
        {LCID_RUSSIAN,
         VT_BSTR,
         COleVariant(QStringLiteral("Текст")),
         {},
         QStringLiteral("Текст"),
         QStringLiteral("Текст"),
         QStringLiteral("Інший"),
         COleVariant(QStringLiteral("Інший"))},
    };
    for (const Case& c : cases) {
        // Set before the cell is filled and read, since both the texts shown and the reading of
        // typed text depend on the locale.
        SetUserDefaultLCID(c.lcid);
        const QPoint pt(0, 0);
        // All cases use the same cell, so each one also has to replace the type, format and value
        // left by the one before.
        Cell(pt, c.vt, c.value, c.format);
        // Adds the expected text to a failure message, as the line number alone would not tell
        // which case failed.
        SCOPED_TRACE(c.shown.toStdString());
        EXPECT_EQ(m_grid.GetCellText(pt), c.shown);
        EXPECT_EQ(m_grid.GetCellTextForEditor(pt), c.editor);
        // The editor's own text reads back as the same value.
        m_grid.SetCellText(pt, c.editor);
        // Compares the value and not the text, so a digit lost on the way through the editor would
        // be noticed.
        EXPECT_TRUE(Value(pt) == c.value);
        m_grid.SetCellText(pt, c.typed);
        EXPECT_TRUE(Value(pt) == c.stored);
    }
}

TEST_F(TypedGridTest, DatesTypedInTheEditorFollowTheUsersLocale)
{
    // Records the message boxes; each refused date below must add exactly one text.
    MessageBoxRecorder boxes;
    m_grid.SetNewSize({3, 3});
    m_grid.SetType({1, 1}, gctDate);
    m_grid.SetValue({1, 1}, COleVariant(COleDateTime(2024, 3, 5, 0, 0, 0)));
    // The locale is set before the click, so the editor is loaded with the month first: 5 March
    // becomes "3/5/2024".
    SetUserDefaultLCID(LCID_ENGLISH_US);
    Show(m_grid);
    Click(m_grid, Centre(m_grid, {1, 1}));
    EXPECT_EQ(Edit(m_grid)->text(), QStringLiteral("3/5/2024"));
    // The calendar's text reads back as the day it shows.
    Key(m_grid, Qt::Key_F4);
    // F4 opens the calendar on 5 March, Right goes one day on and Return takes 6 March into the
    // cell.
    Key(m_grid, Qt::Key_Right);
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(COleDateTime(Value({1, 1})), COleDateTime(2024, 3, 6, 0, 0, 0));
    // A Russian date is no English date: refused, the value stays.
    Edit(m_grid)->clear();
    Type(m_grid, QStringLiteral("25.12.2024"));
    Key(m_grid, Qt::Key_Return);
    EXPECT_EQ(boxes.m_texts.size(), 1u);
    EXPECT_EQ(COleDateTime(Value({1, 1})), COleDateTime(2024, 3, 6, 0, 0, 0));

    // A date held by an editor cell is refused the same way.
    m_grid.SetType({0, 0}, gctEditor);
    m_grid.SetDataType({0, 0}, VT_DATE);
    m_grid.SetValue({0, 0}, COleVariant(COleDateTime(2024, 1, 2, 0, 0, 0)));
    // Taken after the cell is prepared, so the comparison below sees only what the refused text
    // does: a value that stays must not be announced as changed.
    const int before = m_grid.m_changes;
    m_grid.SetCellText({0, 0}, QStringLiteral("не дата"));
    // The count runs through the whole test: one box for the date cell above and one for this
    // cell.
    EXPECT_EQ(boxes.m_texts.size(), 2u);
    EXPECT_EQ(COleDateTime(Value({0, 0})), COleDateTime(2024, 1, 2, 0, 0, 0));
    EXPECT_EQ(m_grid.m_changes, before);
}

TEST_F(TypedGridTest, ComboCellsCountTheirItemsFromOne)
{
    const QPoint pt(0, 0);
    m_grid.SetType(pt, gctCombo);
    m_grid.SetItems(pt, QStringLiteral("Да|Нет"));
    // Items are separated by "|" and counted from 1, so 2 picks the second one.
    m_grid.SetValue(pt, COleVariant(LONG(2)));
    EXPECT_EQ(m_grid.GetCellText(pt), QStringLiteral("Нет"));
    m_grid.SetValue(pt, COleVariant(LONG(3))); // beyond the items: dropped
    EXPECT_EQ(Value(pt).lVal, 2);
    m_grid.SetValue(pt, COleVariant(QStringLiteral("1"))); // converted
    EXPECT_EQ(Value(pt).lVal, 1);
    // Zero stands for no item chosen: it is accepted and shows as empty text.
    m_grid.SetValue(pt, COleVariant(LONG(0)));
    EXPECT_EQ(m_grid.GetCellText(pt), QString());

    // The list's 0-based index in, the 1-based value stored, announced.
    m_grid.SetCellData(pt, COleVariant(LONG(0)));
    EXPECT_EQ(Value(pt).lVal, 1);
    // The four SetValue calls above announced nothing; the one change counted comes from
    // SetCellData.
    EXPECT_EQ(m_grid.m_changes, 1);
    COleVariant data;
    // Reading back undoes the shift, so the stored 1 comes out as list index 0.
    m_grid.GetCellData(pt, data);
    EXPECT_EQ(data.lVal, 0);
}

TEST_F(TypedGridTest, KindsAndValueTypesResetValues)
{
    const QPoint pt(1, 1);
    m_grid.SetType(pt, gctEditor);
    m_grid.SetValue(pt, COleVariant(QStringLiteral("остаётся")));
    m_grid.SetType(pt, gctEditor); // the same kind keeps the value
    EXPECT_EQ(m_grid.GetCellText(pt), QStringLiteral("остаётся"));

    // For each kind: the value type right after SetType, the type then asked for, and the type
    // that results. VT_EMPTY in the last place means that the kind does not take the type asked
    // for: a date cell starts as VT_DATE and is left empty by VT_I4.
    struct Case {
        GridCellType type;
        VARTYPE afterSetType;
        VARTYPE asked;
        VARTYPE afterSetDataType;
    };
    const Case cases[] = {
        {gctLabel, VT_BSTR, VT_R8, VT_R8},     {gctSelector, VT_BSTR, VT_BOOL, VT_EMPTY},
        {gctDate, VT_DATE, VT_I4, VT_EMPTY},   {gctButton, VT_EMPTY, VT_I4, VT_EMPTY},
        {gctCheck, VT_BOOL, VT_BOOL, VT_BOOL}, {gctRadio, VT_BOOL, VT_BSTR, VT_EMPTY},
        {gctCombo, VT_I4, VT_I4, VT_I4},
    };
    // The cell begins as an editor and each case names another kind than the one before, so every
    // SetType is a real change and not the value-keeping repeat tested above.
    for (const Case& c : cases) {
        m_grid.SetType(pt, c.type);
        EXPECT_EQ(Value(pt).vt, c.afterSetType) << c.type;
        m_grid.SetDataType(pt, c.asked);
        EXPECT_EQ(Value(pt).vt, c.afterSetDataType) << c.type;
    }
    // A point without a cell is an empty label.
    EXPECT_EQ(m_grid.GetCellType({3, 3}), gctLabel);
    EXPECT_EQ(Value({3, 3}).vt, VT_EMPTY);
    // COLORREF(-1) has all bits set, which RGB() cannot produce, so it cannot be mistaken for a
    // real colour.
    EXPECT_EQ(m_grid.GetCellBkColor({3, 3}), COLORREF(-1));
}

TEST_F(TypedGridTest, BlankZerosAndRedNegatives)
{
    m_grid.m_nGridStyle |= GS_BLANKZEROS;
    Cell({0, 0}, VT_I4, COleVariant(LONG(0)));
    Cell({1, 0}, VT_R8, COleVariant(0.0));
    Cell({2, 0}, VT_CY, Currency(0));
    // Zero is blank in the cell and in the editor alike, whether it is held as a whole number, a
    // floating-point number or a currency.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(m_grid.GetCellText({c, 0}), QString()) << c;
        EXPECT_EQ(m_grid.GetCellTextForEditor({c, 0}), QString()) << c;
    }
    // The "(-r)" in the format turns negative numbers red. The third cell is negative too, but its
    // format lacks that part, so it keeps the green set as its text colour.
    Cell({0, 1}, VT_R8, COleVariant(-3.0), QStringLiteral("#,00(-r)"));
    Cell({1, 1}, VT_CY, Currency(-10000), QStringLiteral("#,00(-r)"));
    Cell({2, 1}, VT_R8, COleVariant(-3.0), QStringLiteral("#,00"));
    m_grid.SetTextColor({2, 1}, RGB(0, 128, 0));
    EXPECT_EQ(m_grid.GetCellForeColor({0, 1}), RGB(255, 0, 0));
    EXPECT_EQ(m_grid.GetCellForeColor({1, 1}), RGB(255, 0, 0));
    EXPECT_EQ(m_grid.GetCellForeColor({2, 1}), RGB(0, 128, 0));
    // A whole-number cell accepts the minus sign and digits; the floating-point cell next to it
    // also accepts a space and a point.
    EXPECT_EQ(QString::fromUtf16(m_grid.GetEditorEnabledChars({0, 0})), QStringLiteral("-0123456789"));
    EXPECT_EQ(QString::fromUtf16(m_grid.GetEditorEnabledChars({1, 0})), QStringLiteral(" -0123456789."));
}

} // namespace
