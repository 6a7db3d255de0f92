/*
 * Converts between the model's DayTime and Qt's date pickers, field by field and in UTC both ways.
 * One reserved picker value, the lowest, carries "invalid" through show and read.
 */
#include "panel/datefield.h"

#include <QDateTimeEdit>

namespace {

// Serves as both the range's minimum and the mark for an invalid date, so it cannot stand for a
// real one.
const QDateTime kLowest(QDate(100, 1, 1), QTime(0, 0), Qt::UTC);

} // namespace

QDateTimeEdit* DateField::create(QWidget* parent, const char* objectName)
{
    auto* edit = new QDateTimeEdit(parent);
    if (objectName)
        edit->setObjectName(QString::fromLatin1(objectName));
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setDateTimeRange(kLowest, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    // Qt shows this text whenever the value equals the minimum, so the range must start at
    // kLowest.
    edit->setSpecialValueText(QStringLiteral("无效日期"));
    show(edit, DayTime::Today());
    return edit;
}

void DateField::show(QDateTimeEdit* edit, const DayTime& value)
{
    const QDateTime shown = toDateTime(value);
    // setDateTime ignores an invalid value and would leave the previous date showing.
    edit->setDateTime(shown.isValid() ? shown : kLowest);
}

DayTime DateField::read(const QDateTimeEdit* edit)
{
    const QDateTime value = edit->dateTime();
    if (value == kLowest)
        return DayTime::MakeInvalid();
    return fromDateTime(value);
}

QDateTime DateField::toDateTime(const DayTime& value)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!value.ToFields(year, month, day, hour, minute, second))
        return QDateTime();
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

DayTime DateField::fromDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return DayTime::MakeInvalid();
    const QDate date = value.date();
    const QTime time = value.time();
    return DayTime::FromFields(
        date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}
