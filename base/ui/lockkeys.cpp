#include "base/ui/lockkeys.h"

#include "platform/ui/resources.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace {

// The keyboard indicators of the X display: bit 0 Caps Lock, bit 1 Num Lock. The X library is
// loaded only where an X display is in use, so that the program needs it nowhere else.
using GetIndicatorState = int (*)(void* display, unsigned int device, unsigned int* state);
constexpr unsigned int kCoreKeyboard = 0x0100;

GetIndicatorState indicatorReader()
{
    static const GetIndicatorState read = [] {
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        return lib ? reinterpret_cast<GetIndicatorState>(dlsym(lib, "XkbGetIndicatorState")) : nullptr;
    }();
    return read;
}

void* x11Display()
{
#if QT_CONFIG(xcb)
    // Only the windows of the X platform are on that display (the offscreen platform may hold an
    // X connection of its own for drawing).
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    if (auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return app->display();
#endif
    return nullptr;
}

QLabel* makePane(QStatusBar* bar, UINT id)
{
    auto* pane = new QLabel(bar);
    pane->setObjectName(QStringLiteral("indicator%1").arg(id));
    pane->setAlignment(Qt::AlignCenter);
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(CResources::LoadString(id)) + 8);
    bar->addPermanentWidget(pane);
    return pane;
}

} // namespace

std::optional<LockKeyState> QueryLockKeys()
{
    void* display = x11Display();
    const GetIndicatorState read = display ? indicatorReader() : nullptr;
    unsigned int state = 0;
    if (!read || read(display, kCoreKeyboard, &state) != 0)
        return std::nullopt;
    return LockKeyState{(state & 1u) != 0, (state & 2u) != 0};
}

CLockKeyPanes::CLockKeyPanes(QStatusBar* bar, bool numFirst) : QObject(bar)
{
    if (numFirst) {
        m_num = makePane(bar, ID_INDICATOR_NUM);
        m_caps = makePane(bar, ID_INDICATOR_CAPS);
    } else {
        m_caps = makePane(bar, ID_INDICATOR_CAPS);
        m_num = makePane(bar, ID_INDICATOR_NUM);
    }
    // A key pressed in another window changes the lights too: while the display tells them, the
    // panes look again now and then, besides after each key of the program's own.
    if (QueryLockKeys()) {
        m_poll = new QTimer(this);
        m_poll->setInterval(500);
        connect(m_poll, &QTimer::timeout, this, &CLockKeyPanes::Update);
        m_poll->start();
    }
    qApp->installEventFilter(this);
    Update();
}

void CLockKeyPanes::Update()
{
    const std::optional<LockKeyState> keys = QueryLockKeys();
    const auto show = [](QLabel* pane, bool on, UINT id) {
        const QString text = on ? CResources::LoadString(id) : QString();
        if (pane->text() != text)
            pane->setText(text);
    };
    show(m_caps, keys && keys->caps, ID_INDICATOR_CAPS);
    show(m_num, keys && keys->num, ID_INDICATOR_NUM);
}

bool CLockKeyPanes::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
        || event->type() == QEvent::ApplicationActivate)
        Update();
    return false;
}
