/*
 * Fills two linked lists, the objects of a script's owner and the events of the chosen object, and
 * sends the editor's view to the matching handler. RefillObjects always ends in RefillEvents, so
 * the second list follows the first. GotoHandler builds the handler's head from both selections
 * and passes it on through the first view.
 */
#include "base/scripteditor/vbclassbar.h"

#include "base/controls/flatcombo.h"
#include "base/script/scriptdocument.h"
#include "base/script/scriptitem.h"
#include "base/scripteditor/vbeditdoc.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vbeditviewwnd.h"
#include "platform/ui/resources.h"

#include <QComboBox>
#include <QFontDatabase>

CVBClassBar::CVBClassBar(QWidget* parent)
    : QToolBar(AfxLoadString(IDS_VBEDIT_CLASS_BAR), parent), m_objects(new CFlatComboBox(this)),
      m_events(new CFlatComboBox(this))
{
    setObjectName(QStringLiteral("toolbar%1").arg(IDR_VBEDIT_CLASSBAR));
    for (QComboBox* list : {m_objects, m_events}) {
        list->setMinimumWidth(300);
        list->setMaxVisibleItems(20);
        list->setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
        addWidget(list);
    }
    m_objects->setProperty("zemCtrlId", int(ID_VBEDIT_OBJECTS));
    m_events->setProperty("zemCtrlId", int(ID_VBEDIT_EVENTS));
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so refilling the
    // lists or calling ShowObject never inserts a handler.
    connect(m_objects, &QComboBox::activated, this, [this] { RefillEvents(); });
    connect(m_events, &QComboBox::activated, this, [this] { GotoHandler(true); });
}

void CVBClassBar::RefillObjects()
{
    m_objects->clear();
    m_events->clear();
    m_objects->addItem(AfxLoadString(IDS_VBEDIT_DEFINITIONS), QVariant::fromValue<quintptr>(0));
    if (auto* owner = m_doc ? dynamic_cast<CScriptDocument*>(m_doc->m_pOwner) : nullptr)
        owner->FillMembersList(m_objects);
    if (m_objects->currentIndex() < 0)
        m_objects->setCurrentIndex(0);
    RefillEvents();
}

void CVBClassBar::RefillEvents()
{
    m_events->clear();
    if (!m_doc || !m_doc->m_pOwner || m_objects->currentIndex() < 0)
        return;
    // The number is turned back into exactly the pointer type it was stored from, and only then
    // cast down. The object must still exist, as the casts read it. The value 0 fails both casts
    // and leaves the events empty.
    auto* object = reinterpret_cast<CCmdTarget*>(m_objects->currentData().value<quintptr>());
    if (auto* doc = dynamic_cast<CScriptDocument*>(object))
        doc->EnumEvents(m_events);
    else if (auto* item = dynamic_cast<CScriptItem*>(object))
        item->EnumEvents(m_events);
}

void CVBClassBar::GotoHandler(bool insert)
{
    if (!m_doc || m_objects->currentIndex() < 0 || m_events->currentIndex() < 0)
        return;
    auto* view = dynamic_cast<CVBEditViewWnd*>(m_doc->GetFirstView());
    if (!view)
        return;
    // Object Button with event Click gives "Sub Button_Click". Head and parameters are set before
    // the update, because the hint carries neither.
    view->m_handlerHead = QStringLiteral("Sub %1_%2").arg(m_objects->currentText(), m_events->currentText());
    view->m_handlerParams = m_events->currentData().toString();
    m_doc->UpdateAllViews(nullptr, insert ? CVBEditViewWnd::kHintGotoHandler : CVBEditViewWnd::kHintShowHandler);
}

bool CVBClassBar::ShowObject(quintptr object)
{
    const int index = m_objects->findData(QVariant::fromValue(object));
    // 0 would match the definitions entry, which is no object.
    if (index < 0 || object == 0)
        return false;
    m_objects->setCurrentIndex(index);
    // Selecting by code emits no activated signal, so the events are refilled here before
    // GotoHandler reads them. An object without events still returns true.
    RefillEvents();
    GotoHandler(false);
    return true;
}
