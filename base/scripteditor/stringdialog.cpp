/*
 * Edits a string expression in a text box where colour alone records which characters are
 * expressions. SetCode splits the code through CStringCode, keeps the prefix out of sight and
 * paints the marked ranges. ToggleMark repaints a selection, and accept gathers the blue runs
 * again and has CStringCode write the code. Code() therefore changes only when the dialog is
 * accepted with some text in it.
 */
#include "base/scripteditor/stringdialog.h"

#include "base/scripteditor/stringcode.h"
#include "base/scripteditor/vbeditids.h"
#include "base/scripteditor/vscanner.h"
#include "platform/core/profilestore.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wintypes.h"
#include "platform/ui/wnd.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Painting and testing share this one value: ToggleMark and accept recognise a mark by comparing
// the colour for equality.
const QColor kMarked(0, 0, 255);

// The user's size of the dialog, kept from one opening to the next: "width;height".
const QString kSizeSection = QStringLiteral("Settings");
const QString kSizeEntry = QStringLiteral("StringDlg");

QTextCharFormat ColourFormat(const QColor& colour)
{
    QTextCharFormat f;
    f.setForeground(colour);
    return f;
}

} // namespace

CStringDialog::CStringDialog(QWidget* parent)
    : QDialog(parent), m_edit(new QTextEdit(this)),
      m_lineFeed(new QCheckBox(AfxLoadString(IDS_VBEDIT_STRING_LINE_FEED), this))
{
    setWindowTitle(AfxLoadString(IDS_VBEDIT_STRING_EDITOR));
    setMinimumSize(345, 187);
    resize(414, 270);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    m_edit->setFont(font);
    // Rich text could bring its own colours along, and blue characters would then count as
    // expressions.
    m_edit->setAcceptRichText(false);
    m_edit->setLineWrapMode(QTextEdit::NoWrap);
    // The viewport gets the mouse events of a QTextEdit, so the filter belongs there and not on
    // the edit itself.
    AfxInstallEventFilter(m_edit->viewport(), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(AfxLoadString(IDS_BTN_CANCEL));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lineFeed);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addLayout(bottom);

    const QStringList kept = GetUserProfile().GetProfileString(kSizeSection, kSizeEntry).split(u';');
    // With no usable entry the size set above stays. A kept "300;200" opens at 345 by 200, as the
    // minimum width wins.
    if (kept.size() >= 2 && kept[0].toInt() > 0 && kept[1].toInt() > 0)
        resize(std::max(kept[0].toInt(), minimumWidth()), std::max(kept[1].toInt(), minimumHeight()));
}

void CStringDialog::done(int result)
{
    // However the dialog ends, its size is the user's choice for the next time.
    GetUserProfile().WriteProfileString(kSizeSection, kSizeEntry, QStringLiteral("%1;%2").arg(width()).arg(height()));
    QDialog::done(result);
}

void CStringDialog::SetCode(const QString& code)
{
    CStringCode read;
    try {
        read = CStringCode::Read(code);
    } catch (const CVException&) {
        AfxMessageBox(QStringLiteral("Error"), MB_OK);
        read = CStringCode();
    }
    m_prefix = read.prefix;
    m_lineFeed->setChecked(read.lineFeed);
    // One character replaces one, so the ranges read from the code still fit the document's
    // positions.
    m_edit->setPlainText(QString(read.text).replace(u'\r', u'\n'));
    QTextCursor c(m_edit->document());
    c.select(QTextCursor::Document);
    c.setCharFormat(ColourFormat(Qt::black));
    for (const CStringCode::Range& r : read.marked) {
        c.setPosition(r.start);
        c.setPosition(r.start + r.length, QTextCursor::KeepAnchor);
        c.setCharFormat(ColourFormat(kMarked));
    }
    c.movePosition(QTextCursor::End);
    m_edit->setTextCursor(c);
    // Text typed after a blue run would take on its colour. This comes after setTextCursor, which
    // resets the current format from the cursor's place.
    m_edit->setCurrentCharFormat(ColourFormat(Qt::black));
}

void CStringDialog::ToggleMark()
{
    QTextCursor c = m_edit->textCursor();
    if (!c.hasSelection())
        return;
    // The colour read at the cursor decides for the whole selection, so a mixed one becomes all
    // black or all blue.
    const bool marked = c.charFormat().foreground().color() == kMarked;
    c.setCharFormat(ColourFormat(marked ? QColor(Qt::black) : kMarked));
    // The selection must be gone before setCurrentCharFormat, which would otherwise paint the
    // selected text black again.
    c.setPosition(c.selectionEnd());
    m_edit->setTextCursor(c);
    m_edit->setCurrentCharFormat(ColourFormat(Qt::black));
}

bool CStringDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        ToggleMark();
        return true;
    }
    // Keeps the edit's own menu from opening on the click that marks.
    if (watched == m_edit->viewport() && event->type() == QEvent::ContextMenu)
        return true;
    return QDialog::eventFilter(watched, event);
}

void CStringDialog::accept()
{
    const QString text = m_edit->toPlainText();
    // An empty text ends the dialog as Cancel does, and m_code stays as it was.
    if (text.isEmpty()) {
        reject();
        return;
    }
    CStringCode out;
    out.prefix = m_prefix;
    out.text = text;
    out.lineFeed = m_lineFeed->isChecked();
    // The marked ranges are the runs of blue characters.
    for (QTextBlock b = m_edit->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // A fragment is a run of one format within one block, so an expression marked across a
            // line break gives two ranges. Its position counts a break as one character, as
            // toPlainText does.
            const QTextFragment f = it.fragment();
            if (f.charFormat().foreground().color() == kMarked)
                out.marked.append(CStringCode::Range{f.position(), f.length()});
        }
    m_code = out.Write();
    QDialog::accept();
}
