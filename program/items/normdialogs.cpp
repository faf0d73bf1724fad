/*
 * Shows one norm as a grid whose cells can be edited, and offers the list of norms to pick one.
 * The grid holds no numbers itself: each text it shows or receives goes to the CNorm, with the
 * grid's column and row raised by one because the norm counts its indexes from 1. The values
 * dialog keeps a reference on its norm and loads the table before sizing the grid. The list dialog
 * is filled from the norm cache and hands back the chosen id.
 */
#include "program/items/normdialogs.h"

#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "program/items/norms.h"

#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QTreeWidget>

namespace {

enum : UINT { IDS_NORM_COLUMNS = 23109, IDI_NORM = 751 };
constexpr int kGridStyle = GS_NOROWSELECT | GS_NOROWNUMBERS | GS_ENTERMOVESRIGHT;
constexpr int kLeftHeaderWidth = 50;

QString number(double value)
{
    // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 shows as 0.3.
    return QString::asprintf("%.15g", value);
}

// The row axis caption, drawn upwards beside the grid.
class VerticalText : public QObject {
public:
    // Returning true for a paint event keeps the label from drawing its own horizontal text; the
    // other events pass through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label || event->type() != QEvent::Paint)
            return false;
        QPainter p(label);
        p.setFont(label->font());
        const QFontMetrics fm(label->font());
        const int w = fm.horizontalAdvance(label->text());
        const int h = fm.height();
        // Turned by 90 degrees, the text needs its line height across the label. A label 30 wide
        // with a height of 14 gives x = 8; one too narrow starts at the left edge.
        int x = (label->width() - h) / 2;
        if (x < 1)
            x = 0;
        // The origin is put on the baseline at the lower end. After the turn the text runs upwards
        // from w + 4 and so ends 4 pixels below the top.
        p.translate(x + fm.ascent(), w + 4);
        p.rotate(-90);
        p.drawText(0, 0, label->text());
        return true;
    }
};

} // namespace

// ---- the grid -----------------------------------------------------------------------------------

CNormGrid::CNormGrid(CNorm* norm) : m_norm(norm)
{
    m_nGridStyle = kGridStyle;
}

QString CNormGrid::GetTopHeaderText(int column)
{
    double v = 0;
    // A column index without a header gives an empty caption.
    return m_norm->ColumnHeader(column + 1, v) ? number(v) : QString();
}

UINT CNormGrid::GetTopHeaderFormat(int)
{
    return 0x8821; // centred, one line, no prefix, ellipsis
}

void CNormGrid::DrawLeftHeaderCell(QPainter* dc, const QRect& cell, int record)
{
    double v = 0;
    if (!m_norm->RowHeader(record + 1, v))
        return;
    const QString text = dc->fontMetrics().elidedText(number(v), Qt::ElideRight, cell.width());
    // Black serves as long as the grid has no widget to take a palette from.
    dc->setPen(m_hWnd ? m_hWnd->palette().color(QPalette::WindowText) : QColor(Qt::black));
    dc->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, text);
}

QString CNormGrid::GetCellText(QPoint pt)
{
    double v = 0;
    // An absent cell shows as empty, while a stored zero shows as 0.
    return m_norm->Cell(pt.x() + 1, pt.y() + 1, v) ? number(v) : QString();
}

GridCellType CNormGrid::GetCellType(QPoint) const
{
    return m_bReadOnly ? gctLabel : gctEditor;
}

GridAlignType CNormGrid::GetCellAlign(QPoint)
{
    return gaRight;
}

void CNormGrid::SetCellText(QPoint pt, const QString& text)
{
    // The result is not needed: a refused text leaves the norm as it was, and GetCellText reads
    // the old value from there.
    if (!m_bReadOnly)
        m_norm->SetCellFromText(pt.x() + 1, pt.y() + 1, text);
}

// ---- the table ----------------------------------------------------------------------------------

CNormValuesDialog::CNormValuesDialog(CNorm* norm) : CHCDialog(IDD_NORM_VALUES), m_norm(norm), m_grid(norm)
{
    norm->ExternalAddRef(); // the cache may let it go while the dialog shows it
    EnableSnap(QStringLiteral("NormValuesDialog"), QSize(260, 174));
}

CNormValuesDialog::~CNormValuesDialog()
{
    // Gives back the reference taken in the constructor.
    m_norm->ExternalRelease();
}

BOOL CNormValuesDialog::OnInitDialog()
{
    SetDlgItemText(IDC_NORM_NAME, QLatin1Char(' ') + m_norm->m_name);
    SetDlgItemText(IDC_NORM_CODE, QLatin1Char(' ') + m_norm->m_code);
    SetDlgItemText(IDC_NORM_MEMO, QLatin1Char(' ') + m_norm->m_memo);
    SetDlgItemText(IDC_NORM_COLUMNS, QLatin1Char(' ') + m_norm->m_columnCaption);
    SetDlgItemText(IDC_NORM_ROWS, QLatin1Char(' ') + m_norm->m_rowCaption);
    if (QWidget* vertical = GetDlgItemWidget(IDC_NORM_ROWS)) {
        auto* painter = new VerticalText;
        // As a child of the label the filter is deleted together with it.
        painter->setParent(vertical);
        AfxInstallEventFilter(vertical, painter);
    }
    // The caller sets the dialog's flag between construction and DoModal, as CNorm::ShowDialog
    // does.
    m_grid.m_bReadOnly = m_bReadOnly;
    CHCDialog::OnInitDialog();
    QString caption = GetWindowText();
    caption.replace(QLatin1String("%1"), m_norm->m_name).replace(QLatin1String("%2"), QString::number(m_norm->m_id));
    SetWindowText(caption);
    return TRUE;
}

void CNormValuesDialog::OnAddSnapControls()
{
    QWidget* place = GetDlgItemWidget(IDC_NORM_GRID_PLACE);
    // The grid takes over the rectangle of the placeholder, which is then hidden; without a
    // placeholder it starts with an empty rectangle.
    m_grid.Create(dialogWidget(), IDC_NORM_GRID, place ? place->geometry() : QRect());
    if (place)
        place->hide();
    // Must come before SetNewSize, since the column and row counts are the sizes of the loaded
    // header maps. It returns at once when the table has been read already.
    m_norm->LoadValues();
    m_grid.SetNewSize({m_norm->ColumnCount(), m_norm->RowCount()});
    m_grid.m_nLeftHeaderWidth = kLeftHeaderWidth;
    AddSnap(IDC_NORM_GRID, 15);
    AddSnap(IDC_NORM_NAME, 5);
    AddSnap(IDC_NORM_COLUMNS, 5);
    AddSnap(IDC_NORM_ROWS, 10);
    AddSnap(IDC_NORM_MEMO_LABEL, 9);
    AddSnap(IDC_NORM_MEMO, 13);
    AddSnap(IDOK, 12);
}

// ---- the list -----------------------------------------------------------------------------------

void FillNormList(QTreeWidget* list, long currentId)
{
    // AllNorms returns just what is cached, so the list has to be read first.
    LoadAllNorms();
    for (CNorm* norm : AllNorms())
        reflist::Append(list, {norm->m_code, norm->m_name}, norm->m_id);
    reflist::SelectId(list, currentId);
}

bool SelectNorm(long& normId)
{
    CNormListDialog dlg;
    // The current norm is preselected; on cancel normId keeps its value.
    dlg.m_nNormID = normId;
    if (dlg.DoModal() != IDOK)
        return false;
    normId = dlg.m_nNormID;
    return true;
}

BOOL CNormListDialog::OnInitDialog()
{
    CRefListDialog::OnInitDialog();
    QTreeWidget* l = reflist::Setup(this, IDC_NORM_LIST, IDS_NORM_COLUMNS);
    FillNormList(l, m_nNormID);
    l->setColumnWidth(0, l->viewport()->width() / 2);
    // Runs after the list is filled, so that OK starts enabled only if a row is selected.
    UpdateControls();
    return TRUE;
}

void CNormListDialog::UpdateControls()
{
    EnableControls({IDOK}, reflist::SelectedRow(list()) >= 0);
}

void CNormListDialog::OnOK()
{
    const long id = reflist::SelectedId(list());
    // Without a selected norm the dialog stays open, so OK cannot hand back 0.
    if (id == 0)
        return;
    m_nNormID = id;
    CRefListDialog::OnOK();
}
