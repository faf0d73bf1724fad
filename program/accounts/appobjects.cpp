/*
 * Asks for the application or work area object anew at each call and keeps no pointer between
 * calls.
 */
#include "program/accounts/appobjects.h"

#include "program/shell/mainapp.h"
#include "program/shell/workarea.h"

IDispatch* ApplicationDispatch()
{
    CMainApp* app = extGetMainApp();
    return app ? app->GetIDispatch(true) : nullptr;
}

IDispatch* WorkareaDispatch()
{
    CWorkArea* area = extGetWorkArea();
    return area ? area->GetIDispatch(true) : nullptr;
}
