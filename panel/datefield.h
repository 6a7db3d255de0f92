#pragma once

#include "story/daytime.h"

#include <QDateTime>

class QDateTimeEdit;
class QWidget;

// Date pickers of the pages: "yyyy-MM-dd" with a calendar. The time of day of a model date is
// kept, unseen, while the user changes the day. An invalid model date shows as the picker's
// lowest value, labelled, and reads back as invalid. Times are plain calendar times (Qt::UTC),
// so no daylight-saving gap can move them.
class DateField {
public:
    static QDateTimeEdit* create(QWidget* parent, const char* objectName = nullptr);
    static void show(QDateTimeEdit* edit, const DayTime& value);
    static DayTime read(const QDateTimeEdit* edit);

    static QDateTime toDateTime(const DayTime& value);
    static DayTime fromDateTime(const QDateTime& value);
};
