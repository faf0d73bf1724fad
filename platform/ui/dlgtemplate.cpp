#include "platform/ui/dlgtemplate.h"

#include "platform/ui/wnd.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTreeWidget>

namespace {

int mulDiv(int a, int b, int c)
{
    long long p = static_cast<long long>(a) * b;
    return int((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

QWidget* makeLabel(QWidget* parent, const ControlTemplate& c)
{
    auto* l = new QLabel(parent);
    l->setText(c.text);
    Qt::Alignment h = c.kind == QLatin1String("RTEXT")   ? Qt::AlignRight
                      : c.kind == QLatin1String("CTEXT") ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
    l->setAlignment(h | (c.hasStyle("CENTERIMAGE") ? Qt::AlignVCenter : Qt::AlignTop));
    l->setWordWrap(!c.hasStyle("NOWRAP"));
    if (c.hasStyle("SUNKEN"))
        l->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    l->setProperty("zemClass", QStringLiteral("STATIC"));
    return l;
}

} // namespace

int DialogBaseUnits::toPixelsX(int dlu) const { return mulDiv(dlu, x, 4); }
int DialogBaseUnits::toPixelsY(int dlu) const { return mulDiv(dlu, y, 8); }

QRect DialogBaseUnits::map(const QRect& r) const
{
    int left = toPixelsX(r.x());
    int top = toPixelsY(r.y());
    int right = toPixelsX(r.x() + r.width());
    int bottom = toPixelsY(r.y() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

QFont AfxDialogFont(const DialogTemplate& t)
{
    QFont f = QApplication::font();
    static const QStringList shellNames = {QStringLiteral("MS Shell Dlg"), QStringLiteral("MS Shell Dlg 2"),
                                           QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma")};
    if (!shellNames.contains(t.fontFace, Qt::CaseInsensitive) && !t.fontFace.isEmpty())
        f.setFamily(t.fontFace);
    if (t.pointSize > 0)
        f.setPointSize(t.pointSize);
    return f;
}

DialogBaseUnits AfxDialogBaseUnits(const QFont& font)
{
    // The platform's rule: the width of the 52 Latin letters, averaged and rounded, and the
    // font's height.
    QFontMetrics fm(font);
    DialogBaseUnits u;
    int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    u.x = (width / 26 + 1) / 2;
    u.y = fm.height();
    return u;
}

DialogBaseUnits AfxCreateDialogControls(QWidget* dialog, const DialogTemplate& t,
                                        const ControlNotify& notify)
{
    QFont font = AfxDialogFont(t);
    dialog->setFont(font);
    DialogBaseUnits units = AfxDialogBaseUnits(font);
    dialog->resize(units.toPixelsX(t.cx), units.toPixelsY(t.cy));
    if (!t.caption.isEmpty())
        dialog->setWindowTitle(t.caption);

    QButtonGroup* radioGroup = nullptr;
    QLabel* pendingBuddy = nullptr;
    std::vector<QGroupBox*> groups;
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = nullptr;
        // The id is read when the notification happens: a control's id may change (the Cancel
        // button of CancelToClose becomes command 8).
        auto notifyOf = [notify](int code, QWidget* control) {
            if (notify)
                notify(control->property("zemCtrlId").toInt(), code, control);
        };
        const QString& k = c.kind;
        if (k == QLatin1String("LTEXT") || k == QLatin1String("RTEXT") || k == QLatin1String("CTEXT")) {
            w = makeLabel(dialog, c);
        } else if (k == QLatin1String("EDITTEXT")) {
            if (c.hasStyle("MULTILINE")) {
                auto* e = new QPlainTextEdit(dialog);
                e->setReadOnly(c.hasStyle("READONLY"));
                QObject::connect(e, &QPlainTextEdit::textChanged, [notifyOf, e] { notifyOf(EN_CHANGE, e); });
                w = e;
            } else {
                auto* e = new QLineEdit(dialog);
                e->setReadOnly(c.hasStyle("READONLY"));
                if (c.hasStyle("PASSWORD"))
                    e->setEchoMode(QLineEdit::Password);
                e->setText(c.text);
                QObject::connect(e, &QLineEdit::textChanged, [notifyOf, e] { notifyOf(EN_CHANGE, e); });
                w = e;
            }
            w->setProperty("zemClass", QStringLiteral("EDIT"));
        } else if (k == QLatin1String("PUSHBUTTON") || k == QLatin1String("DEFPUSHBUTTON")) {
            auto* b = new QPushButton(c.text, dialog);
            b->setAutoDefault(false);
            if (k == QLatin1String("DEFPUSHBUTTON")) {
                b->setDefault(true);
                b->setAutoDefault(true);
            }
            QObject::connect(b, &QPushButton::clicked, [notifyOf, b] { notifyOf(BN_CLICKED, b); });
            w = b;
        } else if (k == QLatin1String("CHECKBOX") || k == QLatin1String("AUTOCHECKBOX")) {
            auto* b = new QCheckBox(c.text, dialog);
            QObject::connect(b, &QCheckBox::clicked, [notifyOf, b] { notifyOf(BN_CLICKED, b); });
            w = b;
        } else if (k == QLatin1String("RADIOBUTTON") || k == QLatin1String("AUTORADIOBUTTON")) {
            auto* b = new QRadioButton(c.text, dialog);
            if (!radioGroup || c.hasStyle("GROUP"))
                radioGroup = new QButtonGroup(dialog);
            radioGroup->addButton(b);
            QObject::connect(b, &QRadioButton::clicked, [notifyOf, b] { notifyOf(BN_CLICKED, b); });
            w = b;
        } else if (k == QLatin1String("GROUPBOX")) {
            auto* g = new QGroupBox(c.text, dialog);
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            groups.push_back(g);
            w = g;
        } else if (k == QLatin1String("COMBOBOX")) {
            auto* cb = new QComboBox(dialog);
            cb->setEditable(c.hasStyle("DROPDOWN"));
            if (!c.text.isEmpty())
                cb->addItems(c.text.split(QLatin1Char('|')));
            QObject::connect(cb, &QComboBox::activated, [notifyOf, cb] {
                notifyOf(CBN_SELCHANGE, cb);
                notifyOf(CBN_SELENDOK, cb);
            });
            w = cb;
        } else if (k == QLatin1String("LISTBOX")) {
            auto* lb = new QListWidget(dialog);
            QObject::connect(lb, &QListWidget::itemSelectionChanged, [notifyOf, lb] { notifyOf(LBN_SELCHANGE, lb); });
            QObject::connect(lb, &QListWidget::itemDoubleClicked, [notifyOf, lb] { notifyOf(LBN_DBLCLK, lb); });
            w = lb;
            w->setProperty("zemClass", QStringLiteral("LISTBOX"));
        } else if (k == QLatin1String("LISTVIEW") && c.hasStyle("ICON")) {
            auto* lv = new QListWidget(dialog);
            lv->setViewMode(QListView::IconMode);
            lv->setResizeMode(QListView::Adjust);
            lv->setMovement(QListView::Static);
            lv->setWordWrap(true);
            lv->setIconSize(QSize(32, 32));
            lv->setGridSize(QSize(units.toPixelsX(48), units.toPixelsY(40)));
            lv->setSortingEnabled(c.hasStyle("SORTASCENDING"));
            QObject::connect(lv, &QListWidget::itemSelectionChanged, [notifyOf, lv] { notifyOf(LVN_ITEMCHANGED, lv); });
            QObject::connect(lv, &QListWidget::itemDoubleClicked, [notifyOf, lv] { notifyOf(NM_DBLCLK, lv); });
            w = lv;
            w->setProperty("zemClass", QStringLiteral("SysListView32"));
        } else if (k == QLatin1String("LISTVIEW") || k == QLatin1String("TREEVIEW")) {
            auto* tv = new QTreeWidget(dialog);
            bool tree = k == QLatin1String("TREEVIEW");
            tv->setHeaderHidden(tree || c.hasStyle("NOCOLUMNHEADER"));
            tv->setRootIsDecorated(tree);
            tv->setColumnCount(1);
            tv->setUniformRowHeights(true);
            tv->setSelectionMode(c.hasStyle("SINGLESEL") || tree ? QAbstractItemView::SingleSelection
                                                                 : QAbstractItemView::ExtendedSelection);
            if (!tree) {
                tv->setAllColumnsShowFocus(true);
                tv->header()->setStretchLastSection(false);
            }
            int code = tree ? TVN_SELCHANGED : LVN_ITEMCHANGED;
            QObject::connect(tv, &QTreeWidget::itemSelectionChanged, [notifyOf, tv, code] { notifyOf(code, tv); });
            QObject::connect(tv, &QTreeWidget::itemDoubleClicked, [notifyOf, tv] { notifyOf(NM_DBLCLK, tv); });
            w = tv;
            w->setProperty("zemClass", tree ? QStringLiteral("SysTreeView32") : QStringLiteral("SysListView32"));
        } else if (k == QLatin1String("TABCONTROL")) {
            auto* tb = new QTabBar(dialog);
            w = tb;
            w->setProperty("zemClass", QStringLiteral("SysTabControl32"));
        } else if (k == QLatin1String("PROGRESS")) {
            w = new QProgressBar(dialog);
        } else if (k == QLatin1String("ICON")) {
            auto* l = new QLabel(dialog);
            QIcon icon = CResources::LoadIcon(c.text.toUInt());
            if (!icon.isNull())
                l->setPixmap(icon.pixmap(32, 32));
            l->setProperty("zemClass", QStringLiteral("STATIC"));
            w = l;
        } else if (k == QLatin1String("ETCHEDHORZ")) {
            auto* f = new QFrame(dialog);
            f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
            f->setProperty("zemClass", QStringLiteral("STATIC"));
            w = f;
        } else if (k == QLatin1String("FRAME")) {
            // A placeholder rectangle (pages of a tree dialog appear there).
            auto* f = new QFrame(dialog);
            f->setFrameStyle(c.hasStyle("VISIBLE") ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
            f->setProperty("zemClass", QStringLiteral("STATIC"));
            w = f;
        } else {
            w = makeLabel(dialog, c);
        }
        QRect r = units.map(QRect(c.x, c.y, c.cx, c.cy));
        if (qobject_cast<QComboBox*>(w)) {
            // The template's height is the dropped-down list's; the box itself is one line.
            r.setHeight(std::max(w->sizeHint().height(), units.toPixelsY(12)));
        }
        w->setGeometry(r);
        w->setProperty("zemCtrlId", c.id);
        if (c.hasStyle("DISABLED"))
            w->setEnabled(false);
        if (c.hasStyle("HIDDEN"))
            w->setVisible(false);
        if (!c.hasStyle("TABSTOP") && (qobject_cast<QLabel*>(w) || qobject_cast<QFrame*>(w)))
            w->setFocusPolicy(Qt::NoFocus);
        // A label's mnemonic moves the focus to the control that follows it, as on the platform.
        if (pendingBuddy && w->focusPolicy() != Qt::NoFocus) {
            pendingBuddy->setBuddy(w);
            pendingBuddy = nullptr;
        }
        if (auto* l = qobject_cast<QLabel*>(w); l && c.text.contains(QLatin1Char('&')))
            pendingBuddy = l;
        AfxRegisterWindow(w);
    }
    for (QGroupBox* g : groups)
        g->lower();
    return units;
}
