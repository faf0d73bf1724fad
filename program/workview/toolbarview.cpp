/*
 * Builds a column of checkable buttons from a bit mask and reports clicks through a callback.
 * Fill() replaces the whole set of buttons, and SetCurrent() decides which one is checked. The
 * current command is kept apart from the buttons, so it survives a refill and may name a view that
 * has no button, in which case none is checked. A click does not move the check by itself: that
 * takes a call of SetCurrent() with the new command.
 */
#include "program/workview/toolbarview.h"

#include "base/ui/appdata.h"
#include "platform/ui/resources.h"
#include "program/shell/ids.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both tables are indexed by the bit number, so their order must stay in step with the view
// commands: a mask of 5 has bits 0 and 2 and gives the folders and the agents.
constexpr UINT kViewCaptions[] = {IDS_KIND_FOLDERS, IDS_KIND_ACCOUNTS, IDS_KIND_AGENTS,    IDS_KIND_ENTITIES,
                                  IDS_KIND_MISC,    IDS_KIND_BINDERS,  IDS_KIND_TEMPLATES, IDS_KIND_FAVORITES};
constexpr int kRootImages[] = {0, 1, 2, 3, 4, 5, 6, 96};

// The looks of the bar: a light row per view, a pale yellow row for the current one, bold for
// the current and the pressed, a grey line between rows.
const char kStyle[] = R"(
QToolButton { border: none; border-bottom: 1px solid #a0a0a0; background: palette(window);
              padding: 3px 6px; text-align: left; }
QToolButton:hover { background: #f8f8f8; }
QToolButton:pressed { background: palette(mid); font-weight: bold; }
QToolButton:checked { background: #ffffe0; font-weight: bold; }
)";

} // namespace

CToolbarView::CToolbarView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("viewBar"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The stretch stays last and keeps the buttons at the top.
    m_layout->addStretch(1);
    setStyleSheet(QLatin1String(kStyle));
    setFont(extGetAppData()->GetUIFont());
}

void CToolbarView::Fill(DWORD items)
{
    for (auto& [command, button] : m_buttons)
        delete button;
    m_buttons.clear();
    for (int k = 0; k < 8; ++k) {
        if (!(items & (1u << k)))
            continue;
        const UINT command = ID_VIEW_FOLDERS + UINT(k);
        auto* button = new QToolButton(this);
        button->setText(CResources::LoadString(kViewCaptions[k]));
        button->setIcon(QIcon(extGetAppData()->GetTreeImageList().GetImage(kRootImages[k])));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(24);
        // Qt has already toggled the button when this runs.
        QObject::connect(button, &QToolButton::clicked, this, [this, command] {
            SetCurrent(m_current); // the check follows the view actually shown
            if (onView)
                onView(command);
        });
        // Before the stretch, so that the buttons keep the order of the bits.
        m_layout->insertWidget(m_layout->count() - 1, button);
        m_buttons.emplace_back(command, button);
    }
    SetCurrent(m_current);
}

void CToolbarView::SetCurrent(UINT command)
{
    m_current = command;
    for (auto& [id, button] : m_buttons)
        button->setChecked(id == command);
}
