#pragma once
// CFontPage: the font page of the sheet's cell-format and font dialogs: face, style, size, colour,
// underline and strikeout, with a sample. On Apply it tells its notify window with
// WM_FORMAT_PAGE_APPLY (wParam 1, lParam the page) while m_bChanged is still up.

#include "base/controls/colorpicker.h"
#include "base/controls/fontcombos.h"
#include "base/ui/charformat.h"
#include "base/ui/hcdialog.h"

#include <QFont>

// Style codes of the style list.
constexpr int kStyleRegular = 64;
constexpr int kStyleBold = 32;
constexpr int kStyleItalic = 1;
constexpr int kStyleBoldItalic = 33;

enum : UINT {
    IDD_FONT_PAGE = 5503,
    IDC_FONT_PAGE_FACE = 11023,
    IDC_FONT_PAGE_STYLE = 11024,
    IDC_FONT_PAGE_SIZE = 11025,
    IDC_FONT_PAGE_COLOUR = 11026,
    IDC_FONT_PAGE_UNDERLINE = 11027,
    IDC_FONT_PAGE_STRIKEOUT = 11028,
    IDC_FONT_PAGE_TRUETYPE_NOTE = 11029, // shown only for a TrueType face
    IDC_FONT_PAGE_SAMPLE = 11030,
};

class CFontSample;

class CFontPage : public CHCPropertyPage {
public:
    CFontPage();
    ~CFontPage() override;

    CFontComboBox m_faces;
    CWnd m_styles;
    CSizeComboBox m_sizes;
    CPickerCombo m_colour;

    QString m_strFace = QStringLiteral("Arial");
    CY m_size{}; // points × 10000
    BOOL m_bBold = FALSE, m_bItalic = FALSE, m_bUnderline = FALSE, m_bStrikeOut = FALSE;
    int m_nWeight = 400;
    bool m_bShowColour = true;
    CWnd* m_pNotifyWnd = nullptr;
    bool m_bChanged = false;

    void SetCharFormat(const CCharFormat& cf);
    void GetCharFormat(CCharFormat& cf) const;
    // The sample's font as last built.
    const QFont& PreviewFont() const { return m_preview; }
    int CurrentStyle() const { return m_nCurStyle; }

    BOOL OnInitDialog() override;
    BOOL OnApply() override;
    const DWORD* GetHelpIDs() override { return nullptr; }

    // Refills the styles and sizes for the selected face.
    void UpdateStylesAndSizes();
    void UpdatePreview();

protected:
    DECLARE_MESSAGE_MAP()
    void DoDataExchange(CDataExchange* pDX) override;
    void ApplyToControls();
    // A colour picked: the sample shows it and the page is changed.
    void OnColourChange();
    void FillFaces();
    void MarkChanged();
    void OnFaceEdited(const QString& text);
    void OnStyleChosen(int index);
    void OnSizeEdited(const QString& text);

    friend class CFontSample;
    QFont m_preview;
    int m_nCurStyle = 0;
    int m_nWantStyle = 0;
    int m_nStyleSet = 0;
    int m_nStrikeOut = 0;
    int m_nUnderline = 0;
    QString m_strSize;
    CFontSample* m_sample = nullptr;
    bool m_bFilling = false;
};
