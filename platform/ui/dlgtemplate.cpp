/*
 * Turns a dialog template into live Qt widgets. AfxCreateDialogControls sets the font, derives the
 * base units from it, sizes the dialog, then walks the controls in template order. Each control's
 * kind picks a maker function from a table; the new widget is then placed, given its id and
 * registered. ControlBuild carries what one maker leaves for the next, so the order of the
 * controls decides how radio buttons are grouped, and likewise which control a label's mnemonic
 * leads to. Signals are wired to one notification callback that takes a control id and a code.
 */
#include "platform/ui/dlgtemplate.h"

#include "platform/ui/fontscale.h"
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

// Computes a * b / c rounded to nearest, halves away from zero; c must be positive. The product is
// 64-bit so that it cannot overflow before the division. For 7 * 6 / 4 it gives (42 + 2) / 4 = 11,
// and for -7 it gives (-42 - 2) / 4 = -11, so negative offsets mirror positive ones.
int mulDiv(int a, int b, int c)
{
    long long p = static_cast<long long>(a) * b;
    return int((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

QWidget* makeLabel(QWidget* parent, const ControlTemplate& c)
{
    auto* l = new QLabel(parent);
    l->setText(c.text);
    // A kind other than RTEXT and CTEXT is left-aligned, which also covers the unlisted kinds that
    // fall back to a label.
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

// With x = 6, 50 units become (300 + 2) / 4 = 75 pixels.
int DialogBaseUnits::toPixelsX(int dlu) const
{
    return mulDiv(dlu, x, 4);
}
// With y = 13, 14 units become (182 + 4) / 8 = 23 pixels.
int DialogBaseUnits::toPixelsY(int dlu) const
{
    return mulDiv(dlu, y, 8);
}

// Converts the edges and takes the size from their difference, so controls that touch in the
// template still touch in pixels. With x = 6, a control at 1 with width 1 runs from pixel 2 to
// pixel 3 and is 1 wide; converting the width alone would give 2 and overlap its neighbour.
QRect DialogBaseUnits::map(const QRect& r) const
{
    int left = toPixelsX(r.x());
    int top = toPixelsY(r.y());
    int right = toPixelsX(r.x() + r.width());
    int bottom = toPixelsY(r.y() + r.height());
    return QRect(left, top, right - left, bottom - top);
}

// Starts from the application's font, so an empty or shell face keeps that family, and a point
// size of zero or less keeps that size.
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
    int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width; adding 1 before halving rounds it to nearest.
    // A total of 338 pixels gives 13, then 14 / 2 = 7, for a true average of 6.5.
    u.x = (width / 26 + 1) / 2;
    u.y = fm.height();
    return u;
}

// Scales a length meant for a base width of 6 pixels to the given font. With a base width of 8,
// 100 pixels become (800 + 3) / 6 = 133; with 6 they stay 100.
int AfxScaleToFont(int pixels, const QFont& font)
{
    constexpr int kClassicBaseWidth = 6;
    return mulDiv(pixels, AfxDialogBaseUnits(font).x, kClassicBaseWidth);
}

namespace {

// What the makers of the controls share: the dialog, its units, the notification, and what runs
// across controls (the radio group being filled, the group boxes to lower behind the rest).
struct ControlBuild {
    QWidget* dialog;
    // Refers to the caller's units, so a ControlBuild must not outlive them.
    const DialogBaseUnits& units;
    ControlNotify notify;
    // Null until the first radio button is made.
    QButtonGroup* radioGroup = nullptr;
    std::vector<QGroupBox*> groups;

    // The id is read when the notification happens: a control's id may change (the Cancel button
    // of CancelToClose becomes command 8).
    auto notifier(int code, QWidget* control) const
    {
        // Captures its own copy of the callback and not the ControlBuild, which is gone by the
        // time the user touches a control. An empty callback makes the notification a no-op.
        return [notify = notify, code, control] {
            if (notify)
                notify(control->property("zemCtrlId").toInt(), code, control);
        };
    }
};

using ControlMaker = QWidget* (*)(const ControlTemplate& c, ControlBuild& b);

QWidget* makeText(const ControlTemplate& c, ControlBuild& b)
{
    return makeLabel(b.dialog, c);
}

QWidget* makeEdit(const ControlTemplate& c, ControlBuild& b)
{
    QWidget* w;
    if (c.hasStyle("MULTILINE")) {
        auto* e = new QPlainTextEdit(b.dialog);
        e->setReadOnly(c.hasStyle("READONLY"));
        QObject::connect(e, &QPlainTextEdit::textChanged, b.notifier(EN_CHANGE, e));
        w = e;
    } else {
        auto* e = new QLineEdit(b.dialog);
        e->setReadOnly(c.hasStyle("READONLY"));
        if (c.hasStyle("PASSWORD"))
            e->setEchoMode(QLineEdit::Password);
        // Set before the signal is connected, so the template's own text raises no EN_CHANGE.
        // Later changes do, including those made by code, because textChanged does not tell them
        // from typing.
        e->setText(c.text);
        QObject::connect(e, &QLineEdit::textChanged, b.notifier(EN_CHANGE, e));
        w = e;
    }
    w->setProperty("zemClass", QStringLiteral("EDIT"));
    return w;
}

QWidget* makePushButton(const ControlTemplate& c, ControlBuild& b)
{
    auto* button = new QPushButton(c.text, b.dialog);
    // Inside a QDialog, Qt makes push buttons auto-default, and a focused one would then take
    // Enter from the default button.
    button->setAutoDefault(false);
    if (c.kind == QLatin1String("DEFPUSHBUTTON")) {
        button->setDefault(true);
        button->setAutoDefault(true);
    }
    QObject::connect(button, &QPushButton::clicked, b.notifier(BN_CLICKED, button));
    return button;
}

QWidget* makeCheckBox(const ControlTemplate& c, ControlBuild& b)
{
    auto* box = new QCheckBox(c.text, b.dialog);
    // The clicked signal does not fire for setChecked, so filling the box from code sends no
    // BN_CLICKED.
    QObject::connect(box, &QCheckBox::clicked, b.notifier(BN_CLICKED, box));
    return box;
}

QWidget* makeRadioButton(const ControlTemplate& c, ControlBuild& b)
{
    auto* button = new QRadioButton(c.text, b.dialog);
    // The GROUP style starts a new exclusive set. Radio buttons A (GROUP), B, C (GROUP), D form
    // the sets A, B and C, D.
    if (!b.radioGroup || c.hasStyle("GROUP"))
        b.radioGroup = new QButtonGroup(b.dialog);
    b.radioGroup->addButton(button);
    QObject::connect(button, &QRadioButton::clicked, b.notifier(BN_CLICKED, button));
    return button;
}

QWidget* makeGroupBox(const ControlTemplate& c, ControlBuild& b)
{
    auto* g = new QGroupBox(c.text, b.dialog);
    // The controls drawn inside the box are its siblings, not its children, so the box must let
    // mouse events through.
    g->setAttribute(Qt::WA_TransparentForMouseEvents);
    b.groups.push_back(g);
    return g;
}

QWidget* makeComboBox(const ControlTemplate& c, ControlBuild& b)
{
    auto* cb = new QComboBox(b.dialog);
    cb->setEditable(c.hasStyle("DROPDOWN"));
    // The text holds the initial items: "A|B|C" gives three. Splitting an empty text would add one
    // blank item, hence the test.
    if (!c.text.isEmpty())
        cb->addItems(c.text.split(QLatin1Char('|')));
    // The activated signal comes from a choice by the user, not from setCurrentIndex. One choice
    // sends both codes, CBN_SELCHANGE first.
    QObject::connect(cb, &QComboBox::activated,
                     [selChange = b.notifier(CBN_SELCHANGE, cb), selEndOk = b.notifier(CBN_SELENDOK, cb)] {
                         selChange();
                         selEndOk();
                     });
    return cb;
}

QWidget* makeListBox(const ControlTemplate&, ControlBuild& b)
{
    auto* lb = new QListWidget(b.dialog);
    // This signal also fires when code changes the selection, so handlers must expect
    // LBN_SELCHANGE while the list is being filled or reset.
    QObject::connect(lb, &QListWidget::itemSelectionChanged, b.notifier(LBN_SELCHANGE, lb));
    QObject::connect(lb, &QListWidget::itemDoubleClicked, b.notifier(LBN_DBLCLK, lb));
    lb->setProperty("zemClass", QStringLiteral("LISTBOX"));
    return lb;
}

QWidget* makeIconList(const ControlTemplate& c, ControlBuild& b)
{
    auto* lv = new QListWidget(b.dialog);
    lv->setViewMode(QListView::IconMode);
    lv->setResizeMode(QListView::Adjust);
    lv->setMovement(QListView::Static);
    lv->setWordWrap(true);
    lv->setIconSize(QSize(32, 32));
    // The cells are sized in dialog units so that the captions keep their room with a larger font,
    // while the icons stay at 32 pixels.
    lv->setGridSize(QSize(b.units.toPixelsX(48), b.units.toPixelsY(40)));
    lv->setSortingEnabled(c.hasStyle("SORTASCENDING"));
    QObject::connect(lv, &QListWidget::itemSelectionChanged, b.notifier(LVN_ITEMCHANGED, lv));
    QObject::connect(lv, &QListWidget::itemDoubleClicked, b.notifier(NM_DBLCLK, lv));
    lv->setProperty("zemClass", QStringLiteral("SysListView32"));
    return lv;
}

// A tree view, or a list view in report form (a list view with the ICON style is an icon list).
QWidget* makeTreeOrList(const ControlTemplate& c, ControlBuild& b)
{
    const bool tree = c.kind == QLatin1String("TREEVIEW");
    if (!tree && c.hasStyle("ICON"))
        return makeIconList(c, b);
    auto* tv = new QTreeWidget(b.dialog);
    tv->setHeaderHidden(tree || c.hasStyle("NOCOLUMNHEADER"));
    tv->setRootIsDecorated(tree);
    tv->setColumnCount(1);
    // Lets Qt measure one row and reuse its height, so rows of differing heights would be laid out
    // wrongly.
    tv->setUniformRowHeights(true);
    // A tree is single-selection whatever its styles; a list needs SINGLESEL for that.
    tv->setSelectionMode(c.hasStyle("SINGLESEL") || tree ? QAbstractItemView::SingleSelection
                                                         : QAbstractItemView::ExtendedSelection);
    if (!tree) {
        tv->setAllColumnsShowFocus(true);
        tv->header()->setStretchLastSection(false);
    }
    // The code tells the handler which of the two views changed, though both are QTreeWidgets.
    QObject::connect(tv, &QTreeWidget::itemSelectionChanged, b.notifier(tree ? TVN_SELCHANGED : LVN_ITEMCHANGED, tv));
    QObject::connect(tv, &QTreeWidget::itemDoubleClicked, b.notifier(NM_DBLCLK, tv));
    tv->setProperty("zemClass", tree ? QStringLiteral("SysTreeView32") : QStringLiteral("SysListView32"));
    return tv;
}

QWidget* makeTabControl(const ControlTemplate&, ControlBuild& b)
{
    auto* tb = new QTabBar(b.dialog);
    tb->setProperty("zemClass", QStringLiteral("SysTabControl32"));
    return tb;
}

QWidget* makeProgress(const ControlTemplate&, ControlBuild& b)
{
    return new QProgressBar(b.dialog);
}

QWidget* makeIcon(const ControlTemplate& c, ControlBuild& b)
{
    auto* l = new QLabel(b.dialog);
    // The control's text is the icon's resource id in decimal; text that is no number reads as 0.
    // A null icon leaves the label empty.
    QIcon icon = CResources::LoadIcon(c.text.toUInt());
    if (!icon.isNull())
        l->setPixmap(icon.pixmap(32, 32));
    l->setProperty("zemClass", QStringLiteral("STATIC"));
    return l;
}

QWidget* makeEtchedLine(const ControlTemplate&, ControlBuild& b)
{
    auto* f = new QFrame(b.dialog);
    f->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    f->setProperty("zemClass", QStringLiteral("STATIC"));
    return f;
}

// A placeholder rectangle (pages of a tree dialog appear there).
QWidget* makeFrame(const ControlTemplate& c, ControlBuild& b)
{
    auto* f = new QFrame(b.dialog);
    f->setFrameStyle(c.hasStyle("VISIBLE") ? (QFrame::StyledPanel | QFrame::Sunken) : QFrame::NoFrame);
    f->setProperty("zemClass", QStringLiteral("STATIC"));
    return f;
}

struct KindMaker {
    // Does not own its characters, so it must point at a literal or other lasting text.
    QLatin1String kind;
    ControlMaker make;
};

// The template's control kinds; a kind not listed is made as a label.
const KindMaker kMakers[] = {
    {QLatin1String("LTEXT"), makeText},
    {QLatin1String("RTEXT"), makeText},
    {QLatin1String("CTEXT"), makeText},
    {QLatin1String("EDITTEXT"), makeEdit},
    {QLatin1String("PUSHBUTTON"), makePushButton},
    {QLatin1String("DEFPUSHBUTTON"), makePushButton},
    {QLatin1String("CHECKBOX"), makeCheckBox},
    {QLatin1String("AUTOCHECKBOX"), makeCheckBox},
    {QLatin1String("RADIOBUTTON"), makeRadioButton},
    {QLatin1String("AUTORADIOBUTTON"), makeRadioButton},
    {QLatin1String("GROUPBOX"), makeGroupBox},
    {QLatin1String("COMBOBOX"), makeComboBox},
    {QLatin1String("LISTBOX"), makeListBox},
    {QLatin1String("LISTVIEW"), makeTreeOrList},
    {QLatin1String("TREEVIEW"), makeTreeOrList},
    {QLatin1String("TABCONTROL"), makeTabControl},
    {QLatin1String("PROGRESS"), makeProgress},
    {QLatin1String("ICON"), makeIcon},
    {QLatin1String("ETCHEDHORZ"), makeEtchedLine},
    {QLatin1String("FRAME"), makeFrame},
};

// Compares case-sensitively; a kind that is not found gives makeText, so the result is never null.
ControlMaker makerOf(const QString& kind)
{
    for (const KindMaker& m : kMakers)
        if (kind == m.kind)
            return m.make;
    return makeText;
}

// Puts a made control at its place with the template's id and styles. `pendingBuddy` is the last
// label with a mnemonic that waits for the control it moves the focus to.
void placeControl(QWidget* w, const ControlTemplate& c, const DialogBaseUnits& units, QLabel*& pendingBuddy)
{
    QRect r = units.map(QRect(c.x, c.y, c.cx, c.cy));
    // With y = 13 the minimum height is (156 + 4) / 8 = 20 pixels, used when the box asks for
    // less.
    if (qobject_cast<QComboBox*>(w)) {
        // The template's height is the dropped-down list's; the box itself is one line.
        r.setHeight(std::max(w->sizeHint().height(), units.toPixelsY(12)));
    }
    w->setGeometry(r);
    // The notifiers wired by the maker read this property; before it is set they would report id
    // 0.
    w->setProperty("zemCtrlId", c.id);
    if (c.hasStyle("DISABLED"))
        w->setEnabled(false);
    if (c.hasStyle("HIDDEN"))
        w->setVisible(false);
    // The list, tree and multi-line edit widgets derive from QFrame too, so this test also covers
    // them.
    if (!c.hasStyle("TABSTOP") && (qobject_cast<QLabel*>(w) || qobject_cast<QFrame*>(w)))
        w->setFocusPolicy(Qt::NoFocus);
    // A label's mnemonic moves the focus to the control that follows it, as on the platform.
    if (pendingBuddy && w->focusPolicy() != Qt::NoFocus) {
        pendingBuddy->setBuddy(w);
        pendingBuddy = nullptr;
    }
    // Done after the buddy step so that a label cannot become its own buddy. A second mnemonic
    // label replaces one still waiting.
    if (auto* l = qobject_cast<QLabel*>(w); l && c.text.contains(QLatin1Char('&')))
        pendingBuddy = l;
}

} // namespace

DialogBaseUnits AfxCreateDialogControls(QWidget* dialog, const DialogTemplate& t, const ControlNotify& notify)
{
    QFont font = AfxDialogFont(t);
    // The font comes before the controls so that they inherit it, and the size hint of a combo box
    // is measured with it.
    dialog->setFont(font);
    DialogBaseUnits units = AfxDialogBaseUnits(font);
    dialog->resize(units.toPixelsX(t.cx), units.toPixelsY(t.cy));
    if (!t.caption.isEmpty())
        dialog->setWindowTitle(t.caption);

    ControlBuild build{dialog, units, notify, nullptr, {}};
    QLabel* pendingBuddy = nullptr;
    // Creation order is also Qt's default tab order.
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = makerOf(c.kind)(c, build);
        placeControl(w, c, units, pendingBuddy);
        AfxRegisterWindow(w);
    }
    // A box listed after its contents would otherwise be stacked above them.
    for (QGroupBox* g : build.groups)
        g->lower();
    return units;
}
