#include "program/shell/hooks.h"

#include "base/foundation/texts.h"
#include "base/script/scripterror.h"
#include "base/scripteditor/scripterrordlg.h"
#include "base/storage/redirect.h"
#include "base/ui/appdata.h"
#include "base/ui/controls.h"
#include "base/ui/selectzdt.h"
#include "base/web/httpserver.h"
#include "program/shell/intranetpages.h"
#include "data/access/accessmessages.h"
#include "data/session/datasource.h"
#include "data/session/hooks.h"
#include "data/templates/forms.h"
#include "platform/core/context.h"
#include "platform/ui/datalinkdialog.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "program/shell/dbmessages.h"
#include "program/shell/ids.h"
#include "program/shell/logondialog.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "platform/ui/wintypes.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QStatusBar>

#include <memory>

namespace {

UINT iconFlags(DbMessageIcon icon)
{
    switch (icon) {
    case DbMessageIcon::Warning: return MB_ICONWARNING;
    case DbMessageIcon::Error: return MB_ICONERROR;
    case DbMessageIcon::Information: return MB_ICONINFORMATION;
    case DbMessageIcon::Question: return MB_ICONQUESTION;
    case DbMessageIcon::None: break;
    }
    return 0;
}

// The status texts of long operations stack: an empty text restores the one before.
struct StatusTexts {
    QStringList stack;
};

void statusMessage(const QString& text)
{
    CMainFrame* frame = extGetMainFrame();
    QStringList& stack = zemState<StatusTexts>().stack;
    if (!text.isEmpty()) {
        stack << (frame ? frame->GetMessageText() : QString());
        if (frame)
            frame->SetMessageText(text);
        return;
    }
    const QString previous = stack.isEmpty() ? QString() : stack.takeLast();
    if (frame)
        frame->SetMessageText(previous.isEmpty() ? CResources::LoadString(AFX_IDS_IDLEMESSAGE) : previous);
}

// The meter of a long move or copy in a tree, open between the data library's open and close.
struct TreeMeter {
    std::unique_ptr<CMeter> meter;
};

void installTreeMeter()
{
    CAccessHooks& hooks = extGetAccessHooks();
    hooks.meterOpen = [](const QString& caption, int range) {
        zemState<TreeMeter>().meter = std::make_unique<CMeter>(caption, 0, range);
    };
    hooks.meterStep = [](int position) {
        if (auto& meter = zemState<TreeMeter>().meter)
            meter->SetPos(position);
    };
    hooks.meterClose = [] { zemState<TreeMeter>().meter.reset(); };
}

bool logon(QString& user, QString& password)
{
    CLogonDialog dialog(extGetMainFrame());
    dialog.m_strUser = user;
    if (dialog.DoModal() != IDOK)
        return false;
    user = dialog.m_strUser;
    password = dialog.m_strPassword;
    return true;
}

// The script error dialog: the error with its place, and the choice to stop or go on.
// The redirection reads the location file and the project file from the application state.
class CProgramRedirectHost : public CRedirectHost {
public:
    QString RedirectFileName() const override { return extGetAppData()->m_strRedirectPath; }
    QString ProjectFileName() const override { return extGetAppData()->m_strProjectName; }
    void Warn(UINT, const QString& text) const override { AfxMessageBox(text, MB_OK | MB_ICONWARNING); }
};

QString NewBookFromTemplate(QWidget*)
{
    QString templatePath, bookPath;
    if (!extSelectZdtFile(templatePath, bookPath))
        return {};
    // A new single-file book is a copy of its template; opening it brings its schema up to date.
    if (!QFile::copy(templatePath, bookPath)) {
        AfxMessageBox(AfxLoadString(IDS_NEW_BOOK_FAILED).arg(bookPath, templatePath), MB_OK | MB_ICONERROR);
        return {};
    }
    // Templates installed with the program are read-only; the new book is the user's to write.
    QFile book(bookPath);
    book.setPermissions(book.permissions() | QFileDevice::WriteOwner);
    return bookPath;
}

} // namespace

void InstallProgramHooks()
{
    // Users of the intranet server on other machines log on as users of the open book.
    CHttpServer::Instance().SetLoginCheck(&IntranetLogon);
    // The libraries below the interface (base's foundation and storage, the data library) show
    // the language library's texts, in the interface language.
    extTextSource() = [](unsigned id) { return AfxLoadString(UINT(id)); };
    CDbHooks& hooks = extGetDbHooks();
    // The database words its messages in English: the user reads them in the interface language.
    hooks.showMessage = [](const QString& text, DbMessageIcon icon) {
        return AfxMessageBox(TranslateDbMessage(text), MB_OK | iconFlags(icon));
    };
    hooks.logon = &logon;
    hooks.promptDataLink = [](void* parent, QList<QPair<QString, QString>>& properties) {
        return PromptDataLink(static_cast<QWidget*>(parent), properties, AfxLoadString(IDS_NEW_BOOK),
                              &NewBookFromTemplate);
    };
    hooks.setProjectName = [](const QString& name) { extGetAppData()->m_strProjectName = name; };
    hooks.statusMessage = &statusMessage;
    installTreeMeter();
    hooks.waitCursor = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.isReadOnly = [] { return extIsReadOnly(); };
    hooks.isDesignMode = [] { return extGetAppData()->m_bDesignMode; };
    hooks.appOptions = [] { return static_cast<unsigned long>(extGetAppData()->m_dwOptions); };
    hooks.myCompanyId = [] { return long(extGetAppData()->m_nMyCompanyID); };
    hooks.restart = [](bool ask) {
        if (CMainFrame* frame = extGetMainFrame())
            frame->PostMessage(WM_ZEM_RESTART, ask ? 1 : 0, 0);
    };
    // A host that chose its own error reporter (a run without a user) keeps it.
    CScriptErrorDlgReporter& errors = zemState<CScriptErrorDlgReporter>();
    if (CScriptErrorReporter* own = SetScriptErrorReporter(&errors))
        SetScriptErrorReporter(own);
    CRedirect::SetHost(&zemState<CProgramRedirectHost>());
    // The module the book's forms registry marks for the work area; the post-open step runs it.
    // A host that chose its own look-up keeps it.
    if (CWorkArea::ModuleLookup& lookup = CWorkArea::WorkareaModuleHook(); !lookup)
        lookup = [] { return FORM_ITEM_INFO::GetWorkareaModule(); };
}
