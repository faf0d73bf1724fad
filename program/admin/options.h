#pragma once
// The options dialog: the user's own settings in a tree of pages. The options word of the
// application state (its bits are set by check boxes of several pages), the view settings of each
// element kind, the fonts, the number formats, the report signature and page setup, and for an
// administrator the redirect text. Each page stores its settings in its own OK step, and only a
// page the user opened.

#include "base/foundation/messages.h"
#include "base/foundation/patterns.h"
#include "base/ui/treedialog.h"
#include "platform/ui/logfont.h"

#include <memory>
#include <vector>

enum : UINT {
    IDD_OPTIONS = 536,
    IDS_LANGUAGE_RESTART = 22800,
    // The pages' captions in the tree; the element pages take the kinds' captions (IDS_KIND_*).
    IDS_OPT_PAGE_FORMATS = 22209,
    IDS_OPT_PAGE_INTERFACE = 22211,
    IDS_OPT_PAGE_REDIRECTION = 22212,
    IDS_OPT_PAGE_DOCUMENTS = 22213,
    IDS_OPT_PAGE_REPORTS = 22214,
    IDS_OPT_PAGE_REPORT_SIGNATURE = 22215,
    IDS_OPT_PAGE_DESIGNER = 22216,
    IDS_OPT_PAGE_SERVER = 22217,
    IDS_OPT_PAGE_ELEMENTS = 22253,
    // The pages and their controls. A radio group is named by its first button.
    IDD_OPT_GENERAL = 532,
    IDC_OPT_GENERAL_NO_SAVE_QUESTION = 1050,
    IDC_OPT_GENERAL_LAST_DATABASE = 1051,
    IDD_OPT_INTERFACE = 533,
    IDC_OPT_INTERFACE_FULL_ROW = 1049,
    IDC_OPT_INTERFACE_NO_RENAME = 1050,
    IDC_OPT_INTERFACE_GRID_LINES = 1052,
    IDC_OPT_INTERFACE_FLAT_EDITORS = 3163,
    IDC_OPT_INTERFACE_SPLASH = 3172,
    IDC_OPT_INTERFACE_START_PAGE = 3173,
    IDC_OPT_INTERFACE_LANGUAGE = 1031,
    IDC_OPT_INTERFACE_FONT_TEXT = 1047,
    IDC_OPT_INTERFACE_FONT = 1051,
    IDD_OPT_REDIRECT = 535,
    IDC_OPT_REDIRECT_FILE = 11061,
    IDC_OPT_REDIRECT_TEXT = 11003,
    IDD_OPT_ELEMENTS = 527,
    // The element pages: the sort order (by name, by code, by date) and the display patterns.
    IDD_OPT_FOLDERS = 530,
    IDD_OPT_AGENTS = 526,
    IDD_OPT_OBJECTS = 529,
    IDD_OPT_ANALYTICS = 585,
    IDD_OPT_BINDERS = 584,
    IDD_OPT_TEMPLATES = 583,
    IDC_OPT_ELEMENTS_SORT = 11008,
    IDC_OPT_ELEMENTS_VIEW = 1031,
    IDC_OPT_ELEMENTS_GROUP = 1038, // agents and objects
    IDC_OPT_AGENTS_SHOWN = 1071, // all agents, companies only or persons only
    IDC_OPT_LISTS_GROUP = 1071, // analytics, binders and templates
    IDD_OPT_ACCOUNTS = 525,
    IDC_OPT_ACCOUNTS_SORT = 11008,
    IDC_OPT_ACCOUNTS_REF = 1032,
    IDC_OPT_ACCOUNTS_VIEW = 1033,
    IDC_OPT_ACCOUNTS_CHARTS = 11012, // all the charts, or one fixed chart
    IDC_OPT_ACCOUNTS_FIXED = 11013,
    IDC_OPT_ACCOUNTS_CHART_VIEW = 1069,
    IDC_OPT_ACCOUNTS_FIXED_CHART = 1068,
    IDD_OPT_FORMATS = 467,
    IDC_OPT_FORMATS_SUM_SAMPLE = 11064,
    IDC_OPT_FORMATS_QUANTITY_SAMPLE = 11065,
    IDC_OPT_FORMATS_PRICE_SAMPLE = 1083,
    IDC_OPT_FORMATS_QUANTITY = 3025, // the buttons, quantity to sum in id order
    IDC_OPT_FORMATS_PRICE = 3026,
    IDC_OPT_FORMATS_SUM = 3027,
    IDD_OPT_DOCUMENTS = 534,
    IDC_OPT_DOCUMENTS_CURRENCY_SUMS = 11040,
    IDC_OPT_DOCUMENTS_ENTRIES_IN_LISTS = 11041,
    IDC_OPT_DOCUMENTS_FAST_QUERIES = 11042,
    IDD_OPT_REPORTS = 451,
    IDC_OPT_REPORTS_OWN_WINDOW = 11040,
    IDC_OPT_REPORTS_GRID = 11041,
    IDC_OPT_REPORTS_HEADINGS = 11042,
    IDC_OPT_REPORTS_HIDE_ZEROS = 11043,
    IDC_OPT_REPORTS_FONT_TEXT = 1047,
    IDC_OPT_REPORTS_FONT = 1051,
    IDC_OPT_REPORTS_PAGE_SETUP = 11018,
    IDD_OPT_REPORT_SIGN = 488,
    IDC_OPT_REPORT_SIGN_TEXT = 11003,
    IDD_OPT_DESIGN = 528,
    IDC_OPT_DESIGN_SAVE_BEFORE_RUN = 11040,
    IDC_OPT_DESIGN_OPENS = 11008, // a double click opens the properties or the script
    IDC_OPT_DESIGN_DEBUG_SCRIPTS = 3152,
    IDD_OPT_SERVER = 499,
    IDC_OPT_SERVER_POOL = 11044,
};

// The options messages sent to the main window and its windows.

// A page that sets bits of the options word from check boxes: (control, bit) pairs.
class COptPage : public CHCDialog {
public:
    struct Bit {
        int control;
        int bit;
    };
    COptPage(UINT nIDTemplate, std::vector<Bit> bits = {}) : CHCDialog(nIDTemplate), m_bits(std::move(bits)) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    bool IsChecked(int id) const;
    void SetChecked(int id, bool on);
    std::vector<Bit> m_bits;
};

class COptInterface : public COptPage {
public:
    COptInterface();
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool m_bLanguageChanged = false;
    bool m_bFontChanged = false;
    LOGFONT m_font;

protected:
    DECLARE_MESSAGE_MAP()
    void OnLanguage();
    void OnFont();
    void showFont();
};

class COptRedirect : public COptPage {
public:
    COptRedirect() : COptPage(IDD_OPT_REDIRECT) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool m_bModified = false;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChange() { m_bModified = true; }
};

// The view settings of one element kind: the sort mode (IDC_OPT_ELEMENTS_SORT ...) and the display
// patterns in combos.
class COptElements : public COptPage {
public:
    struct Pattern {
        int control;
        int pattern; // 1, 2 or 3
    };
    COptElements(UINT nIDTemplate, long kind, std::vector<Pattern> patterns, int optionCombo = 0);
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    long m_kind;
    std::vector<Pattern> m_patterns;
    int m_optionCombo; // the agents' second byte of the flag word (combo index), or 0
};

class COptAccount : public COptPage {
public:
    COptAccount() : COptPage(IDD_OPT_ACCOUNTS) {}
    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    DECLARE_MESSAGE_MAP()
    void OnFixedChart();
};

class COptFormat : public COptPage {
public:
    COptFormat();
    BOOL OnInitDialog() override;
    void OnOK() override;
    CCrcPattern m_patterns[3];

protected:
    DECLARE_MESSAGE_MAP()
    void OnBrowse(UINT id);
    void showSamples();
};

class COptReport : public COptPage {
public:
    COptReport();
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool m_bFontChanged = false;
    LOGFONT m_font;

protected:
    DECLARE_MESSAGE_MAP()
    void OnFont();
    void OnPageSetup();
};

class COptRepSign : public COptPage {
public:
    COptRepSign() : COptPage(IDD_OPT_REPORT_SIGN) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class COptDesign : public COptPage {
public:
    COptDesign() : COptPage(IDD_OPT_DESIGN, {{IDC_OPT_DESIGN_SAVE_BEFORE_RUN, 8}}) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class COptionsDlg : public CTreeDialog {
public:
    COptionsDlg();
    ~COptionsDlg() override;
    // The pages, made as the user's rights and the design mode say.
    void BuildPages();
    CHCDialog* FindPage(UINT nIDTemplate) const;

private:
    std::vector<std::unique_ptr<CHCDialog>> m_owned;
};

// Command 30803.
void ShowOptions();
