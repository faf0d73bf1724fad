#pragma once
// The program's own window messages: every number from 0x400 up that a window of the program
// sends, posts or broadcasts, each defined here once under one name, with the codes its wParam
// carries. A message means the same wherever it arrives; the records its lParam points to stay
// with the code that fills them.

#include "platform/core/types.h"

enum : UINT {
    WM_ZEM_SHOWVIEW = 0x491,
    WM_ZEM_VIEWMENU = 0x492,
    // The protocol between the property pane, the property list and the active view.
    WM_PROPPANE_REFRESH = 0x493, // wParam the objects combo, lParam the list
    WM_PROPERTY_CHANGED = 0x494, // wParam the row's DISPID, lParam the row
    // To a view: fill the object list in the combo box of wParam (the property pane's, or the
    // script editor's, with 1 in lParam).
    WM_PROPPANE_FILLOBJECTS = 0x495,
    WM_PROPPANE_SELECTOBJECT = 0x496, // wParam the chosen object, lParam the list
    // To the main window: whether a pane is visible (wParam a FloatState).
    WM_ZEM_FLOATSTATE = 0x498,
    // To the main window: wParam 0 copies the book's work period to the record of lParam.
    WM_ZEM_GETPERIOD = 0x499,
    // Asks a grid to bring its current cell into view; non-zero when it had to scroll.
    WM_GRID_ENSUREVISIBLE = 0x49A,
    // Broadcast: documents changed (wParam a DocsChange code, lParam the document).
    WM_ZEM_DOCSCHANGED = 0x49B,
    // To a selector: select the element of a tree path (lParam).
    WM_ZEM_SELECTPATH = 0x49C,
    // Broadcast: settings changed (wParam a SettingChange code; lParam as the code says).
    WM_ZEM_SETTINGCHANGE = 0x49D,
    // Sent or posted to a script editor frame (wParam an EditorGoto code).
    WM_VBEDIT_GOTO = 0x49E,
    // Broadcast: an element was renamed or changed (wParam its ElementType or an ElemChanged
    // code, lParam its id).
    WM_ZEM_ELEMCHANGED = 0x49F,
    // To a format page's sheet: the page's choices are to be applied.
    WM_FORMAT_PAGE_APPLY = 0x4A0,
    // To the main window: wParam GETOBJECT_REQUEST and the address of an object request; the
    // object comes back as the result with a reference added.
    WM_ZEM_GETOBJECT = 0x4A1,
    WM_ZEM_LOADCACHE = 0x4A2,
    WM_ZEM_ELEMTEXT = 0x4A3,
    WM_ZEM_DRAGDROP = 0x4A4,
    // To the main window: save the text of a keyed script (wParam 0, lParam the request);
    // non-zero when it was saved.
    WM_SCRIPT_SAVE_KEYED = 0x4A5,
    // To the main window: navigation of the internal hyperlinks (wParam a HyperlinkCode).
    WM_ZEM_HYPERLINK = 0x4A6,
    // To the main window: a user dialog's current operation (lParam its parameter record).
    WM_ZEM_CURRENTOPERATION = 0x4A8,
    // To a dialog: commit the item of lParam.
    WM_DLG_COMMIT_ITEM = 0x4A9,
    WM_ZEM_SELECTELEMENT = 0x4AA,
    WM_ZEM_ACCOUNTLIST = 0x4AB,
    // To the main window: a request of the intranet server (wParam an IntranetRequest code).
    WM_ZEM_INTRANET = 0x4AD,
    // To the main window: a text or value it keeps (wParam a MainRequest code, lParam the record).
    WM_ZEM_MAINREQUEST = 0x4AE,
    // Sent to a menu's owner around tracking: wParam 12 with lParam the address of the disabled
    // ids, then wParam 14 with lParam 0.
    WM_BMENU_TRACKING = 0x4B1,
    // To a dialog's designer frame: lParam becomes the project item id of its document's
    // parameters.
    WM_DIALOG_SET_ITEM_ID = 0x4B2,
    WM_ZEM_PARAMSPAGE = 0x4B5,
    WM_ZEM_STDREPORT = 0x4B6,
    WM_ZEM_RESTART = 0x4B7,
    WM_ZEM_ACCVISIBLE = 0x4B9,
    // A static control that answers keeps its colours.
    WM_ZEM_KEEPCOLOURS = 0x4BA,
    // A date combo's reference date and committed date (wParam kDateComboTag).
    WM_DATECOMBO_GETBASE = 0x4C8,
    WM_DATECOMBO_GETDATE = 0x4C9,
};

// wParam of WM_ZEM_SETTINGCHANGE.
enum SettingChange {
    SETTING_VIEW = 1, // lParam the view's command
    SETTING_LIST_OPTIONS = 2, // opening, renaming and grid lines of lists; lParam the option bits
    SETTING_UI_FONT = 3, // the user-interface font
    SETTING_TRASH = 4, // the recycle bin's contents
    SETTING_OWN_COMPANY = 5, // the own company
    SETTING_DOCUMENT = 7, // lParam the document shown again
    SETTING_KIND_REFRESH = 8, // lParam the element kind to read again
    SETTING_DOCUMENT_TEXTS = 9, // the display texts of documents (the formats)
};

// wParam of WM_ZEM_ELEMCHANGED: the ElementType of the element (etForm for a form or another
// project item), or one of these for what the tree does not show.
enum ElemChanged {
    ELEMCHANGED_UNITS = 27, // a unit (lParam the unit, or 0 when the list changed)
    ELEMCHANGED_PRICE_LISTS = 29, // the price lists or price kinds (lParam 0)
};

// wParam of WM_ZEM_DOCSCHANGED.
enum DocsChange {
    DOCS_REREAD = 1, // the work period changed: the lists read their documents again
    DOCS_NEW = 2,
    DOCS_CHANGED = 3,
    DOCS_DELETED = 4,
    DOCS_ALL = 255, // a book was opened or closed: everything is read again
};

// wParam of WM_ZEM_FLOATSTATE: the pane asked about.
enum FloatState {
    FLOAT_PROPERTY_PANE = 1,
    FLOAT_OBJECT_BROWSER = 2,
};

// wParam of WM_ZEM_GETOBJECT: the one request there is.
enum GetObjectCode {
    GETOBJECT_REQUEST = 1,
};

// wParam of WM_VBEDIT_GOTO.
enum EditorGoto {
    EDITOR_GOTO_EVENTS = 1, // lParam the object whose handler to show
    EDITOR_GOTO_FIND_HIT = 2, // lParam the find-in-files hit
};

// wParam of WM_ZEM_HYPERLINK.
enum HyperlinkCode {
    HYPERLINK_BACK = 1,
    HYPERLINK_FORWARD = 2,
};

// wParam of WM_ZEM_INTRANET.
enum IntranetRequest {
    HTTP_INTRANET_FOR_USER = 3, // the server's own request, with the session's user
};

// wParam of WM_ZEM_MAINREQUEST: an ElementType for an element's text, or one of these.
enum MainRequest {
    MAIN_REQUEST_OWN_COMPANY = 100,
    MAIN_REQUEST_USER_NAME = 101,
};
