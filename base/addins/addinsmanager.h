#pragma once
// The add-ins: automation objects in libraries of their own that extend the program. The manager
// creates one object of each add-in listed in the machine store, forwards the program's events
// and questions to them through IDispatch, and registers and removes add-ins.
//
// The list lives in the machine profile store, section "addins" (the machine branch of the
// program's registry key and profile): one value per add-in, named by its braced class
// identifier, its data the library's file name. The library's full path is in the class record
// that its DllRegisterServer wrote (see platform/com/classregistry.h); creation goes through that.
//
// An add-in library is a shared object that exports, as plain C functions:
//   HRESULT DllRegisterServer();                     records its class (CAddInsManager::RegisterClassW)
//   HRESULT DllGetAddInCLSID(CLSID* clsid);          the class of its add-in object
//   HRESULT DllGetAddInFlags(DWORD* flags);          must hold every required flag
//   HRESULT DllGetClassObject(REFCLSID, REFIID, void**);   the class factory (IClassFactory)
// The add-in calls RegisterClassW of the program: the program's executable exports its symbols
// (linked with ENABLE_EXPORTS), so the library's reference to it is bound when it is loaded. That
// keeps the contract of the entry points as it is (DllRegisterServer takes nothing) and needs no
// table of host functions handed to each library.

#include "platform/core/olevariant.h"
#include "platform/core/unknown.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

// A module: any address inside a loaded library or the program. The file it belongs to is found
// from the address (an add-in passes the address of one of its own functions or data).
using HMODULE = const void*;

// Flags of RegisterClassW.
inline constexpr DWORD ADDIN_CLASS_APARTMENT = 0x1; // ThreadingModel "Apartment"
inline constexpr DWORD ADDIN_CLASS_BOTH = 0x2; // ThreadingModel "both" (wins over 0x1)
inline constexpr DWORD ADDIN_CLASS_PROXY = 0x4; // served by the automation proxy

// The flags the program requires of every add-in.
inline constexpr DWORD ADDIN_REQUIRED_FLAGS = 0x10002;

// Results of registering an add-in library.
enum AddInRegisterResult : int {
    ADDIN_REGISTERED = 0,
    ADDIN_CANNOT_LOAD = 1,
    ADDIN_ALREADY_REGISTERED = 2,
    ADDIN_CANNOT_REGISTER = 3,
    ADDIN_WRONG_FLAGS = 4,
    ADDIN_SERVER_FAILED = 6,
};

// The add-in's dispatch identifiers.
enum AddInDispId : DISPID {
    ADDIN_DISPID_KEY = 1,
    ADDIN_DISPID_TEXT = 3,
    ADDIN_DISPID_ELEMENT_PROPERTIES = 4,
    ADDIN_DISPID_ELEMENT_REPORTS = 5,
    ADDIN_DISPID_OPEN_ELEMENT_REPORT = 6,
    ADDIN_DISPID_FILL_ACTIONS_MENU = 7,
    ADDIN_DISPID_HAS_ACTIONS_MENU = 8,
    ADDIN_DISPID_ACTIONS_MENU = 9,
    ADDIN_DISPID_TERMINATE = 11,
    ADDIN_DISPID_CLOSE_ALL_DOCUMENTS = 12,
    ADDIN_DISPID_GET_ITEM_NAME2 = 14,
    ADDIN_DISPID_DO_COMMAND = 16,
    ADDIN_DISPID_DO_COMMAND2 = 17,
    ADDIN_DISPID_AFTER_REGISTER = 18,
};

// The flag of an administration add-in (its DllGetAddInFlags).
inline constexpr DWORD ADDIN_ADMINISTRATION = 0x40000;

// The commands the program sends to the add-ins (DoCommand, DoCommand2). The add-in that
// takes one answers it; the numbers are the add-ins' own and never change.
// Sent when one of them asked to end the add-ins dialog.
inline constexpr LONG ADDIN_CMD_AFTER_REGISTER = 56100;
// The project window's security menu: check the database's security, users and groups, roles,
// the security log.
inline constexpr LONG ADDIN_CMD_SECURITY = 56333;
inline constexpr LONG ADDIN_CMD_USERS = 56336;
inline constexpr LONG ADDIN_CMD_ROLES = 56337;
inline constexpr LONG ADDIN_CMD_SECURITY_LOG = 56338;
// DoCommand2: let the user choose a user or group of the book (the access page's Add).
inline constexpr LONG ADDIN_CMD_CHOOSE_USER = 56555;

// AppendMenuW's flag for a separator (an item otherwise).
inline constexpr UINT ADDIN_MENU_SEPARATOR = 0x800;

class QMenu;

class CAddInsManager {
public:
    CAddInsManager() = default;
    // Frees the list without releasing the objects (the program releases them with Clear).
    ~CAddInsManager() = default;
    CAddInsManager(const CAddInsManager&) = delete;
    CAddInsManager& operator=(const CAddInsManager&) = delete;

    static CAddInsManager& GetManager();

    // Required flags: while they are 0 nothing is loaded.
    DWORD GetRequiredFlags() const { return m_requiredFlags; }
    void SetRequiredFlags(DWORD flags) { m_requiredFlags = flags; }
    bool IsLoaded() const { return m_loaded; }

    static void ForceLoadAddIns();
    // Whether a loaded add-in carries the administration flag (loads first); false for the rest
    // of the run once the administration add-in was forgotten.
    static bool IsAdminPresent();
    // The administrative functions stay off: a user who is no administrator opened a book.
    static void ForgetAdmin();
    // Releases every add-in and empties the list; the next use loads again.
    void Clear();

    // The number of add-ins (loads first).
    int GetCount();
    // The add-in's object with a reference for the caller, or null. The index must be in range.
    IDispatch* GetAddIn(int index);
    // Its display text ("name|description"), empty when the item has no object.
    QString GetAddInText(int index);
    QStringList GetAddInTexts();

    // Registers the library at the path; an AddInRegisterResult.
    int RegisterAddIn(const QString& libraryPath);
    bool Remove(int index);

    // The walks over the add-ins, first to last. An add-in that fails a call raises
    // COleDispatchException or COleException, which ends the walk and reaches the caller.
    static bool OnElementProperties(LONG id, SHORT kind, LONG secondId);
    static void OnElementReports(LONG id, SHORT kind, LONG secondId, LONG window);
    // The add-ins hear of a report list being filled: each is given a handle of the list, to
    // which it adds rows of its own with AppendElementReport while the call lasts; `addRow`
    // takes each row's name and memo (the row opens through OnOpenElementReport by its name).
    static void OnElementReports(LONG id, SHORT kind, LONG secondId,
                                 const std::function<void(const QString& name, const QString& memo)>& addRow);
    static bool OnOpenElementReport(const QString& reportName);
    static int FillActionsMenu(LONG menu, LONG firstCommandId);
    // The add-ins' actions as items of `menu`, from command `firstCommandId` on: each add-in is
    // given a handle of the menu, which it fills with AppendMenuW. The number of commands used.
    static int FillActionsMenu(QMenu* menu, LONG firstCommandId);
    static bool HasActionsMenu();
    static bool OnActionsMenu(LONG commandId);
    static LONG DoCommand(LONG command);
    static LONG DoCommand2(LONG command, const COleVariant& value, COleVariant& result);
    static void OnTerminate();
    static int CloseAllDocuments();
    // The first object an add-in gives, with that add-in's reference; null when none does.
    static IDispatch* OnGetItemName2(const QString& itemName, const COleVariant& first, const COleVariant& second);
    // Whether an add-in asks for the add-ins dialog to end after a registration.
    static bool AskAfterRegister();
    static void ShowAddInsDialog();

    // The class record of a server library (the add-in's DllRegisterServer calls it). The
    // descriptions and names are NUL-terminated; the description may be null or empty.
    static HRESULT RegisterClassW(HMODULE module, REFCLSID clsid, LPCOLESTR progId, LPCOLESTR versionIndependentProgId,
                                  LPCOLESTR description, DWORD flags);
    // Adds an item to the menu whose handle FillActionsMenu gave (the add-in calls it while it
    // fills the menu): a separator for ADDIN_MENU_SEPARATOR, else the command with its text. False
    // for a handle that is not being filled.
    static BOOL AppendMenuW(LONG menu, UINT flags, UINT command, LPCOLESTR text);
    // Adds a row (its name, and a memo that may be null) to the report list whose handle
    // OnElementReports gave; false for a handle of no list being filled.
    static BOOL AppendElementReport(LONG list, LPCOLESTR name, LPCOLESTR memo);
    // Deletes the class record and the ProgIDs' keys; always S_OK.
    static HRESULT UnregisterClassW(REFCLSID clsid, LPCOLESTR progId, LPCOLESTR versionIndependentProgId);

protected:
    struct AddIn {
        CLSID clsid = CLSID_NULL;
        IDispatch* dispatch = nullptr; // one reference, or none
        DWORD flags = 0; // what its library's DllGetAddInFlags answers
    };
    // The flags of the add-in class's library (0 when it cannot be asked).
    static DWORD ClassFlags(REFCLSID clsid);

    void Load();
    bool AddAddIn(REFCLSID clsid);
    bool Contains(REFCLSID clsid) const;

    bool m_loaded = false;
    bool m_adminForgotten = false;
    DWORD m_requiredFlags = 0;
    std::vector<AddIn> m_addins;
};

// The add-ins key of the machine store.
QString AddInsSection();

// The text to show for a failure that an add-in raised (its description, or its status code).
QString AddInErrorText(const std::exception& e);
