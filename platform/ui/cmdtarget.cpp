/*
 * Finds handlers in the message tables, runs them for commands, and applies the state that update
 * handlers choose to actions and widgets. A lookup starts at the virtual GetMessageMap and follows
 * the base pointers until one is null, so the most derived match wins. DoUpdate sends the CCmdUI
 * itself through OnCmdMsg, and the handler calls back into it.
 */
#include "platform/ui/cmdtarget.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // Command entries share WM_COMMAND and are told apart by id and code, so they are left
            // to DispatchCmdMsg.
            if (e->nMessage == message && message != WM_COMMAND)
                return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::DispatchCmdMsg(UINT nID, int nCode, void* pExtra)
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
            // Both ends of the range count: an entry for 100 to 105 takes 105 but not 106.
            if (e->nMessage != WM_COMMAND || e->nCode != nCode || nID < e->nID || nID > e->nLastID)
                continue;
            if (nCode == CN_COMMAND && pExtra) {
                // A question whether a handler exists.
                static_cast<AFX_CMDHANDLERINFO*>(pExtra)->pTarget = this;
                return TRUE;
            }
            if (nCode == CN_UPDATE_COMMAND_UI) {
                auto* ui = static_cast<CCmdUI*>(pExtra);
                // Cleared first so that only this handler's ContinueRouting counts; after such a
                // call the result is FALSE and the caller may try another target.
                ui->m_bContinueRouting = false;
                e->pfn(this, nID, 0, pExtra);
                return !ui->m_bContinueRouting;
            }
            e->pfn(this, nID, 0, pExtra);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra)
{
    return DispatchCmdMsg(nID, nCode, pExtra);
}

// --- CCmdUI ---------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pAction)
        m_pAction->setEnabled(bOn);
    else if (m_pOther)
        m_pOther->setEnabled(bOn);
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pAction) {
        // An action ignores setChecked(true) unless it is checkable, so a check makes it so first;
        // unchecking leaves a plain action plain.
        m_pAction->setCheckable(nCheck != 0 || m_pAction->isCheckable());
        m_pAction->setChecked(nCheck != 0);
    } else if (auto* button = qobject_cast<QAbstractButton*>(m_pOther)) {
        button->setChecked(nCheck != 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(const QString& text)
{
    if (m_pAction)
        m_pAction->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(m_pOther))
        button->setText(text);
    else if (m_pOther)
        m_pOther->setWindowTitle(text);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    m_bEnableChanged = false;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info;
        // The non-null info turns CN_COMMAND into a question, so no command runs; the element is
        // enabled only if the target reports a handler.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, &info));
    }
    return handled;
}
