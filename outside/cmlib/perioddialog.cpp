// The work period's own dialog: a kind, and the year, number, day count or dates it needs.

#include "outside/cmlib/cmstrings.h"
#include "outside/cmlib/period.h"
#include "platform/ui/resources.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFormLayout>
#include <QSpinBox>

// A missing id 46110 reads as "[46110]".
QString CmLoadString(unsigned id)
{
    const auto text = CResources::FindString(id);
    return text ? *text : QStringLiteral("[%1]").arg(id);
}

namespace {

// Drops the time, so the 23:59:59 of GetEndOf still gives the last day itself.
QDate dayOf(const COleDateTime& d)
{
    return QDate(d.GetYear(), d.GetMonth(), d.GetDay());
}

COleDateTime oleOf(const QDate& d)
{
    return COleDateTime(d.year(), d.month(), d.day(), 0, 0, 0);
}

// Edits a period through its fields without touching the caller's object: the constructor fills
// them from the period, follow() adapts them to the chosen kind, and result() builds a new period
// from them.
class CPeriodDialog : public QDialog {
public:
    CPeriodDialog(const CPeriod& period, QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(CmLoadString(IDS_CM_PERIOD_TITLE));
        const QStringList labels = CmLoadString(IDS_CM_PERIOD_LABELS).split(QLatin1Char('|'));
        auto* form = new QFormLayout(this);
        m_kind = new QComboBox(this);
        // The position in the list is used directly as the CPeriod::Kind value, here and in
        // result(), so the resource text must keep the order of the enum.
        m_kind->addItems(CmLoadString(IDS_CM_PERIOD_KINDS).split(QLatin1Char('|')));
        m_year = new QSpinBox(this);
        m_year->setRange(1900, 9999);
        m_index = new QSpinBox(this);
        m_days = new QSpinBox(this);
        // The same limits as LoadFromRegistry accepts, so a day count confirmed here can be read
        // back.
        m_days->setRange(1, 3660);
        m_from = new QDateEdit(this);
        m_to = new QDateEdit(this);
        for (QDateEdit* e : {m_from, m_to}) {
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        }
        form->addRow(labels.value(0), m_kind);
        form->addRow(labels.value(1), m_year);
        form->addRow(labels.value(2), m_index);
        form->addRow(labels.value(3), m_days);
        form->addRow(labels.value(4), m_from);
        form->addRow(labels.value(5), m_to);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(CResources::LoadString(IDS_BTN_OK));
        buttons->button(QDialogButtonBox::Cancel)->setText(CResources::LoadString(IDS_BTN_CANCEL));
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        m_kind->setCurrentIndex(period.GetKind());
        m_year->setValue(period.GetYear());
        m_days->setValue(period.GetDays() ? period.GetDays() : 30);
        // All data runs from 1900 to 9999; its ends are replaced by today, which gives a handier
        // starting point if the user switches to Day or Range.
        m_from->setDate(dayOf(period.GetStartOf()).year() <= 1900 ? QDate::currentDate() : dayOf(period.GetStartOf()));
        m_to->setDate(dayOf(period.GetEndOf()).year() >= 9999 ? QDate::currentDate() : dayOf(period.GetEndOf()));
        // Must be set before follow() runs, since that reaches the rows through it.
        m_form = form;
        connect(m_kind, &QComboBox::currentIndexChanged, this, [this] { follow(); });
        // The kind was selected before the signal was connected, so the first adjustment is made
        // by hand.
        follow();
        // The range is already that of the kind; the 0 of a kind without a number becomes 1.
        m_index->setValue(period.GetIndex());
    }

    CPeriod result() const
    {
        CPeriod p;
        const int year = m_year->value(), index = m_index->value();
        switch (m_kind->currentIndex()) {
        case CPeriod::Month: p.SetMonth(year, index); break;
        case CPeriod::Quarter: p.SetQuarter(year, index); break;
        case CPeriod::Half: p.SetHalf(year, index); break;
        case CPeriod::NineMonths: p.SetNineMonths(year); break;
        case CPeriod::Year: p.SetYear(year); break;
        case CPeriod::Last: p.SetLast(m_days->value()); break;
        case CPeriod::Day: p.SetDay(oleOf(m_from->date())); break;
        case CPeriod::Range: p.SetRange(oleOf(m_from->date()), oleOf(m_to->date())); break;
        // Takes AllData and also an empty selection, whose index is -1.
        default: p.SetAllDataDisp(); break;
        }
        return p;
    }

private:
    // Shows the fields that the chosen kind needs.
    void follow()
    {
        const int k = m_kind->currentIndex();
        const int maxIndex = k == CPeriod::Month ? 12 : k == CPeriod::Quarter ? 4 : k == CPeriod::Half ? 2 : 0;
        // Narrowing the range also cuts the value: month 11 becomes 4 on switching to Quarter and
        // stays 4 on switching back. Kinds without a number get the range 1 to 1, so passing
        // through them resets it to 1.
        m_index->setRange(1, std::max(maxIndex, 1));
        m_form->setRowVisible(m_year, k == CPeriod::Month || k == CPeriod::Quarter || k == CPeriod::Half
                                          || k == CPeriod::NineMonths || k == CPeriod::Year);
        m_form->setRowVisible(m_index, maxIndex > 0);
        m_form->setRowVisible(m_days, k == CPeriod::Last);
        m_form->setRowVisible(m_from, k == CPeriod::Day || k == CPeriod::Range);
        m_form->setRowVisible(m_to, k == CPeriod::Range);
    }

    QFormLayout* m_form = nullptr;
    QComboBox* m_kind;
    QSpinBox* m_year;
    QSpinBox* m_index;
    QSpinBox* m_days;
    QDateEdit* m_from;
    QDateEdit* m_to;
};

} // namespace

// Cancelling leaves the period as it was. Confirming returns 1 even if nothing was changed, and
// the profile is not written here; that takes a call of SaveToRegistry.
int CPeriod::Browse(QWidget* parent)
{
    CPeriodDialog dialog(*this, parent);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    *this = dialog.result();
    return 1;
}
