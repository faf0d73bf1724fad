// Pictures of a sheet page: their stored form, the page's operations over them, their painting
// and the picture dialog.
#include "sheets/sheetpicture.h"

#include "base/ui/filefolder.h"
#include "platform/core/archive.h"
#include "platform/ui/modal.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"
#include "sheets/page.h"
#include "sheets/sheetdialog.h"
#include "sheets/sheetdoc.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace sheetpicture {

constexpr DWORD kPictureStreamTag = 0x0000746C; // heads the picture's own stored form
constexpr qint64 kMostPictureBytes = 64 * 1024 * 1024; // a larger "picture" is a damaged stream
constexpr int kScreenDpi = 96;

} // namespace sheetpicture

// ---- the picture ----

bool CPagePicture::SetData(const QByteArray& bytes)
{
    // Decoding goes through QImageReader and not straight into a QImage, because only the reader
    // can apply the orientation stored in a photo. The kept bytes stay as they came, so a stored
    // picture is turned again when it is read back.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    image = reader.read();
    // Bytes and image stay in step: what does not decode leaves both empty, so IsNull speaks for
    // the data too. The size and the layer are not touched here.
    data = image.isNull() ? QByteArray() : bytes;
    return !image.isNull();
}

bool CPagePicture::Load(const QString& path)
{
    QFile file(path);
    // The limit is the one Read applies, so a picture accepted here is not refused for its length
    // when the book is opened again. A file refused at this point leaves the picture as it was,
    // while one that fails to decode empties it.
    if (!file.open(QIODevice::ReadOnly) || file.size() > sheetpicture::kMostPictureBytes)
        return false;
    return SetData(file.readAll());
}

QSize CPagePicture::NaturalSize() const
{
    if (image.isNull())
        return {};
    // An image that says how large it is printed keeps that size on the screen.
    const int dpmX = image.dotsPerMeterX(), dpmY = image.dotsPerMeterY();
    // Dots per metre times 0.0254 are dots per inch. An image 600 pixels wide at 11811 dots per
    // metre (300 per inch) gives 600 * 96 / 300 = 192 screen pixels; without a stored density the
    // pixel count is kept.
    const double perInchX = dpmX > 0 ? dpmX * 0.0254 : sheetpicture::kScreenDpi,
                 perInchY = dpmY > 0 ? dpmY * 0.0254 : sheetpicture::kScreenDpi;
    return QSize(int(std::lround(image.width() * sheetpicture::kScreenDpi / perInchX)),
                 int(std::lround(image.height() * sheetpicture::kScreenDpi / perInchY)));
}

void CPagePicture::Write(CArchive& ar) const
{
    // Width, height and layer are not part of this form; whoever stores the picture has to keep
    // them beside it.
    ar << sheetpicture::kPictureStreamTag << DWORD(data.size());
    ar.Write(data.constData(), UINT(data.size()));
}

bool CPagePicture::Read(CArchive& ar)
{
    DWORD tag, size;
    ar >> tag >> size;
    // The length is checked before the buffer is made, so a damaged count cannot ask for
    // gigabytes. Both sides are compared as 64-bit numbers.
    if (tag != sheetpicture::kPictureStreamTag || qint64(size) > ar.BytesRemaining()
        || qint64(size) > sheetpicture::kMostPictureBytes)
        throw CArchiveException(CArchiveException::genericException, QStringLiteral("damaged picture"));
    QByteArray bytes(qsizetype(size), '\0');
    ar.EnsureRead(bytes.data(), UINT(size));
    // By now the bytes are consumed whether they decode or not, so after false the caller can go
    // on reading behind this picture.
    return SetData(bytes);
}

// ---- the page's pictures ----

namespace sheetpicture {

DWORD anchorKey(int column, int row)
{
    // PaintPictures takes the key apart again, with the column in the low 16 bits and the row
    // above them, so the packing must stay like that: column 3, row 2 is 0x00020003.
    return CSheetUndo::Key(column, row);
}

} // namespace sheetpicture

const CPagePicture* CSheetPage::PictureAt(int column, int row) const
{
    // The result points into m_pictures, so it must not be used after the picture at that anchor
    // has been erased.
    const auto it = m_pictures.find(sheetpicture::anchorKey(column, row));
    return it == m_pictures.end() ? nullptr : &it->second;
}

bool CSheetPage::HasPicture() const
{
    // The top-left cell of the selection decides. A picture anchored elsewhere inside the
    // selection does not count, and the same holds for adding, editing and deleting.
    const QRect sel = GetSelRect();
    return PictureAt(sel.left(), sel.top()) != nullptr;
}

void CSheetPage::RecordPicture(int column, int row)
{
    // Hands the undo the picture as it is now, or null for an empty anchor, so it has to be called
    // before the change. A page without a book records nothing.
    if (m_pDoc)
        m_pDoc->m_undo.RecordPicture(this, column, row, PictureAt(column, row));
}

std::unique_ptr<CPagePicture> CSheetPage::ReplacePicture(int column, int row, const CPagePicture* picture)
{
    // Swaps the picture at an anchor and returns the former one, or null if there was none; a null
    // argument just removes. No undo step is recorded here. The argument must not point at the
    // entry being replaced, since that is moved out and erased before the copy is made.
    std::unique_ptr<CPagePicture> was;
    const DWORD key = sheetpicture::anchorKey(column, row);
    if (const auto it = m_pictures.find(key); it != m_pictures.end()) {
        was = std::make_unique<CPagePicture>(std::move(it->second));
        m_pictures.erase(it);
    }
    if (picture)
        m_pictures[key] = *picture;
    return was;
}

bool CSheetPage::AddPicture(const CPagePicture& picture, int width, int height, bool behind)
{
    // Refused before RecordPicture, so a failed insertion leaves no undo step behind.
    if (picture.IsNull())
        return false;
    const QRect sel = GetSelRect();
    RecordPicture(sel.left(), sel.top());
    // A picture already at this anchor is overwritten. The copy brings its own size and layer
    // along, which the arguments then replace.
    CPagePicture& placed = m_pictures[sheetpicture::anchorKey(sel.left(), sel.top())] = picture;
    placed.width = width;
    placed.height = height;
    placed.behind = behind;
    return true;
}

bool CSheetPage::InsertPicture(const QString& file, int width, int height, int flags)
{
    CPagePicture picture;
    if (!picture.Load(file))
        return false;
    const QSize natural = picture.NaturalSize();
    // -1 stands for the natural size, separately for width and height, so the proportions are not
    // kept: an image of 192 by 96 inserted with width 100 and height -1 becomes 100 by 96. Bit 0
    // of the flags puts it behind the cells.
    return AddPicture(picture, width == -1 ? natural.width() : width, height == -1 ? natural.height() : height,
                      flags & 1);
}

bool CSheetPage::EditPicture(CWnd* parent)
{
    const QRect sel = GetSelRect();
    const CPagePicture* picture = PictureAt(sel.left(), sel.top());
    if (!picture)
        return false;
    CSheetInsertPicDlg dialog;
    dialog.m_bExisting = true;
    dialog.m_nWidth = picture->width;
    dialog.m_nHeight = picture->height;
    dialog.m_bBehind = picture->behind;
    if (!dialog.DoModal(parent))
        return false;
    // Recorded after OK and before the first field changes; a cancelled dialog leaves neither an
    // undo step nor a change.
    RecordPicture(sel.left(), sel.top());
    // The index operator would create an empty picture at a free anchor; the test at the top of
    // the method rules that out.
    CPagePicture& edited = m_pictures[sheetpicture::anchorKey(sel.left(), sel.top())];
    edited.width = dialog.m_nWidth;
    edited.height = dialog.m_nHeight;
    edited.behind = dialog.m_bBehind;
    return true;
}

bool CSheetPage::DeletePicture()
{
    const QRect sel = GetSelRect();
    if (!PictureAt(sel.left(), sel.top()))
        return false;
    RecordPicture(sel.left(), sel.top());
    m_pictures.erase(sheetpicture::anchorKey(sel.left(), sel.top()));
    return true;
}

QPoint CSheetPage::PictureOrigin(int column, int row) const
{
    // Along one direction: the fixed part, then from the scroll position (backwards for an
    // anchor scrolled away, so that the picture's visible part stays in place).
    const auto along = [](int start, int index, int fixed, int first, auto size) {
        // With every size 50, start 40, one fixed column and scroll position 4, anchor 6 lies at
        // 40 + 50 + 2 * 50 = 190. Anchor 2 is scrolled away and lies at 90 - 2 * 50 = -10, so a
        // picture wide enough still shows its right part.
        int pos = start;
        if (index < fixed) {
            for (int i = 0; i < index; ++i)
                pos += size(i);
            return pos;
        }
        for (int i = 0; i < fixed; ++i)
            pos += size(i);
        // A scroll position inside the fixed part must not count those columns twice, so counting
        // starts behind them at the earliest.
        const int from = std::max(first, fixed);
        for (int i = from; i < index; ++i)
            pos += size(i);
        for (int i = index; i < from; ++i)
            pos -= size(i);
        return pos;
    };
    return QPoint(along(LeftAreaWidth(), column, m_nFixedColumns, m_nLeftColumn, [this](int c) { return ColWidth(c); }),
                  along(TopAreaHeight(), row, m_nFixedRows, m_nTopRow, [this](int r) { return RowHeight(r); }));
}

void CSheetPage::PaintPictures(QPainter& dc, bool behind, const QRect* block) const
{
    for (const auto& [key, picture] : m_pictures) {
        // The reverse of anchorKey.
        const int column = int(key & 0xFFFF), row = int(key >> 16);
        if (picture.behind != behind || picture.IsNull() || picture.width <= 0 || picture.height <= 0)
            continue;
        // On paper only the pictures anchored in the printed block.
        if (block && !block->contains(column, row))
            continue;
        // One call paints one layer, so cells can be drawn between the two. The image is stretched
        // to the stored size, and the dialog may have set that to zero or less, which is skipped
        // above.
        dc.drawImage(QRect(PictureOrigin(column, row), QSize(picture.width, picture.height)), picture.image);
    }
}

// ---- the dialogs ----

bool RunSheetDialog(QDialog& dialog, QFormLayout* form)
{
    // The buttons become the last row of the form, so callers add their own rows first. The page
    // set-up dialog runs through here as well.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return AfxExecModal(dialog) == QDialog::Accepted;
}

bool CSheetInsertPicDlg::TakeFile(const QString& path)
{
    CPagePicture picture;
    // Path and size change only after the file has decoded; a bad choice keeps the former ones.
    if (!picture.Load(path)) {
        AfxMessageBox(IDS_SHEET_BADPICTURE, MB_OK | MB_ICONWARNING);
        return false;
    }
    const QSize size = picture.NaturalSize();
    m_strPath = path;
    m_nWidth = size.width();
    m_nHeight = size.height();
    return true;
}

bool CSheetInsertPicDlg::DoModal(CWnd* parent)
{
    // The fields are the starting values and receive the result on OK. After false they should not
    // be used, since browsing may already have changed the path and the size.
    QDialog dialog(parent ? parent->m_hWnd : nullptr);
    dialog.setObjectName(QStringLiteral("SheetPictureDialog"));
    dialog.setWindowTitle(AfxLoadString(m_bExisting ? ID_PICTURE_PROPERTIES : ID_PICTURE_INSERT).section(u'\n', 1, 1));
    auto* form = new QFormLayout(&dialog);
    auto* path = new QLineEdit(m_strPath, &dialog);
    path->setObjectName(QStringLiteral("path"));
    auto* browse = new QPushButton(AfxLoadString(IDS_SHEET_PICTURE_BROWSE), &dialog);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    path->setEnabled(!m_bExisting);
    browse->setEnabled(!m_bExisting);
    const auto spin = [&](int value, const char* name) {
        auto* box = new QSpinBox(&dialog);
        box->setObjectName(QString::fromLatin1(name));
        // Sizes are taken as typed: zero and negative ones too.
        box->setRange(-32767, 32767);
        // Set after the range, because a new spin box spans 0 to 99 and would cut larger values.
        box->setValue(value);
        return box;
    };
    QSpinBox* width = spin(m_nWidth, "width");
    QSpinBox* height = spin(m_nHeight, "height");
    auto* behind = new QCheckBox(AfxLoadString(IDS_SHEET_PICTURE_BEHIND), &dialog);
    behind->setObjectName(QStringLiteral("behind"));
    behind->setChecked(m_bBehind);
    form->addRow(AfxLoadString(IDS_SHEET_PICTURE_FILE), pathRow);
    form->addRow(AfxLoadString(IDS_SHEET_PICTURE_WIDTH), width);
    form->addRow(AfxLoadString(IDS_SHEET_PICTURE_HEIGHT), height);
    form->addRow(behind);
    // A path typed by hand gives the picture its own size while none was entered.
    QObject::connect(path, &QLineEdit::editingFinished, &dialog, [&] {
        CPagePicture picture;
        // The sizes are tested first, so leaving the field again after a size is there does not
        // decode the file once more.
        if (width->value() == 0 && height->value() == 0 && picture.Load(path->text())) {
            width->setValue(picture.NaturalSize().width());
            height->setValue(picture.NaturalSize().height());
        }
    });
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
        const QString chosen = QFileDialog::getOpenFileName(&dialog, QString(), extFileDialogFolder(),
                                                            AfxLoadString(IDS_SHEET_PICTURE_FILES));
        extRememberFileDialogFolder(chosen);
        if (!chosen.isEmpty() && TakeFile(chosen)) {
            path->setText(m_strPath);
            width->setValue(m_nWidth);
            height->setValue(m_nHeight);
        }
    });
    if (!RunSheetDialog(dialog, form))
        return false;
    // A typed path may not have been decoded at all, so true does not promise a readable picture;
    // loading it shows that.
    m_strPath = path->text();
    m_nWidth = width->value();
    m_nHeight = height->value();
    m_bBehind = behind->isChecked();
    return true;
}
