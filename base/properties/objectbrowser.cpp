/*
 * Reads COM type libraries into BrowserItem records and shows them in a window with a library
 * combo, an object list, a member list and a rich-text description. A chosen library fills the
 * objects; a chosen object passes its type index on to fill the members; each choice also rewrites
 * the description. The two item vectors stand behind the two lists, and every row stores its
 * position in its vector. While a library is read, failed COM calls travel as COleException up to
 * OnLibrary or OnObject, which empty the list concerned. Toolbar buttons and F1 go through
 * WindowProc as WM_COMMAND.
 */
#include "base/properties/objectbrowser.h"

#include "base/controls/flatcombo.h"
#include "base/controls/smallctrls.h"
#include "base/foundation/commandids.h"
#include "base/ui/appdata.h"
#include "platform/core/oleexception.h"
#include "platform/ui/docview.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace {

enum : UINT {
    IDS_BROWSER_CHOOSE = 49071,
    IDS_BROWSER_READ_ONLY = 49072,
    IDS_BROWSER_TITLE = 49073,
    IDS_BROWSER_PIN = 49074,
    IDS_BROWSER_PIN_TIP = 49075,
    IDS_BROWSER_LIBRARIES = 49076,
    IDS_BROWSER_COPY = 49077,
    IDS_BROWSER_HELP = 49078,
    IDS_BROWSER_OBJECTS = 49079,
    IDS_BROWSER_MEMBERS = 49080,
};

// The program's global object, shown as the module "<global>".
const GUID GUID_Global = {0xBE5DB354, 0x3087, 0x11D2, {0x95, 0xB6, 0x00, 0x80, 0x48, 0x01, 0x80, 0xF7}};

// Lets the reading code below run straight on: a failure leaves by exception, while success codes
// other than S_OK pass.
void check(HRESULT hr)
{
    if (FAILED(hr))
        throw COleException(hr);
}

// Takes over the string: the BSTR is freed here, so the caller must not use or free it afterwards.
QString take(BSTR b)
{
    QString s = BstrToQString(b);
    SysFreeString(b);
    return s;
}

// The mask drops the array (0x2000) and by-reference (0x4000) bits, so an array of strings,
// 0x2008, reads "String". The 26 is VT_PTR: describeType removes one pointer level, so what is
// still a pointer here was a pointer to a pointer. Types not listed give an empty text.
QString typeName(VARTYPE vt)
{
    switch (vt & 0xFFF) {
    case VT_I2: return QStringLiteral("Integer");
    case VT_I4: return QStringLiteral("Long");
    case VT_R4: return QStringLiteral("Single");
    case VT_R8: return QStringLiteral("Double");
    case VT_CY: return QStringLiteral("Currency");
    case VT_DATE: return QStringLiteral("Date");
    case VT_BSTR: return QStringLiteral("String");
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case 26: return QStringLiteral("Object");
    case VT_BOOL: return QStringLiteral("Boolean");
    case VT_VARIANT: return QStringLiteral("Variant");
    case VT_USERDEFINED: return QStringLiteral("UserType");
    default: return {};
    }
}

// Follows the reference to the type it stands for and recognises a few standard OLE aliases, by
// GUID except for OLE_HANDLE, which is matched by name. Other types give an empty text. The GUID
// is copied because the attributes may not be read after their release.
QString aliasName(ITypeInfo* ti, HREFTYPE href)
{
    ComPtr<ITypeInfo> ref;
    check(ti->GetRefTypeInfo(href, &ref));
    TYPEATTR* ta = nullptr;
    check(ref->GetTypeAttr(&ta));
    const GUID g = ta->guid;
    ref->ReleaseTypeAttr(ta);
    if (g == GUID_OLE_COLOR)
        return QStringLiteral("Color");
    if (TypeInfoName(ref) == QLatin1String("OLE_HANDLE"))
        return QStringLiteral("Handle");
    for (const GUID* integer : {&GUID_OLE_ALIGN, &GUID_OLE_LISTVIEW, &GUID_OLE_DATATYPE, &GUID_OLE_ORIENTATION})
        if (g == *integer)
            return QStringLiteral("Integer");
    return {};
}

// The type shown for a parameter or a member: the pointed-to type of a pointer, the alias's name.
void describeType(ITypeInfo* ti, const TYPEDESC& td, LONG& type, QString& userType)
{
    // lptdesc may be read only when vt is VT_PTR, and just one level is followed. userType is
    // written for user-defined types alone, so callers pass in an empty string.
    const TYPEDESC& t = td.vt == VT_PTR ? *td.lptdesc : td;
    type = t.vt;
    if (t.vt == VT_USERDEFINED)
        userType = aliasName(ti, t.hreftype);
}

// GetNames puts the function's own name first, so names[i] belongs to parameter i - 1; the array
// has room for that name and 24 parameters. Optional parameters stand at the end and appear as a
// bracketed name without a type: with cParams 3 and cParamsOpt 1, names 1 and 2 get an "As" part
// and the third becomes "[name]".
QString parameters(ITypeInfo* ti, const FUNCDESC* fd)
{
    BSTR names[25] = {};
    UINT got = 0;
    check(ti->GetNames(fd->memid, names, 25, &got));
    QStringList parts;
    for (UINT i = 0; i < got; ++i) {
        // Taken before the tests below, so that the skipped names are freed too.
        const QString name = take(names[i]);
        if (i == 0)
            continue;
        if (int(i) > fd->cParams)
            continue;
        const TYPEDESC& td = fd->lprgelemdescParam[i - 1].tdesc;
        if (int(i) <= fd->cParams - fd->cParamsOpt) {
            LONG vt = 0;
            QString user;
            describeType(ti, td, vt, user);
            parts << (td.vt == VT_PTR ? QStringLiteral("ByRef ") : QString()) + name + QStringLiteral(" As ")
                         + ((vt & 0xFFF) == VT_USERDEFINED ? user : typeName(VARTYPE(vt)));
        } else {
            parts << QStringLiteral("[%1]").arg(name);
        }
    }
    return parts.join(QStringLiteral(", "));
}

BrowserItem fromFunction(ITypeInfo* ti, const FUNCDESC* fd, int kind)
{
    BrowserItem item;
    item.kind = kind;
    describeType(ti, fd->elemdescFunc.tdesc, item.type, item.userType);
    // An empty return type counts as void, so that extDescribeBrowserItem writes "Sub" and no "As"
    // part.
    if (fd->elemdescFunc.tdesc.vt == VT_EMPTY)
        item.type = VT_VOID;
    BSTR name = nullptr, doc = nullptr;
    check(ti->GetDocumentation(fd->memid, &name, &doc, &item.helpContext, nullptr));
    item.name = take(name);
    item.description = take(doc);
    item.parameters = parameters(ti, fd);
    item.isDefault = fd->wFuncFlags & FUNCFLAG_FUIDEFAULT;
    return item;
}

// Keeps dispatch functions that carry none of the restricted, hidden and non-browsable flags.
bool skipped(const FUNCDESC* fd)
{
    return fd->funckind != FUNC_DISPATCH
           || (fd->wFuncFlags & (FUNCFLAG_FRESTRICTED | FUNCFLAG_FHIDDEN | FUNCFLAG_FNONBROWSABLE));
}

// Fetches a description by index and ties its release to the returned pointer, so that a continue
// or an exception in the loops below cannot leak it. The deleter keeps the plain ITypeInfo pointer
// without a reference of its own: the type info must outlive the result. When the fetch fails,
// check throws before there is anything to release.
template <class Desc, class Get, class Release>
std::unique_ptr<Desc, std::function<void(Desc*)>> hold(ITypeInfo* ti, UINT i, Get get, Release release)
{
    Desc* d = nullptr;
    check((ti->*get)(i, &d));
    return {d, [ti, release](Desc* x) { (ti->*release)(x); }};
}

// Collects the variables as properties first, then the methods, and last the properties made of
// accessor functions, because a getter and its writer are separate functions that must be merged
// into one item.
void propertiesAndMethods(ITypeInfo* ti, std::vector<BrowserItem>& out)
{
    TYPEATTR* ta = nullptr;
    check(ti->GetTypeAttr(&ta));
    const WORD vars = ta->cVars, funcs = ta->cFuncs;
    ti->ReleaseTypeAttr(ta);
    for (UINT i = 0; i < vars; ++i) {
        auto vd = hold<VARDESC>(ti, i, &ITypeInfo::GetVarDesc, &ITypeInfo::ReleaseVarDesc);
        if (vd->wVarFlags & VARFLAG_FHIDDEN)
            continue;
        BrowserItem item;
        item.kind = vd->wVarFlags & VARFLAG_FREADONLY ? bikReadOnlyProperty : bikProperty;
        item.isDefault = vd->wVarFlags & VARFLAG_FUIDEFAULT;
        describeType(ti, vd->elemdescVar.tdesc, item.type, item.userType);
        BSTR name = nullptr, doc = nullptr;
        check(ti->GetDocumentation(vd->memid, &name, &doc, &item.helpContext, nullptr));
        item.name = take(name);
        item.description = take(doc);
        out.push_back(std::move(item));
    }
    std::map<MEMBERID, DWORD> properties; // the get's index, 0x10000000 with a writer
    for (UINT i = 0; i < funcs; ++i) {
        auto fd = hold<FUNCDESC>(ti, i, &ITypeInfo::GetFuncDesc, &ITypeInfo::ReleaseFuncDesc);
        if (skipped(fd.get()))
            continue;
        if (fd->invkind == INVOKE_FUNC) {
            out.push_back(fromFunction(ti, fd.get(), bikMethod));
            continue;
        }
        // Starts at 0xFFFF, meaning no getter yet; an index cannot reach that, as the function
        // count is a WORD. The order of the accessors does not matter: a getter at 5 followed by a
        // writer goes 0xFFFF, 5, 0x10000005, and a writer followed by that getter goes 0xFFFF,
        // 0x1000FFFF, 0x10000005. Every kind other than a getter, put or put by reference, counts
        // as a writer.
        DWORD& entry = properties.try_emplace(fd->memid, 0xFFFF).first->second;
        if (fd->invkind == INVOKE_PROPERTYGET)
            entry = (entry & 0x10000000) | i;
        else
            entry |= 0x10000000;
    }
    for (const auto& [memid, entry] : properties) {
        if ((entry & 0xFFFF) == 0xFFFF)
            continue; // a writer without a reader
        auto fd = hold<FUNCDESC>(ti, entry & 0xFFFF, &ITypeInfo::GetFuncDesc, &ITypeInfo::ReleaseFuncDesc);
        out.push_back(fromFunction(ti, fd.get(), entry & 0x10000000 ? bikProperty : bikReadOnlyProperty));
    }
}

void events(ITypeInfo* ti, std::vector<BrowserItem>& out)
{
    TYPEATTR* ta = nullptr;
    check(ti->GetTypeAttr(&ta));
    const WORD funcs = ta->cFuncs;
    ti->ReleaseTypeAttr(ta);
    for (UINT i = 0; i < funcs; ++i) {
        auto fd = hold<FUNCDESC>(ti, i, &ITypeInfo::GetFuncDesc, &ITypeInfo::ReleaseFuncDesc);
        // The flags are looked at only for dispatch functions. Those of a source interface with
        // another function kind are listed whatever their flags, since skipped() would reject them
        // all for their kind.
        if (fd->invkind != INVOKE_FUNC || (fd->funckind == FUNC_DISPATCH && skipped(fd.get())))
            continue;
        out.push_back(fromFunction(ti, fd.get(), bikEvent));
    }
}

// Puts read-only and writable properties into one group, so that they are sorted together by name.
int sortKind(int kind)
{
    return kind == bikReadOnlyProperty ? bikProperty : kind;
}

// The global module comes first, then the items go by the numeric order of their kinds and, within
// a kind, by name with upper and lower case distinct. Items that compare equal keep the order in
// which they were read.
void sortItems(std::vector<BrowserItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const BrowserItem& a, const BrowserItem& b) {
        const bool ga = a.name == QLatin1String("<global>"), gb = b.name == QLatin1String("<global>");
        if (ga != gb)
            return ga;
        if (sortKind(a.kind) != sortKind(b.kind))
            return sortKind(a.kind) < sortKind(b.kind);
        return a.name < b.name;
    });
}

// Rich text of the description: the head line in dark blue, a read-only note in red, the text.
const char* kBlue = "#000080";
const char* kRed = "#ff0000";

// The body is inserted as HTML, so callers must escape plain text themselves. It is also filled in
// last: a "%1" inside a description then stays text and is not taken for a marker by a later
// arg().
QString para(const QString& body, int indent, const char* colour = nullptr)
{
    return QStringLiteral("<p style=\"margin:0 0 0 %1px;%2\">%3</p>")
        .arg(indent)
        .arg(colour ? QStringLiteral("color:%1;").arg(QLatin1String(colour)) : QString())
        .arg(body);
}

QString page(const QString& body)
{
    return QStringLiteral("<html><body style=\"font-family:Arial; font-size:8pt;\">%1</body></html>").arg(body);
}

} // namespace

QString extBrowserInitialText()
{
    return page(para(AfxLoadString(IDS_BROWSER_CHOOSE), 13));
}

QString extDescribeLibrary(const QString& name, const QString& doc)
{
    QString body = para(QStringLiteral("Library <b>%1</b>").arg(name.toHtmlEscaped()), 7, kBlue);
    if (!doc.isEmpty())
        body += para(doc.toHtmlEscaped(), 13);
    return page(body);
}

// Builds the head line like a Basic declaration. A method Add with the parameters "Item As String"
// and type VT_BOOL reads "Function Add(Item As String) As Boolean"; with VT_VOID and no parameters
// it reads "Sub Add()". Classes and modules show only their word and name, constants show their
// value in place of a type.
QString extDescribeBrowserItem(const BrowserItem& item)
{
    const bool isVoid = (item.type & 0xFFFF) == VT_VOID;
    QString word;
    switch (item.kind) {
    case bikProperty:
    case bikReadOnlyProperty:
        word = item.isDefault ? QStringLiteral("[Default] Property ") : QStringLiteral("Property ");
        break;
    case bikMethod: word = isVoid ? QStringLiteral("Sub ") : QStringLiteral("Function "); break;
    case bikEvent: word = QStringLiteral("Event "); break;
    case bikClass: word = QStringLiteral("Class "); break;
    case bikModule: word = QStringLiteral("Module "); break;
    case bikEnum: word = QStringLiteral("Enum "); break;
    case bikConst: word = QStringLiteral("Const "); break;
    default: break;
    }
    QString line = word + QStringLiteral("<b>%1</b>").arg(item.name.toHtmlEscaped());
    if (item.kind != bikClass && item.kind != bikModule) {
        if (!item.parameters.isEmpty())
            line += QStringLiteral("<b>(</b><i>%1</i><b>)</b>").arg(item.parameters.toHtmlEscaped());
        else if (item.kind == bikMethod || item.kind == bikEvent)
            line += QStringLiteral("<b>()</b>");
        if (item.kind == bikConst) {
            QString value;
            if (item.value.vt == VT_BSTR) {
                value = QStringLiteral("\"%1\"").arg(item.value.ToString());
            } else {
                // Not every variant converts to text; a failed conversion must not cost the rest
                // of the description.
                try {
                    value = item.value.ToString();
                } catch (...) {
                    value = QStringLiteral("???");
                }
            }
            line += QStringLiteral(" = ") + value.toHtmlEscaped();
        } else if (!isVoid && item.kind != bikEnum && item.type != -1) {
            line +=
                QStringLiteral(" As ")
                + ((item.type & 0xFFF) == VT_USERDEFINED ? item.userType : typeName(VARTYPE(item.type))).toHtmlEscaped();
        }
    }
    QString body = para(line, 7, kBlue);
    if (item.kind == bikReadOnlyProperty)
        body += para(AfxLoadString(IDS_BROWSER_READ_ONLY), 13, kRed);
    if (!item.description.isEmpty())
        body += para(item.description.toHtmlEscaped(), 13);
    return page(body);
}

// Lists only enumerations and classes. Interfaces are left out here, as extBrowseMembers reaches
// them through the class that implements them.
std::vector<BrowserItem> extBrowseObjects(ITypeLib* lib)
{
    std::vector<BrowserItem> out;
    const UINT count = lib->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        check(lib->GetTypeInfoType(i, &kind));
        if (kind != TKIND_ENUM && kind != TKIND_COCLASS)
            continue;
        ComPtr<ITypeInfo> ti;
        check(lib->GetTypeInfo(i, &ti));
        TYPEATTR* ta = nullptr;
        check(ti->GetTypeAttr(&ta));
        const WORD flags = ta->wTypeFlags;
        const GUID guid = ta->guid;
        ti->ReleaseTypeAttr(ta);
        BrowserItem item;
        BSTR name = nullptr, doc = nullptr, help = nullptr;
        check(lib->GetDocumentation(INT(i), &name, &doc, &item.helpContext, &help));
        item.name = take(name);
        item.description = take(doc);
        // Sorting breaks the link between list position and library position, so the item carries
        // the index that extBrowseMembers needs.
        item.index = int(i);
        if (kind == TKIND_ENUM) {
            SysFreeString(help);
            item.kind = bikEnum;
        } else {
            // Taken before the hidden test, since the continue would otherwise leave the string
            // unfreed.
            item.helpFile = take(help);
            if (flags & TYPEFLAG_FHIDDEN)
                continue;
            item.kind = bikClass;
            // Name and GUID must both match. The new name is also what sortItems looks for to put
            // this entry at the top; a hidden class has already been dropped by now.
            if (item.name == QLatin1String("_Global_") && guid == GUID_Global) {
                item.name = QStringLiteral("<global>");
                item.kind = bikModule;
            }
        }
        out.push_back(std::move(item));
    }
    sortItems(out);
    return out;
}

// The index is the type's position in the library, as kept in BrowserItem::index, not a row of the
// sorted list. A class gives the members of its interfaces, an enumeration its constants, and any
// other kind an empty result.
std::vector<BrowserItem> extBrowseMembers(ITypeLib* lib, int index)
{
    std::vector<BrowserItem> out;
    ComPtr<ITypeInfo> ti;
    check(lib->GetTypeInfo(UINT(index), &ti));
    TYPEATTR* ta = nullptr;
    check(ti->GetTypeAttr(&ta));
    const TYPEKIND kind = ta->typekind;
    const WORD impls = ta->cImplTypes, vars = ta->cVars;
    ti->ReleaseTypeAttr(ta);
    if (kind == TKIND_COCLASS) {
        for (UINT i = 0; i < impls; ++i) {
            INT flags = 0;
            HREFTYPE href = 0;
            check(ti->GetImplTypeFlags(i, &flags));
            check(ti->GetRefTypeOfImplType(i, &href));
            ComPtr<ITypeInfo> iface;
            check(ti->GetRefTypeInfo(href, &iface));
            // The source bit is tested first, so a default source interface, which has both bits
            // set, goes to the events. Among the others only plain and default interfaces are
            // read; a restricted one is passed over.
            if (flags & IMPLTYPEFLAG_FSOURCE)
                events(iface, out);
            else if (flags == 0 || flags == IMPLTYPEFLAG_FDEFAULT)
                propertiesAndMethods(iface, out);
        }
    } else if (kind == TKIND_ENUM) {
        for (UINT i = 0; i < vars; ++i) {
            auto vd = hold<VARDESC>(ti, i, &ITypeInfo::GetVarDesc, &ITypeInfo::ReleaseVarDesc);
            if (vd->wVarFlags & VARFLAG_FHIDDEN)
                continue;
            BrowserItem item;
            item.kind = bikConst;
            BSTR name = nullptr, doc = nullptr;
            check(ti->GetDocumentation(vd->memid, &name, &doc, &item.helpContext, nullptr));
            item.name = take(name);
            item.description = take(doc);
            // lpvarValue shares a union with another field and is meaningful only for VAR_CONST,
            // so varkind must be tested before the pointer.
            if (vd->varkind == VAR_CONST && vd->lpvarValue)
                item.value = *vd->lpvarValue;
            item.type = item.value.vt;
            out.push_back(std::move(item));
        }
    }
    sortItems(out);
    return out;
}

// --- the window ----------------------------------------------------------------------------

namespace {
constexpr UINT ID_BROWSER_PIN = 33120;
constexpr UINT ID_BROWSER_HELP = 33264;
constexpr int kObjectsListId = 59648, kMembersListId = 59649; // the first two panes' ids
// A one-column list with its caption that never scrolls sideways; it goes with its widget.
QTreeWidget* makeList(const QString& caption, QWidget* parent, int id)
{
    auto* holder = new CSingleColumnList;
    holder->Create(parent, QRect(), id);
    holder->DeleteWithWidget();
    QTreeWidget* list = holder->list();
    list->setHeaderHidden(false);
    list->setHeaderLabels({caption});
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The caption is only a label: the rows stay in the order that sortItems gave them.
    list->header()->setSectionsClickable(false);
    return list;
}
} // namespace

CBrowserSheet* CBrowserSheet::StaticCreate(CWnd* pParent)
{
    auto* sheet = new CBrowserSheet;
    if (!sheet->Create(pParent ? pParent->widget() : nullptr)) {
        delete sheet;
        return nullptr;
    }
    return sheet;
}

// Detach comes before the delete, so that signals raised while the child widgets go find widget()
// null and UpdateCommands returns without touching the lists or the bar.
CBrowserSheet::~CBrowserSheet()
{
    if (QWidget* w = widget()) {
        Detach();
        delete w;
    }
}

// Builds the whole window before attaching it and connecting the lists, because the handlers use
// all the panes. The window is the context object of each connection, so they end with it.
BOOL CBrowserSheet::Create(QWidget* parent)
{
    auto* window = new QWidget(parent, Qt::Window);
    window->setWindowTitle(AfxLoadString(IDS_BROWSER_TITLE));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(window);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    QStyle* style = window->style();
    m_pin = bar->addAction(style->standardIcon(QStyle::SP_TitleBarShadeButton), AfxLoadString(IDS_BROWSER_PIN));
    m_pin->setCheckable(true);
    m_pin->setToolTip(AfxLoadString(IDS_BROWSER_PIN_TIP));
    // Uses triggered, not toggled: the setChecked call in WindowProc would emit toggled and send
    // the command again.
    QObject::connect(m_pin, &QAction::triggered, window, [this] { SendMessage(WM_COMMAND, ID_BROWSER_PIN); });
    bar->addSeparator();
    m_libraries = new CFlatComboBoxEx(bar);
    m_libraries->setFixedWidth(190);
    m_libraries->setToolTip(AfxLoadString(IDS_BROWSER_LIBRARIES));
    bar->addWidget(m_libraries);
    bar->addSeparator();
    m_copy = bar->addAction(style->standardIcon(QStyle::SP_FileDialogDetailedView), AfxLoadString(IDS_BROWSER_COPY));
    m_copy->setData(ID_EDIT_COPY);
    QObject::connect(m_copy, &QAction::triggered, window, [this] { SendMessage(WM_COMMAND, ID_EDIT_COPY); });
    bar->addSeparator();
    m_help = bar->addAction(style->standardIcon(QStyle::SP_DialogHelpButton), AfxLoadString(IDS_BROWSER_HELP));
    m_help->setData(ID_BROWSER_HELP);
    QObject::connect(m_help, &QAction::triggered, window, [this] { SendMessage(WM_COMMAND, ID_BROWSER_HELP); });
    layout->addWidget(bar);

    auto* outer = new QSplitter(Qt::Vertical, window);
    auto* inner = new QSplitter(Qt::Horizontal, outer);
    m_objects = makeList(AfxLoadString(IDS_BROWSER_OBJECTS), inner, kObjectsListId);
    m_members = makeList(AfxLoadString(IDS_BROWSER_MEMBERS), inner, kMembersListId);
    inner->setSizes({160, 210});
    m_description = new QTextEdit(outer);
    m_description->setReadOnly(true);
    QPalette pal = m_description->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Button).lighter(115));
    m_description->setPalette(pal);
    m_description->setHtml(extBrowserInitialText());
    outer->setSizes({270, 130});
    layout->addWidget(outer);
    window->setFont(extGetAppData()->GetUIFont());

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        window->setGeometry(work.right() - 370, work.top(), 370, 400);
    }
    Attach(window);
    // The activated signal comes from the user's choice only, so filling the combo in
    // ListLibraries does not load a library for each inserted entry.
    QObject::connect(m_libraries, qOverload<int>(&QComboBox::activated), window, [this](int) { OnLibrary(); });
    QObject::connect(m_objects, &QTreeWidget::currentItemChanged, window, [this] {
        OnObject();
        UpdateCommands();
    });
    QObject::connect(m_members, &QTreeWidget::currentItemChanged, window, [this] {
        OnMember();
        UpdateCommands();
    });
    // Help depends on which list has the focus.
    QObject::connect(qApp, &QApplication::focusChanged, window, [this] { UpdateCommands(); });
    // F1 asks the command help, as the bar's Help button does.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    QObject::connect(f1, &QShortcut::activated, window, [this] { SendMessage(WM_COMMAND, ID_BROWSER_HELP); });
    ListLibraries();
    UpdateCommands();
    return TRUE;
}

void CBrowserSheet::ShowMe()
{
    widget()->setAttribute(Qt::WA_ShowWithoutActivating);
    widget()->show();
}

// Keeps m_libs and the combo parallel: both get the new entry at the same position, which
// ChosenLibrary relies on. The loop finds the place by text: with "A" and "C" present, "B" goes in
// at 1, and a text equal to an existing one goes after it. Libraries whose documentation cannot be
// read are left out.
void CBrowserSheet::ListLibraries()
{
    m_libs.clear();
    m_libraries->clear();
    for (const ComPtr<ITypeLib>& lib : LoadedTypeLibs()) {
        BSTR name = nullptr, doc = nullptr;
        if (FAILED(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr)))
            continue;
        // A library without a description is listed by its name.
        QString text = take(doc);
        const QString libraryName = take(name);
        if (text.isEmpty())
            text = libraryName;
        int at = 0;
        while (at < m_libraries->count() && m_libraries->itemText(at) <= text)
            ++at;
        m_libs.insert(m_libs.begin() + at, lib);
        m_libraries->insertItem(at, text);
    }
    if (m_libraries->count()) {
        // Setting the index in code does not emit activated, hence the direct call to OnLibrary.
        m_libraries->setCurrentIndex(0);
        OnLibrary();
    }
}

// Returns a borrowed pointer: m_libs holds the reference, so it is good only until ListLibraries
// rebuilds the vector. Null when nothing is selected.
ITypeLib* CBrowserSheet::ChosenLibrary() const
{
    const int i = m_libraries->currentIndex();
    return i >= 0 && size_t(i) < m_libs.size() ? m_libs[size_t(i)].get() : nullptr;
}

// Stores each item's position in its row, for Chosen to read back. The items must therefore be the
// member vector that belongs to this list, already holding its new content. Default members are
// shown in bold.
void CBrowserSheet::Fill(QTreeWidget* list, const std::vector<BrowserItem>& items)
{
    list->clear();
    for (size_t i = 0; i < items.size(); ++i) {
        auto* row = new QTreeWidgetItem(list, {items[i].name});
        row->setData(0, Qt::UserRole, qulonglong(i));
        if (items[i].isDefault) {
            QFont bold = list->font();
            bold.setBold(true);
            row->setFont(0, bold);
        }
    }
}

// The result points into the item vector and dies when that vector is refilled, so use it at once
// and do not keep it. Null without a current row.
const BrowserItem* CBrowserSheet::Chosen(QTreeWidget* list) const
{
    const QTreeWidgetItem* row = list->currentItem();
    const auto& items = list == m_objects ? m_objectItems : m_memberItems;
    if (!row)
        return nullptr;
    const size_t i = row->data(0, Qt::UserRole).toULongLong();
    return i < items.size() ? &items[i] : nullptr;
}

void CBrowserSheet::OnLibrary()
{
    m_objects->setFocus();
    ITypeLib* lib = ChosenLibrary();
    if (!lib) {
        m_description->setHtml(extBrowserInitialText());
        return;
    }
    BSTR name = nullptr, doc = nullptr;
    lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    m_description->setHtml(extDescribeLibrary(take(name), take(doc)));
    // The members belong to an object of the previous library, so they go before the new objects
    // are read.
    m_memberItems.clear();
    m_members->clear();
    try {
        m_objectItems = extBrowseObjects(lib);
    } catch (const COleException&) {
        m_objectItems.clear();
        AfxMessageBox(QStringLiteral("Error!"));
    }
    Fill(m_objects, m_objectItems);
}

// Without a current object, as after the list is cleared, only the members are emptied and the
// description stays. The object pointer remains valid throughout, because the code below replaces
// m_memberItems and not the vector it points into.
void CBrowserSheet::OnObject()
{
    m_memberItems.clear();
    m_members->clear();
    const BrowserItem* object = Chosen(m_objects);
    if (!object)
        return;
    m_description->setHtml(extDescribeBrowserItem(*object));
    ITypeLib* lib = ChosenLibrary();
    if (!lib)
        return;
    // Holds back repainting while the list is refilled. A COleException is caught inside, so
    // control still reaches the line that turns painting on again.
    m_members->setUpdatesEnabled(false);
    try {
        m_memberItems = extBrowseMembers(lib, object->index);
    } catch (const COleException&) {
        m_memberItems.clear();
        AfxMessageBox(QStringLiteral("Error!"));
    }
    Fill(m_members, m_memberItems);
    m_members->setUpdatesEnabled(true);
}

// With no current member the description of the object is left standing.
void CBrowserSheet::OnMember()
{
    if (const BrowserItem* member = Chosen(m_members))
        m_description->setHtml(extDescribeBrowserItem(*member));
}

bool CBrowserSheet::CanCopy() const
{
    return m_members->currentItem() || m_objects->currentItem();
}

// A chosen member goes before the chosen object, and only the bare name is copied. False, with the
// clipboard untouched, when there is no item or its name is empty.
bool CBrowserSheet::CopyName()
{
    const BrowserItem* item = Chosen(m_members);
    if (!item)
        item = Chosen(m_objects);
    if (!item || item->name.isEmpty())
        return false;
    QApplication::clipboard()->setText(item->name);
    return true;
}

// Looks at the list that has the focus, so help is off when neither has it. A help context of 0
// means that the item has no topic.
bool CBrowserSheet::CanHelp() const
{
    const BrowserItem* item = m_members->hasFocus()   ? Chosen(m_members)
                              : m_objects->hasFocus() ? Chosen(m_objects)
                                                      : nullptr;
    return item && item->helpContext;
}

void CBrowserSheet::UpdateCommands()
{
    if (!widget())
        return; // the window is going: its lists and bar are being deleted
    m_copy->setEnabled(CanCopy());
    m_help->setEnabled(CanHelp());
}

// The help file always comes from the object, since extBrowseMembers fills in only a context
// number for members. Unlike CanHelp, this falls back on the object when neither list has the
// focus.
void CBrowserSheet::OnHelp()
{
    const BrowserItem* object = Chosen(m_objects);
    if (!object || !AfxGetApp())
        return;
    const BrowserItem* item = m_members->hasFocus() ? Chosen(m_members) : object;
    if (item && item->helpContext)
        AfxGetApp()->HtmlHelpOrWinHelp(object->helpFile, HELP_CONTEXT, item->helpContext);
}

LRESULT CBrowserSheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        widget()->hide(); // closing only hides the browser
        return 0;
    }
    if (message == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case ID_BROWSER_PIN: {
            // Changing a window flag hides the widget in Qt, so its visibility is read beforehand
            // and the window shown again if needed. The button's check mark is then set from the
            // new flag, which keeps the two in step.
            const bool top = !(widget()->windowFlags() & Qt::WindowStaysOnTopHint);
            const bool visible = widget()->isVisible();
            widget()->setWindowFlag(Qt::WindowStaysOnTopHint, top);
            if (visible)
                widget()->show();
            m_pin->setChecked(top);
            return 0;
        }
        case ID_EDIT_COPY: CopyName(); return 0;
        case ID_BROWSER_HELP: OnHelp(); return 0;
        default: break;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
