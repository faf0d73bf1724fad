// A control of the class store on a dialog: the tests' counter (base/addins/tests/testcontrol.cpp,
// "ZemvikTest.Counter": property Value, method Add, event Changed) placed in the designer, sized,
// saved, read back and run, its property set by the script and its events reaching the script's
// procedures.
#include "base/properties/propertylist.h"
#include "base/properties/singleproperty.h"
#include "base/properties/typeprops.h"
#include "dialogs/items/activexitem.h"
#include "dialogs/tests/designertesting.h"
#include "dialogs/tests/dialogtesting.h"
#include "platform/com/classregistry.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/profilestore.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

constexpr CLSID kCounter{0x5e1c0a10, 0x7e57, 0x4c7a, {0x8c, 0x01, 0, 0, 0, 0, 0, 1}};

class HostedControlTest : public DesignerTest {
protected:
    void SetUp() override
    {
        DesignerTest::SetUp();
        // The library's class record, as its registration writes it.
        CProfileStore& store = GetMachineProfile();
        const QString id = GuidToString(kCounter);
        const QString value = QString::fromUtf16(kDefaultValueEntry);
        ASSERT_TRUE(store.WriteProfileString(ClassIdKey(kCounter), value, QStringLiteral("Счётчик")));
        ASSERT_TRUE(store.WriteProfileString(ClassIdKey(kCounter, QStringLiteral("InprocServer32")), value,
                                             QString::fromUtf8(ZEM_TEST_CONTROL)));
        ASSERT_TRUE(store.WriteProfileString(ClassesKey(QStringLiteral("ZemvikTest.Counter\\CLSID")), value, id));
    }
    void TearDown() override
    {
        CDialogDoc::ChooseControlHook() = nullptr;
        DesignerTest::TearDown();
    }
    // Places a control of the class named `progId` as the user would through the insert-control
    // dialog; null when nothing was inserted.
    CDlgActiveX* place(const QString& progId, const DlgRect& rect, const QString& name)
    {
        CDialogDoc::ChooseControlHook() = [progId](GUID& clsid) {
            return SUCCEEDED(CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(progId.utf16()), &clsid));
        };
        auto* item = static_cast<CDlgActiveX*>(doc->InsertItem(kindActiveX, rect));
        if (item)
            item->m_strName = name;
        return item;
    }
    static LONG value(IDispatch* item)
    {
        COleDispatchDriver d(item, false);
        LONG v = -1;
        d.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &v, reinterpret_cast<const BYTE*>(VTS_NONE));
        return v;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(HostedControlTest, DesignedControlIsSizedListedSavedAndReadBack)
{
    // A class the store does not know inserts nothing.
    EXPECT_EQ(place(QStringLiteral("ZemvikTest.Nothing"), {10, 10, 60, 30}, QStringLiteral("x")), nullptr);

    CDlgActiveX* item = place(QStringLiteral("ZemvikTest.Counter"), {10, 10, 60, 30}, QStringLiteral("Cnt1"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->Control(), nullptr);
    EXPECT_EQ(item->GetTypeName(), QStringLiteral("Counter"));

    // The script editor's events and the designer's properties come from the control.
    QComboBox events;
    item->EnumEvents(&events);
    ASSERT_EQ(events.count(), 1);
    EXPECT_EQ(events.itemText(0), QStringLiteral("Changed"));
    // The property pane lists the item's members and the control's, and reads the control's
    // through the item.
    CPropertyList list;
    item->EnumProperties(&list);
    CSingleProperty* valueRow = nullptr;
    bool hasLeft = false;
    for (int i = 0; i < list.GetCount(); ++i) {
        hasLeft = hasLeft || list.GetProperty(i)->m_strName == QStringLiteral("Left");
        if (list.GetProperty(i)->m_strName == QStringLiteral("Value"))
            valueRow = list.GetProperty(i);
    }
    EXPECT_TRUE(hasLeft);
    ASSERT_NE(valueRow, nullptr);
    EXPECT_TRUE(extGetProperty(item, valueRow));
    EXPECT_EQ(valueRow->m_varValue.vt, VT_I4);
    // Names the item does not know go to the control; its own members win.
    IDispatch* dispatch = item->GetItemDispatch();
    COleDispatchDriver d(dispatch, false);
    LPOLESTR names[] = {const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Value"))};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 1);
    static const BYTE longArg[] = VTS_I4;
    d.InvokeHelper(1, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, longArg, LONG(5));
    EXPECT_EQ(value(dispatch), 5);
    // The designer draws the control's own content.
    const auto picture = [item] {
        QImage image(80, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        item->DrawDesign(painter, QRect(0, 0, 80, 40), QFont());
        return image;
    };
    const QImage five = picture();
    d.InvokeHelper(1, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, longArg, LONG(6));
    EXPECT_NE(picture(), five);
    d.InvokeHelper(1, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, longArg, LONG(5));
    LONG left = 0;
    d.InvokeHelper(DISPID(0x80010030), DISPATCH_PROPERTYGET, VT_I4, &left, reinterpret_cast<const BYTE*>(VTS_NONE));
    EXPECT_EQ(left, 10);
    names[0] = const_cast<LPOLESTR>(reinterpret_cast<const OLECHAR*>(u"Nothing"));
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_MEMBERNOTFOUND);
    dispatch->Release();

    // Sized smaller than the counter allows: the item takes the counter's own size.
    DlgRect small{10, 10, 12, 12};
    item->SetRectFromDesigner(small, -1);
    EXPECT_EQ(item->m_rectPixels[2] - item->m_rectPixels[0], 40);
    EXPECT_EQ(item->m_rectPixels[3] - item->m_rectPixels[1], 20);
    EXPECT_GT(item->m_rect.width(), 2);
    ASSERT_NE(item->ControlWindow(), nullptr);
    EXPECT_EQ(item->ControlWindow()->size(), QSize(40, 20));

    // The counter has no property page: the designer says so.
    EXPECT_TRUE(item->OnCmdMsg(CDlgActiveX::ID_CONTROL_PROPERTIES, CN_COMMAND, nullptr));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("Этот элемент ActiveX не поддерживает работу\nсо страницами свойств."));

    // Saved, the counter's state is in the file; read back, it starts from it.
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("counter.zdg"))));
    auto* read = new CDialogDoc;
    ASSERT_TRUE(read->OnOpenDocument(path(QStringLiteral("counter.zdg"))));
    auto* again = dynamic_cast<CDlgActiveX*>(read->FindItemByName(QStringLiteral("Cnt1")));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsEqualGUID(again->m_clsid, kCounter));
    EXPECT_EQ(again->m_state, QByteArray("\0\0\0\5", 4));
    EXPECT_EQ(again->m_rectPixels[2] - again->m_rectPixels[0], 40);
    EXPECT_EQ(again->GetTypeName(), QStringLiteral("Counter"));
    // Loaded only to run, it makes no control before the run.
    EXPECT_EQ(again->Control(), nullptr);
    read->ExternalRelease();
}

TEST_F(HostedControlTest, RunningControlTakesTheScriptsValuesAndCallsItsProcedures)
{
    CDlgActiveX* item = place(QStringLiteral("ZemvikTest.Counter"), {10, 10, 60, 30}, QStringLiteral("Cnt1"));
    ASSERT_NE(item, nullptr);
    IDispatch* dispatch = item->GetItemDispatch();
    COleDispatchDriver(dispatch, false)
        .InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4), LONG(3));
    dispatch->Release();
    doc->m_strScript += QStringLiteral("Dim Log\r\n"
                                       "Sub Dialog_OnLoad\r\n"
                                       "  Log = \"start \" & Cnt1.Value & \";\"\r\n"
                                       "  Cnt1.Value = 10\r\n"
                                       "  Cnt1.Add 2\r\n"
                                       "End Sub\r\n"
                                       "Sub Cnt1_Changed(Value)\r\n"
                                       "  Log = Log & Value & \";\"\r\n"
                                       "End Sub\r\n"
                                       "Sub cmdOk_OnClick\r\n"
                                       "  Dialog.Map.Add \"log\", Log\r\n"
                                       "  Dialog.Map.Add \"left\", Cnt1.Left\r\n"
                                       "  Unload vbOk\r\n"
                                       "End Sub\r\n");
    const QString file = path(QStringLiteral("run.zdg"));
    ASSERT_TRUE(doc->OnSaveDocument(file));

    IDispatch* dialog = extGetDialogManager()->CreateDialogWithParams(file, FORM_PARAMS_INFO{});
    ASSERT_NE(dialog, nullptr);
    QString shown;
    playModal([&](QDialog* w) {
        QPushButton* counter = nullptr;
        QPushButton* ok = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            bool number = false;
            b->text().toInt(&number);
            if (number)
                counter = b;
            else if (b->text() == QStringLiteral("OK"))
                ok = b;
        }
        ASSERT_NE(counter, nullptr);
        ASSERT_NE(ok, nullptr);
        shown = counter->text();
        QTest::mouseClick(counter, Qt::LeftButton); // the user's click fires Changed too
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    COleDispatchDriver run(dialog, false);
    LONG result = 0;
    run.InvokeHelper(15, DISPATCH_METHOD, VT_I4, &result, reinterpret_cast<const BYTE*>(VTS_NONE));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, QStringLiteral("12"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("log")), QStringLiteral("start 3;10;12;13;"));
    EXPECT_EQ(mapText(dialog, QStringLiteral("left")), QStringLiteral("10"));
    dialog->Release();
}
