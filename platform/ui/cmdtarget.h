#pragma once
// Message and command tables of the class library, built over Qt.
//
// Each class that handles messages lists its handlers in a static table (BEGIN_MESSAGE_MAP ...
// END_MESSAGE_MAP); a table points to the table of the base class, so lookups walk from the most
// derived class to CCmdTarget. Commands (WM_COMMAND with a numeric id) and their update handlers
// (CN_UPDATE_COMMAND_UI with a CCmdUI) live in the same tables.

#include "platform/com/automationobject.h"
#include "platform/ui/wintypes.h"

#include <QString>

class CCmdTarget;
class CCmdUI;
class QAction;

using AFX_PMSG = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, void* extra);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage; // window message, or WM_COMMAND for commands, notifications and updates
    UINT nID; // first command or control id (commands only)
    UINT nLastID; // last id of a range (commands only)
    int nCode; // CN_COMMAND, CN_UPDATE_COMMAND_UI or a control notification code
    AFX_PMSG pfn; // null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Passed as the extra argument of OnCmdMsg to ask whether a command has a handler, without
// running it.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

// The automation half (reference counting, interfaces, dispatch tables, connection points)
// comes from the object model.
class CCmdTarget : public CAutomationObject {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    virtual ~CCmdTarget() = default;

    // Runs the handler of command nID for the code (CN_COMMAND, CN_UPDATE_COMMAND_UI with a CCmdUI
    // in pExtra, or a control notification); TRUE when a handler took it. Derived classes route
    // further (view, document, frame, application).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The handler of a window message in this object's tables, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
    // Looks up and runs a command entry of this object's own tables only.
    BOOL DispatchCmdMsg(UINT nID, int nCode, void* pExtra);
};

// The state of one command's user-interface element during an update: a menu item or tool
// button (a QAction) or a dialog control. Update handlers enable, check and rename it.
class CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    QAction* m_pAction = nullptr;
    class QWidget* m_pOther = nullptr;
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(const QString& text);
    void ContinueRouting() { m_bContinueRouting = true; }

    // Asks the target for an update handler; without one the element is disabled when
    // bDisableIfNoHndler says so and no command handler exists either. TRUE when handled.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

// --- table macros ---------------------------------------------------------------------------

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const AFX_MSGMAP* GetThisMessageMap();                                                                      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const AFX_MSGMAP* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        using TheBaseClass = baseClass;                                                                                \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, 0, nullptr                                                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]};                      \
    return &messageMap;                                                                                                \
    }

// LRESULT Handler(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn)                                                                                 \
    {message, 0, 0, 0,                                                                                                 \
     [](CCmdTarget* t, WPARAM w, LPARAM l, void*) -> LRESULT { return static_cast<ThisClass*>(t)->memberFxn(w, l); }},

// void Handler()
#define ON_COMMAND(id, memberFxn)                                                                                      \
    {WM_COMMAND, UINT(id), UINT(id), CN_COMMAND, [](CCmdTarget* t, WPARAM, LPARAM, void*) -> LRESULT {                 \
         static_cast<ThisClass*>(t)->memberFxn();                                                                      \
         return 1;                                                                                                     \
     }},

// void Handler(UINT id)
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                                        \
    {WM_COMMAND, UINT(id), UINT(idLast), CN_COMMAND, [](CCmdTarget* t, WPARAM w, LPARAM, void*) -> LRESULT {           \
         static_cast<ThisClass*>(t)->memberFxn(UINT(w));                                                               \
         return 1;                                                                                                     \
     }},

// void Handler(CCmdUI*)
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                                            \
    {WM_COMMAND, UINT(id), UINT(id), CN_UPDATE_COMMAND_UI, [](CCmdTarget* t, WPARAM, LPARAM, void* e) -> LRESULT {     \
         static_cast<ThisClass*>(t)->memberFxn(static_cast<CCmdUI*>(e));                                               \
         return 1;                                                                                                     \
     }},

#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                                              \
    {WM_COMMAND, UINT(id), UINT(idLast), CN_UPDATE_COMMAND_UI, [](CCmdTarget* t, WPARAM, LPARAM, void* e) -> LRESULT { \
         static_cast<ThisClass*>(t)->memberFxn(static_cast<CCmdUI*>(e));                                               \
         return 1;                                                                                                     \
     }},

// void Handler() for a control notification code
#define ON_CONTROL(code, id, memberFxn)                                                                                \
    {WM_COMMAND, UINT(id), UINT(id), int(code), [](CCmdTarget* t, WPARAM, LPARAM, void*) -> LRESULT {                  \
         static_cast<ThisClass*>(t)->memberFxn();                                                                      \
         return 1;                                                                                                     \
     }},

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
