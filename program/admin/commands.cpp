/*
 * Connects the administration dialogs to the shell. Each command is registered as a pair: the
 * function that runs it and a function that sets its enabled state, most of them built on the
 * shared whileOpen test. Two hooks are filled as well, through which the work area runs the
 * configuration updates and the element sheets obtain their access page.
 */
#include "program/admin/commands.h"

#include "base/ui/appdata.h"
#include "data/session/datasource.h"
#include "platform/ui/cmdtarget.h"
#include "program/admin/aclpage.h"
#include "program/admin/dbinfo.h"
#include "program/admin/dbprops.h"
#include "program/admin/menuactionsdlg.h"
#include "program/admin/options.h"
#include "program/admin/updates.h"
#include "program/admin/usersdlg.h"
#include "program/items/elementsheet.h"
#include "program/shell/commandhooks.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/node.h"
#include "program/shell/objecthooks.h"
#include "program/shell/workarea.h"

void RegisterAdminCommands()
{
    // A repeated call ends here, so the commands and hooks are set up once.
    if (!FirstRegistration(&RegisterAdminCommands))
        return;
    // Without a work area, or with no database open in it, the command is greyed. The lambda
    // captures nothing, so the later lambdas can hold copies of it after this function has
    // returned.
    const auto whileOpen = [](CCmdUI* ui) {
        CWorkArea* area = extGetWorkArea();
        ui->Enable(area && area->IsDatabaseOpen());
    };
    // The options command has an empty state function: it is not tied to an open database.
    extRegisterShellCommand(ID_OPTIONS, {ShowOptions, {}});
    extRegisterShellCommand(ID_DB_INFO, {ShowDatabaseInfo, whileOpen});
    extRegisterShellCommand(ID_DB_PROPERTIES, {ShowDatabaseProperties, whileOpen});
    extRegisterShellCommand(ID_MENU_ACTIONS_DIALOG, {&CMenuActionsDlg::ShowDialog, whileOpen});
    extRegisterShellCommand(ID_MY_COMPANY, {ChooseMyCompany, whileOpen});
    // Access to all elements of the kind the tree shows: administrators in design mode, as the
    // element sheets' access pages.
    extRegisterShellCommand(ID_ALL_ELEMENTS_ACCESS,
                            {[] {
                                 // The element type is worked out when the command runs, from the
                                 // view current at that moment; without a main frame nothing
                                 // happens.
                                 if (CMainFrame* frame = extGetMainFrame())
                                     ShowAllElementsAccess(ElementCommandToType(frame->GetCurrentView()));
                             },
                             [whileOpen](CCmdUI* ui) {
                                 // whileOpen comes first because it sets the state either way. The
                                 // test after it can only switch the command off; in the reverse
                                 // order an open database would enable it again.
                                 whileOpen(ui);
                                 if (!extIsAdminMode() || !extGetAppData()->m_bDesignMode)
                                     ui->Enable(FALSE);
                             }});
    // The common rights sheet of the project window, for administrators in design mode.
    extRegisterShellCommand(ID_COMMON_RIGHTS, {ShowCommonRights, [whileOpen](CCmdUI* ui) {
                                                   whileOpen(ui);
                                                   if (!IsAclPageEnabled())
                                                       ui->Enable(FALSE);
                                               }});
    // The users dialog asks only for administrator mode, not for design mode as the access command
    // above does.
    extRegisterShellCommand(ID_USERS_DIALOG, {&CUsersDialog::ShowDialog, [whileOpen](CCmdUI* ui) {
                                                  whileOpen(ui);
                                                  if (!extIsAdminMode())
                                                      ui->Enable(FALSE);
                                              }});
    CWorkArea::ConfigUpdatesHook() = [] { RunConfigUpdates(); };
    // The sheet receives the page as a unique_ptr and so becomes its owner. The name is set before
    // the page is handed over; the rights argument is not used.
    CElementSheet::AccessPageHook() = [](ElementType kind, long id, const QString& name,
                                         const CAclCheckRights&) -> std::unique_ptr<CPropertyPage> {
        auto page = std::make_unique<CAclPropertyPage>(kind, id);
        page->m_strName = name;
        return page;
    };
}
