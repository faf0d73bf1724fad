/*
 * Runs two designer dialogs, one for the snap grid's steps and one for picking a control class to
 * insert. The grid dialog moves its values between fields and members by data exchange, and its
 * arrow buttons change a step through the same exchange. The insert dialog fills its list from the
 * machine's class records; each row carries an index into m_listClsids, which UpdatePath and OnOK
 * use to find the class. FillList rebuilds list and vector together, so an index holds only until
 * the next fill.
 */
#include "dialogs/designer/designdialogs.h"

#include "base/grids/griddraw.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/dialogids.h"
#include "platform/com/classregistry.h"
#include "platform/core/profilestore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

// ---- snap-grid set-up ----

CGridSetupDialog::CGridSetupDialog(CWnd* parent) : CHCDialog(IDD_GRID_SETUP, parent) {}

void CGridSetupDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Check(pDX, IDC_GRID_SNAP, m_bSnap);
    DDX_Text(pDX, IDC_GRID_STEP_X, m_nStepX);
    // Each range check comes right after the transfer of its own field, the order MFC requires so
    // that a failure is tied to that field.
    DDV_MinMaxInt(pDX, m_nStepX, 1, kMaxStep);
    DDX_Text(pDX, IDC_GRID_STEP_Y, m_nStepY);
    DDV_MinMaxInt(pDX, m_nStepY, 1, kMaxStep);
}

BOOL CGridSetupDialog::OnInitDialog()
{
    CHCDialog::OnInitDialog();
    // An up-down pair beside each step: the arrows change the step by one within its range.
    for (const auto& [edit, spin] :
         {std::pair{IDC_GRID_STEP_X, IDC_GRID_SPIN_X}, std::pair{IDC_GRID_STEP_Y, IDC_GRID_SPIN_Y}}) {
        QWidget* field = GetDlgItemWidget(edit);
        if (!field || !field->parentWidget())
            continue;
        auto* arrows = new QWidget(field->parentWidget());
        arrows->setProperty("zemCtrlId", spin);
        auto* column = new QVBoxLayout(arrows);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // A delta of -1 is the up arrow and sits on top; OnDeltaPos treats it as an increase.
        for (int delta : {-1, 1}) {
            auto* button = new QToolButton(arrows);
            button->setArrowType(delta < 0 ? Qt::UpArrow : Qt::DownArrow);
            button->setFixedSize(field->height(), field->height() / 2);
            button->setAutoRepeat(true);
            QObject::connect(button, &QToolButton::clicked, arrows,
                             [this, spin = spin, delta] { OnDeltaPos(spin, delta); });
            column->addWidget(button);
        }
        // QRect::right is the last column inside the field, so a field at 10 with width 40 ends at
        // 49 and the arrows start at 50.
        arrows->setGeometry(field->geometry().right() + 1, field->geometry().top(), field->height(), field->height());
        arrows->show();
    }
    return TRUE;
}

void CGridSetupDialog::OnDeltaPos(int spin, int delta)
{
    int& step = spin == IDC_GRID_SPIN_X ? m_nStepX : m_nStepY;
    // The fields may hold what the user typed: read them without the range check.
    CDataExchange read(this, TRUE);
    try {
        // The check box is read too, so that writing it back below keeps a click the user has just
        // made.
        DDX_Check(&read, IDC_GRID_SNAP, m_bSnap);
        DDX_Text(&read, spin == IDC_GRID_SPIN_X ? IDC_GRID_STEP_X : IDC_GRID_STEP_Y, step);
    } catch (const CDataExchangeFailure&) {
        return;
    }
    if (delta < 0) {
        if (step >= kMaxStep)
            MessageBeep(0);
        else
            ++step;
    } else if (step < 2) {
        // A step of 1 is the lowest allowed, so the down arrow beeps there; from 2 it goes down to
        // 1.
        MessageBeep(0);
    } else {
        --step;
    }
    CDataExchange write(this, FALSE);
    DDX_Check(&write, IDC_GRID_SNAP, m_bSnap);
    DDX_Text(&write, IDC_GRID_STEP_X, m_nStepX);
    DDX_Text(&write, IDC_GRID_STEP_Y, m_nStepY);
}

// ---- insert control ----

namespace {

// The sub-keys of a key of the machine's class records.
QStringList subKeys(const QString& key)
{
    QSettings settings(GetMachineProfile().FilePath(), QSettings::IniFormat);
    // QSettings separates groups with a forward slash, so the backslashes of the key are
    // converted; a key that does not exist gives an empty list.
    settings.beginGroup(QString(key).replace(u'\\', u'/'));
    return settings.childGroups();
}

QString defaultValue(const QString& key)
{
    return GetMachineProfile().GetProfileString(key, QString::fromUtf16(kDefaultValueEntry));
}

} // namespace

BEGIN_MESSAGE_MAP(CInsertControlDlg, CHCDialog)
ON_CONTROL(NC_CLICKED, IDC_CONTROL_ALL, OnAllControls)
ON_CONTROL(NC_CLICKED, IDC_CONTROL_CATEGORIES, OnCategories)
ON_COMMAND(IDC_CONTROL_CATEGORIES_CMD, OnCategories)
END_MESSAGE_MAP()

CInsertControlDlg::CInsertControlDlg(CWnd* parent) : CHCDialog(IDD_INSERT_CONTROL, parent) {}

QListWidget* CInsertControlDlg::List() const
{
    return qobject_cast<QListWidget*>(GetDlgItemWidget(IDC_CONTROL_LIST));
}

BOOL CInsertControlDlg::OnInitDialog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CHCDialog::OnInitDialog();
    // FillList asks a class for every category in this list, so it has to be set before the first
    // fill; left empty, it would let every class through that test.
    m_arrImplemented.assign(1, CATID_Control);
    if (auto* all = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_CONTROL_ALL)))
        all->setChecked(true);
    if (QListWidget* list = List()) {
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QObject::connect(list, &QListWidget::currentRowChanged, list, [this] { UpdatePath(); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [this] { OnOK(); });
    }
    if (QWidget* w = GetDlgItemWidget(IDC_CONTROL_CATEGORIES))
        w->setEnabled(false);
    FillList();
    if (QListWidget* list = List())
        list->setFocus();
    QApplication::restoreOverrideCursor();
    // FALSE tells the dialog that the focus was set here and should stay on the list.
    return FALSE;
}

void CInsertControlDlg::OnAllControls()
{
    FillList();
    auto* all = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_CONTROL_ALL));
    if (QWidget* w = GetDlgItemWidget(IDC_CONTROL_CATEGORIES))
        w->setEnabled(all && !all->isChecked());
}

void CInsertControlDlg::FillList()
{
    QListWidget* list = List();
    if (!list)
        return;
    list->clear();
    m_listClsids.clear();
    auto* all = qobject_cast<QAbstractButton*>(GetDlgItemWidget(IDC_CONTROL_ALL));
    const bool everyControl = !all || all->isChecked();
    // The class records of the machine: Classes\CLSID\{clsid} with the categories they implement
    // and require, as the platform's class registry lays them out.
    for (const QString& name : subKeys(ClassIdKey(GUID_NULL).section(u'\\', 0, 1))) {
        // The key above keeps only its first two parts, Classes\CLSID, so each name here stands
        // for one class; a name that does not parse as a GUID is skipped.
        GUID clsid;
        if (!GuidFromString(name, &clsid))
            continue;
        const QStringList implemented = subKeys(ClassIdKey(clsid, QStringLiteral("Implemented Categories")));
        const bool implementsAll = std::all_of(m_arrImplemented.begin(), m_arrImplemented.end(), [&](const GUID& id) {
            return implemented.contains(GuidToString(id), Qt::CaseInsensitive);
        });
        if (!implementsAll)
            continue;
        if (!everyControl) {
            const QStringList required = subKeys(ClassIdKey(clsid, QStringLiteral("Required Categories")));
            // Each category the class requires must be in m_arrRequired: a class requiring A and B
            // is left out when only A is there, and a class requiring nothing passes.
            const bool satisfied = std::all_of(required.begin(), required.end(), [&](const QString& id) {
                return std::any_of(m_arrRequired.begin(), m_arrRequired.end(),
                                   [&](const GUID& g) { return GuidToString(g).compare(id, Qt::CaseInsensitive) == 0; });
            });
            if (!satisfied)
                continue;
        }
        const QString userType = defaultValue(ClassIdKey(clsid));
        if (userType.isEmpty())
            continue;
        auto* entry = new QListWidgetItem(userType, list);
        entry->setData(Qt::UserRole, int(m_listClsids.size()));
        m_listClsids.push_back(clsid);
    }
    list->setCurrentRow(-1);
    // Called directly because currentRowChanged does not fire when the row was already -1.
    UpdatePath();
}

QString CInsertControlDlg::ServerOfClass(const GUID& clsid, bool* found)
{
    // The kinds are tried in this order and the first non-empty path wins, so a class with both an
    // in-process and a local server shows the in-process one.
    for (const char* kind : {"InprocServer32", "InprocHandler32", "LocalServer32"}) {
        const QString path = defaultValue(ClassIdKey(clsid, QString::fromLatin1(kind)));
        if (!path.isEmpty()) {
            if (found)
                *found = true;
            return path;
        }
    }
    if (found)
        *found = false;
    return QString();
}

void CInsertControlDlg::UpdatePath()
{
    QListWidget* list = List();
    QWidget* ok = GetDlgItemWidget(IDOK);
    QListWidgetItem* current = list ? list->currentItem() : nullptr;
    // A row can stay current after it is deselected; it then counts as no choice, here and in
    // OnOK.
    if (current && !current->isSelected())
        current = nullptr;
    if (ok)
        ok->setEnabled(current != nullptr);
    if (!current) {
        SetDlgItemText(IDC_CONTROL_PATH, QString());
        return;
    }
    const GUID clsid = m_listClsids[size_t(current->data(Qt::UserRole).toInt())];
    bool found = false;
    QString text = ServerOfClass(clsid, &found);
    if (!found)
        text = DialogString(IDS_CONTROL_NO_SERVER);
    // A long path keeps its start and its file name, with an ellipsis between.
    QWidget* line = GetDlgItemWidget(IDC_CONTROL_PATH);
    // A dialog 400 pixels wide leaves 384 for the path; the minimum of 40 below keeps a very
    // narrow dialog from leaving no room.
    const int width = m_hWnd ? m_hWnd->width() - 16 : 300;
    if (line)
        text = QFontMetrics(line->font()).elidedText(text.left(261), Qt::ElideMiddle, std::max(width, 40));
    SetDlgItemText(IDC_CONTROL_PATH, text);
}

void CInsertControlDlg::OnOK()
{
    // Cleared first, so ending without a selected row leaves a zeroed class id instead of an
    // earlier choice.
    m_clsidSelected = GUID{};
    if (QListWidget* list = List(); list && list->currentItem() && list->currentItem()->isSelected())
        m_clsidSelected = m_listClsids[size_t(list->currentItem()->data(Qt::UserRole).toInt())];
    EndDialog(IDOK);
}
