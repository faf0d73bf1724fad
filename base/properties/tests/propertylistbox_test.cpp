// The categorised list: categories opening and closing, yes/no and list choices through the
// drop-down, typed text, dates from the month sheet, the base list's buttons and the move to the
// next setting on Enter.
#include "base/properties/propertylistbox.h"
#include "base/controls/calendar.h"
#include "base/foundation/datetext.h"
#include "base/ui/tests/uitest.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A setting that keeps its text and counts its announced changes.
class Setting : public CPropertyListBoxProperty {
public:
    Setting(const QString& name, int type, const COleVariant& value = {}) : CPropertyListBoxProperty(name, type)
    {
        SetValue(value);
    }
    int m_changing = 0, m_changed = 0;
    QString GetValueText() const override
    {
        if (m_nType == 10)
            return m_varValue.vt == VT_BOOL ? (m_varValue.boolVal ? QStringLiteral("Да") : QStringLiteral("Нет"))
                                            : QString();
        if (m_nType == 11)
            return GetListChoices().split(u'|').value(m_varValue.lVal);
        return m_varValue.vt == VT_EMPTY ? QString() : m_varValue.ToString();
    }
    QString GetListChoices() const override { return QStringLiteral("Приход|Расход|Перемещение|Списание"); }
    bool SetValueText(const QString& text) override
    {
        if (m_varValue.vt == VT_BSTR && m_varValue.ToString() == text)
            return false;
        m_varValue = text;
        return true;
    }
    void OnChanging() override { ++m_changing; }
    void OnChanged() override { ++m_changed; }
    bool GetTextColor(QColor& colour) const override
    {
        colour = m_colour;
        return m_colour.isValid();
    }
    QColor m_colour; // none: the list's own
};

class PropertyListBoxTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(300, 260);
        ASSERT_TRUE(m_list.Create(m_window.get(), 1200));
        m_list.widget()->setGeometry(0, 0, 300, 260);
        m_window->show();
        auto* general = new CPropertyListBoxCategory(QStringLiteral("Общие"));
        general->AddProperty(m_name =
                                 new Setting(QStringLiteral("Наименование"), 0, COleVariant(QStringLiteral("Касса"))));
        general->AddProperty(m_active = new Setting(QStringLiteral("Активен"), 10, COleVariant(LONG(0))));
        general->AddProperty(m_kind = new Setting(QStringLiteral("Вид операции"), 11, COleVariant(LONG(3))));
        m_list.AddCategory(general);
        m_extra = new CPropertyListBoxCategory(QStringLiteral("Дополнительно"), false);
        m_extra->AddProperty(m_file = new Setting(QStringLiteral("Файл"), 7));
        m_extra->AddProperty(new Setting(QStringLiteral("Дата"), 5));
        m_list.AddCategory(m_extra);
        m_oldHook = AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        AfxSetMessageBoxHook(m_oldHook);
        m_list.ResetContent();
        m_window.reset();
        UiTest::TearDown();
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < m_list.GetCount(); ++i)
            out << m_list.GetItem(i)->GetName();
        return out;
    }
    void clickGutter(int row)
    {
        QTest::mouseClick(m_list.widget()->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport")),
                          Qt::LeftButton, {}, m_list.ItemRect(row).topLeft() + QPoint(5, 3));
    }

    std::unique_ptr<QWidget> m_window;
    CPropertyListBox m_list;
    Setting *m_name, *m_active, *m_kind, *m_file;
    CPropertyListBoxCategory* m_extra;
    std::vector<QString> m_boxes;
    MessageBoxHook m_oldHook;
};

TEST_F(PropertyListBoxTest, CategoriesOpenAndClose)
{
    const QStringList closed{"Общие", "Наименование", "Активен", "Вид операции", "Дополнительно"};
    EXPECT_EQ(names(), closed);
    clickGutter(4);
    EXPECT_EQ(names(), closed + QStringList({"Файл", "Дата"}));
    SavePicture(m_window.get(), QStringLiteral("propertylistbox"));
    clickGutter(4);
    EXPECT_EQ(names(), closed);
    // Enter and Space on the selected category toggle it; a click on its name only selects it.
    m_list.SetCurSel(0);
    QTest::keyClick(m_list.widget(), Qt::Key_Return);
    EXPECT_EQ(names(), (QStringList{"Общие", "Дополнительно"}));
    QTest::keyClick(m_list.widget(), Qt::Key_Space);
    EXPECT_EQ(names(), closed);
}

TEST_F(PropertyListBoxTest, ChoicesAndText)
{
    // Yes/no: a value that is not VT_BOOL opens on "Нет"; "Да" stores true.
    m_list.SetCurSel(2);
    m_list.OnButtonClick(m_active, 0);
    ASSERT_NE(m_list.DropDown(), nullptr);
    ASSERT_EQ(m_list.DropDown()->count(), 2);
    EXPECT_EQ(m_list.DropDown()->item(0)->text(), QStringLiteral("Да"));
    EXPECT_EQ(m_list.DropDown()->currentRow(), 1);
    m_list.DropDown()->setCurrentRow(0);
    QTest::keyClick(m_list.DropDown(), Qt::Key_Return);
    EXPECT_EQ(m_active->m_varValue.vt, VT_BOOL);
    EXPECT_EQ(m_active->m_varValue.boolVal, VARIANT_TRUE);
    EXPECT_EQ(m_active->m_changed, 1);
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("Да"));

    // A list value of 3 opens on the fourth entry; the same choice changes nothing.
    m_list.SetCurSel(3);
    m_list.OnButtonClick(m_kind, 0);
    EXPECT_EQ(m_list.DropDown()->currentRow(), 3);
    QTest::keyClick(m_list.DropDown(), Qt::Key_Return);
    EXPECT_EQ(m_kind->m_changing, 1);
    EXPECT_EQ(m_kind->m_changed, 0);
    m_list.OnButtonClick(m_kind, 0);
    m_list.DropDown()->setCurrentRow(1);
    QTest::keyClick(m_list.DropDown(), Qt::Key_Return);
    EXPECT_EQ(m_kind->m_varValue.lVal, 1);
    EXPECT_EQ(m_kind->m_changed, 1);

    // Typed text is taken when the editor loses the focus.
    m_list.SetCurSel(1);
    m_list.Editor()->setText(QStringLiteral("Касса рублёвая"));
    m_list.Editor()->setModified(true);
    m_list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROP_EDITOR, EN_KILLFOCUS), LPARAM(m_list.Editor()));
    EXPECT_EQ(m_name->m_varValue.ToString(), QStringLiteral("Касса рублёвая"));
    EXPECT_EQ(m_name->m_changed, 1);

    // The base list's file button only says what it would do.
    m_list.ToggleCategory(4);
    m_list.SetCurSel(5);
    m_list.OnButtonClick(m_file, 0);
    EXPECT_EQ(m_boxes, (std::vector<QString>{QStringLiteral("Select File")}));
}

// The selected row's button follows the mouse: leaving it while it is held cancels the press, a
// right press ends it as a release over it would, and keys wait meanwhile.
TEST_F(PropertyListBoxTest, TheRowsButtonFollowsTheMouse)
{
    m_list.SetCurSel(3);
    auto* area = qobject_cast<QAbstractScrollArea*>(m_list.widget());
    ASSERT_TRUE(area);
    QWidget* rows = area->viewport();
    const QRect button = m_list.ButtonRect();
    ASSERT_TRUE(button.isValid());
    const auto shown = [this] { return m_list.DropDown() && m_list.DropDown()->isVisible(); };
    QTest::mousePress(rows, Qt::LeftButton, {}, button.center());
    QTest::mouseMove(rows, button.center() - QPoint(button.width() * 2, 0));
    QTest::mouseMove(rows, button.center());
    QTest::mouseRelease(rows, Qt::LeftButton, {}, button.center());
    EXPECT_FALSE(shown()) << "left the button: cancelled";

    QTest::mousePress(rows, Qt::LeftButton, {}, button.center());
    QTest::keyClick(area, Qt::Key_Down);
    EXPECT_EQ(m_list.GetCurSel(), 3) << "keys wait while the button is held";
    QTest::mousePress(rows, Qt::RightButton, {}, button.center());
    EXPECT_TRUE(shown()) << "a right press ends the press";
}

// A row with a text colour of its own shows its value in the editor in that colour; the next row
// without one in the list's.
TEST_F(PropertyListBoxTest, TheEditorTakesTheRowsOwnColour)
{
    m_name->m_colour = QColor(128, 0, 0);
    m_list.SetCurSel(1);
    ASSERT_TRUE(m_list.Editor()->isVisible());
    EXPECT_EQ(m_list.Editor()->palette().color(QPalette::Text), QColor(128, 0, 0));
    m_list.SetCurSel(3);
    EXPECT_EQ(m_list.Editor()->palette().color(QPalette::Text),
              m_list.Editor()->parentWidget()->palette().color(QPalette::Text));
}

// A date row whose value is no date drops the month sheet on today; while the sheet is shown the
// editor takes no typing, and the day chosen with the keys is taken when the editor is left.
TEST_F(PropertyListBoxTest, DateRowsDropTheMonthSheet)
{
    m_list.ToggleCategory(4);
    m_list.SetCurSel(6);
    auto* date = static_cast<Setting*>(m_list.GetItem(6));
    ASSERT_EQ(date->GetName(), QStringLiteral("Дата"));
    auto* area = qobject_cast<QAbstractScrollArea*>(m_list.widget());
    ASSERT_TRUE(area);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, m_list.ButtonRect().center());
    ASSERT_NE(m_list.Calendar(), nullptr);
    QWidget* sheet = m_list.Calendar()->widget();
    EXPECT_TRUE(sheet->isVisible());
    COleDateTime today = COleDateTime::GetCurrentTime();
    today.SetDate(today.GetYear(), today.GetMonth(), today.GetDay());
    EXPECT_EQ(m_list.Editor()->text(), extFormatDateTime(today));
    EXPECT_TRUE(m_list.Editor()->isReadOnly());

    QTest::keyClick(sheet, Qt::Key_Down); // the next day
    COleDateTime next = today + COleDateTimeSpan(1, 0, 0, 0);
    EXPECT_EQ(m_list.Editor()->text(), extFormatDateTime(next));
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(m_list.Editor()->isReadOnly());
    EXPECT_EQ(date->m_changed, 0) << "taken only when the editor is left";
    m_list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROP_EDITOR, EN_KILLFOCUS), LPARAM(m_list.Editor()));
    EXPECT_EQ(date->m_varValue.ToString(), extFormatDateTime(next));
    EXPECT_EQ(date->m_changed, 1);
}

TEST_F(PropertyListBoxTest, EnterMovesToTheNextSetting)
{
    m_list.ToggleCategory(4);
    m_list.m_bNextRow = true;
    m_list.SetCurSel(3);
    QTest::keyClick(m_list.Editor(), Qt::Key_Return);
    AfxPumpPostedMessages();
    EXPECT_EQ(m_list.GetCurSel(), 5); // the category row is skipped
    EXPECT_TRUE(m_list.Editor()->isVisible());
    // At the end nothing moves.
    m_list.SetCurSel(6);
    QTest::keyClick(m_list.Editor(), Qt::Key_Return);
    AfxPumpPostedMessages();
    EXPECT_EQ(m_list.GetCurSel(), 6);
}

TEST(PropertyListBoxRows, ValuesOfSettings)
{
    ASSERT_TRUE(LoadUiLibraries("rus")); // the Boolean choices' words
    CPropertyListBoxProperty flag(QStringLiteral("F"), 10);
    EXPECT_TRUE(flag.SetValueBoolean(false)); // not yet VT_BOOL: made one
    EXPECT_FALSE(flag.SetValueBoolean(false));
    flag.ToggleValueBoolean();
    EXPECT_EQ(flag.m_varValue.boolVal, VARIANT_TRUE);
    EXPECT_EQ(flag.GetListBoxSelection(), 0);
    EXPECT_EQ(flag.FillListBox(), (QStringList{"Да", "Нет"}));

    CPropertyListBoxProperty date(QStringLiteral("D"), 6);
    EXPECT_EQ(date.GetDateTimeValue().GetStatus(), COleDateTime::null);
    date.SetValue(COleVariant(COleDateTime(2026, 12, 14, 0, 0, 0)));
    EXPECT_EQ(date.GetDateTimeValue().GetDay(), 14);

    const std::pair<int, PropertyButtonType> buttons[] = {{5, pbtDropDown}, {6, pbtDropDown},  {7, pbtDots},
                                                          {9, pbtDots},     {11, pbtDropDown}, {13, pbtGlyph3},
                                                          {0, pbtNone}};
    for (auto [type, button] : buttons)
        EXPECT_EQ(CPropertyListBoxProperty(QStringLiteral("x"), type).GetButtonType(), button) << type;
}

} // namespace
