#include "sheets/formulabar.h"

#include "platform/ui/resources.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QKeyEvent>

#include <cmath>

CLocalEdit::CLocalEdit(CFormulaBar* bar, int id) : QLineEdit(bar), m_bar(bar), m_id(id)
{
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setFocusPolicy(Qt::StrongFocus);
}

void CLocalEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab: {
        CLocalEdit* next = this == m_bar->m_formula ? m_bar->m_name : m_bar->m_formula;
        next->setFocus(Qt::TabFocusReason);
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: m_bar->SendCommit(this); return;
    case Qt::Key_Escape:
        m_bar->Reload(this);
        m_bar->SendCommit(this);
        return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void CLocalEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    m_bar->SendFocus(FBN_SETFOCUS);
}

void CLocalEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_bar->SendFocus(FBN_KILLFOCUS);
}

CFormulaBar::CFormulaBar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("toolbar%1").arg(ID_FORMULA_BAR));
    setMovable(false);
    m_formula = new CLocalEdit(this, ID_FORMULA_TEXT);
    m_name = new CLocalEdit(this, ID_FORMULA_NAME);
    // Edits a little taller than their text.
    const int height = int(std::lround(m_formula->fontMetrics().height() * 12.0 / 8.0));
    m_name->setFixedSize(80, height);
    m_formula->setFixedSize(395, height);
    m_name->setObjectName(QStringLiteral("formulaName"));
    m_formula->setObjectName(QStringLiteral("formulaText"));
    addWidget(m_name);
    addSeparator();
    // Cancel and commit: tool buttons take no focus, so a click leaves it in the formula edit,
    // where the frame's commands find it.
    for (const int id : {ID_FORMULA_CANCEL, ID_FORMULA_COMMIT}) {
        const QString tip = AfxLoadString(UINT(id));
        QAction* a = addAction(QIcon(CResources::CommandImage(UINT(id))), tip.section(u'\n', 1, 1));
        a->setData(id);
        a->setStatusTip(tip.section(u'\n', 0, 0));
    }
    addWidget(m_formula);
}

bool CFormulaBar::Send(int code, CLocalEdit* edit, QString& text, bool changed)
{
    if (!notify)
        return false;
    FormulaBarNotify n{code, edit->Id(), text, changed};
    const bool answered = notify(n);
    text = n.text;
    return answered;
}

void CFormulaBar::SendCommit(CLocalEdit* edit)
{
    QString text = edit->text();
    // The commit carries whether the user typed; the edit counts as unchanged from here on, so
    // the loss of focus the commit brings does not write the same text a second time.
    const bool changed = edit->isModified();
    edit->setModified(false);
    Send(FBN_COMMIT, edit, text, changed);
}

void CFormulaBar::SendFocus(int code)
{
    // Either edit's focus change speaks of the formula edit and its text. The text shown is
    // the cell's display form (grouped money, an empty zero): written back unchanged it would
    // turn the value into other text, so the owner learns whether the user typed.
    QString text = m_formula->text();
    Send(code, m_formula, text, m_formula->isModified());
}

void CFormulaBar::Reload(CLocalEdit* edit)
{
    QString text;
    if (Send(FBN_GETTEXT, edit, text)) {
        if (edit->text() != text)
            edit->setText(text);
    } else if (!edit->text().isEmpty()) {
        edit->clear();
    }
    // What was loaded is the cell's own text, whether or not the edit showed it already.
    edit->setModified(false);
}

void CFormulaBar::OnIdleUpdate()
{
    // While the user types nothing is reloaded.
    if (m_formula->hasFocus() || m_name->hasFocus())
        return;
    Reload(m_formula);
    Reload(m_name);
}

bool CFormulaBar::HasFormulaFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == m_formula || m_formula->isAncestorOf(focus));
}

void CFormulaBar::Commit()
{
    if (HasFormulaFocus())
        SendCommit(m_formula);
}

void CFormulaBar::Cancel()
{
    if (!HasFormulaFocus())
        return;
    Reload(m_formula);
    SendCommit(m_formula);
}
