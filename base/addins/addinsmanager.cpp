/*
 * Keeps the registered add-ins as dispatch objects and passes the program's events and commands on
 * to them. The list is filled on first use from the machine profile, where each entry is named by
 * a class id, and it owns one reference to each object until Clear or Remove releases it. Events
 * go through walk, which calls the add-ins in list order and can stop at the first one that
 * answers. Menus and report lists are lent to add-ins as numbers, which AppendMenuW and
 * AppendElementReport turn back into the real objects while the call lasts.
 */
#include "base/addins/addinsmanager.h"

#include "platform/com/comptr.h"
#include "platform/core/context.h"
#include "platform/core/bstr.h"
#include "platform/com/dispatchdriver.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QMenu>

#include <map>

namespace {

// Calls one add-in's object without taking a reference of its own.
class AddInCall {
public:
    // The false turns off the driver's own release; together with the detach in the destructor it
    // leaves the object's reference count as it was.
    explicit AddInCall(IDispatch* dispatch) : m_driver(dispatch, false) {}
    ~AddInCall() { m_driver.DetachDispatch(); }
    COleDispatchDriver& operator*() { return m_driver; }
    COleDispatchDriver* operator->() { return &m_driver; }

private:
    COleDispatchDriver m_driver;
};

} // namespace

// The most telling text wins: the add-in's own description, then the error code, then the plain
// exception text. The code is made unsigned so that a failure prints as "0x80004005" and not as a
// negative number; a code of 5 becomes "0x00000005".
QString AddInErrorText(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const COleDispatchException*>(&e); d && !d->m_strDescription.isEmpty())
        return d->m_strDescription;
    if (const auto* o = dynamic_cast<const COleException*>(&e))
        return QStringLiteral("0x") + QString::number(quint32(o->m_sc), 16).toUpper().rightJustified(8, u'0');
    return QString::fromLocal8Bit(e.what());
}

QString AddInsSection()
{
    return QStringLiteral("addins");
}

CAddInsManager& CAddInsManager::GetManager()
{
    return zemState<CAddInsManager>();
}

void CAddInsManager::ForceLoadAddIns()
{
    GetManager().Load();
}

void CAddInsManager::Load()
{
    // While no flags are required nothing is read and m_loaded stays false, so a later call can
    // still fill the list.
    if (m_loaded || m_requiredFlags == 0)
        return;
    CWaitCursor wait;
    const CProfileStore& store = GetMachineProfile();
    const QString section = AddInsSection();
    // A missing key leaves the list empty; the add-ins count as loaded all the same.
    if (store.HasSection(section)) {
        for (const QString& name : store.GetEntries(section)) {
            CLSID clsid = CLSID_NULL;
            // Entries that are not strings, or whose names are not class ids, are passed over.
            if (store.GetValueKind(section, name) != CProfileStore::ValueKind::String || !GuidFromString(name, &clsid))
                continue;
            AddAddIn(clsid); // an add-in that cannot be created is not listed
        }
    }
    m_loaded = true;
}

bool CAddInsManager::Contains(REFCLSID clsid) const
{
    for (const AddIn& a : m_addins)
        if (IsEqualGUID(a.clsid, clsid))
            return true;
    return false;
}

bool CAddInsManager::AddAddIn(REFCLSID clsid)
{
    // A class already listed counts as success, so it is never created or listed twice.
    if (Contains(clsid))
        return true;
    COleDispatchDriver driver;
    if (!driver.CreateDispatch(GuidToString(clsid)))
        return false;
    // DetachDispatch hands the driver's reference to the list, which must release it later in
    // Clear or Remove.
    m_addins.push_back(AddIn{clsid, driver.DetachDispatch(), ClassFlags(clsid)});
    return true;
}

bool CAddInsManager::IsAdminPresent()
{
    CAddInsManager& manager = GetManager();
    manager.Load();
    // Once set, this mark outweighs the add-ins' flags, and Clear does not reset it.
    if (manager.m_adminForgotten)
        return false;
    for (const AddIn& a : manager.m_addins)
        if (a.flags & ADDIN_ADMINISTRATION)
            return true;
    return false;
}

void CAddInsManager::ForgetAdmin()
{
    GetManager().m_adminForgotten = true;
}

void CAddInsManager::Clear()
{
    for (AddIn& a : m_addins)
        if (a.dispatch)
            a.dispatch->Release();
    m_addins.clear();
    // The next call that needs the list reads the profile again.
    m_loaded = false;
}

int CAddInsManager::GetCount()
{
    Load();
    return int(m_addins.size());
}

// The caller gets a reference of its own and must release it. The index must be in range, which
// only an assertion checks.
IDispatch* CAddInsManager::GetAddIn(int index)
{
    Load();
    Q_ASSERT(index >= 0 && index < int(m_addins.size()));
    IDispatch* d = m_addins[size_t(index)].dispatch;
    if (d)
        d->AddRef();
    return d;
}

QString CAddInsManager::GetAddInText(int index)
{
    Load();
    Q_ASSERT(index >= 0 && index < int(m_addins.size()));
    IDispatch* d = m_addins[size_t(index)].dispatch;
    if (!d)
        return {};
    QString text;
    AddInCall(d)->GetProperty(ADDIN_DISPID_TEXT, VT_BSTR, &text);
    return text;
}

QStringList CAddInsManager::GetAddInTexts()
{
    QStringList texts;
    for (int i = 0, n = GetCount(); i < n; ++i)
        texts << GetAddInText(i);
    return texts;
}

// The stored entry is deleted first and the object released after that, so a refused delete leaves
// the list as it was. The list is not loaded here: before the first load every index is out of
// range and the answer is false.
bool CAddInsManager::Remove(int index)
{
    if (index < 0 || index >= int(m_addins.size()))
        return false;
    CProfileStore& store = GetMachineProfile();
    const QString section = AddInsSection();
    IDispatch* d = m_addins[size_t(index)].dispatch;
    if (!store.HasSection(section) || !d)
        return false;
    QString name;
    // The add-in itself names its entry in the section; if this call throws, nothing has been
    // changed yet.
    AddInCall(d)->GetProperty(ADDIN_DISPID_KEY, VT_BSTR, &name);
    if (store.GetValueKind(section, name) == CProfileStore::ValueKind::None || !store.DeleteEntry(section, name))
        return false;
    d->Release();
    m_addins.erase(m_addins.begin() + index);
    return true;
}

// ---- the walks --------------------------------------------------------------------------------

namespace {

// Calls fn for each add-in in order until it returns true. The walk holds its own reference to
// each object, so an add-in that is removed or cleared during a call stays alive until the end.
template <class Fn>
void walk(Fn fn)
{
    CAddInsManager& m = CAddInsManager::GetManager();
    std::vector<ComPtr<IDispatch>> objects;
    // All references are gathered before the first call, so the loop below does not depend on the
    // manager's list, which an add-in may change. GetCount also loads the add-ins if needed.
    for (int i = 0, n = m.GetCount(); i < n; ++i) {
        IDispatch* d = m.GetAddIn(i);
        objects.emplace_back(d);
        if (d)
            d->Release(); // the ComPtr took its own
    }
    for (const ComPtr<IDispatch>& d : objects) {
        if (!d)
            continue;
        AddInCall call(d.get());
        if (fn(*call))
            return;
    }
}

// True as soon as one add-in's call answers true.
template <class Call>
bool firstTrue(Call call)
{
    bool found = false;
    // Any nonzero answer counts as true, and the add-ins after it are not asked.
    walk([&](COleDispatchDriver& d) { return found = call(d) != FALSE; });
    return found;
}

const BYTE* const kNoParams = reinterpret_cast<const BYTE*>(VTS_NONE);

} // namespace

bool CAddInsManager::OnElementProperties(LONG id, SHORT kind, LONG secondId)
{
    // The string literals join into one type byte per argument, so their order must match the
    // arguments given to InvokeHelper.
    static const BYTE params[] = VTS_I4 VTS_I2 VTS_I4;
    return firstTrue([&](COleDispatchDriver& d) {
        BOOL answer = FALSE;
        d.InvokeHelper(ADDIN_DISPID_ELEMENT_PROPERTIES, DISPATCH_METHOD, VT_BOOL, &answer, params, id, int(kind),
                       secondId);
        return answer;
    });
}

void CAddInsManager::OnElementReports(LONG id, SHORT kind, LONG secondId, LONG window)
{
    static const BYTE params[] = VTS_I4 VTS_I2 VTS_I4 VTS_I4;
    walk([&](COleDispatchDriver& d) {
        d.InvokeHelper(ADDIN_DISPID_ELEMENT_REPORTS, DISPATCH_METHOD, VT_EMPTY, nullptr, params, id, int(kind),
                       secondId, window);
        // Returning false keeps the walk going, so the reports event reaches each add-in.
        return false;
    });
}

namespace {

// What the add-ins are lent for the time of one call (a menu to fill, a report list), by the
// handle each was given; a handle names nothing once its call is over.
template <class T>
struct Lent {
    std::map<LONG, T> open;
    // Handles start at 1 and are not reused after a call ends, so a late call with an old number
    // finds nothing.
    LONG next = 1;

    struct Guard {
        Lent& lent;
        const LONG handle;
        // The entry also goes when an add-in's call throws, since the guard is destroyed as the
        // stack unwinds.
        ~Guard() { lent.open.erase(handle); }
    };
    Guard lend(T value)
    {
        const LONG handle = next++;
        open[handle] = std::move(value);
        return Guard{*this, handle};
    }
    const T* find(LONG handle) const
    {
        // The pointer stays good while its own loan is open; further loans do not move entries of
        // a std::map.
        const auto it = open.find(handle);
        return it == open.end() ? nullptr : &it->second;
    }
};

// Two separate types give each kind its own table and its own count, so the same number can be
// open in both.
struct ReportLists : Lent<std::function<void(const QString&, const QString&)>> {};
struct ActionMenus : Lent<QMenu*> {};

} // namespace

void CAddInsManager::OnElementReports(LONG id, SHORT kind, LONG secondId,
                                      const std::function<void(const QString&, const QString&)>& addRow)
{
    // The guard must be held in a variable until the walk has ended; as a temporary it would close
    // the loan before the add-ins are called.
    const auto lent = zemState<ReportLists>().lend(addRow);
    OnElementReports(id, kind, secondId, lent.handle);
}

BOOL CAddInsManager::AppendElementReport(LONG list, LPCOLESTR name, LPCOLESTR memo)
{
    const auto* addRow = zemState<ReportLists>().find(list);
    // A closed or unknown handle and a null name are refused, while a null memo becomes an empty
    // text.
    if (!addRow || !name)
        return FALSE;
    (*addRow)(OleStrToQString(name), memo ? OleStrToQString(memo) : QString());
    return TRUE;
}

bool CAddInsManager::OnOpenElementReport(const QString& reportName)
{
    static const BYTE params[] = VTS_BSTR;
    return firstTrue([&](COleDispatchDriver& d) {
        BOOL answer = FALSE;
        d.InvokeHelper(ADDIN_DISPID_OPEN_ELEMENT_REPORT, DISPATCH_METHOD, VT_BOOL, &answer, params, reportName.utf16());
        return answer;
    });
}

int CAddInsManager::FillActionsMenu(LONG menu, LONG firstCommandId)
{
    static const BYTE params[] = VTS_I4 VTS_I4;
    LONG total = 0;
    walk([&](COleDispatchDriver& d) {
        LONG added = 0;
        // Each add-in starts after the ids already used: with a first id of 100 and three items
        // from the first add-in, the second is given 103.
        d.InvokeHelper(ADDIN_DISPID_FILL_ACTIONS_MENU, DISPATCH_METHOD, VT_I4, &added, params, menu,
                       LONG(firstCommandId + total));
        total += added;
        return false;
    });
    return int(total);
}

int CAddInsManager::FillActionsMenu(QMenu* menu, LONG firstCommandId)
{
    if (!menu)
        return 0;
    const auto lent = zemState<ActionMenus>().lend(menu);
    return FillActionsMenu(lent.handle, firstCommandId);
}

BOOL CAddInsManager::AppendMenuW(LONG menu, UINT flags, UINT command, LPCOLESTR text)
{
    QMenu* const* filled = zemState<ActionMenus>().find(menu);
    if (!filled)
        return FALSE;
    // For a separator the command and the text are ignored.
    if (flags & ADDIN_MENU_SEPARATOR) {
        (*filled)->addSeparator();
        return TRUE;
    }
    QAction* item = (*filled)->addAction(OleStrToQString(text));
    // The command id travels in the action's data, where the code that handles the chosen item can
    // read it.
    item->setData(command);
    return TRUE;
}

bool CAddInsManager::HasActionsMenu()
{
    return firstTrue([](COleDispatchDriver& d) {
        BOOL answer = FALSE;
        d.InvokeHelper(ADDIN_DISPID_HAS_ACTIONS_MENU, DISPATCH_METHOD, VT_BOOL, &answer, kNoParams);
        return answer;
    });
}

bool CAddInsManager::OnActionsMenu(LONG commandId)
{
    static const BYTE params[] = VTS_I4;
    return firstTrue([&](COleDispatchDriver& d) {
        BOOL answer = FALSE;
        d.InvokeHelper(ADDIN_DISPID_ACTIONS_MENU, DISPATCH_METHOD, VT_BOOL, &answer, params, commandId);
        return answer;
    });
}

// The walk ends at the first nonzero result, which is returned; zero means that no add-in took the
// command.
LONG CAddInsManager::DoCommand(LONG command)
{
    static const BYTE params[] = VTS_I4;
    LONG result = 0;
    walk([&](COleDispatchDriver& d) {
        d.InvokeHelper(ADDIN_DISPID_DO_COMMAND, DISPATCH_METHOD, VT_I4, &result, params, command);
        return result != 0;
    });
    return result;
}

LONG CAddInsManager::DoCommand2(LONG command, const COleVariant& value, COleVariant& byRef)
{
    static const BYTE params[] = VTS_I4 VTS_VARIANT VTS_PVARIANT;
    LONG result = 0;
    walk([&](COleDispatchDriver& d) {
        // The same byRef goes to each add-in in turn, so one asked later sees what an earlier one
        // wrote there.
        d.InvokeHelper(ADDIN_DISPID_DO_COMMAND2, DISPATCH_METHOD, VT_I4, &result, params, command,
                       static_cast<const VARIANT*>(&value), static_cast<VARIANT*>(&byRef));
        return result != 0;
    });
    return result;
}

void CAddInsManager::OnTerminate()
{
    walk([](COleDispatchDriver& d) {
        d.InvokeHelper(ADDIN_DISPID_TERMINATE, DISPATCH_METHOD, VT_EMPTY, nullptr, kNoParams);
        return false;
    });
}

// The question is turned round so that the walk stops at the first refusal. An add-in that leaves
// the answer at FALSE refuses too, and without add-ins the result is 1.
int CAddInsManager::CloseAllDocuments()
{
    const bool refused = firstTrue([](COleDispatchDriver& d) {
        BOOL mayClose = FALSE;
        d.InvokeHelper(ADDIN_DISPID_CLOSE_ALL_DOCUMENTS, DISPATCH_METHOD, VT_BOOL, &mayClose, kNoParams);
        return !mayClose;
    });
    return refused ? 0 : 1;
}

// The first object returned ends the walk. It is passed on without AddRef or Release, so any
// reference that came with it is now the caller's; null means that no add-in knew the item.
IDispatch* CAddInsManager::OnGetItemName2(const QString& itemName, const COleVariant& first, const COleVariant& second)
{
    static const BYTE params[] = VTS_BSTR VTS_VARIANT VTS_VARIANT;
    IDispatch* object = nullptr;
    walk([&](COleDispatchDriver& d) {
        d.InvokeHelper(ADDIN_DISPID_GET_ITEM_NAME2, DISPATCH_METHOD, VT_DISPATCH, &object, params, itemName.utf16(),
                       static_cast<const VARIANT*>(&first), static_cast<const VARIANT*>(&second));
        return object != nullptr;
    });
    return object;
}

bool CAddInsManager::AskAfterRegister()
{
    return firstTrue([](COleDispatchDriver& d) {
        BOOL answer = FALSE;
        d.InvokeHelper(ADDIN_DISPID_AFTER_REGISTER, DISPATCH_METHOD, VT_BOOL, &answer, kNoParams);
        return answer;
    });
}
