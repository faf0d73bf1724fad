#include "data/access/accessmessages.h"

#include "data/session/hooks.h"
#include "platform/core/context.h"

QString AccessLoadString(unsigned id)
{
    switch (id) {
    case IDS_ACCESS_DENIED: return QStringLiteral("Доступ запрещен!");
    case IDS_TREE_TOO_DEEP:
        return QStringLiteral("Невозможно создать или  переместить элемент.\nСлишком большая вложенность уровней.");
    case IDS_TREE_INTO_ITSELF: return QStringLiteral("Невозможно переместить элемент сам в себя");
    case IDS_TREE_INTO_CHILD:
        return QStringLiteral("Невозможно переместить элемент или создать ярлык.\nМесто назначения является "
                              "дочерним элементом \nперемещаемого элемента.");
    case IDS_TREE_HAS_SHORTCUTS:
        return QStringLiteral("Невозможно создать ярлык для элемента,\nкоторый сам содержит ярлыки.");
    default: return {};
    }
}

void AccessShowMessage(unsigned id)
{
    DbShowMessage(AccessLoadString(id), DbMessageIcon::None);
}

CAccessHooks& extGetAccessHooks()
{
    return zemState<CAccessHooks>();
}

CTreeMeter::CTreeMeter(const QString& caption, int items)
{
    const auto& hooks = extGetAccessHooks();
    if (items > 10 && hooks.meterOpen) {
        hooks.meterOpen(caption, items);
        m_open = true;
    }
}

CTreeMeter::~CTreeMeter()
{
    Close();
}

void CTreeMeter::Step(int position)
{
    if (m_open && extGetAccessHooks().meterStep)
        extGetAccessHooks().meterStep(position);
}

void CTreeMeter::Close()
{
    if (!m_open)
        return;
    m_open = false;
    if (extGetAccessHooks().meterClose)
        extGetAccessHooks().meterClose();
}
