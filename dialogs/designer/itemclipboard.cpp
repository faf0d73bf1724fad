/*
 * Carries dialog items over the system clipboard as an archive of a marker, a count and the item
 * objects. Copying writes the view's selection to bytes and hands them to Qt as mime data. Pasting
 * builds new items from those bytes, makes them the view's selection and attaches them to its
 * document. While a selection is being written, its view is registered as the serializing view, so
 * that code reached from there can find it.
 */
#include "dialogs/designer/itemclipboard.h"

#include "dialogs/designer/dialogview.h"
#include "dialogs/dialogdoc.h"
#include "platform/core/archive.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>

QString DialogItemsClipboardFormat()
{
    // Spelled as Qt names a registered clipboard format of the platform by its name.
    return QStringLiteral("application/x-qt-windows-mime;value=\"MORVAT_DIALOGS_OBJECT_6.0\"");
}

QByteArray WriteDialogItems(const std::vector<CDialogItem*>& items, int marker)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::store);
    ar << LONG(marker);
    ar.WriteCount(DWORD(items.size()));
    for (CDialogItem* item : items)
        ar.WriteObject(item);
    return data;
}

std::vector<CDialogItem*> ReadDialogItems(const QByteArray& data)
{
    std::vector<CDialogItem*> items;
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::load);
    try {
        LONG marker = 0;
        // Read only to step past it: pasting treats copied and cut items alike.
        ar >> marker;
        // Each item record takes at least its kind, rectangle and tag: 24 bytes.
        const DWORD count = ar.ReadCount(24);
        for (DWORD i = 0; i < count; ++i) {
            CObject* object = ar.ReadNewObject(RUNTIME_CLASS(CDialogItem));
            if (object)
                items.push_back(static_cast<CDialogItem*>(object));
        }
    } catch (const CArchiveException&) {
        // The items read before the damage are kept.
    }
    return items;
}

bool CopySelection(CDialogView* view, int marker)
{
    if (!view || view->Selection().empty())
        return false;
    QByteArray data;
    // Set back to null on the failure path too, or later archive writes would seem to be for the
    // clipboard.
    CDialogView::SetSerializingView(view);
    try {
        data = WriteDialogItems(view->Selection(), marker);
    } catch (const CArchiveException&) {
        CDialogView::SetSerializingView(nullptr);
        return false;
    }
    CDialogView::SetSerializingView(nullptr);
    auto* mime = new QMimeData;
    mime->setData(DialogItemsClipboardFormat(), data);
    // The clipboard takes ownership of the mime object.
    QApplication::clipboard()->setMimeData(mime);
    return true;
}

bool CanPasteItems()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(DialogItemsClipboardFormat());
}

bool ClipboardHasText()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasText();
}

void PasteItems(CDialogView* view)
{
    if (!view || !CanPasteItems())
        return;
    CDialogDoc* doc = view->GetDocument();
    const QByteArray data = QApplication::clipboard()->mimeData()->data(DialogItemsClipboardFormat());
    doc->NotifyViews(CDialogDoc::HintRedrawAll);
    std::vector<CDialogItem*>& selection = view->SelectionList();
    // This is a reference to the view's own list, so the new items replace the old selection at
    // once.
    selection = ReadDialogItems(data);
    for (CDialogItem* item : selection) {
        // The document is set first, so PrepareForPaste can already reach it.
        item->m_pDoc = doc;
        item->PrepareForPaste();
        doc->AttachItem(item);
    }
    doc->m_undo.RecordItems(CDialogUndo::Insert, selection);
    doc->SetModified(true);
    // Renumbering waits until all the pasted items are attached.
    doc->RenumberTabOrder();
    doc->NotifyViews(CDialogDoc::HintRedrawAll);
}
