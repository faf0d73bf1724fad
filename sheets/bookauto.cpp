// The book as scripts see it (IBook, its events) and the library's type information.
#include "base/foundation/optionalargs.h"
#include "base/foundation/utilities.h"
#include "base/script/scriptsite.h"
#include "platform/com/errorinfo.h"
#include "platform/com/typeinfo.h"
#include "platform/ui/modal.h"
#include "sheets/formula.h"
#include "sheets/page.h"
#include "sheets/range.h"
#include "sheets/sheetdoc.h"
#include "platform/ui/resources.h"
#include "sheets/sheetframe.h"
#include "sheets/userbarauto.h"
#include "base/ui/filefolder.h"
#include "base/foundation/commandids.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace bookauto {

// COM clients store these GUIDs to find the library, its interfaces and its classes, so a changed
// value breaks every client built against the old one.
constexpr GUID LIBID_MorvatSheet7{0x367ca166, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IBook{0x367ca171, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID IID_IBookEvents{0x367ca172, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID CLSID_ShtBook{0x367ca173, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
constexpr GUID CLSID_ShtSheet{0x7ea8c2e7, 0xfa19, 0x11d2, {0x9f, 0xb6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};
// {A6F2C1E2-33BA-11D2-95BC-0080480180F7}
constexpr GUID CLSID_ShtRange{0xa6f2c1e2, 0x33ba, 0x11d2, {0x95, 0xbc, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

// Returns a pointer into the string's own UTF-16 buffer, not a copy. A temporary QString lives
// until the end of the full expression, so the result may be passed straight to a call such as
// SetName but must not be kept.
LPCOLESTR oleText(const QString& s)
{
    return reinterpret_cast<LPCOLESTR>(s.utf16());
}

const DispatchMap& bookEvents()
{
    // The map is filled once, on first use, and both the event source and the type library read
    // this same instance, so the events that fire and the events that are described cannot drift
    // apart.
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IBookEvents"), IID_IBookEvents);
        const auto i4 = [](const char16_t* n) { return DispParam{QString::fromUtf16(n), VT_I4, {}}; };
        const auto var = [](const char16_t* n) { return DispParam{QString::fromUtf16(n), VT_VARIANT, {}}; };
        // A by-reference VARIANT lets the script's handler write an answer back, as with Cancel or
        // Skip; the two helpers above describe arguments that only travel to the handler.
        const auto ref = [](const char16_t* n) { return DispParam{QString::fromUtf16(n), VT_VARIANT | VT_BYREF, {}}; };
        m.addEvent(QStringLiteral("OnLoad"), kEvOnLoad);
        m.addEvent(QStringLiteral("OnBarDropDown"), kEvOnBarDropDown, {i4(u"Command")});
        m.addEvent(QStringLiteral("OnBarClick"), kEvOnBarClick, {i4(u"Command")});
        m.addEvent(QStringLiteral("OnPopup"), kEvOnPopup, {i4(u"Command")});
        m.addEvent(QStringLiteral("OnUser"), kEvOnUser, {var(u"Kind"), var(u"Param")});
        m.addEvent(QStringLiteral("OnActivate"), kEvOnActivate);
        m.addEvent(QStringLiteral("BeforePrint"), kEvBeforePrint);
        m.addEvent(QStringLiteral("AfterPrint"), kEvAfterPrint);
        m.addEvent(QStringLiteral("OnPeriodClick"), kEvOnPeriodClick, {i4(u"Buttons")});
        m.addEvent(QStringLiteral("OnRequery"), kEvOnRequery);
        m.addEvent(QStringLiteral("OnWhatThis"), kEvOnWhatThis);
        m.addEvent(QStringLiteral("AfterRecalc"), kEvAfterRecalc);
        m.addEvent(QStringLiteral("BeforeRecalc"), kEvBeforeRecalc, {ref(u"Cancel")});
        // The formula goes in as a plain string, and the handler answers through Result and Skip.
        m.addEvent(QStringLiteral("OnTranslate"), kEvOnTranslate,
                   {DispParam{QStringLiteral("Formula"), VT_BSTR, {}}, ref(u"Result"), ref(u"Skip")});
        m.addEvent(QStringLiteral("CanClose"), kEvCanClose, {ref(u"Cancel")});
        m.addEvent(QStringLiteral("OnToExcel"), kEvOnToExcel, {ref(u"Skip")});
        return m;
    }();
    return map;
}

} // namespace bookauto

const DispatchMap* CSheetDoc::GetEventMap() const
{
    return &bookauto::bookEvents();
}

// Follows references to variants down to the value itself. VBScript passes a variable as VT_BYREF
// | VT_VARIANT, so code that tests the type must come through here first. The result refers to the
// caller's storage and is valid only as long as that is.
const VARIANT& SheetDeref(const VARIANT& value)
{
    const VARIANT* v = &value;
    // Only references to a VARIANT are followed: a VT_BYREF | VT_I4 comes back as it is. A null
    // pointer ends the walk, and the reference itself is returned.
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    return *v;
}

// Gives the caller a counted reference, which the caller must release, while SheetTypeLib returns
// a borrowed pointer.
HRESULT SheetTypeLibRef(ITypeLib** pp)
{
    *pp = CSheetDoc::SheetTypeLib();
    if (!*pp)
        return TYPE_E_CANTLOADLIBRARY;
    (*pp)->AddRef();
    return S_OK;
}

VARIANT SheetFalse()
{
    VARIANT v;
    // VARIANT is a plain C structure with no constructor, so its fields hold garbage until it is
    // initialised.
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_FALSE;
    return v;
}

// Turns an OLE_COLOR into a COLORREF. It accepts -1, a plain colour with a zero top byte, or a
// system colour index marked by 0x80 in the top byte. For anything else it returns false and
// leaves the output as it was.
bool SheetTranslateColor(LONG oleColour, COLORREF& colour)
{
    const DWORD value = static_cast<DWORD>(oleColour);
    // Must come before the tests of the top byte: -1 is 0xFFFFFFFF, whose top byte 0xFF would be
    // refused below.
    if (oleColour == -1) {
        colour = 0xFFFFFFFF;
        return true;
    }
    if ((value & 0xFF000000) == 0) {
        colour = value;
        return true;
    }
    if ((value & 0xFF000000) != 0x80000000)
        return false;
    // System colours by their index.
    QPalette::ColorRole role;
    // The low word is the index, so 0x8000000F gives 15 and takes the palette's button colour. The
    // colours follow the application's palette at the time of the call.
    switch (value & 0xFFFF) {
    case 5: role = QPalette::Base; break; // window
    case 8: role = QPalette::Text; break; // window text
    case 15: role = QPalette::Button; break; // button face
    case 18: role = QPalette::ButtonText; break;
    case 13: role = QPalette::Highlight; break;
    case 14: role = QPalette::HighlightedText; break;
    case 6: role = QPalette::Mid; break; // window frame
    default:
        // Indexes up to 30 without a case of their own fall back to the window colour; 0x80000040
        // gives 64 and is refused.
        if ((value & 0xFFFF) > 30)
            return false;
        role = QPalette::Window;
        break;
    }
    const QColor c = QApplication::palette().color(role);
    // A COLORREF holds red in the lowest byte: red 255, green 128, blue 0 becomes 0x000080FF.
    colour = static_cast<COLORREF>(c.red() | (c.green() << 8) | (c.blue() << 16));
    return true;
}

// Builds the type library in memory on the first call and keeps it for the life of the program.
// The pointer returned is borrowed. If building fails, the null result is kept too, and later
// calls do not try again.
ITypeLib* CSheetDoc::SheetTypeLib()
{
    static ComPtr<ITypeLib> lib = [] {
        ComPtr<ICreateTypeLib2> create;
        ComPtr<ITypeLib> result;
        // The early return hands back an empty pointer, which SheetTypeLibRef reports as
        // TYPE_E_CANTLOADLIBRARY.
        if (FAILED(CreateTypeLib2(SYS_WIN32, nullptr, &create)))
            return result;
        create->SetGuid(bookauto::LIBID_MorvatSheet7);
        create->SetName(bookauto::oleText(QStringLiteral("MorvatSheet7")));
        // The same version, 7.4, is passed to each AddToTypeLib call below, so a change here has
        // to be made there as well.
        create->SetVersion(7, 4);
        create->SetLcid(0x409);
        // Horizontal and vertical alignment share one set of numbers: left and top are both 0,
        // right and bottom both 1. The property a constant is given to decides which is meant.
        AddEnumToTypeLib(create.get(), QStringLiteral("AlignTypes"), CResources::LoadString(IDS_ALIGN_CONSTANTS),
                         {{QStringLiteral("zmLeft"), 0},
                          {QStringLiteral("zmRight"), 1},
                          {QStringLiteral("zmCenter"), 2},
                          {QStringLiteral("zmTop"), 0},
                          {QStringLiteral("zmBottom"), 1}});
        AddEnumToTypeLib(create.get(), QStringLiteral("LineStyles"), CResources::LoadString(IDS_SHEET_HELP_LINE_STYLES),
                         {{QStringLiteral("zmLineNone"), 0},
                          {QStringLiteral("zmLineNormal"), 1},
                          {QStringLiteral("zmLineMiddle"), 2},
                          {QStringLiteral("zmLineBold"), 3},
                          {QStringLiteral("zmLineDash"), 23},
                          {QStringLiteral("zmLineDot"), 24},
                          {QStringLiteral("zmLineDashDot"), 25},
                          {QStringLiteral("zmLineDashDotDot"), 26},
                          {QStringLiteral("zmLineDouble"), 27}});
        // The values are bits that can be combined. zmBrdOutline is the four sides, 1 + 2 + 4 + 8
        // = 15, and zmBrdGrid adds both inside lines, 15 + 16 + 32 = 63.
        AddEnumToTypeLib(create.get(), QStringLiteral("BorderTypes"), CResources::LoadString(IDS_SHEET_HELP_BORDER_TYPES),
                         {{QStringLiteral("zmBrdLeft"), 1},
                          {QStringLiteral("zmBrdTop"), 2},
                          {QStringLiteral("zmBrdRight"), 4},
                          {QStringLiteral("zmBrdBottom"), 8},
                          {QStringLiteral("zmBrdInsideHorz"), 16},
                          {QStringLiteral("zmBrdInsideVert"), 32},
                          {QStringLiteral("zmBrdGrid"), 63},
                          {QStringLiteral("zmBrdOutline"), 15}});
        AddEnumToTypeLib(
            create.get(), QStringLiteral("OrientationTypes"), CResources::LoadString(IDS_SHEET_HELP_ORIENTATIONS),
            {{QStringLiteral("zmDefault"), 0}, {QStringLiteral("zmPortrait"), 1}, {QStringLiteral("zmLandscape"), 2}});
        AddEnumToTypeLib(create.get(), QStringLiteral("TableModes"), CResources::LoadString(IDS_TABLE_CONSTANTS),
                         {{QStringLiteral("zmRows"), 1}, {QStringLiteral("zmColumns"), 2}});
        // The coclasses at the end refer to these type descriptions, so the interfaces and events
        // have to be added first. Each step runs only if the one before it succeeded.
        ComPtr<ITypeInfo> book, bookEv, sheet, sheetEv, range;
        HRESULT hr = bookauto::bookEvents().AddToTypeLib(create.get(), &bookEv, 7, 4);
        if (SUCCEEDED(hr))
            hr = CSheetDoc::dispatchMap().AddToTypeLib(create.get(), &book, 7, 4);
        if (SUCCEEDED(hr))
            hr = CSheetPage::eventMap().AddToTypeLib(create.get(), &sheetEv, 7, 4);
        if (SUCCEEDED(hr))
            hr = CSheetPage::dispatchMap().AddToTypeLib(create.get(), &sheet, 7, 4);
        if (SUCCEEDED(hr))
            hr = CRange::dispatchMap().AddToTypeLib(create.get(), &range, 7, 4);
        if (SUCCEEDED(hr))
            hr = AddCoClassToTypeLib(create.get(), QStringLiteral("ShtBook"), bookauto::CLSID_ShtBook, book.get(),
                                     bookEv.get(), CResources::LoadString(IDS_SHEET_HELP_BOOK));
        if (SUCCEEDED(hr))
            hr = AddCoClassToTypeLib(create.get(), QStringLiteral("ShtSheet"), bookauto::CLSID_ShtSheet, sheet.get(),
                                     sheetEv.get(), CResources::LoadString(IDS_SHEET_HELP_SHEET));
        if (SUCCEEDED(hr))
            hr = AddCoClassToTypeLib(create.get(), QStringLiteral("ShtRange"), bookauto::CLSID_ShtRange, range.get(),
                                     nullptr, CResources::LoadString(IDS_SHEET_HELP_RANGE));
        // The readable ITypeLib is taken from the creating object only when every step in the
        // chain succeeded, so a failure there leaves the result null and no half-filled library
        // gets out.
        if (SUCCEEDED(hr))
            create.queryInterface(IID_ITypeLib, result);
        return result;
    }();
    return lib.get();
}

// Maps the names scripts use to methods of the document. The numbers are dispatch ids, which
// early-bound clients store, so an existing one must not be reused or renumbered; a new member
// takes a new number.
const DispatchMap& CSheetDoc::dispatchMap()
{
    static const DispatchMap map = [] {
        using B = CSheetDoc;
        // An optional(n) applies to the last n parameters of the entry before it: ShowPopup needs
        // Menu but not x and y. Methods with such parameters take them as COleVariant, since a
        // missing argument arrives as a special variant. C_V_ takes the row first, while F_SUM_
        // takes left before top, that is, the column first.
        DispatchMap m(QStringLiteral("IBook"), bookauto::IID_IBook);
        DispatchMapBuilder<B>(m)
            .property(u"Visible", 1, &B::GetVisible, &B::SetVisible)
            .readOnly(u"Application", 2, &B::GetApplication)
            .readOnly(u"ActiveSheet", 3, &B::GetActiveSheet)
            .readOnly(u"Map", 4, &B::GetMap)
            .readOnly(u"Toolbar", 5, &B::GetToolbar)
            .readOnly(u"TypeName", 6, &B::GetTypeName)
            .property(u"Caption", 7, &B::GetCaption, &B::SetCaption)
            .property(u"ReadOnly", 8, &B::GetReadOnly, &B::SetReadOnly)
            .property(u"ToolbarVisible", 9, &B::GetToolbarVisible, &B::SetToolbarVisible)
            .property(u"StatusBarVisible", 10, &B::GetStatusBarVisible, &B::SetStatusBarVisible)
            .property(u"Topmost", 11, &B::GetTopmost, &B::SetTopmost)
            .property(u"PeriodText", 12, &B::GetPeriodText, &B::SetPeriodText)
            .readOnly(u"_This", 13, &B::GetThis)
            .property(u"PreTranslate", 14, &B::GetPreTranslate, &B::SetPreTranslate)
            .property(u"LockRecalc", 15, &B::GetLockRecalc, &B::SetLockRecalc)
            .property(u"Modified", 16, &B::GetModified, &B::SetModified)
            .readOnly(u"SheetCount", 17, &B::GetSheetCount)
            .readOnly(u"StartParam", 18, &B::GetStartParam)
            .method(u"FireUserEvent", 19, &B::FireUserEvent, {u"Kind", u"Param"})
            .method(u"C_V_", 20, &B::C_V_, {u"Row", u"Col"})
            .method(u"Move", 21, &B::Move, {u"Left", u"Top", u"Width", u"Height"})
            .optional(4)
            .method(u"Cut", 22, &B::Cut)
            .method(u"Copy", 23, &B::Copy)
            .method(u"Paste", 24, &B::Paste)
            .method(u"Maximize", 25, &B::Maximize)
            .method(u"Close", 26, &B::Close)
            .method(u"ExecBarTag", 27, &B::ExecBarTag, {u"Command"})
            .method(u"SaveAs", 28, &B::SaveAs, {u"FileName"})
            .method(u"Save", 29, &B::Save)
            .method(u"ShowPopup", 30, &B::ShowPopup, {u"Menu", u"x", u"y"})
            .optional(2)
            .method(u"Recalc", 31, &B::Recalc)
            .method(u"EnableButtons", 32, &B::EnableButtons, {u"Flags"})
            .method(u"GetScript", 33, &B::GetScript)
            .method(u"SetScript", 34, &B::SetScript, {u"Code", u"Flags"})
            .optional(1)
            .method(u"AddSheet", 35, &B::AddSheet, {u"Name"})
            .optional(1)
            .method(u"RemoveSheet", 36, &B::RemoveSheet, {u"Index"})
            .method(u"Minimize", 37, &B::Minimize)
            .method(u"Preview", 38, &B::Preview)
            .method(u"Print", 39, &B::Print, {u"ShowDialog"})
            .optional(1)
            .method(u"F_SUM_", 40, &B::F_SUM_, {u"Left", u"Top", u"right", u"bottom"})
            .method(u"SetTabAreaWidth", 41, &B::SetTabAreaWidth, {u"Width"})
            .method(u"ExecProc", 42, &B::ExecProc, {u"SubName", u"Argument"})
            .optional(1)
            .readOnly(u"StdBackColor", 43, &B::StdBackColor, {u"Type"})
            .userType(u"OLE_COLOR")
            .readOnly(u"Sheet", 44, &B::GetSheet, {u"Index"})
            .method(u"C_V_S_", 45, &B::C_V_S_, {u"Sheet", u"Row", u"Col"})
            .method(u"F_SUM_S_", 46, &B::F_SUM_S_, {u"Sheet", u"Left", u"Top", u"right", u"bottom"})
            .readOnly(u"Assistant", 47, &B::GetAssistant)
            .property(u"ALinkColor", 48, &B::GetALinkColor, &B::SetALinkColor)
            .userType(u"OLE_COLOR")
            .method(u"CalcFormula", 49, &B::CalcFormulaAuto, {u"Formula"})
            .method(u"SetDefaultFont", 50, &B::SetDefaultFont, {u"FontFace", u"FontSize", u"Bold", u"Italic"})
            .readOnly(u"FileName", 51, &B::GetFileName)
            .readOnly(u"PathName", 52, &B::GetPathNameAuto)
            .method(u"SetScriptFromFile", 53, &B::SetScriptFromFile, {u"FileName", u"Flags"})
            .optional(1);
        return m;
    }();
    return map;
}

IDispatch* CSheetDoc::GetApplication()
{
    CWinApp* app = AfxGetApp();
    // Scripts get Nothing when there is no application object or it has automation switched off.
    return app && app->IsAutomationEnabled() ? app->GetIDispatch(true) : nullptr;
}

IDispatch* CSheetDoc::GetMap()
{
    // The caller releases what a property returns, so the document adds a reference for it and
    // keeps its own.
    if (m_pMap)
        m_pMap->AddRef();
    return m_pMap;
}

IDispatch* CSheetDoc::GetToolbar()
{
    return CUserBarAuto::Get(this);
}

IDispatch* CSheetDoc::GetActiveSheet()
{
    CSheetPage* page = GetCurrentPage();
    // Passing true asks for a counted reference, which passes to the caller.
    return page ? page->GetIDispatch(true) : nullptr;
}

void CSheetDoc::SetCaption(const QString& caption)
{
    // While the book is in edit mode, a script's caption is ignored and the document stays
    // unmodified.
    if (m_bEditMode)
        return;
    SetTitle(caption);
    if (CSheetFrame* frame = GetSheetFrame())
        frame->UpdateTitle();
    SetModifiedFlag(TRUE);
}

bool CSheetDoc::GetToolbarVisible()
{
    CSheetFrame* frame = GetSheetFrame();
    // With no frame window the answer is false; the setters for the window's parts do nothing in
    // that case.
    return frame && frame->IsToolbarVisible();
}

void CSheetDoc::SetToolbarVisible(bool on)
{
    if (CSheetFrame* frame = GetSheetFrame())
        frame->ShowToolbar(on);
}

bool CSheetDoc::GetStatusBarVisible()
{
    CSheetFrame* frame = GetSheetFrame();
    return frame && frame->IsStatusBarVisible();
}

void CSheetDoc::SetStatusBarVisible(bool on)
{
    if (CSheetFrame* frame = GetSheetFrame())
        frame->ShowStatusBar(on);
}

bool CSheetDoc::GetTopmost()
{
    CSheetFrame* frame = GetSheetFrame();
    // Reads the window's real flag, not a stored copy, so the answer is right however the flag was
    // set.
    return frame && frame->m_hWnd && (frame->m_hWnd->windowFlags() & Qt::WindowStaysOnTopHint);
}

void CSheetDoc::SetTopmost(bool on)
{
    if (CSheetFrame* frame = GetSheetFrame())
        frame->SetTopmost(on);
}

COleVariant CSheetDoc::GetStartParam()
{
    // Copies the value behind any reference, so the script gets the value itself and not a pointer
    // to someone else's variable.
    return COleVariant(SheetDeref(m_startParam));
}

void CSheetDoc::FireUserEvent(const COleVariant& kind, const COleVariant& param)
{
    // The arguments stand in the order in which OnUser declares them in bookEvents.
    FireEvent(kEvOnUser, {kind, param});
}

// Reads a cell of the current page by row and column. A negative index raises an error, while a
// book without a current page gives an Empty value.
COleVariant CSheetDoc::C_V_(LONG row, LONG column)
{
    if (row < 0 || column < 0)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    const CSheetPage* page = GetCurrentPage();
    return page ? page->GetCellValue(row, column) : COleVariant();
}

COleVariant CSheetDoc::C_V_S_(const QString& sheet, LONG row, LONG column)
{
    if (row < 0 || column < 0)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    // An unknown sheet name gives Empty and no error, unlike GetSheet, which raises one for the
    // same name.
    const CSheetPage* page = FindPage(sheet);
    return page ? page->GetCellValue(row, column) : COleVariant();
}

// Adds up the cells of a rectangle, both ends included, as currency. No page or an inverted
// rectangle gives 0.
COleVariant CSheetDoc::SumRect(const CSheetPage* page, LONG left, LONG top, LONG right, LONG bottom)
{
    CY total{};
    // The bounds are cut to what exists: negative starts become 0, and the column limit is taken
    // anew for each row because rows may hold different numbers of cells. A huge right or bottom
    // therefore costs nothing extra.
    if (page)
        for (LONG r = std::max<LONG>(top, 0); r <= bottom && r < static_cast<LONG>(page->m_rows.size()); ++r)
            for (LONG c = std::max<LONG>(left, 0); c <= right && c < page->GetRowCellCount(r); ++c) {
                // GetCell takes the column first, while GetCellValue above takes the row first.
                const CCell6* cell = page->GetCell(c, r);
                if (!cell)
                    continue;
                VARIANT money;
                VariantInit(&money);
                // Currency is a 64-bit integer in units of 1/10000, so the sum has no binary
                // rounding: 1.25 and 2.5 add as 12500 + 25000 = 37500, which is 3.75. Text that
                // reads as a number counts; a value that cannot be converted is skipped.
                if (SUCCEEDED(VariantChangeType(&money, &cell->m_value, 0, VT_CY)))
                    total.int64 += money.cyVal.int64;
            }
    return COleVariant(COleCurrency(total));
}

COleVariant CSheetDoc::F_SUM_(LONG left, LONG top, LONG right, LONG bottom)
{
    return SumRect(GetCurrentPage(), left, top, right, bottom);
}

COleVariant CSheetDoc::F_SUM_S_(const QString& sheet, LONG left, LONG top, LONG right, LONG bottom)
{
    const CSheetPage* page = FindPage(sheet);
    // An unknown sheet gives Empty here, so a script can tell it from a sum of 0.
    return page ? SumRect(page, left, top, right, bottom) : COleVariant();
}

// Moves and resizes the window, keeping the old value for each argument left out, and then fits
// the result to the free area of the window's screen.
void CSheetDoc::Move(const COleVariant& left, const COleVariant& top, const COleVariant& width, const COleVariant& height)
{
    CSheetFrame* frame = GetSheetFrame();
    if (!frame || !frame->m_hWnd)
        return;
    LONG l = 0, t = 0, w = 0, h = 0;
    const bool hasL = extCheckOptionalLong(left, l), hasT = extCheckOptionalLong(top, t);
    const bool hasW = extCheckOptionalLong(width, w), hasH = extCheckOptionalLong(height, h);
    if (!hasL && !hasT && !hasW && !hasH)
        return;
    const QRect old = frame->m_hWnd->geometry();
    QRect r = old;
    if (hasL)
        r.moveLeft(l);
    if (hasT)
        r.moveTop(t);
    // Moving keeps the size and setting the size keeps the top left corner, so position first and
    // size second gives the rectangle asked for.
    r.setWidth(hasW ? w : old.width());
    r.setHeight(hasH ? h : old.height());
    if (const QScreen* screen = frame->m_hWnd->screen()) {
        const QRect area = screen->availableGeometry();
        // The size has to be cut before the position: once the window is no larger than the area,
        // the upper limit of each clamp cannot fall below its lower one, which std::clamp
        // requires.
        r.setWidth(std::min(r.width(), area.width()));
        r.setHeight(std::min(r.height(), area.height()));
        // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a window
        // 800 wide can start at 1919 - 800 + 1 = 1120 at most.
        r.moveLeft(std::clamp(r.left(), area.left(), area.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), area.top(), area.bottom() - r.height() + 1));
    }
    if (r != old)
        frame->m_hWnd->setGeometry(r);
}

void CSheetDoc::Maximize()
{
    // Runs on a later turn of the event loop, after the calling script statement has returned. The
    // window is also the timer's context object, so Qt drops the call if the window is destroyed
    // first, and the captured pointer is never used after that.
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
        QTimer::singleShot(0, frame->m_hWnd, [w = frame->m_hWnd] { w->showMaximized(); });
}

void CSheetDoc::Minimize()
{
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
        QTimer::singleShot(0, frame->m_hWnd, [w = frame->m_hWnd] { w->showMinimized(); });
}

// Closes the book without keeping unsaved changes. Pending messages are handled first, then the
// file is released, and the window itself goes later.
void CSheetDoc::Close()
{
    extProcessAllMessages();
    // The qualified name calls the base class version directly, bypassing any override. With the
    // flag cleared, the later close finds nothing marked as unsaved.
    CDocument::SetModifiedFlag(FALSE);
    // The window closes on the next turn of the loop, but the file is let go now: the script
    // that closed the book may open the file again before that turn comes.
    m_rootStorage.reset();
    if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd)
        QTimer::singleShot(0, frame->m_hWnd, [w = frame->m_hWnd] { w->close(); });
}

// Runs a menu command of the frame as if the user had chosen it, but only if the command is
// enabled at that moment. With `finish` set, pending messages are processed before the return,
// which gives the queued command its chance to run.
void CSheetDoc::RunFrameCommand(UINT id, bool finish)
{
    CSheetFrame* frame = GetSheetFrame();
    if (!frame || !frame->m_hWnd)
        return;
    QTimer::singleShot(0, frame->m_hWnd, [w = frame->m_hWnd, id] {
        // The QWidget is still alive here because it is the timer's context, but its CWnd is
        // looked up afresh and may already be detached.
        CWnd* target = CWnd::FromHandlePermanent(w);
        if (!target)
            return;
        // Stands in for a menu item: the usual update handlers call Enable on it, and it records
        // the answer instead of greying anything. It starts as off, so a command that no handler
        // enables is not sent.
        struct Probe : CCmdUI {
            bool on = false;
            void Enable(BOOL b) override
            {
                on = b;
                m_bEnableChanged = true;
            }
        } probe;
        probe.m_nID = id;
        probe.DoUpdate(target, TRUE);
        if (probe.on)
            target->SendMessage(WM_COMMAND, id, 0);
    });
    if (finish)
        extProcessAllMessages();
}

void CSheetDoc::ExecBarTag(LONG command)
{
    if (m_bEditMode)
        return;
    const QString tag = m_buttonBar.GetButtonTag(static_cast<UINT>(command));
    // The two-argument form of arg fills both places in one pass, so a "%1" inside the tag's own
    // text is left alone. A button with an empty tag does nothing.
    if (!tag.isEmpty())
        CalcExpression(tag, QStringLiteral("ExecBarTag: command=%1 source=\"%2\"").arg(QString::number(command), tag));
}

void CSheetDoc::Print(const COleVariant& showDialog)
{
    // Without an argument the book prints directly; any nonzero value, such as VBScript's True
    // (-1), asks for the dialog. The command is only queued, so the script goes on before printing
    // starts.
    RunFrameCommand(iCheckOptionalLong(showDialog, 0) != 0 ? ID_FILE_PRINT : ID_FILE_PRINT_DIRECT, false);
}

void CSheetDoc::SaveAs(const QString& fileName)
{
    // The document takes the new path only after a successful write, so a failed save leaves it
    // tied to its old file.
    if (OnSaveDocument(fileName))
        SetPathName(fileName);
}

void CSheetDoc::Save()
{
    QString path = GetPathName();
    // A book that has never been saved has no path, so the user is asked for one; cancelling gives
    // an empty path and nothing is written.
    if (path.isEmpty()) {
        path = AskSavePath();
        if (path.isEmpty())
            return;
    }
    SaveAs(path);
}

QString CSheetDoc::AskSavePath() const
{
    // The dialog proposes the book's title with the .zsh extension.
    const QString path =
        QFileDialog::getSaveFileName(nullptr, QString(), extFileDialogStartPath(GetTitle() + QStringLiteral(".zsh")),
                                     AfxLoadString(IDS_SHEET_FILES));
    extRememberFileDialogFolder(path);
    return path;
}

void CSheetDoc::EnableButtons(LONG flags)
{
    // Stored even when there is no frame, and set before UpdateLayout so that the layout is
    // refreshed with the new flags in place.
    m_nButtonFlags = flags;
    if (CSheetFrame* frame = GetSheetFrame()) {
        // A script that lets the book be modified while it runs lets the user save it too.
        if (flags & 4)
            frame->ShowSaveButton();
        frame->UpdateLayout();
    }
}

void CSheetDoc::SetScript(const QString& code, const COleVariant& flags)
{
    m_strScript = code;
    // With bit 1 set and a window present, the new code is started from the event loop, so the
    // script making this call can return before it is replaced. Otherwise it runs at once, before
    // SetScript returns.
    if (iCheckOptionalLong(flags, 0) & 1) {
        if (CSheetFrame* frame = GetSheetFrame(); frame && frame->m_hWnd) {
            QTimer::singleShot(0, frame->m_hWnd, [this] { RunCommand(ID_SHEET_RERUN); });
            return;
        }
    }
    OnRunScript(false, true);
}

IDispatch* CSheetDoc::AddSheet(const COleVariant& nameArg)
{
    const QString name = iCheckOptionalString(nameArg, QString());
    // Checked before the page is made, so a name already in use raises an error and leaves the
    // book unchanged. No name is also allowed, and the page then keeps the one AddPage gave it.
    if (!name.isEmpty() && FindPage(name))
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    // The number in the caption is one more than the pages present: a book with two pages passes
    // 3.
    CSheetPage* page = AddPage(-1, PageCaption(static_cast<int>(m_pages.size()) + 1));
    if (!name.isEmpty())
        page->m_strName = name;
    RefreshTabs();
    return page->GetIDispatch(true);
}

void CSheetDoc::RemoveSheet(const COleVariant& indexArg)
{
    const VARIANT* v = &SheetDeref(indexArg);
    int index = -1;
    // A string is taken as a sheet name, even "2"; anything else is converted to a whole number
    // counted from 1.
    if (v->vt == VT_BSTR) {
        index = GetPageIndex(FindPage(BstrToQString(v->bstrVal)));
        if (index < 0)
            ThrowSheetError(IDS_INVALID_ARGUMENT);
    } else {
        COleVariant number;
        if (FAILED(VariantChangeType(&number, v, 0, VT_I4)))
            ThrowSheetError(IDS_INVALID_ARGUMENT);
        // Pages are stored from 0, so script index 1 becomes 0, and index 0 becomes -1, which the
        // range test below refuses.
        index = number.lVal - 1;
    }
    // The last page of a book always stays.
    if (index < 0 || index >= static_cast<int>(m_pages.size()) || m_pages.size() < 2)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    RemovePage(index, false);
    RefreshTabs();
    UpdateAllViews(nullptr, kHintLayout);
}

void CSheetDoc::SetTabAreaWidth(LONG width)
{
    if (CSheetFrame* frame = GetSheetFrame())
        frame->SetTabAreaWidth(width);
}

void CSheetDoc::ExecProc(const QString& subName, const COleVariant& argument)
{
    // This is a bitwise copy that owns nothing: any string or object in it still belongs to
    // `argument`, so it must not be cleared here.
    VARIANT arg = argument;
    // A procedure without parameters has to be called with none, so an argument left out is not
    // passed on as an empty one.
    const bool given = !extIsMissingArgument(argument);
    if (FAILED(CallScript(subName, given ? &arg : nullptr, given ? 1 : 0, nullptr)))
        ThrowSheetError(IDS_SHEET_PROCFAIL);
}

LONG CSheetDoc::StdBackColor(SHORT type)
{
    if (type < 1 || type > 4)
        ThrowSheetError(IDS_INVALID_ARGUMENT);
    // Scripts count the types from 1 to 4, the colour table from 0 to 3.
    return static_cast<LONG>(SheetStdColor(type - 1));
}

// Finds a sheet by its number, from 1, or by its name, and returns a counted reference. A wrong
// number or name raises an error.
IDispatch* CSheetDoc::GetSheet(const COleVariant& indexArg)
{
    const VARIANT* v = &SheetDeref(indexArg);
    // VBScript stores small whole numbers as VT_I2 and larger ones as VT_I4, so both are accepted.
    // Nothing is converted here, unlike in RemoveSheet: a Double or a Boolean matches neither
    // branch and gives Nothing.
    if (v->vt == VT_I2 || v->vt == VT_I4) {
        const LONG index = v->vt == VT_I2 ? v->iVal : v->lVal;
        if (index < 1 || index > static_cast<LONG>(m_pages.size()))
            ThrowSheetError(IDS_INVALID_ARGUMENT);
        return m_pages[index - 1]->GetIDispatch(true);
    }
    if (v->vt == VT_BSTR) {
        const QString name = BstrToQString(v->bstrVal);
        CSheetPage* page = FindPage(name);
        if (!page)
            ThrowSheetError(IDS_SHEET_NOSHEET, name);
        return page->GetIDispatch(true);
    }
    return nullptr;
}

void CSheetDoc::SetALinkColor(LONG colour)
{
    COLORREF rgb = 0;
    // An unreadable colour is ignored without an error, and setting the present colour again does
    // not mark the book as modified.
    if (SheetTranslateColor(colour, rgb) && rgb != m_linkColour) {
        m_linkColour = rgb;
        SetModifiedFlag(TRUE);
    }
}

COleVariant CSheetDoc::CalcFormulaAuto(const QString& formula)
{
    // In edit mode formulas are not calculated, and the script gets Empty.
    if (m_bEditMode)
        return COleVariant();
    COleVariant value;
    // Errors are kept quiet only around the calculation; the caller learns of a failure from the
    // text "#ERR!" in place of a value.
    m_bQuietErrors = true;
    const HRESULT hr = CalcFormula(TranslateFormula(formula), value);
    m_bQuietErrors = false;
    return FAILED(hr) ? COleVariant(QStringLiteral("#ERR!")) : value;
}

void CSheetDoc::SetDefaultFont(const QString& face, LONG size, const COleVariant&, const COleVariant&)
{
    m_defaultFont.SetFaceName(face);
    // yHeight is in twips, 20 to a point, so size 10 is stored as 200.
    m_defaultFont.yHeight = size * 20;
}

void CSheetDoc::SetScriptFromFile(const QString& fileName, const COleVariant& flags)
{
    // Loading may change this flag, which belongs to the book's own code, so it is saved and put
    // back whether or not the file could be read. If loading fails, the present script stays and
    // nothing is run.
    const bool compiled = m_bPackedCode;
    QString text;
    const bool loaded = LoadCodeFile(fileName, text);
    m_bPackedCode = compiled;
    if (loaded)
        SetScript(text, flags);
}

QString CSheetDoc::GetFileName()
{
    // Gives the name without its folder, and an empty string for a book that has not been saved
    // yet.
    return GetPathName().isEmpty() ? QString() : QFileInfo(GetPathName()).fileName();
}
