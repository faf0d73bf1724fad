// The grid, list view, tree, tab strip, selector, picture and ActiveX items: their records read
// back and written unchanged, hostile records refused before anything is allocated, the grid's
// cell rules and row and column operations, and every kind driven by a script in a running
// dialog, with the user playing the tab strip, the selector, the picture and a grid cell.
#include "dialogs/items/activexitem.h"
#include "dialogs/items/griditem.h"
#include "dialogs/items/imagestream.h"
#include "dialogs/items/listviewitem.h"
#include "dialogs/items/pictureitem.h"
#include "dialogs/items/selectoritem.h"
#include "dialogs/items/tabitem.h"
#include "dialogs/items/treeitem.h"
#include "dialogs/tests/dialogtesting.h"
#include "platform/com/olepicture.h"
#include "platform/core/archive.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <tuple>

namespace {

using DialogItemsTest = DialogTest;

// The bytes of a BMP image of w x h pixels.
QByteArray bitmapBytes(int w, int h)
{
    // Fixed size and a single colour make the bytes depend on w and h alone, so a test can call
    // this again with the same numbers and compare the result with what came back from a file.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Loads the bytes through the platform's picture loader and hands the caller the one reference it
// got, so callers release it once the items have been given the picture. A failed load is reported
// as a test failure and yields null.
IDispatch* pictureOf(const QByteArray& bytes)
{
    IDispatch* picture = nullptr;
    EXPECT_TRUE(SUCCEEDED(OleLoadPictureFromBytes(bytes, IID_IDispatch, reinterpret_cast<void**>(&picture))));
    return picture;
}

// The code of the dispatch exception that `f` raises, or 0.
template <class F>
int codeOf(F&& f)
{
    // Catches only the dispatch exception, so an exception of another type leaves the lambda and
    // fails the test instead of being taken for "no error". A result of 0 means that `f` ran to
    // its end.
    try {
        f();
    } catch (const COleDispatchException& e) {
        return int(e.m_wCode);
    }
    return 0;
}

// Puts an item of type T into the document and names it, which lets the tests and their scripts
// find it again. `kind` and T have to agree: for every type but the ActiveX item the result of
// InsertItem goes through dynamic_cast, and a kind of another class would give null.
template <class T>
T* insert(CDialogDoc* doc, int kind, const DlgRect& rect, const char16_t* name)
{
    T* item = nullptr;
    if constexpr (std::is_same_v<T, CDlgActiveX>) {
        // A hosted control of a class this machine does not have, as a file from elsewhere
        // brings it (the designer would insert none).
        item = new T;
        // This branch goes round InsertItem, so the kind, the owning document and the rectangle
        // are set by hand. The item is also put into the list directly, and that is why the tab
        // order has to be numbered again afterwards.
        item->m_nKind = kind;
        item->m_pDoc = doc;
        item->m_rect = rect;
        item->m_clsid = GUID{0x8e27c92b, 0x1264, 0x101c, {0x8a, 0x2f, 0x04, 0x02, 0x24, 0x00, 0x9c, 0x02}};
        doc->m_items.insert(doc->m_items.begin(), item);
        doc->RenumberTabOrder();
    } else {
        item = dynamic_cast<T*>(doc->InsertItem(kind, rect));
    }
    EXPECT_NE(item, nullptr);
    item->m_strName = QString::fromUtf16(name);
    return item;
}

// One item of each new kind, every one with settings other than its defaults.
CDialogDoc* dialogWithNewKinds()
{
    // The document comes back with one reference that belongs to the caller, who ends it with
    // ExternalRelease. Its items are reached through the document and go with it.
    auto* doc = new CDialogDoc;
    auto* grid = insert<CDlgGrid>(doc, kindGrid, {5, 5, 180, 60}, u"grd");
    grid->SetColumns(4);
    grid->SetRows(40);
    grid->SetFixColumns(1);
    grid->SetSubrows(2);
    grid->SetEmptyString(QStringLiteral("Пусто"));
    grid->SetInherit(false);
    grid->SetDisplayGrid(false);
    auto* tabs = insert<CDlgTab>(doc, kindTab, {5, 65, 180, 120}, u"tabs");
    // A tab item starts with two pages, so AddPage makes the third, which gets the caption "Tab
    // 3". m_nCurPage counts from 0 while the script's SelectedItem counts from 1: the 1 stored
    // here reads back as 2.
    tabs->AddPage();
    tabs->m_pages[1].m_strText2 = QStringLiteral("второй");
    tabs->m_nCurPage = 1;
    auto* tree = insert<CDlgTree>(doc, kindTree, {5, 125, 80, 170}, u"tre");
    tree->SetCheckBoxes(true);
    // One picture serves both the tree and the big image list of the list view. The reference is
    // given up only after both have been set, so neither setter is called with a picture already
    // released. At 64 x 16 pixels the strip is cut into four square images.
    IDispatch* strip = pictureOf(bitmapBytes(64, 16));
    tree->SetImageList(strip);
    auto* list = insert<CDlgList>(doc, kindListView, {85, 125, 180, 170}, u"lst");
    list->SetView(3);
    list->SetBackColor(LONG(RGB(1, 2, 3)));
    list->SetDisplayGrid(true);
    list->SetImageListBig(strip);
    strip->Release();
    auto* selector = insert<CDlgSelector>(doc, kindSelector, {5, 175, 80, 187}, u"sel");
    selector->SetMultiline(true);
    // 5 is deliberately not a value the selector keeps: after the round trip the alignment reads
    // back as 2.
    selector->SetAlignmentMember(5);
    auto* picture = insert<CDlgPicture>(doc, kindPicture, {85, 175, 120, 190}, u"pic");
    IDispatch* image = pictureOf(bitmapBytes(32, 16));
    picture->SetPicture(image);
    image->Release();
    picture->SetSunken(true);
    auto* control = insert<CDlgActiveX>(doc, kindActiveX, {125, 175, 180, 190}, u"ax");
    control->m_strControlName = QStringLiteral("Calendar");
    control->m_bHasState = true;
    // The length is given because the state holds a zero byte: 2 bytes, the 5 letters of "state",
    // then 00 and FF make 9. Built from the bare literal, the array would stop at the zero after 7
    // bytes and the test would no longer show that binary state survives.
    control->m_state = QByteArray("\x01\x02state\x00\xff", 9);
    control->m_clsid = GUID{0x8e27c92b, 0x1264, 0x101c, {0x8a, 0x2f, 0x04, 0x02, 0x24, 0x00, 0x9c, 0x02}};
    // The control carries a rectangle in pixels beside its m_rect. The two are given unrelated
    // numbers, so a mix-up while reading or writing shows: the third value has to come back as
    // 110.
    const LONG pixels[4] = {10, 20, 110, 80};
    std::copy(std::begin(pixels), std::end(pixels), control->m_rectPixels);
    return doc;
}

// Saves the document, releases it, and reads the file into a new one, so every value checked comes
// from the file and not from objects still in memory. The document just read is then saved a
// second time and the two files are compared, which also catches fields that have no check of
// their own.
TEST_F(DialogItemsTest, NewKindsReadBackAndAreWrittenUnchanged)
{
    CDialogDoc* doc = dialogWithNewKinds();
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("kinds.zdg"))));
    doc->ExternalRelease();

    auto* read = new CDialogDoc;
    ASSERT_TRUE(read->OnOpenDocument(path(QStringLiteral("kinds.zdg"))));
    ASSERT_EQ(read->m_items.size(), 7u);
    auto* grid = dynamic_cast<CDlgGrid*>(read->FindItemByName(QStringLiteral("grd")));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumns(), 4);
    EXPECT_EQ(grid->GetRows(), 40);
    EXPECT_EQ(grid->GetFixColumns(), 1);
    EXPECT_EQ(grid->GetSubrows(), 2);
    EXPECT_EQ(grid->GetEmptyString(), QStringLiteral("Пусто"));
    EXPECT_FALSE(grid->GetInherit());
    EXPECT_FALSE(grid->GetDisplayGrid());
    // This setting was left alone by dialogWithNewKinds, unlike the two before it. It has to come
    // back true beside a false DisplayGrid, which shows that the grid's switches are not mixed up
    // in the file.
    EXPECT_TRUE(grid->GetDisplayRowNo());
    auto* tabs = dynamic_cast<CDlgTab*>(read->FindItemByName(QStringLiteral("tabs")));
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->m_pages.size(), 3u);
    EXPECT_EQ(tabs->m_pages[2].m_strText, QStringLiteral("Tab 3"));
    EXPECT_EQ(tabs->m_pages[1].m_strText2, QStringLiteral("второй"));
    EXPECT_EQ(tabs->GetSelectedItem(), 2);
    auto* tree = dynamic_cast<CDlgTree*>(read->FindItemByName(QStringLiteral("tre")));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->GetCheckBoxes());
    EXPECT_EQ(tree->m_imageList.GetImageCount(), 4); // a 64 x 16 strip: four 16 x 16 images
    auto* list = dynamic_cast<CDlgList*>(read->FindItemByName(QStringLiteral("lst")));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetView(), 3);
    // The View number and the style bits are different codes: View 3, the report, is kept as 1 in
    // the two low bits of the style, as Windows numbers its list view styles. Code that needs one
    // from the other has to translate.
    EXPECT_EQ(list->m_dwStyle & 0x3, 0x1u); // the report view's style bits
    EXPECT_EQ(list->m_clrBack, RGB(1, 2, 3));
    EXPECT_TRUE(list->GetDisplayGrid());
    EXPECT_EQ(list->m_imlBig.GetImageCount(), 4);
    // Only the big list was given a picture. The empty small list has to come back empty and must
    // not take up the images of its neighbour in the record.
    EXPECT_EQ(list->m_imlSmall.GetImageCount(), 0);
    auto* selector = dynamic_cast<CDlgSelector*>(read->FindItemByName(QStringLiteral("sel")));
    ASSERT_NE(selector, nullptr);
    // The mask takes in the horizontal scroll bit so that its absence is checked too: Multiline
    // sets the multiline and want-return bits and leaves automatic horizontal scrolling off.
    EXPECT_EQ(selector->m_dwStyle & (ES_MULTILINE_ | ES_WANTRETURN_ | ES_AUTOHSCROLL_),
              DWORD(ES_MULTILINE_ | ES_WANTRETURN_));
    EXPECT_EQ(selector->GetAlignmentMember(), 2);
    auto* picture = dynamic_cast<CDlgPicture*>(read->FindItemByName(QStringLiteral("pic")));
    ASSERT_NE(picture, nullptr);
    // The picture has to come back as the same BMP bytes it was loaded from, not merely as an
    // image that looks alike.
    EXPECT_EQ(PictureBytes(picture->m_pPicture), bitmapBytes(32, 16));
    EXPECT_TRUE(picture->GetSunken());
    EXPECT_EQ(picture->GetResizeHandles(), 0x100u); // a picture keeps its picture's size
    auto* control = dynamic_cast<CDlgActiveX*>(read->FindItemByName(QStringLiteral("ax")));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->GetTypeName(), QStringLiteral("Calendar"));
    EXPECT_EQ(control->m_state, QByteArray("\x01\x02state\x00\xff", 9));
    EXPECT_EQ(control->m_rectPixels[2], 110);
    EXPECT_EQ(control->m_clsid.Data1, 0x8e27c92bu);

    // Written again, the items' records are the same bytes.
    ASSERT_TRUE(read->OnSaveDocument(path(QStringLiteral("again.zdg"))));
    read->ExternalRelease();
    const QByteArray first = contentsOf(path(QStringLiteral("kinds.zdg")));
    // Guards the comparison below, which would also hold for two empty files.
    EXPECT_GT(first.size(), 500);
    const QByteArray again = contentsOf(path(QStringLiteral("again.zdg")));
    // The comparison starts at the first "CDlgGrid" in each file, so differences before that name
    // do not count. Hexadecimal text keeps zero and unprintable bytes readable when the test
    // fails.
    EXPECT_EQ(again.mid(again.indexOf("CDlgGrid")).toHex(), first.mid(first.indexOf("CDlgGrid")).toHex());
}

// Each case takes a well-formed file and damages a single length or count, or cuts the file short,
// so a refusal can be traced to that one value. A refused file has to leave the document without
// items and give the user exactly one message.
TEST_F(DialogItemsTest, HostileRecordsAreRefusedBeforeAnythingIsAllocated)
{
    CDialogDoc* doc = dialogWithNewKinds();
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("good.zdg"))));
    doc->ExternalRelease();
    const QByteArray good = contentsOf(path(QStringLiteral("good.zdg")));
    // Copies the number as it lies in memory, which gives the low byte first on a little-endian
    // machine, the order these searches and replacements expect in the file.
    const auto le = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    // Replaces the four bytes `offset` after the first `marker` that follows `from`.
    const auto patched = [&](const char* from, quint32 marker, int offset, quint32 value, int skip = 0) {
        // Works on a copy, so the damage of one case does not carry over into the next.
        QByteArray bytes = good;
        // The search starts at the class name because the same marker can occur in the record of
        // another item: the tree and the picture are both patched behind 0x16031964.
        int at = bytes.indexOf(le(marker), bytes.indexOf(from));
        // Each round steps over one more occurrence of the marker. The case for the list view
        // passes 1 and so changes the four bytes after the second 0x26031999 behind its class
        // name.
        while (skip-- > 0)
            at = bytes.indexOf(le(marker), at + 4);
        // A marker that is not found gives -1. Reporting it here keeps a changed file format from
        // looking like a reader that accepted or refused the wrong thing.
        EXPECT_GT(at, 0) << from;
        bytes.replace(at + offset, 4, le(value));
        return bytes;
    };
    // The length of the state follows these four parts, so it lies 40 bytes after the start of the
    // marker. The offset has to change together with the layout of the ActiveX record.
    const int kStateLength = 4 + 4 + 16 + 16; // marker, 0, rectangle, class id
    // The numbers are picked for the ways a length check can go wrong. 0x7FFFFFF0 is still
    // positive as a 32-bit int, but adding a position of 16 or more to it overflows; 0xFFFFFFF0 is
    // -16 when read as signed, which a check of the upper bound alone would let through. The last
    // case keeps the 8 letters of the class name and 60 bytes after it.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"control state longer than the file", patched("CDlgActiveX", 0xFEDC, kStateLength, 0x7FFFFFF0)},
        {"negative control state", patched("CDlgActiveX", 0xFEDC, kStateLength, 0xFFFFFFF0)},
        {"image list of a million images", patched("CDlgTree", 0x16031964, 4, 1000000)},
        {"image of absurd width", patched("CDlgTree", 0x16031964, 8, 0x10000)},
        {"list images counted past the end", patched("CDlgList", 0x26031999, 4, 4000, 1)},
        {"picture longer than the file", patched("CDlgPicture", 0x16031964, 8, 0x7FFFFFF0)},
        {"a billion tab pages", patched("CDlgTab", 3, 0, 1000000000)},
        {"grid cut in its sizes", good.left(good.indexOf("CDlgGrid") + 8 + 60)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeContents(path(QStringLiteral("bad.zdg")), c.bytes);
        // Emptied for each case, so the count of one below belongs to this file alone and not to
        // the sum of the cases before it.
        messages.clear();
        auto* read = new CDialogDoc;
        EXPECT_FALSE(read->OnOpenDocument(path(QStringLiteral("bad.zdg"))));
        EXPECT_TRUE(read->m_items.empty());
        EXPECT_EQ(messages.size(), 1u);
        read->ExternalRelease();
    }
}

// A script may keep a range after the dialog that made it is gone: the range then answers the
// library's error instead of reaching for the grid.
TEST_F(DialogItemsTest, ARangeKeptAfterItsDialogWasReleasedAnswersAnError)
{
    CDialogDoc* doc = newDialog();
    auto* grid = static_cast<CDlgGrid*>(doc->InsertItem(kindGrid, {5, 5, 100, 50}));
    grid->SetColumns(2);
    grid->SetRows(2);
    // Passing true makes each driver own its reference to the range and release it at the end of
    // the test. The ranges therefore outlive the document, which is released in the middle, just
    // as a variable in a script can.
    COleDispatchDriver cell(grid->GetCellRange(1, 1), true);
    COleDispatchDriver column(grid->GetEntireColumn(2), true);
    const auto value = [&cell] {
        QString v;
        cell.InvokeHelper(6, DISPATCH_PROPERTYGET, VT_BSTR, &v, reinterpret_cast<const BYTE*>(VTS_NONE));
        return v;
    };
    const COleVariant five(QStringLiteral("пять"));
    // Writing and reading the value while the dialog is alive proves that the calls themselves are
    // right, so the errors further down can only come from the missing grid.
    cell.InvokeHelper(6, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_VARIANT), &five);
    EXPECT_EQ(value(), QStringLiteral("пять"));

    doc->ExternalRelease(); // the dialog and its items go; the ranges stay with the script
    const BYTE* none = reinterpret_cast<const BYTE*>(VTS_NONE);
    const BYTE* variant = reinterpret_cast<const BYTE*>(VTS_VARIANT);
    EXPECT_EQ(codeOf([&] { value(); }), DLG_E_GRID_GONE);
    EXPECT_EQ(codeOf([&] { cell.InvokeHelper(6, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, variant, &five); }),
              DLG_E_GRID_GONE);
    // Reading a value, writing one, asking for an object and calling a method are all tried, on a
    // single cell and on a whole column, because each entry point has to notice for itself that
    // the grid is gone.
    IDispatch* parent = nullptr;
    EXPECT_EQ(codeOf([&] { cell.InvokeHelper(5, DISPATCH_PROPERTYGET, VT_DISPATCH, &parent, none); }), DLG_E_GRID_GONE);
    const COleVariant check(LONG(6));
    EXPECT_EQ(codeOf([&] { column.InvokeHelper(4, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, variant, &check); }),
              DLG_E_GRID_GONE);
    EXPECT_EQ(codeOf([&] {
                  column.InvokeHelper(13, DISPATCH_METHOD, VT_EMPTY, nullptr,
                                      reinterpret_cast<const BYTE*>(VTS_VARIANT VTS_VARIANT), &check, &five);
              }),
              DLG_E_GRID_GONE);
    // The type name does not depend on the grid, so it is still answered after the release. The
    // range object itself is alive; it has only lost what it pointed to.
    QString type;
    column.InvokeHelper(10, DISPATCH_PROPERTYGET, VT_BSTR, &type, none);
    EXPECT_EQ(type, QStringLiteral("DlgGridRange"));
}

// The ActiveX item is written with schema 7 and read with 7 or 6; other schemas are refused.
TEST_F(DialogItemsTest, TheActiveXItemIsWrittenWithSchemaSevenAndReadsSixToo)
{
    CDialogDoc* doc = newDialog();
    auto* control = insert<CDlgActiveX>(doc, kindActiveX, {5, 5, 60, 40}, u"ax");
    ASSERT_NE(control, nullptr);
    control->m_bHasState = true;
    control->m_state = QByteArray("state", 5);
    ASSERT_TRUE(doc->OnSaveDocument(path(QStringLiteral("ax.zdg"))));
    doc->ExternalRelease();
    const QByteArray written = contentsOf(path(QStringLiteral("ax.zdg")));
    const int name = written.indexOf("CDlgActiveX");
    // The bytes just before the name are read and changed below, so the name has to be found, and
    // far enough from the start for the index name - 4 to lie inside the array.
    ASSERT_GT(name, 4);
    // FFFF, the schema, the name's length, the name.
    EXPECT_EQ(written.mid(name - 6, 6).toHex(), QByteArray("ffff07000b00"));

    // 7 leaves the file as written and serves as the control, 6 is the older schema that is still
    // read, and 5 and 8 are the nearest neighbours on either side, which have to be refused.
    for (const int schema : {7, 6, 5, 8}) {
        SCOPED_TRACE(schema);
        QByteArray bytes = written;
        // The six bytes before the name are FF FF, the schema in two bytes and the name's length
        // in two, where 0B is the 11 letters of CDlgActiveX. The low byte of the schema thus lies
        // four bytes before the name, and changing it alone is enough for these small numbers.
        bytes[name - 4] = char(schema);
        writeContents(path(QStringLiteral("read.zdg")), bytes);
        messages.clear();
        auto* read = new CDialogDoc;
        const bool known = schema == 6 || schema == 7;
        EXPECT_EQ(bool(read->OnOpenDocument(path(QStringLiteral("read.zdg")))), known);
        EXPECT_EQ(messages.size(), known ? 0u : 1u);
        if (known) {
            auto* item = dynamic_cast<CDlgActiveX*>(read->FindItemByName(QStringLiteral("ax")));
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->m_state, QByteArray("state", 5));
        }
        read->ExternalRelease();
    }
}

// Goes through the rules of a cell by itself first, then through text typed into a grid control
// that has no dialog, and last through binding, which needs a grid item inside a document.
TEST_F(DialogItemsTest, GridCellsFollowTheirTypeRules)
{
    CDlgGridCell cell;
    EXPECT_EQ(cell.GetText(), QString());
    // Data types by cell type: the refused ones raise 10609 and leave the value cleared.
    const struct {
        int type;
        VARTYPE vt;
        int error;
        // The type the value has afterwards, which is not always the type asked for: a label
        // accepts VT_R4 without an error and still holds no value, while an editor given VT_CY
        // holds a currency value at once.
        VARTYPE result;
    } types[] = {
        {gctLabel, VT_BOOL, DLG_E_CELL_DATA_TYPE, VT_EMPTY},
        {gctLabel, VT_R4, 0, VT_EMPTY},
        {gctEditor, VT_CY, 0, VT_CY},
        {gctDate, VT_I4, DLG_E_CELL_DATA_TYPE, VT_EMPTY},
        {gctCheck, VT_BOOL, 0, VT_BOOL},
        {gctCombo, VT_I4, 0, VT_I4},
        {gctButton, VT_EMPTY, 0, VT_EMPTY},
        {gctButton, VT_BSTR, DLG_E_CELL_DATA_TYPE, VT_EMPTY},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(testing::Message() << t.type << "/" << t.vt);
        // A new cell for every row of the table, so that a value left by an earlier type cannot
        // pass for a result.
        CDlgGridCell c;
        c.SetType(t.type);
        EXPECT_EQ(codeOf([&] { c.SetDataType(t.vt); }), t.error);
        EXPECT_EQ(c.m_varValue.vt, t.result);
    }
    // A check cell keeps True when its type is set again; a new type resets the value.
    cell.SetType(gctCheck);
    cell.SetValue(COleVariant(true));
    // Setting the type the cell already has must not count as a change. If it reset the value as a
    // new type does, a check box would lose its tick whenever a script repeated the assignment.
    cell.SetType(gctCheck);
    EXPECT_EQ(cell.m_varValue.boolVal, VARIANT_TRUE);
    // Combo values run from 0 to the item count; the contents only go into combo cells.
    EXPECT_EQ(codeOf([&] { cell.SetComboContents(QStringLiteral("a|b|c")); }), DLG_E_CELL_NOT_COMBO);
    cell.SetType(gctCombo);
    cell.SetComboContents(QStringLiteral("a|b|c"));
    for (LONG v : {0, 1, 2, 3})
        EXPECT_EQ(codeOf([&] { cell.SetValue(COleVariant(v)); }), 0) << v;
    // Combo values count from 1 and 0 stands for no choice. With "a|b|c" the range is 0 to 3, and
    // the 3 left by the loop shows the third item.
    EXPECT_EQ(cell.GetText(), QStringLiteral("c"));
    for (LONG v : {-1, 4})
        EXPECT_EQ(codeOf([&] { cell.SetValue(COleVariant(v)); }), DLG_E_INVALID_VALUE) << v;
    // The refused -1 and 4 raised their errors without touching the value, which is still the 3
    // set before them.
    EXPECT_EQ(cell.m_varValue.lVal, 3);
    // New contents put the choice back to 0, since the old 3 would point past the end of the new
    // list.
    cell.SetComboContents(QString());
    EXPECT_EQ(cell.m_varValue.lVal, 0);
    EXPECT_EQ(codeOf([&] { cell.SetValue(COleVariant(LONG(1))); }), 0); // one empty item
    // Negative numbers show red only when their format asks for it.
    CDlgGridCell number;
    number.SetType(gctEditor);
    number.SetDataType(VT_I4);
    number.SetValue(COleVariant(LONG(-5)));
    EXPECT_EQ(number.GetText(), QStringLiteral("-5"));
    // COLORREF(-1) is not a colour that RGB can make. It shows that the cell names no colour of
    // its own for -5, because this number was given no format.
    EXPECT_EQ(number.GetShownForeColor(), COLORREF(-1));
    // Typed text is read by the value's type: a comma is a decimal point, a bad date is none.
    CDlgGridControl grid;
    CDlgGridCell* amount = grid.GetCell(0, 0);
    amount->SetType(gctEditor);
    amount->SetDataType(VT_CY);
    grid.SetEditedText(*amount, QStringLiteral("1,5"), 0, 0);
    // A currency value is an integer counting ten-thousandths, so the typed 1,5 becomes 1.5 x
    // 10000 = 15000. Had the comma been dropped or the reading stopped there, the result would be
    // 150000 or 10000.
    EXPECT_EQ(amount->m_varValue.cyVal.int64, 15000);
    CDlgGridCell* day = grid.GetCell(1, 0);
    day->SetType(gctEditor);
    day->SetDataType(VT_DATE);
    grid.SetEditedText(*day, QStringLiteral("не дата"), 1, 0);
    // Text that is no date leaves the value at 0.0, and a cell with that date shows as blank and
    // not as the day the number 0 would stand for.
    EXPECT_EQ(day->m_varValue.date, 0.0);
    EXPECT_EQ(day->GetText(), QString());
    // A bound cell cannot be written back through a grid without a name.
    CDialogDoc* doc = newDialog();
    // Inserted directly and not through the helper above, which would give the grid a name and so
    // hide the error looked for here.
    auto* nameless = static_cast<CDlgGrid*>(doc->InsertItem(kindGrid, {5, 5, 100, 50}));
    CDlgGridCell* bound = nameless->m_grid.GetCell(0, 0);
    bound->SetType(gctEditor);
    bound->m_strDataSource = QStringLiteral("Total");
    EXPECT_EQ(codeOf([&] { nameless->BindBackCell(0, 0); }), DLG_E_BIND_NEEDS_NAME);
    doc->ExternalRelease();
}

// The calls come in two countings, and mixing them up moves everything by one. The grid control
// counts rows and columns from 0, while InsertRow of the item takes and returns rows counted from
// 1, with 0 meaning "append".
TEST_F(DialogItemsTest, RowsAndColumnsCarryTheirCellsAndNewRowsInherit)
{
    auto* item = new CDlgGrid;
    CDlgGridControl& g = item->m_grid;
    const auto typeAt = [&](int col, int row) { return g.GetCellType(QPoint(col, row)); };
    item->SetRows(3);
    // Only the last row, index 2, is prepared. Its cells get the values 7, 8 and 9, a parameter
    // and a colour, so the check below can tell what a new row takes over and what it does not.
    for (int col = 0; col < 3; ++col) {
        CDlgGridCell* cell = g.GetCell(col, 2);
        cell->SetType(gctEditor);
        cell->SetDataType(VT_I4);
        cell->SetValue(COleVariant(LONG(col + 7)));
        cell->m_nParam = 9;
        cell->m_clrBack = RGB(1, 1, 1);
    }
    // More rows take the attributes of the last one, never its value or parameter.
    item->SetRows(6);
    for (int row = 3; row < 6; ++row) {
        ASSERT_NE(g.FindCell(1, row), nullptr) << row;
        EXPECT_EQ(g.FindCell(1, row)->m_varValue.lVal, 0);
        EXPECT_EQ(g.FindCell(1, row)->m_nParam, 0);
        EXPECT_EQ(g.FindCell(1, row)->m_clrBack, RGB(1, 1, 1));
    }
    // Fewer rows reset the values of the rows that go; their attributes come back with them.
    g.GetCell(0, 5)->SetValue(COleVariant(LONG(42)));
    // Shrinking to 4 drops the rows with index 4 and 5, and growing to 6 brings them back. The
    // cell at index 5 is an editor again but holds 0, not 42: the attributes outlast the shrinking
    // and the value does not.
    item->SetRows(4);
    item->SetRows(6);
    EXPECT_EQ(typeAt(0, 5), gctEditor);
    EXPECT_EQ(g.FindCell(0, 5)->m_varValue.lVal, 0);
    // Appending returns the new count; inserting inside moves the later rows down.
    EXPECT_EQ(item->InsertRow(COleVariant(LONG(0))), 7);
    EXPECT_EQ(typeAt(2, 6), gctEditor);
    g.GetCell(1, 3)->SetValue(COleVariant(LONG(55)));
    // The 55 was put at row index 3, which is row 4 for the item. Inserting at 4 pushes it to
    // index 4 and leaves index 3 with a typed but zero value. DeleteRow(3) below, counted from 0,
    // takes exactly that new row out again, and the count goes from 8 back to 7.
    EXPECT_EQ(item->InsertRow(COleVariant(LONG(4))), 4);
    ASSERT_NE(g.FindCell(1, 4), nullptr);
    EXPECT_EQ(g.FindCell(1, 4)->m_varValue.lVal, 55); // the old row 4 is now row 5
    ASSERT_NE(g.FindCell(1, 3), nullptr);
    EXPECT_EQ(g.FindCell(1, 3)->m_varValue.lVal, 0); // attributes of the row above, no value
    EXPECT_EQ(g.FindCell(1, 3)->m_clrBack, RGB(1, 1, 1));
    g.DeleteRow(3);
    ASSERT_NE(g.FindCell(1, 3), nullptr);
    EXPECT_EQ(g.FindCell(1, 3)->m_varValue.lVal, 55);
    EXPECT_EQ(item->GetRows(), 7);
    // Deleting a column moves the cells left and keeps the widths of the later columns.
    item->SetColumns(3);
    g.m_arrColumnWidths = {10, 20, 30};
    // The cells and the widths have to move together: without column 0 the widths {10, 20, 30}
    // become {20, 30}, and the 55 moves from column 1 to column 0 in the same row.
    g.DeleteColumn(0);
    EXPECT_EQ(g.m_arrColumnWidths, (std::vector<int>{20, 30}));
    ASSERT_NE(g.FindCell(0, 3), nullptr);
    EXPECT_EQ(g.FindCell(0, 3)->m_varValue.lVal, 55);
    item->SetColumns(1);
    // Deleting the only column changes nothing, in keeping with the lower limit of one column
    // checked below.
    g.DeleteColumn(0);
    EXPECT_EQ(item->GetColumns(), 1);
    // Sizes are held within the grid's limits.
    const struct {
        // Pointers to the setter and the getter let one loop run through every limit. The rows
        // share one grid and are applied in this order, so 256 columns are in place when 999 fixed
        // columns are asked for, and the 255 stored leave one column that is not fixed.
        void (CDlgGrid::*set)(LONG);
        LONG (CDlgGrid::*get)();
        LONG value, stored;
    } limits[] = {
        {&CDlgGrid::SetRows, &CDlgGrid::GetRows, 40000, 32767},
        {&CDlgGrid::SetColumns, &CDlgGrid::GetColumns, 0, 1},
        {&CDlgGrid::SetColumns, &CDlgGrid::GetColumns, 300, 256},
        {&CDlgGrid::SetSubrows, &CDlgGrid::GetSubrows, 9, 5},
        {&CDlgGrid::SetFixColumns, &CDlgGrid::GetFixColumns, 999, 255},
    };
    for (const auto& l : limits) {
        (item->*l.set)(l.value);
        EXPECT_EQ((item->*l.get)(), l.stored) << l.value;
    }
    item->ExternalRelease();
}

// Deleting a page: its items lose their page and show on every page; the items of the pages
// after it move up with their pages, and the page that becomes current shows its items.
TEST_F(DialogItemsTest, DeletingAPageLeavesNoItemOnAPageThatIsGone)
{
    // Pages count from 0 in `deleted` but from 1 in the keys, where "tabs:2" is the second page of
    // the item named tabs. An empty place between the commas stands for an item that belongs to no
    // page.
    struct Case {
        int deleted; // 0-based, of three pages
        const char* keys; // the ParentTab of the items of pages 1, 2 and 3 afterwards
        const char* hidden; // which of them the designer hides
    };
    // Deleting the second page frees the second item and turns "tabs:3" into "tabs:2"; that page
    // becomes current, so only the first item stays hidden. Deleting the last page makes the
    // second one current. Deleting the first turns the second page into the first and makes it
    // current, which leaves only the third item hidden.
    for (const Case& c :
         {Case{1, "tabs:1,,tabs:2", "1,0,0"}, Case{2, "tabs:1,tabs:2,", "1,0,0"}, Case{0, ",tabs:1,tabs:2", "0,0,1"}}) {
        CDialogDoc* doc = newDialog();
        auto* tabs = insert<CDlgTab>(doc, kindTab, {5, 5, 180, 110}, u"tabs");
        tabs->AddPage();
        std::vector<CDialogItem*> items;
        for (int page = 1; page <= 3; ++page) {
            items.push_back(doc->InsertItem(kindEdit, {10, 30, 80, 42}));
            items.back()->m_strParentTab = QStringLiteral("tabs:%1").arg(page);
            // The items are put on their pages by hand, so the flag that hides them has to be set
            // by hand too. It starts set for all three and is then taken from the item of the
            // current page.
            items.back()->m_dwItemFlags |= IF_PAGE_HIDDEN;
        }
        items[0]->m_dwItemFlags &= ~IF_PAGE_HIDDEN; // page 1 is current
        // DeleteCurrentPage works on the page that is selected, so the page to delete is made
        // current first. This also brings the hidden flags in line with that page before the
        // deletion changes them.
        tabs->SelectDesignPage(c.deleted);
        tabs->DeleteCurrentPage();
        QStringList keys, hidden;
        for (CDialogItem* item : items) {
            keys << item->m_strParentTab;
            hidden << QString::number((item->m_dwItemFlags & IF_PAGE_HIDDEN) ? 1 : 0);
        }
        EXPECT_EQ(tabs->m_pages.size(), 2u);
        EXPECT_EQ(keys.join(u','), QString::fromLatin1(c.keys)) << c.deleted;
        EXPECT_EQ(hidden.join(u','), QString::fromLatin1(c.hidden)) << c.deleted;
        doc->ExternalRelease();
    }
}

// Runs in three parts. Dialog_OnLoad tries out the methods and notes each result in Dialog.Map,
// the simulated user then raises the events, and the OK handler notes the log of those events and
// the bound cells before it closes the dialog. The checks read the map after DoModal has returned.
TEST_F(DialogItemsTest, ScriptsDriveEveryKindInARunningDialog)
{
    const QString bitmap = path(QStringLiteral("logo.bmp"));
    {
        // The block ends the life of the file object and so closes the file, which means that the
        // whole bitmap is on disk before the script loads it.
        QFile file(bitmap);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bitmapBytes(40, 20));
    }
    CDialogDoc* doc = newDialog();
    doc->m_size = QSize(260, 220);
    insert<CDlgGrid>(doc, kindGrid, {5, 5, 180, 60}, u"grd");
    auto* tabs = insert<CDlgTab>(doc, kindTab, {5, 65, 180, 110}, u"tabs");
    tabs->AddPage();
    // Both edits have the same rectangle and lie on different pages, so at most one of them may be
    // visible at a time. The user's part checks this before and after the page changes.
    doc->InsertItem(kindEdit, {10, 80, 80, 92})->m_strName = QStringLiteral("txtA");
    doc->FindItemByName(QStringLiteral("txtA"))->m_strParentTab = QStringLiteral("tabs:1");
    doc->InsertItem(kindEdit, {10, 80, 80, 92})->m_strName = QStringLiteral("txtB");
    doc->FindItemByName(QStringLiteral("txtB"))->m_strParentTab = QStringLiteral("tabs:2");
    insert<CDlgTree>(doc, kindTree, {5, 115, 80, 160}, u"tre");
    insert<CDlgList>(doc, kindListView, {85, 115, 180, 160}, u"lst");
    insert<CDlgSelector>(doc, kindSelector, {5, 165, 80, 177}, u"sel");
    insert<CDlgSelector>(doc, kindSelector, {85, 165, 180, 177}, u"selBound")->m_strDataSource = QStringLiteral("Chosen");
    insert<CDlgPicture>(doc, kindPicture, {185, 5, 220, 40}, u"pic");
    insert<CDlgActiveX>(doc, kindActiveX, {185, 45, 220, 80}, u"ax");
    // The script runs under On Error Resume Next, so an expected refusal does not end the handler.
    // Err.Number is noted straight after a refused call and then cleared; without the clearing, a
    // later step that succeeds would note the old number. The path of the bitmap is put in for
    // %BMP% at the end.
    doc->m_strScript =
        QStringLiteral(
            "Dim Total, Chosen, Log\r\n"
            "Total = 7\r\n"
            "Sub Note(k, v)\r\n  Dialog.Map.Add k, v\r\nEnd Sub\r\n"
            "Sub Dialog_OnLoad\r\n"
            "  On Error Resume Next\r\n"
            "  grd.Rows = 3\r\n  grd.Columns = 4\r\n"
            "  grd.EntireColumn(2).CellType = 6\r\n"
            "  Note \"check\", grd.Cell(3, 2).CellType & \"/\" & grd.Cell(3, 2).CellDataType & \"/\" & grd.Cell(3, 2).Value\r\n"
            "  Note \"blank\", grd.Cell(2, 3).CellType & \"/\" & grd.Cell(2, 3).CellDataType & \"/\" & IsEmpty(grd.Cell(2, 3).Value)\r\n"
            "  grd.EntireRow(1).CellDataType = 11\r\n  Note \"bool\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.Range(3, 1, 1, 2).ComboContents = \"a|b\"\r\n  Note \"reversed\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.Range(1, 1, 2, 2).ComboContents = \"a|b\"\r\n  Note \"combo\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.DeleteRow 0\r\n  Note \"row0\", Err.Number\r\n  Err.Clear\r\n"
            "  grd.Cell(1, 1).SetAttr , 5\r\n  Note \"attr\", grd.Cell(1, 1).CellType & \"/\" & grd.Cell(1, 1).CellDataType\r\n"
            "  With grd.Cell(1, 3)\r\n    .CellType = 2\r\n    .CellDataType = 3\r\n"
            "    .DataSource = \"Total * 10 * grd.BindRow + grd.BindCol\"\r\n  End With\r\n"
            "  With grd.Cell(2, 1)\r\n    .CellType = 2\r\n    .CellDataType = 3\r\n    .DataSource = \"Total\"\r\n  End With\r\n"
            "  grd.ColumnCaption(1) = \"Сумма\"\r\n"
            "  Note \"bind\", grd.BindRow & \"/\" & grd.BindCol\r\n"
            "  Note \"append\", grd.InsertRow() & \"/\" & grd.Rows\r\n"
            "  Dim a, b, c\r\n"
            "  a = tre.InsertNode(\"Бета\")\r\n  b = tre.InsertNode(\"Альфа\", , , 3)\r\n"
            "  c = tre.InsertNode(\"Лист\", 2, a)\r\n"
            "  tre.InsertNode \"x\", , , 4\r\n  Note \"at4\", Err.Number\r\n  Err.Clear\r\n"
            "  Note \"tree\", tre.NodeText(tre.Root) & \"/\" & tre.NodeText(tre.NextSiblingNode(tre.Root)) & \"/\" & "
            "tre.NodeText(tre.ChildNode(a)) & \"/\" & tre.NodeImage(c) & \"/\" & (tre.NodeParent(c) = a) & \"/\" & tre.ChildNode(c)\r\n"
            "  tre.NodeParent a\r\n  Note \"toplevel\", Err.Number\r\n  Err.Clear\r\n"
            "  tre.NodeText 12345\r\n  Note \"badnode\", Err.Number\r\n  Err.Clear\r\n"
            "  lst.InsertColumn 1, \"Номер\", , 60\r\n  lst.InsertColumn 2, \"Имя\"\r\n"
            "  Note \"first\", lst.InsertItem(\"1\")\r\n  lst.ItemParam(1) = 11\r\n"
            "  lst.InsertItem \"10\"\r\n  lst.ItemParam(2) = 22\r\n"
            "  Note \"before\", lst.InsertItem(\"9\", , 1)\r\n  lst.ItemParam(1) = 33\r\n"
            "  lst.SubItemText(1, 2) = \"девять\"\r\n"
            "  lst.SortItems 1, False\r\n"
            "  Note \"sorted\", lst.ItemText(1) & lst.ItemText(2) & lst.ItemText(3) & \"/\" & lst.ItemParam(3) & \"/\" & lst.SubItemText(3, 2)\r\n"
            "  lst.ItemText 9\r\n  Note \"badrow\", Err.Number\r\n  Err.Clear\r\n"
            "  tabs.SelectedItem = 5\r\n  Note \"badpage\", Err.Number\r\n  Err.Clear\r\n"
            "  Note \"tabs\", tabs.Count & \"/\" & tabs.ItemText(3)\r\n"
            "  Set pic.Picture = LoadPicture(\"%BMP%\")\r\n"
            "  Note \"pic\", pic.Picture.Type\r\n"
            "  Note \"ax\", ax.Left & \"/\" & ax.TypeName\r\n"
            "  Dim v\r\n  v = ax.Value\r\n  Note \"axvalue\", (Err.Number <> 0)\r\n  Err.Clear\r\n"
            "  sel.Multiline = True\r\n  Note \"multi\", Err.Number\r\n  Err.Clear\r\n"
            "End Sub\r\n"
            "Sub tabs_OnSelChanged\r\n  Log = Log & \"tab\" & tabs.SelectedItem & \";\"\r\nEnd Sub\r\n"
            "Sub sel_OnClick\r\n  Log = Log & \"dots;\"\r\nEnd Sub\r\n"
            "Sub selBound_OnBound(Lock)\r\n  Log = Log & \"chosen=\" & Chosen & \";\"\r\nEnd Sub\r\n"
            "Sub grd_OnBound(Lock)\r\n  Log = Log & \"total=\" & Total & \";\"\r\nEnd Sub\r\n"
            "Sub pic_OnClick\r\n  Log = Log & \"pic;\"\r\nEnd Sub\r\n"
            "Sub cmdOk_OnClick\r\n"
            "  Note \"log\", Log\r\n"
            "  Note \"cells\", grd.Cell(1, 3).Value & \"/\" & grd.Cell(2, 1).Value\r\n"
            "  Unload vbOk\r\n"
            "End Sub\r\n")
            .replace(QStringLiteral("%BMP%"), bitmap);

    bool pageOneFirst = false, pageTwoAfter = false;
    // Has to be set up before DoModal, which does not return until the dialog is closed. The
    // results go into variables captured by reference, because the widgets no longer serve for
    // checking once the dialog has ended.
    playUser([&](QWidget* w) {
        auto* a = doc->FindItemByName(QStringLiteral("txtA"))->m_hWnd;
        auto* b = doc->FindItemByName(QStringLiteral("txtB"))->m_hWnd;
        pageOneFirst = a->isVisible() && !b->isVisible();
        // Changing the page has to do two things: raise OnSelChanged, logged as "tab2", and swap
        // the edits. The edit of the page left is disabled as well as hidden.
        w->findChild<QTabWidget*>()->setCurrentIndex(1);
        pageTwoAfter = !a->isVisible() && !a->isEnabled() && b->isVisible() && b->isEnabled();
        static_cast<CDlgSelector*>(doc->FindItemByName(QStringLiteral("sel")))->m_edit.OnDotsButton();
        QApplication::processEvents();
        auto* bound = static_cast<CDlgSelector*>(doc->FindItemByName(QStringLiteral("selBound")));
        QLineEdit* line = bound->m_edit.edit();
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("Ivanov"));
        // The typed name reaches the variable Chosen when the focus leaves the field, so the Tab
        // key is what brings about the OnBound logged as "chosen=Ivanov".
        QTest::keyClick(line, Qt::Key_Tab);
        QApplication::processEvents();
        QTest::mouseClick(doc->FindItemByName(QStringLiteral("pic"))->m_hWnd, Qt::LeftButton);
        QApplication::processEvents();
        // The user commits 12 in the cell bound to Total: the data takes it, the dialog recalculates.
        static_cast<CDlgGrid*>(doc->FindItemByName(QStringLiteral("grd")))
            ->m_grid.SetCellText(QPoint(0, 1), QStringLiteral("12"));
        // The point gives the column first, so (0, 1) is the cell the script calls Cell(2, 1), the
        // one bound to Total. The script names the row first.
        QApplication::processEvents();
        // When this environment variable holds a path, a picture of the running dialog is saved
        // there, for looking at it by eye. The result of the test does not depend on it.
        if (const QByteArray shot = qgetenv("ZEMVIK_DIALOG_SHOT"); !shot.isEmpty())
            w->grab().save(QString::fromLocal8Bit(shot));
        // The button starts cmdOk_OnClick, which notes the log and unloads the dialog. Without
        // this click DoModal would go on waiting.
        for (QPushButton* button : w->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    // The value is the one the script hands to Unload: vbOk is 1.
    EXPECT_EQ(doc->DoModal(), 1);
    // Passing false asks for the interface without a new reference, so it is not released here. It
    // is good only while the document lives, and the map has to be read before the release at the
    // end.
    IDispatch* d = doc->GetIDispatch(false);
    const auto note = [&](const char* key) { return mapText(d, QString::fromLatin1(key)); };
    EXPECT_TRUE(pageOneFirst);
    EXPECT_TRUE(pageTwoAfter);
    // The three parts are cell type, data type and value. 6 is a check cell, which at once has the
    // type 11, VT_BOOL, and the value False. The untouched cell of the next line is type 1 with 8,
    // VT_BSTR, and an empty value.
    EXPECT_EQ(note("check"), QStringLiteral("6/11/False"));
    EXPECT_EQ(note("blank"), QStringLiteral("1/8/True"));
    EXPECT_EQ(note("bool"), QStringLiteral("10609"));
    EXPECT_EQ(note("reversed"), QStringLiteral("0")); // covers no cell: nothing to refuse
    EXPECT_EQ(note("combo"), QStringLiteral("10610"));
    EXPECT_EQ(note("row0"), QStringLiteral("10000"));
    // SetAttr was called without its first argument, so the cell keeps type 1 and only the data
    // type changes, to 5, VT_R8.
    EXPECT_EQ(note("attr"), QStringLiteral("1/5"));
    // Outside the evaluation of a data source there is no cell being bound, and both positions
    // read 0. They have numbers only while the grid works out an expression, as the last check on
    // the cells shows.
    EXPECT_EQ(note("bind"), QStringLiteral("0/0"));
    EXPECT_EQ(note("append"), QStringLiteral("4/4"));
    EXPECT_EQ(note("at4"), QStringLiteral("10000"));
    // The second top-level node was inserted at position 3 and still became the root, so 3 puts a
    // node first among its siblings; 4 is refused by the check before this one. The final 0 is how
    // a node without children answers ChildNode.
    EXPECT_EQ(note("tree"), QStringLiteral("Альфа/Бета/Лист/2/True/0"));
    EXPECT_EQ(note("toplevel"), QStringLiteral("10604"));
    EXPECT_EQ(note("badnode"), QStringLiteral("10605"));
    EXPECT_EQ(note("first"), QStringLiteral("1"));
    EXPECT_EQ(note("before"), QStringLiteral("1"));
    // Sorting compares texts, so "10" comes before "9" and the rows read 1, 10, 9. The row of "9"
    // has moved from first to third place and taken its parameter 33 and its second column along.
    EXPECT_EQ(note("sorted"), QStringLiteral("1109/33/девять"));
    EXPECT_EQ(note("badrow"), QStringLiteral("10606"));
    EXPECT_EQ(note("badpage"), QStringLiteral("10000"));
    EXPECT_EQ(note("tabs"), QStringLiteral("3/Tab 3"));
    EXPECT_EQ(note("pic"), QStringLiteral("1"));
    // The item still answers for itself, with its position and a placeholder type name, although
    // its control could not be created. Only members of the control, such as Value, raise an
    // error.
    EXPECT_EQ(note("ax"), QStringLiteral("185/Unknown"));
    EXPECT_EQ(note("axvalue"), QStringLiteral("True"));
    EXPECT_EQ(note("multi"), QStringLiteral("10600"));
    // The order is that of the user's actions. The refused SelectedItem = 5 in Dialog_OnLoad has
    // left no trace here, so a failed change of page raises no event.
    EXPECT_EQ(note("log"), QStringLiteral("tab2;dots;chosen=Ivanov;pic;total=12;"));
    // The data source recalculated with the position of its cell: 12 * 10 * 1 + 3.
    EXPECT_EQ(note("cells"), QStringLiteral("123/12"));
    // The message after << is evaluated only when the check fails, and then there is at least one
    // report, so front() is not called on an empty list.
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
    doc->ExternalRelease();
}

// A running list view shows its rows as View asks: icons from the normal image list, small
// icons and a list from the small one, the report with its headings; DisplayGrid draws lines
// between the report's cells.
TEST_F(DialogItemsTest, AListViewShowsItsRowsAsItsViewAsks)
{
    CDialogDoc* doc = newDialog();
    auto* list = insert<CDlgList>(doc, kindListView, {5, 5, 120, 90}, u"lst");
    // Each setter gets a strip of two square images, and the height sets their size: 64 x 32 gives
    // two of 32 pixels, 32 x 16 two of 16. The different sizes tell later which of the two lists a
    // view is using.
    for (const auto& [images, width, height] :
         {std::tuple{&CDlgList::SetImageListBig, 64, 32}, std::tuple{&CDlgList::SetImageListSmall, 32, 16}}) {
        IDispatch* strip = pictureOf(bitmapBytes(width, height));
        (list->*images)(strip);
        strip->Release();
    }
    list->SetDisplayGrid(true);
    CDialogItem* next = doc->InsertItem(kindButton, {130, 45, 180, 59});
    next->m_strName = QStringLiteral("cmdNext");
    next->m_strCaption = QStringLiteral("Вид");
    // Every click on the added button moves View on by one, and Mod 4 leads from 3 back to 0. The
    // running dialog thus goes through all four views, starting from the one the item was designed
    // with.
    doc->m_strScript = QStringLiteral("Sub Dialog_OnLoad\r\n"
                                      "  lst.InsertColumn 1, \"Имя\", , 80\r\n"
                                      "  lst.InsertItem \"Касса\", 1\r\n  lst.InsertItem \"Банк\", 2\r\n"
                                      "End Sub\r\n"
                                      "Sub cmdNext_OnClick\r\n  lst.View = (lst.View + 1) Mod 4\r\nEnd Sub\r\n"
                                      "Sub cmdOk_OnClick\r\n  Unload vbOk\r\nEnd Sub\r\n");
    QStringList seen;
    QColor gridLine, cellInside;
    playUser([&](QWidget* w) {
        auto* report = w->findChild<QTreeWidget*>();
        ASSERT_NE(report, nullptr);
        QPushButton* ok = nullptr;
        QPushButton* nextView = nullptr;
        for (QPushButton* b : w->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("OK"))
                ok = b;
            if (b->text() == QStringLiteral("Вид"))
                nextView = b;
        }
        ASSERT_TRUE(ok && nextView);
        for (int view = 0; view < 4; ++view) {
            QApplication::processEvents();
            // The list view's window is a tree widget. The three icon and list views are shown by
            // a QListView inside it, and when that one is missing or hidden the tree widget itself
            // is showing the report.
            auto* arranged = report->findChild<QListView*>();
            QString state = QString::number(view) + u':';
            if (arranged && arranged->isVisible()) {
                // Icon mode is the view with big icons. The other two both use the small images
                // and differ only in their flow: left to right for small icons, top to bottom for
                // the list.
                state += arranged->viewMode() == QListView::IconMode  ? QStringLiteral("icons")
                         : arranged->flow() == QListView::LeftToRight ? QStringLiteral("rows")
                                                                      : QStringLiteral("columns");
                state += u'/' + QString::number(arranged->iconSize().width());
            } else {
                state += report->isHeaderHidden() ? QStringLiteral("bare report") : QStringLiteral("report");
                const QRect cell = report->visualItemRect(report->topLevelItem(0));
                const QImage picture = report->viewport()->grab().toImage();
                // Both points lie 30 pixels from the left edge of the first row, one on its bottom
                // line, where DisplayGrid draws, and one just below its top edge.
                gridLine = picture.pixelColor(cell.left() + 30, cell.bottom());
                cellInside = picture.pixelColor(cell.left() + 30, cell.top() + 1);
            }
            seen << state;
            QTest::mouseClick(nextView, Qt::LeftButton);
        }
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0:icons/32"), QStringLiteral("1:rows/16"),
                                 QStringLiteral("2:columns/16"), QStringLiteral("3:report")}));
    // Both colours start out invalid and therefore equal, so this check also fails if the loop did
    // not come to the report at all.
    EXPECT_NE(gridLine, cellInside);
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
    doc->ExternalRelease();
}

// Covers the two ways a cell gets its data. A cell with a data source writes the user's entry back
// through the expression and then reads it again, and a custom bound cell asks the script for a
// list to choose from while the user types.
TEST_F(DialogItemsTest, BoundCellsWriteBackAndCustomBoundCellsOfferTheScriptsList)
{
    CDialogDoc* doc = newDialog();
    doc->m_size = QSize(260, 120);
    insert<CDlgGrid>(doc, kindGrid, {5, 45, 250, 110}, u"grd");
    // The Property Let of Stock drops numbers above 100 without an error, so the grid can learn of
    // a refusal only by reading the data again. The array d(1, 2) has inclusive bounds: two
    // columns in the first dimension and three rows in the second, which are the counts checked
    // for the list.
    doc->m_strScript = QStringLiteral(
        "Dim Flag, LockNext, Log, Asked, Store\r\n"
        "Class Stock\r\n  Public mQty\r\n"
        "  Property Get Qty\r\n    Qty = mQty\r\n  End Property\r\n"
        "  Property Let Qty(v)\r\n    If v <= 100 Then mQty = v\r\n  End Property\r\n"
        "End Class\r\n"
        "Set Store = New Stock\r\nStore.mQty = 5\r\n"
        "Sub Dialog_OnLoad\r\n"
        "  grd.Rows = 2\r\n  grd.Columns = 3\r\n"
        "  grd.Cell(1, 1).SetAttr 2, 8\r\n  grd.Cell(1, 1).CustomBind = True\r\n"
        "  grd.Cell(1, 2).SetAttr 2, 3\r\n  grd.Cell(1, 2).DataSource = \"Store.Qty\"\r\n"
        "  grd.Cell(1, 2).DataSourceCheck = \"Store.Qty\"\r\n"
        "  grd.Cell(1, 3).CellType = 6\r\n  grd.Cell(1, 3).DataSource = \"Flag\"\r\n"
        "End Sub\r\n"
        "Sub grd_OnBound(Lock)\r\n  Log = Log & \"bound \" & Store.mQty & \" \" & Flag & \";\"\r\n  Lock = LockNext\r\nEnd Sub\r\n"
        "Sub grd_OnCustomBind(Command, Param, RetValue)\r\n"
        "  Asked = Asked & Command & \";\"\r\n"
        "  Dim d(1, 2), i\r\n"
        "  If Command = \"Size\" Then RetValue = \"300\"\r\n"
        "  If Command = \"Columns\" Then RetValue = \"Код:50; Имя:120\"\r\n"
        "  If Command = \"Data\" Then\r\n"
        "    For i = 0 To 2\r\n"
        "      d(0, i) = Param & (i + 1)\r\n"
        "      d(1, i) = \"имя \" & (i + 1)\r\n"
        "    Next\r\n"
        "    RetValue = d\r\n"
        "  End If\r\n"
        "End Sub\r\n"
        "Sub cmdOk_OnClick\r\n"
        "  Dialog.Map.Add \"log\", Log\r\n  Dialog.Map.Add \"asked\", Asked\r\n"
        "  Dialog.Map.Add \"cells\", grd.Cell(1, 2).Value & \"/\" & grd.Cell(1, 3).Value\r\n"
        "  Unload vbOk\r\n"
        "End Sub\r\n");

    // The -1 stays if no list drops down, so a missing list shows as a plain failed count and not
    // as a null pointer in use.
    int rows = -1, columns = -1, width = -1;
    QString picked, refused;
    playUser([&](QWidget* w) {
        auto* grid = static_cast<CDlgGrid*>(doc->FindItemByName(QStringLiteral("grd")));
        CDlgGridControl& g = grid->m_grid;
        g.MoveToCell(0, 0);
        QApplication::processEvents();
        QLineEdit* editor = g.m_wndEdit.edit();
        editor->setFocus();
        // One typed letter opens the list. The grid asks the script for Size, Columns and Data in
        // turn, and the letter arrives as Param, so the rows begin with x1, x2 and x3.
        QTest::keyClicks(editor, QStringLiteral("x"));
        QApplication::processEvents();
        if (QTreeWidget* list = g.DropList()) {
            rows = list->topLevelItemCount();
            columns = list->columnCount();
            width = list->parentWidget()->width();
        }
        EXPECT_FALSE(g.MoveDropSelection(VK_UP)); // nothing selected yet: the grid moves instead
        EXPECT_TRUE(g.MoveDropSelection(VK_DOWN));
        EXPECT_TRUE(g.MoveDropSelection(VK_DOWN));
        // The first step down selects x1 and the second x2, and the editor already shows the
        // selected entry before anything is committed.
        picked = editor->text();
        g.SetCellText(QPoint(0, 0), editor->text());
        EXPECT_EQ(g.DropList(), nullptr);
        // 150 is refused by the data: the check sees no change and the cell shows the data again.
        g.SetCellText(QPoint(1, 0), QStringLiteral("150"));
        // The data still holds 5 after the refused 150, and that is what the cell has to show, not
        // the number typed.
        refused = g.GetCellText(QPoint(1, 0));
        g.SetCellText(QPoint(1, 0), QStringLiteral("50"));
        // A check cell toggles and writes back.
        g.OnCellClick(QPoint(2, 0));
        QApplication::processEvents();
        for (QPushButton* button : w->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    IDispatch* d = doc->GetIDispatch(false);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(width, 1000); // a size without its second part takes the defaults
    EXPECT_EQ(picked, QStringLiteral("x2"));
    EXPECT_EQ(refused, QStringLiteral("5"));
    EXPECT_EQ(mapText(d, QStringLiteral("asked")), QStringLiteral("Size;Columns;Data;"));
    // Two events for four changes: the entry from the list goes to a cell without a data source,
    // and the refused 150 changed no data. The first event comes with Flag still empty, hence the
    // blank before the semicolon, and the second after the click on the check cell.
    EXPECT_EQ(mapText(d, QStringLiteral("log")), QStringLiteral("bound 50 ;bound 50 True;"));
    EXPECT_EQ(mapText(d, QStringLiteral("cells")), QStringLiteral("50/True"));
    EXPECT_TRUE(reporter.reports.empty())
        << reporter.reports.front().description.toStdString() << " line " << reporter.reports.front().line;
    doc->ExternalRelease();
}

// The tree part checks that a script can forbid an expansion and sees the keys pressed, the list
// part covers sorting by a click on the heading and Find. The script collects its events in one
// log, so their order is tested as well.
TEST_F(DialogItemsTest, TreesAndListsTellTheScriptWhatTheUserDid)
{
    CDialogDoc* doc = newDialog();
    doc->m_size = QSize(260, 120);
    insert<CDlgTree>(doc, kindTree, {5, 40, 120, 110}, u"tre");
    insert<CDlgList>(doc, kindListView, {125, 40, 250, 110}, u"lst")->SetView(3); // report
    // CanExpand refuses the first time only, because Refused is empty then and True afterwards.
    // ShowFind is called before the list has any rows, which brings the first of the two messages
    // checked at the end.
    doc->m_strScript = QStringLiteral(
        "Dim Log, Root, Refused\r\n"
        "Sub Dialog_OnLoad\r\n"
        "  lst.ShowFind \"x\"\r\n"
        "  Root = tre.InsertNode(\"Корень\")\r\n  tre.InsertNode \"Лист\", , Root\r\n"
        "  lst.InsertColumn 1, \"Код\"\r\n"
        "  lst.InsertItem \"1\"\r\n  lst.InsertItem \"10\"\r\n  lst.InsertItem \"9\"\r\n"
        "End Sub\r\n"
        "Sub tre_CanExpand(Node, Enable)\r\n"
        "  Log = Log & \"can;\"\r\n  If Not Refused Then Enable = False\r\n  Refused = True\r\n"
        "End Sub\r\n"
        "Sub tre_OnExpand(Node)\r\n  Log = Log & \"expand \" & tre.NodeText(Node) & \";\"\r\nEnd Sub\r\n"
        "Sub tre_OnKeyDown(Code, Shift)\r\n  Log = Log & \"key \" & Code & \"/\" & Shift & \";\"\r\nEnd Sub\r\n"
        "Sub lst_OnSelChanged\r\n  Log = Log & \"sel \" & lst.SelectedItem & \";\"\r\nEnd Sub\r\n"
        "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"log\", Log\r\n  Unload vbOk\r\nEnd Sub\r\n");

    QStringList orders;
    bool expanded = true;
    playUser([&](QWidget* w) {
        auto* tree = qobject_cast<QTreeWidget*>(doc->FindItemByName(QStringLiteral("tre"))->m_hWnd);
        auto* item = static_cast<CDlgList*>(doc->FindItemByName(QStringLiteral("lst")));
        auto* list = qobject_cast<QTreeWidget*>(item->m_hWnd);
        tree->topLevelItem(0)->setExpanded(true); // refused by the script
        // Read right after the first attempt, since the second one is allowed and would hide
        // whether the refusal worked.
        expanded = tree->topLevelItem(0)->isExpanded();
        tree->topLevelItem(0)->setExpanded(true);
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        const auto order = [&] {
            QString text;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                text += list->topLevelItem(i)->text(0) + u' ';
            orders << text.trimmed();
        };
        for (int click = 0; click < 3; ++click) {
            // Sends the header's own signal instead of a mouse click, so no position in the header
            // has to be worked out.
            Q_EMIT list->header()->sectionClicked(0);
            order();
        }
        // Find goes on from the selected row and never finds the selected row itself.
        EXPECT_TRUE(item->FindNext(QStringLiteral("10"), true, false));
        // The rows are 1, 10, 9 again and row 2 is selected by the search before. The search for
        // "1" must not stop at that row and has to reach row 1, which gives "sel 2;sel 1;" in the
        // log.
        EXPECT_TRUE(item->FindNext(QStringLiteral("1"), true, false));
        EXPECT_FALSE(item->FindNext(QStringLiteral("нет"), true, false));
        for (QPushButton* button : w->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    EXPECT_FALSE(expanded);
    // Every key that goes down is reported, Shift and Ctrl on their way to Ctrl+Shift+F as well.
    // Clicks on one header alternate ascending and descending; texts compare exactly.
    EXPECT_EQ(orders, (QStringList{QStringLiteral("1 10 9"), QStringLiteral("9 10 1"), QStringLiteral("1 10 9")}));
    // The first "can" is the refused attempt and has no "expand" after it. In the key entries 16,
    // 17 and 70 are Shift, Ctrl and F, and the second number adds up the keys held: 1 for Shift, 3
    // once Ctrl is down too.
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")),
              QStringLiteral("can;can;expand Корень;key 16/1;key 17/3;key 70/3;sel 2;sel 1;"));
    // The order matters: the empty list was searched while the dialog was loading, and the text
    // that is not there was looked for by the user later.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], DialogString(IDS_DLG_FIND_EMPTY_LIST));
    EXPECT_EQ(messages[1], DialogString(IDS_DLG_TEXT_NOT_FOUND));
    EXPECT_TRUE(reporter.reports.empty()) << reporter.reports.front().description.toStdString();
    doc->ExternalRelease();
}

} // namespace

namespace {

// A running meter steps by its step and moves back by an offset; Vertical and Smooth stay as
// designed. A double click on a picture is a click and then a double click.
TEST_F(DialogItemsTest, AMeterStepsAndAPictureTellsClicksFromDoubleClicks)
{
    const QString bitmap = path(QStringLiteral("dot.bmp"));
    {
        QFile file(bitmap);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bitmapBytes(32, 32));
    }
    CDialogDoc* doc = newDialog();
    doc->InsertItem(kindMeter, {5, 5, 100, 13})->m_strName = QStringLiteral("mtr");
    insert<CDlgPicture>(doc, kindPicture, {5, 20, 40, 50}, u"pic");
    // The first step goes from 0 to 10 with the meter's default step, the next goes 5 further to
    // 15, and the offset takes 50 back to 30. Only then are errors let pass, so a failing step
    // before that line would still be reported.
    doc->m_strScript =
        QStringLiteral("Dim Log\r\n"
                       "Sub Dialog_OnLoad\r\n"
                       "  Set pic.Picture = LoadPicture(\"%1\")\r\n"
                       "  mtr.StepIt\r\n  Log = Log & mtr.Pos & \";\"\r\n"
                       "  mtr.SetStep 5\r\n  mtr.StepIt\r\n  Log = Log & mtr.Pos & \";\"\r\n"
                       "  mtr.Pos = 50\r\n  mtr.OffsetPos -20\r\n  Log = Log & mtr.Pos & \";\"\r\n"
                       "  On Error Resume Next\r\n"
                       "  mtr.Vertical = True\r\n  Log = Log & Err.Number & \";\"\r\n  Err.Clear\r\n"
                       "  mtr.Smooth = True\r\n  Log = Log & Err.Number & \";\"\r\n"
                       "End Sub\r\n"
                       "Sub pic_OnClick\r\n  Log = Log & \"click;\"\r\nEnd Sub\r\n"
                       "Sub pic_OnDblClick\r\n  Log = Log & \"double;\"\r\nEnd Sub\r\n"
                       "Sub cmdOk_OnClick\r\n  Dialog.Map.Add \"log\", Log\r\n  Unload vbOk\r\nEnd Sub\r\n")
            .arg(bitmap);
    playUser([&](QWidget* w) {
        QWidget* picture = doc->FindItemByName(QStringLiteral("pic"))->m_hWnd;
        QTest::mouseClick(picture, Qt::LeftButton);
        // The picture has already had a single click, logged as "click;". The double click event
        // sent here adds "double;" alone, so the two together make the sequence a user's double
        // click gives.
        QTest::mouseDClick(picture, Qt::LeftButton);
        QApplication::processEvents();
        for (QPushButton* button : w->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    EXPECT_EQ(doc->DoModal(), 1);
    EXPECT_EQ(mapText(doc->GetIDispatch(false), QStringLiteral("log")),
              QStringLiteral("10;15;30;10600;10600;click;double;"));
    EXPECT_TRUE(reporter.reports.empty());
    doc->ExternalRelease();
}

} // namespace
