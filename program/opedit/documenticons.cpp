/*
 * Draws a 32 by 16 picture for a document row, the state image in the left half and the kind image
 * in the right, and keeps the finished icon for later calls. A state or kind whose image lies past
 * the bitmap's edge leaves its half transparent.
 */
#include "program/opedit/documenticons.h"

#include "platform/core/context.h"
#include "platform/ui/resources.h"
#include "program/operations/formitems.h"
#include "program/operations/operation.h"

#include <QPainter>
#include <QPixmap>

#include <map>

namespace {

struct DocumentIcons {
    std::map<int, QIcon> made;
};

} // namespace

int DocumentFormKind(const COperation* op)
{
    if (!op->m_formId)
        return 3;
    CFormItemInfo item;
    return FindFormItem(op->m_formId, item) && item.type == 1 ? 2 : 1;
}

QIcon DocumentIcon(int kind, int state)
{
    std::map<int, QIcon>& made = zemState<DocumentIcons>().made;
    // The key stays unique while the state is below 16: kind 2 with state 9 gives 41, kind 4 with
    // state 10 gives 74.
    const int key = kind * 16 + state;
    if (auto it = made.find(key); it != made.end())
        return it->second;
    const QPixmap kinds = CResources::LoadBitmap(607);
    const QPixmap states = CResources::LoadBitmap(617);
    QPixmap picture(32, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    if (state > 0 && states.width() >= 16 * (state + 1))
        painter.drawPixmap(0, 0, states, 16 * state, 0, 16, 16);
    if ((state == 4 || state == 5) && states.width() >= 32) // the binder's mark over the state
        painter.drawPixmap(QRect(7, 7, 9, 9), states, QRect(16, 0, 16, 16));
    if (kind > 0 && kinds.width() >= 16 * (kind + 1))
        painter.drawPixmap(16, 0, kinds, 16 * kind, 0, 16, 16);
    painter.end();
    return made[key] = QIcon(picture);
}
