#include "base/controls/fontcombos.h"

#include "platform/core/currency.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

namespace {

// The mark of a scalable face in the list.
QIcon scalableMark()
{
    static const QIcon icon = [] {
        QPixmap pm(20, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0, 0, 128));
        p.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, QStringLiteral("T"));
        p.setPen(QColor(128, 128, 128));
        p.drawText(QRect(6, 0, 12, 12), Qt::AlignCenter, QStringLiteral("T"));
        return QIcon(pm);
    }();
    return icon;
}

// A face without the scalable mark: an empty picture of the mark's size, so that every face's name
// starts at the same place.
QIcon noMark()
{
    static const QIcon icon = [] {
        QPixmap pm(20, 12);
        pm.fill(Qt::transparent);
        return QIcon(pm);
    }();
    return icon;
}

// The mark of a face of the printer: a small printer.
QIcon deviceMark()
{
    static const QIcon icon = [] {
        QPixmap pm(20, 12);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(0, 0, 0));
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(2, 4, 14, 5);
        p.setBrush(Qt::white);
        p.drawRect(5, 1, 8, 3);
        p.drawRect(5, 9, 8, 2);
        return QIcon(pm);
    }();
    return icon;
}

// Index -1 is the selected entry. In a combo the user types into, an entry is selected only while
// the field shows its text: typing over it leaves no selection, as a list that forgets it would.
int rowOf(const QComboBox* combo, int index)
{
    if (index != -1)
        return index;
    const int row = combo->currentIndex();
    if (row >= 0 && combo->isEditable() && combo->itemText(row) != combo->currentText())
        return -1;
    return row;
}

// The first entry whose text begins with the text, -1 when none does.
int firstBeginningWith(const QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace

QIcon FontTypeMark(DWORD fontType)
{
    if (fontType & TRUETYPE_FONTTYPE)
        return scalableMark();
    if (fontType & DEVICE_FONTTYPE)
        return deviceMark();
    return {};
}

// --- faces ------------------------------------------------------------------------------------

QComboBox* CFontComboBox::combo() const
{
    return qobject_cast<QComboBox*>(m_hWnd);
}

void CFontComboBox::ResetContent()
{
    if (QComboBox* c = combo())
        c->clear();
    m_records.clear();
}

int CFontComboBox::AddFace(const QString& face, DWORD type, BYTE charSet)
{
    QComboBox* c = combo();
    if (!c || face.isEmpty())
        return -1;
    auto record = std::make_unique<Record>();
    record->type = type;
    record->lf.SetFaceName(face);
    record->lf.lfCharSet = charSet;
    // Sorted insertion, as the list's own sorting does.
    int at = 0;
    while (at < c->count() && QString::localeAwareCompare(c->itemText(at), face) < 0)
        ++at;
    c->insertItem(at, (type & TRUETYPE_FONTTYPE) ? scalableMark() : noMark(), face,
                  QVariant::fromValue(static_cast<void*>(record.get())));
    m_records.push_back(std::move(record));
    return at;
}

int CFontComboBox::FindPrefix(const QString& text) const
{
    QComboBox* c = combo();
    return c ? firstBeginningWith(c, text) : -1;
}

const CFontComboBox::Record* CFontComboBox::GetRecord(int index) const
{
    QComboBox* c = combo();
    if (!c || c->count() == 0)
        return nullptr;
    int row = rowOf(c, index);
    if (row < 0)
        row = std::max(0, FindPrefix(GetText()));
    return static_cast<const Record*>(c->itemData(row).value<void*>());
}

const LOGFONT* CFontComboBox::GetLogFont(int index) const
{
    const Record* r = GetRecord(index);
    return r ? &r->lf : nullptr;
}

DWORD CFontComboBox::GetFontType(int index) const
{
    const Record* r = GetRecord(index);
    return r ? r->type : 0;
}

QString CFontComboBox::GetText() const
{
    QComboBox* c = combo();
    return c ? c->currentText() : QString();
}

// --- sizes ------------------------------------------------------------------------------------

QComboBox* CSizeComboBox::combo() const
{
    return qobject_cast<QComboBox*>(m_hWnd);
}

int CSizeComboBox::HeightOfPoints(int points)
{
    const long long p = static_cast<long long>(AfxScreenLogPixelsY()) * points;
    return -int((p + 36) / 72);
}

int CSizeComboBox::AddSize(int points, int height)
{
    QComboBox* c = combo();
    if (!c)
        return -1;
    if (height == 0)
        height = HeightOfPoints(points);
    int at = c->count();
    for (int i = 0; i < c->count(); ++i) {
        const int h = c->itemData(i).toInt();
        if (h == height)
            return -1;
        // Negative heights grow downwards: a smaller one is a larger font.
        if (at == c->count() && (height <= 0 ? h < height : h > height))
            at = i;
    }
    c->insertItem(at, QString::number(points), height);
    return at;
}

int CSizeComboBox::GetHeight(int index) const
{
    QComboBox* c = combo();
    if (!c)
        return 0;
    int row = rowOf(c, index);
    if (index == -1 && row < 0) {
        // Nothing selected: the first size the typed text begins, else the typed number of
        // points, else the first size.
        const QString text = c->currentText().left(19);
        row = firstBeginningWith(c, text);
        if (row < 0) {
            CY typed{};
            const long long points = StringToCY(typed, text) ? (typed.int64 + 5000) / 10000 : 0;
            if (points != 0)
                return HeightOfPoints(int(points));
            row = 0;
        }
    }
    return row >= 0 && row < c->count() ? c->itemData(row).toInt() : 0;
}

int CSizeComboBox::GetHeight64(LONGLONG& out, int index) const
{
    const int h = GetHeight(index);
    out = h;
    return h;
}

bool CSizeComboBox::GetSizeValue(CY& out) const
{
    out.int64 = 0;
    QComboBox* c = combo();
    return c && StringToCY(out, c->currentText().left(19));
}

bool StringToCY(CY& out, const QString& text)
{
    COleCurrency value;
    if (!value.ParseCurrency(text.trimmed()) || value.GetStatus() != COleCurrency::valid)
        return false;
    out = value;
    return true;
}

bool CYToString(QString& out, CY value)
{
    out = COleCurrency(value).Format();
    return true;
}
