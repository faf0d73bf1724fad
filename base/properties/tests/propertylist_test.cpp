// The property list over a test object: rows from the object's type information, every kind of
// property edited in place, through the drop-down or a dialog, and written back through IDispatch
// by the active view; with no active view nothing reaches the object.
#include "base/properties/dispproperty.h"
#include "base/properties/propertylist.h"
#include "base/properties/typeprops.h"
#include "base/ui/appdata.h"
#include "base/ui/tests/uitest.h"
#include "platform/com/dispatchmap.h"
#include "platform/com/errorinfo.h"
#include "platform/com/olefont.h"
#include "platform/com/olepicture.h"
#include "platform/ui/dlgtemplate.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QAbstractScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

int MulDivRound(int a, int b, int c)
{
    return (a * b + c / 2) / c;
}

const IID IID_IShape = {0x5A1E0001, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr DISPID kCaption = 1, kWidth = 2, kVisible = 3, kLineStyle = 4, kBackColor = 5, kCount = 6, kCell = 7,
                 kParent = 8;

// An object with a property of every kind the list edits.
class CShape : public CCmdTarget {
public:
    CShape()
    {
        EnableAutomation();
        FONTDESC fd{sizeof(FONTDESC), const_cast<LPOLESTR>(u"Arial"), CY{100000, 0}, 400, 204, FALSE, FALSE, FALSE};
        void* font = nullptr;
        OleCreateFontIndirect(&fd, IID_IDispatch, &font);
        // Takes over the reference that OleCreateFontIndirect returned, so no further release is
        // needed here.
        m_font.attach(static_cast<IDispatch*>(font));
    }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    // Static, so that the fixture can get the type information without an object. The map is built
    // once, on the first call.
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IShape"), IID_IShape);
            // The declared types decide the rows: OLE_COLOR and OLE_LINESTYLE give a LONG its
            // colour or line style editor. Cell takes an index, Parent returns an object and
            // Refresh is a method, so these three must get no row.
            DispatchMapBuilder<CShape>(m)
                .property(u"Caption", kCaption, &CShape::GetCaption, &CShape::SetCaption)
                .doc(QStringLiteral("Текст\r\nнадписи"), 12)
                .property(u"Width", kWidth, &CShape::GetWidth, &CShape::SetWidth)
                .property(u"Visible", kVisible, &CShape::GetVisible, &CShape::SetVisible)
                .property(u"LineStyle", kLineStyle, &CShape::GetLineStyle, &CShape::SetLineStyle)
                .userType(u"OLE_LINESTYLE")
                .asVariable()
                .property(u"BackColor", kBackColor, &CShape::GetBackColor, &CShape::SetBackColor)
                .userType(u"OLE_COLOR")
                .property(u"Font", DISPID_FONT, &CShape::GetFont, &CShape::SetFont)
                .userType(u"IFontDisp")
                .property(u"Picture", DISPID_PICTURE, &CShape::GetPicture, &CShape::SetPicture)
                .asVariable()
                .readOnly(u"Count", kCount, &CShape::GetCount)
                .readOnly(u"Cell", kCell, &CShape::GetCell, {u"Index"})
                .readOnly(u"Parent", kParent, &CShape::GetParent)
                .method(u"Refresh", 9, &CShape::Refresh);
            return m;
        }();
        return map;
    }

    QString GetCaption() { return m_caption; }
    void SetCaption(const QString& s)
    {
        m_caption = s;
        ++m_writes;
    }
    LONG GetWidth() { return m_width; }
    void SetWidth(LONG n)
    {
        // Refuses before anything is stored or counted: after -5 a width of 120 is still 120 and
        // m_writes has not moved.
        if (n < 0)
            AfxThrowOleDispatchException(1, QStringLiteral("Ширина не может быть меньше нуля"));
        m_width = n;
        ++m_writes;
    }
    bool GetVisible() { return m_visible; }
    void SetVisible(bool b)
    {
        m_visible = b;
        ++m_writes;
    }
    LONG GetLineStyle() { return m_lineStyle; }
    void SetLineStyle(LONG n)
    {
        m_lineStyle = n;
        ++m_writes;
    }
    LONG GetBackColor() { return m_backColor; }
    void SetBackColor(LONG n)
    {
        m_backColor = n;
        ++m_writes;
    }
    // A COM caller owns the pointer it is given, so the getters hand out a reference of their own
    // and the member keeps its one.
    static IDispatch* handOut(const ComPtr<IDispatch>& p)
    {
        IDispatch* out = nullptr;
        p.copyTo(&out);
        return out;
    }
    IDispatch* GetFont() { return handOut(m_font); }
    void SetFont(IDispatch* f)
    {
        m_font = f;
        ++m_writes;
    }
    IDispatch* GetPicture() { return handOut(m_picture); }
    void SetPicture(IDispatch* p)
    {
        m_picture = p;
        ++m_writes;
    }
    LONG GetCount() { return 3; }
    QString GetCell(LONG) { return {}; }
    IDispatch* GetParent() { return nullptr; }
    void Refresh() {}

    QString m_caption = QStringLiteral("Итого");
    LONG m_width = 120;
    bool m_visible = true;
    LONG m_lineStyle = 1;
    LONG m_backColor = 0x00C0FFEE;
    ComPtr<IDispatch> m_font, m_picture;
    // Raised by each setter that accepts a value, so even a write of an unchanged value would
    // show.
    int m_writes = 0;
};

// The view that writes each announced change to its object, as the designers do.
class ShapeView : public CView {
public:
    // Not owned; activateView sets it before the view can receive a change.
    CShape* m_object = nullptr;
    std::vector<DISPID> m_changes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PROPERTY_CHANGED) {
            // Noted before the write is tried, so a change that the object then refuses is in the
            // list too.
            m_changes.push_back(DISPID(wParam));
            // lParam carries the row itself, which already holds the new value; wParam carried its
            // DISPID.
            extSetProperty(m_object, reinterpret_cast<CSingleProperty*>(lParam));
            return 0;
        }
        return CView::WindowProc(message, wParam, lParam);
    }
};

class PropertyListTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(260, 240);
        ASSERT_TRUE(m_list.Create(m_window.get(), 508));
        m_list.widget()->setGeometry(0, 0, 260, 240);
        m_window->show();
        ComPtr<ITypeInfo> ti;
        ASSERT_EQ(CShape::dispatchMap().GetTypeInfo(&ti), S_OK);
        // The type information gives names, kinds and descriptions but no values. The name column
        // is measured once the rows exist, and the values are then read from the object row by
        // row.
        extEnumPropertiesList(ti, &m_list);
        m_list.CalcNamePartWidth();
        for (int i = 0; i < m_list.GetCount(); ++i)
            extGetProperty(&m_shape, m_list.GetProperty(i));
        m_boxes = {};
        // Collects the texts and answers OK at once, so that no modal box stops the test. The
        // earlier hook is kept for TearDown.
        m_oldHook = AfxSetMessageBoxHook([this](const QString& text, UINT, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The hook captured this fixture, so it must be gone before the fixture is.
        AfxSetMessageBoxHook(m_oldHook);
        // The view and the frame are members of the fixture; the application data must not go on
        // referring to them after the test.
        extGetAppData()->ActivateView(nullptr, FALSE);
        // The rows are dropped while the window that holds the list still exists.
        m_list.ResetContent();
        m_window.reset();
        UiTest::TearDown();
    }

    // A frame with the view active, as the designers stand while the user edits.
    void activateView()
    {
        m_frame.Attach(new QWidget); // the frame deletes its window
        // Unlike the frame's window, the view's widget stays owned by the fixture.
        m_viewWidget = std::make_unique<QWidget>();
        m_view.Attach(m_viewWidget.get());
        m_view.m_object = &m_shape;
        m_frame.SetActiveView(&m_view);
        extGetAppData()->ActivateView(&m_frame, TRUE);
    }

    // Rows are sorted by name, so tests find them by name and not by position. An unknown name
    // records a failure and gives -1.
    int rowOf(const QString& name)
    {
        for (int i = 0; i < m_list.GetCount(); ++i)
            if (m_list.GetProperty(i)->m_strName == name)
                return i;
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    CSingleProperty* select(const QString& name)
    {
        m_list.SetCurSel(rowOf(name));
        return m_list.GetProperty(m_list.GetCurSel());
    }
    // setText clears Qt's modified flag, so it is set again to look like typing. The EN_KILLFOCUS
    // notice then makes the list take the text, as when the user leaves the editor.
    void type(const QString& text)
    {
        m_list.Editor()->setText(text);
        m_list.Editor()->setModified(true);
        m_list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROP_EDITOR, EN_KILLFOCUS), LPARAM(m_list.Editor()));
    }
    // Opens the drop-down as a click on the row's button does, marks an entry and confirms it with
    // Enter. `index` is the position in the list, which need not equal the value it stands for.
    void choose(int index)
    {
        m_list.OnButtonClick(m_list.ButtonRect().bottom() + 1);
        ASSERT_NE(m_list.DropDown(), nullptr);
        m_list.DropDown()->setCurrentRow(index);
        QTest::keyClick(m_list.DropDown(), Qt::Key_Return);
    }

    std::unique_ptr<QWidget> m_window, m_viewWidget;
    CPropertyList m_list;
    // Declared before the view that points to it, so it is destroyed after the view.
    CShape m_shape;
    ShapeView m_view;
    CFrameWnd m_frame;
    std::vector<QString> m_boxes;
    MessageBoxHook m_oldHook;
};

// The button of the selected row follows the mouse: leaving it while it is held cancels the
// press, a right press ends it as a release over it would, and keys wait meanwhile.
TEST_F(PropertyListTest, TheRowsButtonFollowsTheMouse)
{
    select("Visible");
    auto* area = qobject_cast<QAbstractScrollArea*>(m_list.widget());
    ASSERT_TRUE(area);
    // Mouse events go to the viewport, where the rows are drawn; the keys below go to the scroll
    // area itself.
    QWidget* rows = area->viewport();
    const QRect button = m_list.ButtonRect();
    ASSERT_TRUE(button.isValid());
    QTest::mousePress(rows, Qt::LeftButton, {}, button.center());
    // Two button widths to the left is well outside the button. Coming back before the release
    // must not revive the press.
    QTest::mouseMove(rows, button.center() - QPoint(button.width() * 2, 0));
    QTest::mouseMove(rows, button.center());
    QTest::mouseRelease(rows, Qt::LeftButton, {}, button.center());
    // The drop-down may not have been created yet or may exist hidden; both count as not opened.
    EXPECT_TRUE(!m_list.DropDown() || !m_list.DropDown()->isVisible()) << "left the button: cancelled";

    if (m_list.DropDown())
        m_list.DropDown()->hide();
    const int row = m_list.GetCurSel();
    // The left button stays down from here on, so the Down key and the right press both arrive
    // during a held press.
    QTest::mousePress(rows, Qt::LeftButton, {}, button.center());
    QTest::keyClick(area, Qt::Key_Down);
    EXPECT_EQ(m_list.GetCurSel(), row) << "keys wait while the button is held";
    QTest::mousePress(rows, Qt::RightButton, {}, button.center());
    ASSERT_NE(m_list.DropDown(), nullptr) << "a right press ends the press";
    EXPECT_TRUE(m_list.DropDown()->isVisible());
}

TEST_F(PropertyListTest, RowsComeFromTheTypeInformation)
{
    // Sorted by name; no row for an object result, an indexed property or a method.
    QStringList names;
    for (int i = 0; i < m_list.GetCount(); ++i)
        names << m_list.GetProperty(i)->m_strName;
    EXPECT_EQ(names, (QStringList{"BackColor", "Caption", "Count", "Font", "LineStyle", "Picture", "Visible", "Width"}));

    struct Expect {
        const char* name;
        int kind;
        bool locked;
        VARTYPE vt;
        const char* text;
        int button;
    };
    // Locked rows refuse typing: Count is read-only, LineStyle is set from its list and Picture
    // from its dialog. Visible has a drop-down yet still accepts text, and Font has a dialog and
    // does too.
    const Expect table[] = {
        {"BackColor", pkColor, false, VT_I4, "&H00C0FFEE&", pbDots},
        {"Caption", pkPlain, false, VT_BSTR, "Итого", pbNone},
        {"Count", pkPlain, true, VT_I4, "3", pbNone},
        {"Font", pkFont, false, VT_DISPATCH, "Arial", pbDots},
        {"LineStyle", pkLineStyle, true, VT_I4, "1 - zmLineNormal", pbDropDown},
        {"Picture", pkPicture, true, VT_DISPATCH, "(None)", pbDots},
        {"Visible", pkBoolean, false, VT_BOOL, "True", pbDropDown},
        {"Width", pkPlain, false, VT_I4, "120", pbNone},
    };
    for (const Expect& e : table) {
        SCOPED_TRACE(e.name);
        const CSingleProperty* p = m_list.GetProperty(rowOf(QString::fromUtf8(e.name)));
        EXPECT_EQ(p->m_nKind, e.kind);
        EXPECT_EQ(p->m_bTextLocked, e.locked);
        EXPECT_EQ(p->m_varValue.vt, e.vt);
        EXPECT_EQ(p->GetDisplayText(), QString::fromUtf8(e.text));
        EXPECT_EQ(p->GetButtonKind(), e.button);
    }
    const CSingleProperty* caption = m_list.GetProperty(rowOf("Caption"));
    EXPECT_EQ(caption->m_strDescription, QStringLiteral("Текст\r\nнадписи"));
    EXPECT_EQ(caption->m_dwHelpContext, 12u);

    // Reading again: unchanged values report no change, but the display text is cleared.
    CSingleProperty* width = m_list.GetProperty(rowOf("Width"));
    // A display text takes precedence over the value, so a stale one would hide the real width
    // until the next read clears it.
    width->m_strDisplayText = QStringLiteral("stale");
    EXPECT_FALSE(extGetProperty(&m_shape, width));
    EXPECT_TRUE(width->m_strDisplayText.isEmpty());
    // Changed behind the list's back; the next read must notice the difference from the stored
    // 120.
    m_shape.m_width = 7;
    EXPECT_TRUE(extGetProperty(&m_shape, width));
    EXPECT_EQ(width->GetDisplayText(), "7");
}

TEST_F(PropertyListTest, EveryKindIsWrittenBackThroughTheView)
{
    activateView();

    select("Caption");
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("Итого"));
    type(QStringLiteral("Всего по счёту"));
    EXPECT_EQ(m_shape.m_caption, QStringLiteral("Всего по счёту"));
    EXPECT_FALSE(m_list.Editor()->isVisible()); // hidden once the text is taken

    select("Width");
    type(QStringLiteral("12abc")); // leading digits, the type stays
    EXPECT_EQ(m_shape.m_width, 12);
    EXPECT_EQ(m_list.GetProperty(rowOf("Width"))->m_varValue.vt, VT_I4);

    select("Visible");
    // The Boolean choices are True, then False, so entry 1 clears the flag.
    choose(1);
    EXPECT_FALSE(m_shape.m_visible);

    select("LineStyle");
    // Position and value differ here: entry 8 stands for line style 27.
    choose(8);
    EXPECT_EQ(m_shape.m_lineStyle, 27);
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("27 - zmLineDouble"));

    select("BackColor");
    type(QStringLiteral("&H8A123456&")); // the top byte is masked off
    EXPECT_EQ(m_shape.m_backColor, 0x00123456);
    extPropertyDialogs().chooseColor = [](COLORREF& c) {
        EXPECT_EQ(c, 0x00123456u);
        c = RGB(0x11, 0x22, 0x33);
        return true;
    };
    m_list.OnButtonClick(0);
    // RGB puts red in the lowest byte, so 0x11, 0x22, 0x33 becomes 0x00332211.
    EXPECT_EQ(m_shape.m_backColor, 0x00332211);
    EXPECT_EQ(m_list.GetProperty(rowOf("BackColor"))->GetDisplayText(), QStringLiteral("&H00332211&"));

    // The font dialog changes the font object itself.
    select("Font");
    extPropertyDialogs().chooseFont = [](LOGFONT& lf) {
        EXPECT_EQ(lf.FaceName(), QStringLiteral("Arial"));
        // A negative height means character height without internal leading. At 96 pixels per
        // inch, 10 points give (10 * 96 + 36) / 72 = 13, so lfHeight is -13.
        EXPECT_EQ(lf.lfHeight, -MulDivRound(10, AfxScreenLogPixelsY(), 72));
        EXPECT_EQ(lf.lfCharSet, 204);
        lf.SetFaceName(QStringLiteral("DejaVu Sans"));
        lf.lfHeight = -MulDivRound(14, AfxScreenLogPixelsY(), 72);
        lf.lfWeight = FW_BOLD;
        return true;
    };
    m_list.OnButtonClick(0);
    // The DISPIDs are those of the standard font object: 0 is the name, 2 the size and 3 bold.
    EXPECT_EQ(extGetDispPropertyString(m_shape.m_font, 0), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(extGetDispPropertyLong(m_shape.m_font, 2), 14);
    EXPECT_TRUE(extGetDispPropertyBool(m_shape.m_font, 3));
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("DejaVu Sans"));

    // A picture from a file; a missing file and a file that is no picture each say so.
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("logo.bmp"));
    QImage(8, 8, QImage::Format_RGB32).save(good, "BMP");
    const QString bad = dir.filePath(QStringLiteral("note.bmp"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    select("Picture");
    QString file;
    extPropertyDialogs().choosePictureFile = [&file](QString& name) {
        name = file;
        return true;
    };
    file = good;
    m_list.OnButtonClick(0);
    ASSERT_TRUE(m_shape.m_picture);
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("(Picture)"));
    // The missing file comes first and the unreadable one second; the messages below are expected
    // in that order.
    for (const QString& failing : {dir.filePath(QStringLiteral("none.bmp")), bad}) {
        file = failing;
        m_list.OnButtonClick(0);
    }
    EXPECT_EQ(m_boxes, (std::vector<QString>{QStringLiteral("Файл не найден"),
                                             QStringLiteral("Невозможно загрузить картинку из файла")}));
    EXPECT_TRUE(m_shape.m_picture); // failures announce nothing
    // Backspace in the read-only editor removes the picture.
    QTest::keyClick(m_list.Editor(), Qt::Key_Backspace);
    EXPECT_FALSE(m_shape.m_picture);
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("(None)"));

    // BackColor appears twice, typed and then chosen, and Picture twice, loaded and then removed.
    // The font is missing because its object was altered in place and the property itself was
    // never assigned.
    EXPECT_EQ(m_view.m_changes, (std::vector<DISPID>{kCaption, kWidth, kVisible, kLineStyle, kBackColor, kBackColor,
                                                     DISPID_PICTURE, DISPID_PICTURE}));
    SavePicture(m_window.get(), QStringLiteral("propertylist"));
}

// With no active view a change stays in the row: nothing reaches the object.
// A value the object refuses is dropped without a word, unless the view asked beforehand for a
// message: that one is shown at the next refusal, and once.
TEST_F(PropertyListTest, ARefusedValueShowsOnlyTheMessageAskedFor)
{
    activateView();
    select("Width");
    // The object throws on a negative width; the exception must end in the write, with the old
    // width kept and no message box.
    type(QStringLiteral("-5"));
    EXPECT_EQ(m_shape.m_width, 120);
    EXPECT_TRUE(m_boxes.empty());

    constexpr UINT kMessage = 41052;
    extSetExceptionCode(kMessage);
    type(QStringLiteral("8")); // taken: the message waits
    EXPECT_EQ(m_shape.m_width, 8);
    EXPECT_TRUE(m_boxes.empty());
    // The first refusal since the message was asked for uses it up, so -7 below adds no second
    // box.
    type(QStringLiteral("-6"));
    EXPECT_EQ(m_boxes, std::vector<QString>{AfxLoadString(kMessage)});
    type(QStringLiteral("-7"));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_shape.m_width, 8);
}

TEST_F(PropertyListTest, WithoutActiveViewNothingIsWritten)
{
    select("Caption");
    type(QStringLiteral("Другое"));
    select("Visible");
    choose(1);
    // The rows hold the new values although the object was never told. Checking m_writes as well
    // as the caption would reveal even a write that changed nothing.
    EXPECT_EQ(m_list.GetProperty(rowOf("Caption"))->m_varValue.ToString(), QStringLiteral("Другое"));
    EXPECT_EQ(m_list.GetProperty(rowOf("Visible"))->m_varValue.boolVal, VARIANT_FALSE);
    EXPECT_EQ(m_shape.m_writes, 0);
    EXPECT_EQ(m_shape.m_caption, QStringLiteral("Итого"));
}

TEST_F(PropertyListTest, DropDownAndEditorKeys)
{
    activateView();
    // The drop-down reports a choice more than once (Enter, then losing the focus): applied once.
    select("LineStyle");
    choose(4);
    // Repeats by hand the notice for the choice just made. The view must still have recorded a
    // single change.
    m_list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROP_DROPDOWN, LBN_SELCHANGE), LPARAM(m_list.DropDown()));
    EXPECT_EQ(m_view.m_changes.size(), 1u);
    EXPECT_EQ(m_shape.m_lineStyle, 23);
    // Escape closes without a choice; Backspace in a list row only restores its text.
    m_list.OnButtonClick(0);
    // Entry 0 is not the current choice, so taking it by mistake would change the line style from
    // 23.
    m_list.DropDown()->setCurrentRow(0);
    QTest::keyClick(m_list.DropDown(), Qt::Key_Escape);
    EXPECT_EQ(m_shape.m_lineStyle, 23);
    m_list.Editor()->setText(QStringLiteral("x"));
    QTest::keyClick(m_list.Editor(), Qt::Key_Backspace);
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("23 - zmLineDash"));
    EXPECT_EQ(m_view.m_changes.size(), 1u);

    // Enter announces once and the editor comes back on the same row with the stored value.
    select("Width");
    // The leading zeros show that the editor is refilled from the stored number, 99, and not from
    // the typed text.
    m_list.Editor()->setText(QStringLiteral("0099"));
    m_list.Editor()->setModified(true);
    QTest::keyClick(m_list.Editor(), Qt::Key_Return);
    // The editor comes back through a posted message, so the queue has to run before its state is
    // checked.
    AfxPumpPostedMessages();
    EXPECT_EQ(m_shape.m_width, 99);
    // One change from LineStyle above and one from Width: Enter and the loss of focus that follows
    // must not both announce.
    EXPECT_EQ(m_view.m_changes.size(), 2u);
    EXPECT_TRUE(m_list.Editor()->isVisible());
    EXPECT_EQ(m_list.Editor()->text(), QStringLiteral("99"));
    // Escape drops typed text.
    m_list.Editor()->setText(QStringLiteral("5"));
    m_list.Editor()->setModified(true);
    QTest::keyClick(m_list.Editor(), Qt::Key_Escape);
    // Leaving the editor would normally take modified text; after Escape it must find nothing to
    // take.
    m_list.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_PROP_EDITOR, EN_KILLFOCUS), LPARAM(m_list.Editor()));
    EXPECT_EQ(m_shape.m_width, 99);
}

TEST(SingleProperty, TextsAndChoices)
{
    struct Case {
        int kind;
        COleVariant value;
        const char* text;
        int choice;
    };
    // An unknown value has a text of its own but may still give an index: 22 as a line style gives
    // 0, while 9 as a page print gives 9. Data type 11 gives 7 although the list has five entries,
    // so callers cannot assume that GetChoiceIndex lies within GetChoices.
    const Case cases[] = {
        {pkLineStyle, COleVariant(LONG(22)), "Unknown value", 0},
        {pkLineStyle, COleVariant(LONG(3)), "3 - zmLineBold", 3},
        {pkDataType, COleVariant(LONG(11)), "11 - Boolean", 7},
        {pkDataType, COleVariant(LONG(3)), "3 - Long", 0},
        {pkAlign, COleVariant(LONG(2)), "2 - Center", 2},
        {pkPagePrint, COleVariant(LONG(9)), "Unknown value", 9},
        {pkColor, COleVariant(), "", 0},
        {pkColor, COleVariant(LONG(-1)), "&HFFFFFFFF&", 0},
        {pkPlain, COleVariant(COleDateTime(0.0)), "", 0},
        {pkPlain, COleVariant::Null(), "", 0},
        {pkBoolean, COleVariant(false), "False", 1},
        {pkFont, COleVariant(), "(Font)", 0},
        {pkPicture, COleVariant(LONG(0)), "(None)", 0},
        {pkCustom, COleVariant(2.5), "2,5", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSingleProperty p(QStringLiteral("P"), 1);
        p.m_nKind = c.kind;
        p.m_varValue = c.value;
        EXPECT_EQ(p.GetDisplayText(), QString::fromUtf8(c.text));
        EXPECT_EQ(p.GetChoiceIndex(), c.choice);
    }
    CSingleProperty dataType(QStringLiteral("T"), 1);
    dataType.m_nKind = pkDataType;
    EXPECT_EQ(dataType.GetChoices().size(), 5); // "11 - Boolean" is shown, never offered
    // Entry 4 is the last of the five choices and stores the value 8, not its position.
    ASSERT_TRUE(dataType.ApplyChoice(4));
    EXPECT_EQ(dataType.m_varValue.lVal, 8);

    // Typed colours.
    struct Colour {
        const char* text;
        LONG before, after;
    };
    // Hexadecimal input loses its top byte, so 8A123456 becomes 123456, while decimal 4294967295
    // keeps all 32 bits. Without a digit, as in "&X12" or an empty text, the old value 5 stays.
    const Colour colours[] = {{"&H123456&", 0, 0x123456},
                              {"  &h8A123456", 0, 0x123456},
                              {"4294967295", 0, LONG(0xFFFFFFFF)},
                              {"&X12", 5, 5},
                              {"", 5, 5},
                              {"255xyz", 0, 255}};
    for (const Colour& c : colours) {
        CSingleProperty p(QStringLiteral("C"), 1);
        p.m_nKind = pkColor;
        p.m_varValue = c.before;
        p.SetFromText(QString::fromLatin1(c.text));
        EXPECT_EQ(p.m_varValue.lVal, c.after) << c.text;
        // The type must stay VT_I4 whether or not the text could be read.
        EXPECT_EQ(p.m_varValue.vt, VT_I4);
    }
    // A date emptied by the user becomes 0.0 and shows nothing; a string row takes the text.
    CSingleProperty date(QStringLiteral("D"), 1);
    // Starts from a real date, so that the empty text has something to clear; the value must
    // remain a date afterwards.
    date.m_varValue = COleDateTime(2026, 12, 14, 0, 0, 0);
    date.SetFromText(QString());
    EXPECT_EQ(date.m_varValue.vt, VT_DATE);
    EXPECT_EQ(date.GetDisplayText(), QString());
}

TEST(TypeProperties, Conversions)
{
    VARIANT v{};
    // 0x12 contains the bit 0x02, so the flag reads as true; the last argument inverts the result.
    extBoolFlagToVariant(&v, 0x12, 0x02, false);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    extBoolFlagToVariant(&v, 0x12, 0x02, true);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    extLongToVariant(&v, 42);
    EXPECT_EQ(extVariantToString(&v), QStringLiteral("42"));
    // Text that is no number converts to 0 and to false instead of raising an error.
    COleVariant text(QStringLiteral("не число"));
    EXPECT_EQ(extVariantToLong(&text), 0);
    EXPECT_EQ(extVariantToBool(&text), VARIANT_FALSE);
}

} // namespace
