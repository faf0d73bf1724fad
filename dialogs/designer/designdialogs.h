#pragma once
// The designer's two small dialogs: the snap-grid set-up (whether items snap and the grid's
// steps) and the insert-control dialog that picks a registered control to host.

#include "base/ui/hcdialog.h"
#include "platform/core/guid.h"

#include <vector>

class QListWidget;

constexpr int IDC_GRID_STEP_X = 14000;
constexpr int IDC_GRID_STEP_Y = 14001;
constexpr int IDC_GRID_SPIN_X = 14002;
constexpr int IDC_GRID_SPIN_Y = 14003;
constexpr int IDC_GRID_SNAP = 14004;
constexpr int IDC_CONTROL_LIST = 14011;
constexpr int IDC_CONTROL_PATH = 14012;
constexpr int IDC_CONTROL_CATEGORIES_CMD = 14013;
constexpr int IDC_CONTROL_CATEGORIES = 14014;
constexpr int IDC_CONTROL_ALL = 14015;
// "Не найден исполняемый файл элемента ActiveX"
constexpr UINT IDS_CONTROL_NO_SERVER = 48004;

class CGridSetupDialog : public CHCDialog {
public:
    explicit CGridSetupDialog(CWnd* parent = nullptr);

    int m_bSnap = 0;
    int m_nStepX = 0;
    int m_nStepY = 0;
    static constexpr int kMaxStep = 20;

    BOOL OnInitDialog() override;
    // An arrow of the up-down control `spin` (14002 or 14003): a negative delta is the up arrow.
    void OnDeltaPos(int spin, int delta);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

// The control category every listed class implements: {40FC6ED4-2438-11CF-A3DB-080036F12502}.
inline constexpr GUID CATID_Control{0x40fc6ed4, 0x2438, 0x11cf, {0xa3, 0xdb, 0x08, 0x00, 0x36, 0xf1, 0x25, 0x02}};

class CInsertControlDlg : public CHCDialog {
public:
    explicit CInsertControlDlg(CWnd* parent = nullptr);

    GUID m_clsidSelected{};
    std::vector<GUID> m_arrImplemented;
    std::vector<GUID> m_arrRequired;
    std::vector<GUID> m_listClsids;

    BOOL OnInitDialog() override;
    // Lists the registered controls: all, or with the check box cleared only those that
    // require no category of their container.
    void FillList();
    // The selected control's server file in the path line; OK enabled with a selection.
    void UpdatePath();
    void OnOK() override;
    void OnAllControls();
    QListWidget* List() const;
    // The server file of a registered class: its in-process server, handler or local server.
    static QString ServerOfClass(const GUID& clsid, bool* found = nullptr);

protected:
    DECLARE_MESSAGE_MAP()
    void OnCategories() {}
};
