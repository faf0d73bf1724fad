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

enum : UINT { IDD_OPTIONS = 536, IDS_LANGUAGE_RESTART = 22800 };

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
    COptRedirect() : COptPage(535) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
    bool m_bModified = false;

protected:
    DECLARE_MESSAGE_MAP()
    void OnChange() { m_bModified = true; }
};

// The view settings of one element kind: the sort mode (radio 11008 ...) and the display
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
    COptAccount() : COptPage(525) {}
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
    COptRepSign() : COptPage(488) {}
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class COptDesign : public COptPage {
public:
    COptDesign() : COptPage(528, {{11040, 8}}) {}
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
// The debugging check is offered only where a script debugger is installed.
bool IsScriptDebuggerAvailable();
