#pragma once
// The Caps Lock and Num Lock panes of a frame's status bar. Qt's portable interface says nothing
// of the lock keys; an X display does (its keyboard indicators), so the panes follow it there.
// Where the program runs without an X display (offscreen, Wayland) the panes stay empty.

#include "platform/ui/wintypes.h"

#include <QObject>

#include <optional>

class QLabel;
class QStatusBar;
class QTimer;

// The panes' indicators (their texts are the strings of these numbers).
enum : UINT { ID_INDICATOR_CAPS = 59137, ID_INDICATOR_NUM = 59138 };

struct LockKeyState {
    bool caps = false;
    bool num = false;
};

// The lock keys as the X display the application runs on shows them; none without one.
std::optional<LockKeyState> QueryLockKeys();

// Two panes added to the right end of a status bar, Caps Lock first unless `numFirst`; each shows
// its indicator text ("CAP", "NUM") while its key is on, and nothing otherwise.
class CLockKeyPanes : public QObject {
public:
    explicit CLockKeyPanes(QStatusBar* bar, bool numFirst = false);

    QLabel* Caps() const { return m_caps; }
    QLabel* Num() const { return m_num; }
    // Reads the keys again; the panes also follow every key and a poll while the display has them.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caps = nullptr;
    QLabel* m_num = nullptr;
    QTimer* m_poll = nullptr;
};
