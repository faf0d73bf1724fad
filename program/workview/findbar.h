#pragma once
// The find bar: a small modeless window that lists and grids open for their own search. It asks
// for a text (or a sum, where its owner allows it) and a direction, remembers the last texts and
// sums for the process, and hands each request to its owner, which searches its own rows.

#include "base/ui/hcdialog.h"
#include "platform/core/currency.h"
#include "base/foundation/commandids.h"

#include <functional>

class QComboBox;

enum : UINT {
    IDD_FIND_BAR = 472,
    IDC_FIND_TEXT = 1021,
    IDC_FIND_NEXT = 1008,
    IDC_FIND_DOWN = 11008,
    IDC_FIND_UP = 11009,
    IDC_FIND_BY_TEXT = 11010,
    IDC_FIND_BY_SUM = 11011,
    IDC_FIND_KIND_LABEL = 11064,
    ID_FIND_UPDATE = 33282,
};

// One request of the bar.
struct FIND_BAR_PARAMS {
    QString text;
    COleCurrency sum;
    LONG bySum = 0; // 1 when searching for a sum
    bool upward = false; // the second direction
};

class CFindFlatDialog : public CHCDialog {
public:
    using Handler = std::function<void(const FIND_BAR_PARAMS&)>;

    // `holder` is the owner's pointer to its bar, cleared when the bar goes away.
    CFindFlatDialog(Handler onFind, bool allowSums, CFindFlatDialog** holder);
    ~CFindFlatDialog() override;

    // Brings the owner's bar to the top, or makes one beside the owner's window.
    static void Open(CFindFlatDialog*& holder, QWidget* owner, bool allowSums, Handler onFind);
    // Closes the owner's bar, when there is one.
    static void Close(CFindFlatDialog*& holder);
    // The texts searched in this process, of the text or the sum kind.
    static QStringList& History(bool sums);

    BOOL OnInitDialog() override;
    void OnFind();
    void OnCancel() override;
    bool BySum() const;
    QComboBox* combo() const;

protected:
    DECLARE_MESSAGE_MAP()
    void OnKindChanged();
    void OnUpdateFind();

private:
    void fillCombo();
    void remember(const QString& text);

    Handler m_onFind;
    bool m_allowSums;
    CFindFlatDialog** m_holder;
};
