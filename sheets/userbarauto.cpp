/*
 * Gives scripts an automation view of a book's user button bar: a bar object that finds, counts
 * and enumerates buttons, and an object for a single button. Neither holds button data. A button
 * object keeps the book and an id, and looks the button up in m_buttonBar again on every property
 * call. Reads go through the bar's Shown() and writes through SetRunValues(). These objects and
 * the enumerator hold an external reference on the book, taken in the constructor and given back
 * in OnFinalRelease().
 */
#include "sheets/userbarauto.h"

#include "base/automation/enumlongarray.h"
#include "platform/core/bstr.h"
#include "sheets/page.h"
#include "sheets/sheetdoc.h"
#include "sheets/sheetframe.h"
#include "platform/ui/resources.h"
#include "base/foundation/commandids.h"

#include <QToolBar>

namespace {

// {8D2A6E51-7C1B-4E7A-A3F0-5B9C21D0E641}
constexpr GUID IID_IUserToolbar{0x8d2a6e51, 0x7c1b, 0x4e7a, {0xa3, 0xf0, 0x5b, 0x9c, 0x21, 0xd0, 0xe6, 0x41}};
// {8D2A6E52-7C1B-4E7A-A3F0-5B9C21D0E641}
constexpr GUID IID_IUserButton{0x8d2a6e52, 0x7c1b, 0x4e7a, {0xa3, 0xf0, 0x5b, 0x9c, 0x21, 0xd0, 0xe6, 0x41}};

// Stores button ids and builds the button object when an element is asked for. An id whose button
// has gone by then yields null, because Make() looks it up first.
class CEnumUserButtons : public CEnumLongArray {
public:
    explicit CEnumUserButtons(CSheetDoc* book) : m_pBook(book) { m_pBook->ExternalAddRef(); }
    IDispatch* GetElementDispatch(LONG id) override { return CUserButtonAuto::Make(m_pBook, DWORD(id)); }
    CEnumLongArray* NewEnumerator() override { return new CEnumUserButtons(m_pBook); }

protected:
    void OnFinalRelease() override
    {
        // Uses m_pBook before the base call, which in MFC deletes the object.
        m_pBook->ExternalRelease();
        CEnumLongArray::OnFinalRelease();
    }

private:
    CSheetDoc* m_pBook;
};

} // namespace

// ---- the bar ----

CUserBarAuto::CUserBarAuto(CSheetDoc* book) : m_pBook(book)
{
    EnableAutomation();
    m_pBook->ExternalAddRef();
}

CUserBarAuto::~CUserBarAuto() = default;

void CUserBarAuto::OnFinalRelease()
{
    // Clears the book's plain pointer while the book is still held; left in place, it would make
    // the next Get() hand out a dead object.
    if (m_pBook->m_pToolbarAuto == this)
        m_pBook->m_pToolbarAuto = nullptr;
    m_pBook->ExternalRelease();
    CCmdTarget::OnFinalRelease();
}

IDispatch* CUserBarAuto::Get(CSheetDoc* book)
{
    // While a script holds the bar object, further calls return that same object with one more
    // reference for the caller.
    if (CUserBarAuto* held = book->m_pToolbarAuto)
        return held->GetIDispatch(true);
    // The book keeps no reference: the object lives as long as a script holds it.
    auto* bar = new CUserBarAuto(book);
    book->m_pToolbarAuto = bar;
    IDispatch* dispatch = bar->GetIDispatch(true);
    // GetIDispatch(true) added the caller's reference, so this drops the one from construction.
    // Releasing earlier would destroy the object before it is returned.
    bar->ExternalRelease();
    return dispatch;
}

const DispatchMap& CUserBarAuto::dispatchMap()
{
    static const DispatchMap map = [] {
        using B = CUserBarAuto;
        // DISPID_VALUE makes Item the default member, so a script can index the bar directly;
        // DISPID_NEWENUM is what For Each asks for.
        DispatchMap m(QStringLiteral("IUserToolbar"), IID_IUserToolbar);
        DispatchMapBuilder<B>(m)
            .readOnly(u"Item", DISPID_VALUE, &B::Item, {u"Index"})
            .doc(CResources::LoadString(IDS_SHEET_HELP_BAR_ITEM))
            .readOnly(u"Count", 1, &B::GetCount)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BAR_COUNT))
            .property(u"Visible", 2, &B::GetVisible, &B::SetVisible)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BAR_VISIBLE))
            .readOnly(u"_NewEnum", DISPID_NEWENUM, &B::NewEnum);
        return m;
    }();
    return map;
}

IDispatch* CUserBarAuto::Item(const COleVariant& indexArg)
{
    const CUserButtonBar& bar = m_pBook->m_buttonBar;
    const VARIANT* v = &SheetDeref(indexArg);
    // A string is always taken as a tag, never as an index: "2" looks for a button tagged 2. Case
    // is ignored, the first match in bar order wins, and an empty string matches nothing, so it
    // raises the error.
    if (v->vt == VT_BSTR) {
        const QString tag = BstrToQString(v->bstrVal);
        for (const CUserButton& b : bar.Buttons())
            if (!tag.isEmpty() && bar.Shown(b).tag.compare(tag, Qt::CaseInsensitive) == 0)
                return CUserButtonAuto::Make(m_pBook, b.id);
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    }
    COleVariant number;
    // Indexes count from 1. With three buttons, 3 returns Buttons()[2], while 0 and 4 raise the
    // error, as does a value that cannot become a number.
    if (FAILED(VariantChangeType(&number, v, 0, VT_I4)) || number.lVal < 1
        || number.lVal > static_cast<LONG>(bar.Buttons().size()))
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    return CUserButtonAuto::Make(m_pBook, bar.Buttons()[size_t(number.lVal - 1)].id);
}

LONG CUserBarAuto::GetCount()
{
    // Counts the same list that Item() indexes, so buttons with visible off are included.
    return static_cast<LONG>(m_pBook->m_buttonBar.Buttons().size());
}

bool CUserBarAuto::GetVisible()
{
    const CSheetFrame* frame = m_pBook->GetSheetFrame();
    // Reports the state of the toolbar widget, and false when the book has no frame or toolbar.
    return frame && frame->UserBar() && !frame->UserBar()->isHidden();
}

void CUserBarAuto::SetVisible(bool on)
{
    // Sets a flag on the bar rather than touching the widget, so it needs no frame.
    m_pBook->m_buttonBar.SetRunHidden(!on);
}

IUnknown* CUserBarAuto::NewEnum()
{
    // The ids are copied when the loop starts, so a button added during the loop is not visited.
    auto* e = new CEnumUserButtons(m_pBook);
    for (const CUserButton& b : m_pBook->m_buttonBar.Buttons())
        e->m_ids.push_back(LONG(b.id));
    // Adds no reference: the one from construction passes to the caller.
    return e->GetEnumVARIANT(false);
}

// ---- one button ----

CUserButtonAuto::CUserButtonAuto(CSheetDoc* book, DWORD id) : m_pBook(book), m_nId(id)
{
    EnableAutomation();
    m_pBook->ExternalAddRef();
}

CUserButtonAuto::~CUserButtonAuto() = default;

void CUserButtonAuto::OnFinalRelease()
{
    m_pBook->ExternalRelease();
    CCmdTarget::OnFinalRelease();
}

// Returns null for an unknown id, otherwise a new object on each call. Two objects for one id
// still agree, since both read the bar.
IDispatch* CUserButtonAuto::Make(CSheetDoc* book, DWORD id)
{
    if (!book->m_buttonBar.FindById(id))
        return nullptr;
    auto* button = new CUserButtonAuto(book, id);
    IDispatch* dispatch = button->GetIDispatch(true);
    button->ExternalRelease();
    return dispatch;
}

const DispatchMap& CUserButtonAuto::dispatchMap()
{
    static const DispatchMap map = [] {
        using B = CUserButtonAuto;
        // Caption is the default property, so using the button object as a plain value means its
        // caption.
        DispatchMap m(QStringLiteral("IUserButton"), IID_IUserButton);
        DispatchMapBuilder<B>(m)
            .property(u"Caption", DISPID_VALUE, &B::GetCaption, &B::SetCaption)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_CAPTION))
            .property(u"ToolTip", 1, &B::GetToolTip, &B::SetToolTip)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_TIP))
            .property(u"Tag", 2, &B::GetTag, &B::SetTag)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_TAG))
            .property(u"Enabled", 3, &B::GetEnabled, &B::SetEnabled)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_ENABLED))
            .property(u"Visible", 4, &B::GetVisible, &B::SetVisible)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_VISIBLE))
            .readOnly(u"Command", 5, &B::GetCommand)
            .doc(CResources::LoadString(IDS_SHEET_HELP_BUTTON_COMMAND));
        return m;
    }();
    return map;
}

// A script may keep its object after the button is deleted; the lookup then fails and every
// property raises an error.
const CUserButton& CUserButtonAuto::Shown() const
{
    const CUserButtonBar& bar = m_pBook->m_buttonBar;
    const CUserButton* button = bar.FindById(m_nId);
    if (!button)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    return bar.Shown(*button);
}

template <class F>
void CUserButtonAuto::Change(F change)
{
    // Works on a full copy, so setting one field carries the others over at their current shown
    // values: a new tag keeps a caption set just before.
    CUserButton values = Shown();
    change(values);
    m_pBook->m_buttonBar.SetRunValues(values);
}

QString CUserButtonAuto::GetCaption()
{
    return Shown().caption;
}
void CUserButtonAuto::SetCaption(const QString& caption)
{
    Change([&](CUserButton& b) { b.caption = caption; });
}
QString CUserButtonAuto::GetToolTip()
{
    return Shown().toolTip;
}
void CUserButtonAuto::SetToolTip(const QString& tip)
{
    Change([&](CUserButton& b) { b.toolTip = tip; });
}
QString CUserButtonAuto::GetTag()
{
    return Shown().tag;
}
void CUserButtonAuto::SetTag(const QString& tag)
{
    Change([&](CUserButton& b) { b.tag = tag; });
}
bool CUserButtonAuto::GetEnabled()
{
    return Shown().enabled;
}
void CUserButtonAuto::SetEnabled(bool on)
{
    Change([&](CUserButton& b) { b.enabled = on; });
}
bool CUserButtonAuto::GetVisible()
{
    return Shown().visible;
}
void CUserButtonAuto::SetVisible(bool on)
{
    Change([&](CUserButton& b) { b.visible = on; });
}
LONG CUserButtonAuto::GetCommand()
{
    // Counts from 0, unlike Item(): the command kUserButtonFirst + 1 is reported as 1.
    return LONG(Shown().command - kUserButtonFirst);
}
