// The Application object of scripts (IApplication on the application object): the root from
// which a script reaches the work area, the global object, forms, modules, pages and the
// program's options and version.
#include "program/shell/mainapp.h"

#include "base/addins/aboutbox.h"
#include "base/addins/addinsmanager.h"
#include "base/foundation/optionalargs.h"
#include "base/foundation/utilities.h"
#include "base/script/scriptrunner.h"
#include "base/ui/appdata.h"
#include "base/web/htmlview.h"
#include "data/templates/forms.h"
#include "outside/cmlib/cmlib.h"
#include "outside/forms/formmanager.h"
#include "data/session/datasource.h"
#include "dialogs/dialogmanager.h"
#include "program/shell/automationerrors.h"
#include "program/shell/ids.h"
#include "program/shell/mainframe.h"
#include "program/shell/workarea.h"
#include "sheets/sheetmanager.h"

#include <QCoreApplication>
#include <QWidget>

namespace appauto {

// {E1538A00-66C2-11D2-962E-0080480180F7}
constexpr GUID IID_IApplication{0xe1538a00, 0x66c2, 0x11d2, {0x96, 0x2e, 0x00, 0x80, 0x48, 0x01, 0x80, 0xf7}};

constexpr DWORD kOptNoClosePrompt = 0x10; // options word bit 4: no save questions

// A document reference as scripts give it: a project item's id (its file, when the item is of
// one of the `types`), a file name, or nothing.
struct DocumentRef {
    QString name;
    // Stays 0 when the script gave a file name; formParams passes it on as FormItemID.
    long itemId = 0;
};

// An integer is an item id, which must exist and have one of the given types, or AUTO_E_BADREF is
// raised. A string is taken as a file name with no lookup. Any other value gives an empty
// reference, which CreateForm and CreateDialog then refuse with the same error.
DocumentRef resolveReference(const VARIANT& arg, std::initializer_list<short> types)
{
    const VARIANT* v = &arg;
    // Script variables can arrive as a reference to another variant, even nested, so the loop
    // follows the pointers to the value itself. A null pointer ends it.
    while (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal)
        v = v->pvarVal;
    DocumentRef ref;
    // Only 16 and 32 bit integers, direct or by reference, count as ids. Nothing is converted: the
    // string "12" is a file called 12, not item 12.
    if (v->vt == VT_I2 || v->vt == VT_I4 || v->vt == (VT_BYREF | VT_I2) || v->vt == (VT_BYREF | VT_I4)) {
        const long id = v->vt == VT_I2                ? v->iVal
                        : v->vt == VT_I4              ? v->lVal
                        : v->vt == (VT_BYREF | VT_I2) ? *v->piVal
                                                      : *v->plVal;
        // OnRow receives the rows of the query one by one and keeps the one whose ID matches, so
        // id has to be set before Query runs.
        struct Find : DBC_FORM_QUERY {
            long id = 0;
            std::optional<FORM_ITEM_INFO> item;
            void OnRow(const FORM_ITEM_INFO& row) override
            {
                if (row.ID == id)
                    item = row;
            }
        } find;
        find.id = id;
        // With id 0 or no open database the query is skipped, item stays empty and the test below
        // raises the error.
        if (id != 0 && extGetIDataSource()->IsOpen())
            find.Query();
        // Covers both an unknown id and an item of the wrong type, for example a module's id given
        // to CreateForm. The item is tested before its Type is read, and the throw makes the later
        // use of find.item valid.
        const bool typeOk = find.item && std::find(types.begin(), types.end(), find.item->Type) != types.end();
        if (!typeOk)
            ThrowAutomationError(AUTO_E_BADREF);
        ref.name = find.item->FileName;
        ref.itemId = id;
    } else if (v->vt == VT_BSTR) {
        ref.name = BstrToQString(v->bstrVal);
    } else if (v->vt == (VT_BYREF | VT_BSTR) && v->pbstrVal) {
        ref.name = BstrToQString(*v->pbstrVal);
    }
    return ref;
}

// Ids that the script leaves out become 0.
FORM_PARAMS_INFO formParams(const COleVariant& docId, const COleVariant& fldId, const COleVariant& tmlId, long itemId)
{
    FORM_PARAMS_INFO params;
    params.DocumentID = iCheckOptionalLong(docId, 0);
    params.FolderID = iCheckOptionalLong(fldId, 0);
    params.TemplateID = iCheckOptionalLong(tmlId, 0);
    params.FormItemID = itemId;
    return params;
}

} // namespace appauto

// Built once, on first use. An optional count applies to the member just before it and covers its
// last parameters: CreateForm has five with four optional, so only Form is required, while
// CreateBook needs none. The ids are explicit and have a gap after 19, so they cannot be derived
// from the position in the list.
const DispatchMap& CMainApp::dispatchMap()
{
    static const DispatchMap map = [] {
        DispatchMap m(QStringLiteral("IApplication"), appauto::IID_IApplication);
        m.setDocumentation(CResources::LoadString(IDS_APPLICATION_CLASS));
        using A = CMainApp;
        DispatchMapBuilder<A>(m)
            .property(u"Visible", 1, &A::GetVisible, &A::SetVisible)
            .readOnly(u"Application", 2, &A::GetApplication)
            .readOnly(u"Workarea", 3, &A::GetWorkarea)
            .readOnly(u"Version", 4, &A::GetVersion)
            .readOnly(u"Global", 5, &A::GetGlobal)
            .readOnly(u"Build", 6, &A::GetBuild)
            .readOnly(u"AppType", 7, &A::GetAppType)
            .method(u"ShowPanel", 8, &A::ShowPanel, {u"PaneNo", u"Show"})
            .method(u"CreateForm", 9, &A::CreateForm, {u"Form", u"DocID", u"FldID", u"TmlID", u"Flags"})
            .optional(4)
            .method(u"CreateDialog", 10, &A::CreateDialog, {u"Dialog", u"DocID", u"FldID", u"TmlID"})
            .optional(3)
            .method(u"CreateBook", 11, &A::CreateBook, {u"Book", u"Visible", u"Param"})
            .optional(3)
            .method(u"RunModule", 12, &A::RunModule, {u"Module", u"SubName", u"Argument"})
            .optional(2)
            .method(u"OpenURL", 13, &A::OpenURL, {u"URL", u"Flags"})
            .optional(1)
            .method(u"FlushIdle", 14, &A::FlushIdle)
            .method(u"Quit", 15, &A::QuitMember)
            .readOnly(u"AddIn", 16, &A::AddIn, {u"Name", u"Param1", u"Param2"})
            .optional(2)
            .readOnly(u"DefPattern", 17, &A::DefPattern, {u"Index"})
            .property(u"Property", 18, &A::GetProperty, &A::SetProperty, {u"Name"})
            .method(u"ShowDHTMLDialog", 19, &A::ShowDHTMLDialog, {u"URL", u"Arguments", u"Features", u"Flags"})
            .optional(3)
            .method(u"CreatePropSheet", 21, &A::CreatePropSheet)
            .readOnly(u"OpenForms", 22, &A::GetOpenForms)
            .readOnly(u"AppOption", 23, &A::AppOption, {u"Name", u"Param"})
            .optional(1)
            .readOnly(u"AppName", 24, &A::GetAppName)
            .method(u"WaitForCloseForm", 25, &A::WaitForCloseForm, {u"GUID"})
            .readOnly(u"LangUI", 26, &A::GetLangUI);
        return m;
    }();
    return map;
}

// Takes the build from the last four characters: "1.0.1234" gives 1234. If they are not a plain
// number the result is 0, as for "1.0.12", where the four characters are "0.12".
LONG CMainApp::BuildOfVersion(const QString& version)
{
    bool ok = false;
    const LONG build = version.right(4).toLong(&ok);
    return ok ? build : 0;
}

// Reads as False, without an error, while there is no main frame or its widget does not exist.
bool CMainApp::GetVisible()
{
    CMainFrame* frame = extGetMainFrame();
    return frame && frame->widget() && frame->widget()->isVisible();
}

void CMainApp::SetVisible(bool visible)
{
    CMainFrame* frame = extGetMainFrame();
    // Without a window the request is dropped silently, and a window already in the wanted state
    // is not touched.
    if (!frame || !frame->widget() || frame->widget()->isVisible() == visible)
        return;
    frame->widget()->setVisible(visible);
}

IDispatch* CMainApp::GetWorkarea()
{
    // The true argument adds a reference, which the script owns and releases.
    return m_pWorkArea ? m_pWorkArea->GetIDispatch(true) : nullptr;
}

QString CMainApp::GetVersion()
{
    return extGetAppVersion();
}

// QueryInterface adds the reference that the script receives; the one held in the application data
// is untouched. With no global object, or one without IDispatch, dispatch stays null and the
// script gets Nothing.
IDispatch* CMainApp::GetGlobal()
{
    IUnknown* global = extGetAppData()->m_pGlobal;
    IDispatch* dispatch = nullptr;
    if (global)
        global->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    return dispatch;
}

IDispatch* CMainApp::CreateForm(const COleVariant& form, const COleVariant& docId, const COleVariant& fldId,
                                const COleVariant& tmlId, const COleVariant& flagsArg)
{
    // Queued messages are handled before the reference is resolved, so whatever they change is
    // already in effect when the form is looked up.
    extProcessAllMessages();
    const appauto::DocumentRef ref = appauto::resolveReference(form, {FORM_ITEM_INFO::kForm});
    if (ref.name.isEmpty())
        ThrowAutomationError(AUTO_E_BADREF);
    // Bit 0 switches the third argument of the call off and bit 1 switches the fourth on: no flags
    // give true and false, flags of 3 give false and true.
    const DWORD flags = iCheckOptionalDWord(flagsArg, 0);
    // The form library reports itself why it opened nothing (Nothing then).
    return extGetFormManager()->OpenFormWithParam(ref.name, appauto::formParams(docId, fldId, tmlId, ref.itemId),
                                                  !(flags & 0x1), (flags & 0x2) != 0);
}

// Resolves its reference as CreateForm does, but accepts only dialog items and takes no flags.
IDispatch* CMainApp::CreateDialog(const COleVariant& dialog, const COleVariant& docId, const COleVariant& fldId,
                                  const COleVariant& tmlId)
{
    const appauto::DocumentRef ref = appauto::resolveReference(dialog, {FORM_ITEM_INFO::kDialog});
    if (ref.name.isEmpty())
        ThrowAutomationError(AUTO_E_BADREF);
    // The new dialog's only reference goes to the script.
    return extGetDialogManager()->CreateDialogWithParams(ref.name, appauto::formParams(docId, fldId, tmlId, ref.itemId));
}

IDispatch* CMainApp::CreateBook(const COleVariant& book, const COleVariant& visible, const COleVariant& param)
{
    // A missing book, an empty name and the id 0 all make a new sheet.
    QString name;
    COleVariant id;
    // Any value that converts to the number 0, an Empty variant included, asks for a new sheet. A
    // string is excluded, so "0" is still a file name. The missing-argument marker does not
    // convert to a number, which is why it has its own test below.
    const bool noItem = SUCCEEDED(VariantChangeType(&id, &book, 0, VT_I4)) && id.lVal == 0 && book.vt != VT_BSTR;
    // An id other than 0 must name a sheet item: a wrong one raises AUTO_E_BADREF and does not
    // fall back to a new sheet.
    if (!extIsMissingArgument(book) && !noItem)
        name = appauto::resolveReference(book, {FORM_ITEM_INFO::kSheet}).name;
    // A missing Visible counts as -1, the numeric value of a script's True.
    const LONG show = iCheckOptionalLong(visible, -1);
    const COleVariant parameter(param);
    // A null pointer tells the sheet that no parameter was given, which differs from a parameter
    // that is Empty. The local copy behind the pointer lives only until this method returns.
    CDocument* doc = extGetSheetManager()->OpenSheet2(name, show, extIsMissingArgument(param) ? nullptr : &parameter);
    return doc ? doc->GetIDispatch(true) : nullptr;
}

IDispatch* CMainApp::CreatePropSheet()
{
    return extGetDialogManager()->CreatePropertySheet();
}

// Runs a module file, given by name or by the id of either kind of module item. With a SubName it
// also calls that procedure, with one argument at most; an empty SubName counts as none.
void CMainApp::RunModule(const COleVariant& module, const COleVariant& subArg, const COleVariant& argument)
{
    const appauto::DocumentRef ref =
        appauto::resolveReference(module, {FORM_ITEM_INFO::kModule, FORM_ITEM_INFO::kWorkareaModule});
    const QString sub = iCheckOptionalString(subArg, QString());
    if (sub.isEmpty()) {
        extRunScriptFile(ref.name);
        return;
    }
    // A plain VARIANT copy shares the argument's string or object and owns nothing: it must not be
    // cleared, as the caller's COleVariant still releases the content.
    VARIANT arg = argument;
    const bool given = !extIsMissingArgument(argument);
    // A missing argument makes a call with no arguments, not with one empty value, so procedures
    // without parameters can be called.
    if (FAILED(extRunScriptFileAndCall(ref.name, sub, given ? &arg : nullptr, given ? 1 : 0)))
        ThrowAutomationError(AUTO_E_MODULE);
}

// The page is opened in any case; bit 0 of Flags additionally maximizes the window that holds it.
void CMainApp::OpenURL(const QString& url, const COleVariant& flagsArg)
{
    CDocument* doc = extGetHtmlManager()->Navigate(url);
    // The test for an empty view list must stay ahead of front(), which is undefined on an empty
    // container.
    if (!doc || !(iCheckOptionalDWord(flagsArg, 0) & 0x1) || doc->Views().empty())
        return;
    if (CFrameWnd* frame = doc->Views().front()->GetParentFrame(); frame && frame->widget())
        frame->widget()->showMaximized();
}

void CMainApp::QuitMember()
{
    // A script's Quit drops nothing modified: the libraries ask about their documents first, as
    // the idle guard does, and a document the user keeps keeps the program running.
    if (SaveLibraryDocuments())
        QuitWithoutQuestions();
}

// Ends the program with the save questions turned off, so the caller must have dealt with modified
// documents first, as QuitMember does. The views are told about the closing before Quit starts it.
void CMainApp::QuitWithoutQuestions()
{
    CAppData* state = extGetAppData();
    if (m_pWorkArea)
        m_pWorkArea->UpdateAllViews(nullptr, HINT_LAYOUT_CHANGING);
    // Only the one bit is remembered, not the whole word, so other options changed during Quit
    // survive. With options 0x2008 the word is 0x2018 during Quit and 0x2008 afterwards; if the
    // bit was set before, it stays set.
    const DWORD saved = state->m_dwOptions & appauto::kOptNoClosePrompt;
    state->m_dwOptions |= appauto::kOptNoClosePrompt;
    // The book is closed in order (its period kept, its caches emptied) before the loop ends.
    Quit(0);
    state->m_dwOptions = (state->m_dwOptions & ~appauto::kOptNoClosePrompt) | saved;
}

IDispatch* CMainApp::AddIn(const QString& name, const COleVariant& param1, const COleVariant& param2)
{
    return CAddInsManager::OnGetItemName2(name, param1, param2);
}

// Only the indexes 0, 1 and 2 are accepted; others raise AUTO_E_BADREF before the library is
// asked.
IDispatch* CMainApp::DefPattern(SHORT index)
{
    if (index < 0 || index > 2)
        ThrowAutomationError(AUTO_E_BADREF);
    return mcmGetLibObject2(QStringLiteral("Pattern"), index, 0);
}

QString CMainApp::GetProperty(const QString& name)
{
    return extGetAppData()->GetProperty(name);
}

void CMainApp::SetProperty(const QString& name, const QString& value)
{
    extGetAppData()->SetProperty(name, value);
}

SHORT CMainApp::ShowDHTMLDialog(const QString& url, const COleVariant& arguments, const COleVariant& features,
                                const COleVariant& flags)
{
    // Stays Empty when the script gives no arguments, so that the marker for a missing parameter
    // is not handed to the dialog as a value.
    COleVariant args;
    if (!extIsMissingArgument(arguments))
        args = arguments;
    return mcmShowHTMLDialog(url, iCheckOptionalString(features, QString()), args, iCheckOptionalLong(flags, 0));
}

IDispatch* CMainApp::GetOpenForms()
{
    return extGetFormManager()->GetOpenForms();
}

void CMainApp::WaitForCloseForm(const QString& guid)
{
    extGetFormManager()->WaitForClose(guid);
}

// Names are compared without regard to case. The first three answer from a bit of the options word
// and ignore Param; View and Sort need Param to choose an element kind.
COleVariant CMainApp::AppOption(const QString& name, const COleVariant& paramArg)
{
    const DWORD options = extGetAppData()->m_dwOptions;
    // The cast to bool makes the variant a Boolean; without it a script would get the bit's
    // number, such as 65536 for LockRate.
    const auto flag = [options](DWORD bit) { return COleVariant(bool(options & bit)); };
    if (name.compare(QLatin1String("MaximizeWindows"), Qt::CaseInsensitive) == 0)
        return flag(0x8);
    if (name.compare(QLatin1String("SheetNoShowZeros"), Qt::CaseInsensitive) == 0)
        return flag(0x2000);
    if (name.compare(QLatin1String("LockRate"), Qt::CaseInsensitive) == 0)
        return flag(0x10000);
    const bool view = name.compare(QLatin1String("View"), Qt::CaseInsensitive) == 0;
    const bool sort = name.compare(QLatin1String("Sort"), Qt::CaseInsensitive) == 0;
    const LONG kind = iCheckOptionalLong(paramArg, 0);
    // An unknown name and a bad kind raise the same error. A missing Param reads as 0 and
    // therefore fails here too.
    if ((!view && !sort) || kind < 1 || kind > 7)
        ThrowAutomationError(AUTO_E_BADREF);
    // Scripts count kinds from 1, ElementType from 0: Param 1 selects value 0 and Param 7 value 6.
    CViewInfo& info = extGetAppData()->GetViewInfo(ElementType(kind - 1));
    if (view)
        return COleVariant(info.ViewText);
    return COleVariant(LONG(info.GetSort()));
}

// Two option bits choose the language and the order of the tests matters: 0x1000000 gives "en"
// even if 0x800000 is set as well, 0x800000 alone gives "ua", neither gives "ru".
QString CMainApp::GetLangUI()
{
    const DWORD options = extGetAppData()->m_dwOptions;
    if (options & 0x1000000)
        return QStringLiteral("en");
    return options & 0x800000 ? QStringLiteral("ua") : QStringLiteral("ru");
}
