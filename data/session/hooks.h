#pragma once
// What the data-access library asks of the user interface and the application state, kept behind
// small replaceable functions: the UI installs its own when it starts, tests capture them.
// Without an installed function a message goes to the log and answers OK, a logon is cancelled,
// and the program is neither read-only nor in design mode. The texts the library shows come from
// the text source of base/foundation/texts.h.

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

enum class DbMessageIcon { None, Warning, Error, Information, Question };

struct CDbHooks {
    // Shows a message box; returns the button's id (1 = OK).
    std::function<int(const QString& text, DbMessageIcon icon)> showMessage;
    // The logon dialog: shows the name given (the one typed at the attempt before, or empty) and
    // fills name and password; false when cancelled.
    std::function<bool(QString& user, QString& password)> logon;
    // The data-link dialog over the parent window (the UI's HWND, opaque here): fills the chosen
    // connection's properties ("Provider", "Data Source", "Host" ...); false when cancelled.
    std::function<bool(void* parent, QList<QPair<QString, QString>>& properties)> promptDataLink;
    // The application state's project name (written when the database gives or stores one).
    std::function<void(const QString& name)> setProjectName;
    // The status-bar text while a long operation runs; an empty text restores the previous one.
    std::function<void(const QString& text)> statusMessage;
    // Wait cursor on (true) and off (false) around long operations.
    std::function<void(bool on)> waitCursor;
    // Restarts the program (the main window's restart message), asking first when `ask` is set.
    std::function<void(bool ask)> restart;
    // The application's modes: started read-only (no right to write is granted), and the design
    // mode (a designer may change the program's own objects).
    std::function<bool()> isReadOnly;
    std::function<bool()> isDesignMode;
    // The application state's option word and the id of the own company (0 for none), which the
    // journal, the document lists and the finder send with their queries.
    std::function<unsigned long()> appOptions;
    std::function<long()> myCompanyId;
};

CDbHooks& extGetDbHooks();
// The application's modes as the installed hooks answer them; false without a hook.
bool DbIsReadOnly();
bool DbIsDesignMode();
// The option word and the own company as the installed hooks answer them; 0 without a hook.
unsigned long DbAppOptions();
long DbMyCompanyID();

int DbShowMessage(const QString& text, DbMessageIcon icon);

// Shows a status message for the life of the object.
class CDbStatusMessage {
public:
    explicit CDbStatusMessage(const QString& text);
    ~CDbStatusMessage();
    CDbStatusMessage(const CDbStatusMessage&) = delete;
    CDbStatusMessage& operator=(const CDbStatusMessage&) = delete;
};

// Shows the wait cursor for the life of the object.
class CDbWaitCursor {
public:
    CDbWaitCursor();
    ~CDbWaitCursor();
    CDbWaitCursor(const CDbWaitCursor&) = delete;
    CDbWaitCursor& operator=(const CDbWaitCursor&) = delete;
};
