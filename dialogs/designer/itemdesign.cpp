// The designer's half of the item base: how an item looks in the designer, what its in-place
// editor edits, its content size, alignment and the rows of the property pane. The picture of an
// item is the control its kind makes, drawn from a copy of the item, so every kind looks in the
// designer as it will when the dialog runs, without drawing code of its own.
#include "dialogs/items/dialogitem.h"

#include "base/properties/propertylist.h"
#include "base/properties/typeprops.h"
#include "dialogs/designer/designerids.h"
#include "dialogs/dialogdoc.h"
#include "platform/ui/dlgtemplate.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <qdrawutil.h>
#include <QWidget>

#include <memory>

namespace {

// A widget of a copy of the item on a hidden host, laid out at `size` pixels; null for a kind
// that makes no window.
struct ControlPicture {
    std::unique_ptr<QWidget> host;
    QWidget* control = nullptr;
    CDialogItem* copy = nullptr;

    ControlPicture(const CDialogItem& item, const QFont& font, QSize size)
    {
        copy = item.Clone();
        if (!copy)
            return;
        host = std::make_unique<QWidget>();
        host->setAttribute(Qt::WA_DontShowOnScreen);
        host->setFont(font);
        host->resize(std::max(size.width(), 1), std::max(size.height(), 1));
        control = copy->CreateControl(host.get());
        if (!control)
            return;
        control->setFont(font);
        control->setGeometry(QRect(QPoint(0, 0), size));
    }
    ~ControlPicture()
    {
        host.reset();
        if (copy) {
            copy->m_hWnd = nullptr;
            copy->OnDetachWindow();
            copy->m_pDoc = nullptr;
            copy->ExternalRelease();
        }
    }
};

} // namespace

void CDialogItem::DrawDesign(QPainter& painter, const QRect& pixels, const QFont& font) const
{
    if (pixels.isEmpty())
        return;
    ControlPicture picture(*this, font, pixels.size());
    if (picture.control) {
        // Hidden controls are still drawn: the designer shows every item.
        picture.control->setAttribute(Qt::WA_WState_Hidden, false);
        picture.control->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        picture.control->setEnabled(true);
        painter.save();
        picture.control->render(&painter, pixels.topLeft(), QRegion(), QWidget::DrawChildren);
        painter.restore();
        return;
    }
    painter.save();
    painter.setPen(QPen(QColor(0, 0, 0), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(pixels.adjusted(0, 0, -1, -1));
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    const QString text = m_strCaption.isEmpty() ? GetTypeName() : m_strCaption;
    painter.drawText(pixels, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void CDialogItem::DrawNamedBox(QPainter& painter, const QRect& pixels, const QFont& font, const QColor& back,
                               const QColor& ink) const
{
    if (pixels.isEmpty())
        return;
    painter.save();
    qDrawWinPanel(&painter, pixels, QApplication::palette(), true, nullptr);
    painter.fillRect(pixels.adjusted(2, 2, -2, -2), back);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(pixels.adjusted(3, 3, -3, -3), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_strName);
    painter.restore();
}

QRect CDialogItem::GetInPlaceRect(const QRect& pixels, int lineHeight) const
{
    (void)lineHeight;
    return pixels;
}

QString CDialogItem::GetInPlaceText() const
{
    return (GetDesignFlags() & DF_INPLACE_CAPTION) ? m_strCaption : QString();
}

void CDialogItem::SetInPlaceText(const QString& text)
{
    if (!(GetDesignFlags() & DF_INPLACE_CAPTION) || text == m_strCaption)
        return;
    m_strCaption = text;
    MarkModified();
}

QColor CDialogItem::GetBackColor() const
{
    return QApplication::palette().color(QPalette::Window);
}

QSize CDialogItem::CalcContentSize(const QFont& font) const
{
    if (!(GetDesignFlags() & DF_SIZE_TO_CONTENT))
        return {};
    ControlPicture picture(*this, font, QSize(1, 1));
    if (!picture.control)
        return {};
    return picture.control->sizeHint();
}

bool CDialogItem::SizeToContent(const QFont& font, const DialogBaseUnits& units)
{
    const DlgRect before = m_rect;
    const QSize content = CalcContentSize(font);
    if (!content.isEmpty()) {
        // Pixels to dialog units, rounded up so the content fits.
        int w = (content.width() * 4 + units.x - 1) / units.x;
        int h = (content.height() * 8 + units.y - 1) / units.y;
        const QSize least = GetMinSize();
        w = std::max(w, least.width());
        h = std::max(h, least.height());
        m_rect.right = m_rect.left + w;
        m_rect.bottom = m_rect.top + h;
    }
    if (m_rect == before)
        return false;
    OnRectChanged();
    if (m_pDoc)
        m_pDoc->SetModified(true);
    return true;
}

void CDialogItem::Align(UINT command, const DlgRect& ref, bool& changed)
{
    DlgRect r = m_rect;
    const auto apply = [&](const DlgRect& next) {
        DlgRect n = next;
        n.normalize();
        if (n != m_rect) {
            m_rect = n;
            changed = true;
        }
        OnRectChanged();
    };
    switch (command) {
    case ID_DESIGN_ALIGN_LEFT:
        r.right = ref.left + r.width();
        r.left = ref.left;
        apply(r);
        break;
    case ID_DESIGN_ALIGN_RIGHT:
        r.left = ref.right - r.width();
        r.right = ref.right;
        apply(r);
        break;
    case ID_DESIGN_ALIGN_TOP:
        r.bottom = ref.top + r.height();
        r.top = ref.top;
        apply(r);
        break;
    case ID_DESIGN_ALIGN_BOTTOM:
        r.top = ref.bottom - r.height();
        r.bottom = ref.bottom;
        apply(r);
        break;
    case ID_DESIGN_SAME_WIDTH:
        r.right = r.left + ref.width();
        apply(r);
        break;
    case ID_DESIGN_SAME_HEIGHT:
        r.bottom = r.top + ref.height();
        apply(r);
        break;
    case ID_DESIGN_SAME_SIZE:
        Align(ID_DESIGN_SAME_WIDTH, ref, changed);
        Align(ID_DESIGN_SAME_HEIGHT, ref, changed);
        OnRectChanged();
        break;
    default: break;
    }
}

void CDialogItem::EnumProperties(CPropertyList* list)
{
    // The kind's table carries the members every item shares before its own.
    ComPtr<ITypeInfo> info;
    if (const DispatchMap* map = GetDispatchMap(); map && SUCCEEDED(map->GetTypeInfo(&info)))
        extEnumPropertiesList(info.get(), list);
}
