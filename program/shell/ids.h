#pragma once
// The main program's command ids, window messages, timers and string ids.

#include "base/foundation/commandids.h"
#include "base/foundation/messages.h"
#include "platform/ui/wintypes.h"

// Resources.
constexpr UINT IDR_MAINFRAME = 129; // the document template: menu, accelerators, title
constexpr UINT IDR_WORKAREA = 130; // menu and accelerators while a database is open
constexpr UINT IDR_WEBINTERFACE = 131; // accelerators of the web layout
constexpr UINT IDR_MAINBAR = 17000;
constexpr UINT IDR_STARTBAR = 17002;
constexpr UINT IDR_WEBBAR = 17004;
// The tool bars of the work view's tabs (program/workview/tabview.cpp); two also lend the menus
// their pictures.
constexpr UINT IDR_JOURNAL_TAB_BAR = 17008;
constexpr UINT IDR_DOCUMENTS_TAB_BAR = 17010;
constexpr UINT IDR_FILES_TAB_BAR = 17072;
constexpr UINT IDR_REPORTS_TAB_BAR = 17074;
constexpr UINT IDR_PRICE_TAB_BAR = 17080;
constexpr UINT IDR_DOCUMENTS_TRASH_TAB_BAR = 17104;
constexpr UINT IDR_JOURNAL_TRASH_TAB_BAR = 17106;
constexpr UINT IDR_WEB_TAB_BAR = 17116;

// Commands.
enum : UINT {
    // The web bar (IDR_WEBBAR) over the start page: back and forward in the pages seen, and home
    // to the start page loaded last (program/workview/startpage.cpp carries them out).
    ID_WEB_BACK = 30701,
    ID_WEB_FORWARD = 30702,
    ID_WEB_HOME = 30703,
    ID_WORKAREA_LOADED_KEEP = 30770,
    ID_WORKAREA_LOADED = 30771,
    ID_SHOW_WORK_LAYOUT = 30774,
    ID_OPEN_START_PAGE_DB = 30775,
    ID_LIST_VIEW_STYLE = 30780, // the lists' view style, a drop-down of the bars
    ID_BINDER_WINDOW_OPEN = 31031, // the binders tree's command: open the binder in its window
    ID_VIEW_STARTBAR = 30781,
    ID_VIEW_WEBBAR = 30782,
    ID_OPEN_DATABASE = 30798,
    ID_CLOSE_DATABASE = 30799,
    ID_NEW_CONNECTION = 30800,
    ID_OPEN_START_DATABASE = 30801,
    ID_START_PAGE = 30802,
    ID_OPTIONS = 30803,
    // The views of the element tree: four lists of documents, then the element kinds.
    ID_VIEW_UNTEMPLATED = 30811,
    ID_VIEW_TRASH = 30812,
    ID_VIEW_INCOMPLETE = 30813,
    ID_VIEW_ALL_DOCUMENTS = 30814,
    ID_VIEW_FIRST = 30815,
    ID_VIEW_FOLDERS = 30815,
    ID_VIEW_ACCOUNTS = 30816,
    ID_VIEW_AGENTS = 30817,
    ID_VIEW_ENTITIES = 30818,
    ID_VIEW_MISC = 30819,
    ID_VIEW_BINDERS = 30820,
    ID_VIEW_TEMPLATES = 30821,
    ID_VIEW_FAVORITES = 30822,
    ID_VIEW_LAST = 30822,
    ID_VIEW_EXIT = 30823,
    ID_DB_PROPERTIES = 30824,
    ID_WEB_LAYOUT = 30825,
    ID_BROWSE_PERIOD = 30826,
    // The work periods: months 1-12, quarters 1-4, the year, today, the halves, nine months, all
    // the data, the last 30 and 60 days.
    ID_PERIOD_FIRST = 30831,
    ID_PERIOD_MONTH_LAST = 30842,
    ID_PERIOD_QUARTER_LAST = 30846,
    ID_PERIOD_YEAR = 30847,
    ID_PERIOD_NOW = 30848,
    ID_PERIOD_HALF_FIRST = 30849,
    ID_PERIOD_HALF_LAST = 30850,
    ID_PERIOD_NINE_MONTHS = 30851,
    ID_PERIOD_ALL_DATA = 30852,
    ID_PERIOD_LAST_30 = 30853,
    ID_PERIOD_LAST_60 = 30854,
    ID_PERIOD_LAST = 30854,
    ID_MY_COMPANY = 30855,
    // Carried out by program/admin: the access to every element of the kind the tree shows, and
    // the common rights (the project window's security menu and bar).
    ID_ALL_ELEMENTS_ACCESS = 30311,
    ID_COMMON_RIGHTS = 31084,
    // The book's users (the project window's security menu), when no add-in takes the command.
    ID_USERS_DIALOG = 31082,
    ID_NO_ACTION_BUTTON = 30925,
    ID_SHOW_HELPBAR = 30926,
    ID_PROJECT_WINDOW = 30954,
    ID_CLOSE_FLOATING = 30957,
    ID_NEW_MODULE = 30960,
    ID_OPEN_MODULE = 30961,
    ID_SCRIPT_DEBUGGING = 30962,
    ID_MENU_ACTIONS = 31060,
    ID_RUN_DEFERRED = 31087,
    // The element tree's "New" commands (30650-30699): each makes an element of the kind shown,
    // of the sort its name says. The group command makes the kind's group (a folder among
    // folders, a binder group among binders).
    ID_NEW_ELEMENT_FIRST = 30650,
    ID_NEW_GROUP = 30650,
    ID_NEW_COMPANY = 30651,
    ID_NEW_DEPARTMENT = 30652,
    ID_NEW_EMPLOYEE = 30653,
    ID_NEW_PERSON = 30654,
    // Items: 30655-30670 the item types 1001-1016, 30671 the plain item (type 1), 30672-30674 the
    // item types 1017-1019.
    ID_NEW_ENTITY_FIRST = 30655,
    ID_NEW_ENTITY_TYPED_LAST = 30670,
    ID_NEW_ENTITY_PLAIN = 30671,
    ID_NEW_ENTITY_LATER_FIRST = 30672,
    ID_NEW_ENTITY_LAST = 30674,
    ID_NEW_MISC_KIND = 30681,
    ID_NEW_MISC_GROUP = 30682,
    ID_NEW_MISC_VALUE = 30683,
    ID_NEW_BINDER = 30684,
    ID_NEW_ACCOUNT = 30686,
    ID_NEW_ACCOUNT_GROUP = 30687,
    ID_NEW_OWN_COMPANY = 30689,
    // Among templates every command but the group's makes a template; this one is offered.
    ID_NEW_TEMPLATE = 30690,
    ID_NEW_ELEMENT_LAST = 30699,
    // Commands of the element tree that areas above the shell carry out (AreaTreeCommand): a new
    // chart of accounts, a new reference analytic, an element's type, an item's recipes.
    ID_NEW_ACCOUNT_PLAN = 30685,
    ID_NEW_MISC_REF = 30688,
    ID_CHANGE_TYPE = 31057,
    ID_RECIPES_COMMAND = 31069,
    ID_MENU_ACTION_FIRST = 5000,
    ID_MENU_ACTION_LAST = 5999,
    ID_ADDIN_ACTION_FIRST = 6000,
    ID_ADDIN_ACTION_LAST = 6999,
    ID_NEWS_HELP = 33121,
    // Rename the selected item: in place, or by a dialog where the list cannot edit it.
    ID_RENAME = 33013,
    // Fit the columns of a list to what they show.
    ID_FIT_COLUMNS = 30979,
    // Open the selected document for editing.
    ID_DOC_EDIT = 30965,
    ID_HELPBAR_WINDOW = 59400,
    ID_WINDOW_LIST_DIALOG = 33329,
    ID_WINDOWS_MENU_FIRST = 33330,
    ID_WINDOWS_MENU_LAST = 33339,
    ID_ADDINS_DIALOG = 30927,
    ID_MAKER_SITE = 30931,
    ID_SUPPORT_MAIL = 30932,
    ID_CHECK_SECURITY = 31073,
    ID_FILE_MRU_FIRST = 57616,
    ID_FILE_MRU_LAST = 57631,
    ID_APP_EXIT = 57665,
    ID_APP_ABOUT = 57664,
    ID_NEXT_PANE = 57680,
    ID_INDICATOR_COUNT = 52206,
    ID_INDICATOR_RO = 52207,
    ID_INDICATOR_DB = 52208,
};

// The work area's update hints (UpdateAllViews): the shell sends them, the views of
// program/workview take them with the record of program/workview/updatehint.h.
enum : long {
    HINT_KIND_SWITCHED = 10, // command and title
    HINT_SELECTION = 11, // every field
    HINT_FILL_LIST = 12,
    HINT_WORK_SHOWN = 14,
    HINT_TREE_PANE = 15, // the tree pane was shown or hidden
    HINT_TABS_MASK = 17, // value: the new Tabs mask
    HINT_LIST_COLUMNS = 18,
    HINT_PANE_HIDING = 19,
    HINT_DATABASE_CLOSED = 20,
    HINT_REPAINT = 21,
    HINT_WEB_ENTERED = 23,
    HINT_LAYOUT_CHANGING = 24,
    HINT_SELECTION_CHANGING = 25,
};

// Timers.
constexpr UINT IDT_IDLE_GUARD = 26;
constexpr UINT IDT_SCRIPT = 2603;

// Strings.
enum : UINT {
    // Strings that several program areas share: the columns of their grids and lists,
    IDS_COL_DATE = 23145,
    IDS_COL_ENTITY = 23149,
    IDS_COL_NAME = 23154,
    IDS_COL_SUM = 23156,
    IDS_COL_ACCOUNTS = 23163,
    IDS_COL_AGENTS = 23164,
    IDS_COL_UNIT = 23168,
    IDS_COL_PROPS = 23202,
    IDS_GRID_SUM = 23203, // "Sum" over the entries, beside IDS_COL_SUM
    IDS_VALUE_COLUMN = 23213,
    IDS_ENTUNIT_COLUMNS = 23105,
    IDS_RECIPE_COLUMNS = 22230,
    IDS_RATE_KIND_COLUMNS = 22221,
    IDS_FILES_FILTER = 22989,
    IDS_REPORT_FILES_FILTER = 22994,
    IDS_READ_ONLY_SUFFIX = 22004,
    IDS_DOCUMENT_COLUMNS = 22973, // "Name|Date|Number|Sum"
    IDS_ROW_SHEET = 22027,
    // the status bar's count pane (a list's rows, its selected rows, an edited operation's rows),
    IDS_COUNT_TOTAL = 46130,
    IDS_COUNT_SELECTED = 46131,
    IDS_COUNT_TRANSACTIONS = 46132,
    IDS_TEMPLATE_TRANSACTIONS = 46133, // and the template pages' count of transactions,
    // the labels of a transaction's two lines in the grids of the journal, the operation and the
    // template ("д:", "к:", "кому:", "кто:", "что:", "кол-во:"), a row's quantity at its price,
    IDS_LABEL_DEBIT = 49400,
    IDS_LABEL_CREDIT = 49401,
    IDS_LABEL_TO = 49402,
    IDS_LABEL_FROM = 49403,
    IDS_LABEL_ITEM = 49404,
    IDS_LABEL_QUANTITY = 49405,
    IDS_QUANTITY_AT_PRICE = 49406, // "%1 %2 по %3 %4": quantity, unit, price, currency
    // the check box of the file dialogs that keeps a chosen file's full path,
    IDS_KEEP_FULL_PATH = 49407,
    // their questions and messages.
    IDS_SHELL_NOT_FOUND = 28008, // "%1": the file
    IDS_SHELL_NO_APPLICATION = 28009,
    IDS_ENTER_DATE = 28014,
    IDS_ENTER_PRICE = 28015,
    IDS_OUTSIDE_WORK_PERIOD = 28032,
    IDS_ENTITY_UNIT_NOT_FOUND = 28051,
    IDS_CONFIRM_UNLINK_ITEMS = 28069,
    IDS_PLAN_IN_PLAN = 28118, // a chart cannot go into another chart
    IDS_OWN_COMPANY = 28128,
    IDS_CONFIRM_DELETE = 28251,
    // The element trees' (the main one and the selector's) rename and new-element refusals.
    IDS_RENAME_CAPTION = 23118,
    IDS_RENAME_PROMPT = 23119,
    IDS_TOO_DEEP = 28250,
    IDS_INSIDE_SHORTCUT = 28255,
    IDS_HAS_SHORTCUTS_DELETE = 28256,
    IDS_DELETE_SHORTCUT = 28257,
    IDS_CORRESPONDENT_NOT_FOUND = 28505,
    IDS_NO_OWN_COMPANY = 28126,
    IDS_ENTITY_NOT_FOUND = 28506,
    IDS_BINDER_NOT_FOUND = 28507,
    IDS_ACCOUNT_NOT_FOUND = 28508,
    IDS_FORM_NOT_FOUND = 28518,
    IDS_BANK_CODE_EMPTY = 29108,
    IDS_BANK_NAME_EMPTY = 29109,
    // The caption of the first page of the options and of the book's properties.
    IDS_GENERAL_PAGE = 22210,
    // The element kinds' names: the views' captions and the tree kinds'.
    IDS_KIND_FOLDERS = 22200,
    IDS_KIND_ACCOUNTS = 22202,
    IDS_KIND_AGENTS = 22203,
    IDS_KIND_ENTITIES = 22204,
    IDS_KIND_MISC = 22205,
    IDS_KIND_BINDERS = 22206,
    IDS_KIND_TEMPLATES = 22207,
    IDS_KIND_FAVORITES = 22208,
    // The work view's tabs (the documents and reports also name the favourites' groups).
    IDS_DOCUMENTS = 22201,
    IDS_JOURNAL = 22254,
    IDS_REPORTS = 22255,
    IDS_FILES = 22256,
    IDS_WEB_PAGE = 22257,
    IDS_PRICE_LIST = 22271,
    // The buttons of the tabs' bars (with IDS_CREATE); "Refresh" twice, the second for the price
    // list and the web page.
    IDS_BUTTON_OPEN = 22268,
    IDS_BUTTON_DELETE = 22269,
    IDS_BUTTON_REFRESH = 22270,
    IDS_BUTTON_RELOAD = 22272,
    IDS_BUTTON_RESTORE = 22273,
    // The web bar's buttons.
    IDS_WEB_BACK = 22274,
    IDS_WEB_FORWARD = 22275,
    IDS_WEB_HOME = 22276,
    IDS_VIEW_LABELS = 22218,
    // An element's caption by its id: "<new>" for an element not saved yet, "Element %1",
    // "Elements %1 and %2".
    IDS_NEW_ID = 22236,
    IDS_ELEMENT_ID = 22005,
    IDS_TWO_ELEMENT_IDS = 22015,
    IDS_UDL_FILTER = 22995,
    IDS_OPEN_READ_ONLY = 22996,
    IDS_NEW_BOOK = 22999,
    IDS_NEW_BOOK_FAILED = 28526,
    IDS_CREATE = 22267,
    IDS_MISSING_ELEMENT = 23135,
    IDS_CLOSE_DATABASE = 28004,
    IDS_RECONNECT = 28058,
    IDS_IDLE_EXIT = 28074,
    IDS_MENU_ERROR = 28083,
    IDS_PERIOD_LOCKED = 28102,
    IDS_NO_LOCATION_FILE = 28113,
    IDS_NOT_ADMIN = 28124,
    IDS_OLE_INIT_FAILED = 28500,
    IDS_NO_WEB_SITE = 28005,
    IDS_NO_MAIL_PROGRAM = 28006,
    IDS_FILE_EXISTS = 28523,
    IDS_RESTART = 28536,
    IDS_YEAR_ITEM = 22971,
    IDS_TODAY_ITEM = 22972,
    IDS_REGISTERED = 38507,
    IDS_REGISTER_FAILED = 38508,
    IDS_UNREGISTERED = 38509,
    IDS_ALL_COMPANIES = 46301,
    IDS_OPEN_HINT = 46302,
    // The descriptions of the automation classes: the work area's, recorded with its class and
    // given in its type library, and the application's.
    IDS_WORKAREA_CLASS = 49290,
    IDS_APPLICATION_CLASS = 49291,
};

// The interface masks of the work area.
constexpr DWORD kAllBits = 0xFFFFFFFF;
