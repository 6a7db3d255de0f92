/*
 * Binds one editor field to the record it displays and to the values the checks receive. Each
 * builder in the namespace returns a PageField holding the field's spec and two closures: show
 * copies from the record into the widget, and read copies from the widget into the fields. The
 * closures keep member pointers rather than references to data, so one binding serves whichever
 * record is passed in. Each builder fixes the widget class it casts to, so the widget handed over
 * has to be of that class.
 */
#pragma once

#include "panel/core/editorchecks.h"
#include "panel/datefield.h"
#include "panel/fieldspec.h"
#include "panel/gbktext.h"
#include "story/storydata.h"

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <vector>

// A field of the table with its bindings: how it shows a record and what it gives the checks.
template <typename Record, typename Fields> struct PageField {
    FieldSpec spec;
    // Writes to the widget only; the record is const here and changes by some other route than
    // this binding.
    std::function<void(QWidget* field, const Record& record)> show;
    // Fills just the one member of fields it was built for, so a complete set needs read called on
    // each binding in turn.
    std::function<void(const QWidget* field, Fields& fields)> read;
};

// The bindings of the kinds of field, by the record's and the fields' members.
namespace PageFields {

// The kind in the spec picks the widget class: Lines means a QPlainTextEdit, any other kind a
// QLineEdit. The casts are static and unchecked, so the widget must have been created from the
// same spec.
template <typename Record, typename Fields>
PageField<Record, Fields> text(FieldSpec spec, Text64 Record::*stored, std::string Fields::*read)
{
    if (spec.kind == FieldSpec::Kind::Lines) {
        return { spec,
            [stored](QWidget* field, const Record& record) {
                GbkText::showLines(static_cast<QPlainTextEdit*>(field), (record.*stored).view());
            },
            [read](const QWidget* field, Fields& fields) {
                // Text that yields no GBK value is read as an empty string, so the checks see such
                // a field exactly as they see a blank one.
                fields.*read = GbkText::readLines(static_cast<const QPlainTextEdit*>(field))
                                   .value_or(std::string());
            } };
    }
    return { spec,
        [stored](QWidget* field, const Record& record) {
            GbkText::show(static_cast<QLineEdit*>(field), (record.*stored).view());
        },
        [read](const QWidget* field, Fields& fields) {
            fields.*read
                = GbkText::read(static_cast<const QLineEdit*>(field)).value_or(std::string());
        } };
}

// A number typed as text; what is not a number reads as the checks parse it.
template <typename Record, typename Fields>
PageField<Record, Fields> number(FieldSpec spec, int64_t Record::*stored, int64_t Fields::*read)
{
    // Both directions go through text: a stored 120 is shown as "120", and reading hands the
    // line's GBK text to ParseNumberText. Text without a GBK form reaches the parser as an empty
    // string.
    return { spec,
        [stored](QWidget* field, const Record& record) {
            static_cast<QLineEdit*>(field)->setText(QString::number(record.*stored));
        },
        [read](const QWidget* field, Fields& fields) {
            fields.*read = EditorChecks::ParseNumberText(
                GbkText::read(static_cast<const QLineEdit*>(field)).value_or(std::string()));
        } };
}

// A date shown from what the record keeps (a stamp, a span's start or end).
template <typename Record, typename Fields>
PageField<Record, Fields> date(
    FieldSpec spec, std::function<DayTime(const Record&)> stored, DayTime Fields::*read)
{
    // stored is a function instead of a member pointer because the date may have to be computed
    // from the record, as the two span builders below do.
    return { spec,
        [stored](QWidget* field, const Record& record) {
            DateField::show(static_cast<QDateTimeEdit*>(field), stored(record));
        },
        [read](const QWidget* field, Fields& fields) {
            fields.*read = DateField::read(static_cast<const QDateTimeEdit*>(field));
        } };
}

template <typename Record, typename Fields>
PageField<Record, Fields> spanStart(FieldSpec spec, SpanText Record::*span, DayTime Fields::*read)
{
    // The template arguments are spelled out because a lambda does not deduce to the std::function
    // parameter of date.
    return date<Record, Fields>(
        spec, [span](const Record& record) { return (record.*span).Start(); }, read);
}

template <typename Record, typename Fields>
PageField<Record, Fields> spanEnd(FieldSpec spec, SpanText Record::*span, DayTime Fields::*read)
{
    return date<Record, Fields>(
        spec, [span](const Record& record) { return (record.*span).End(); }, read);
}

// The stored names of the members, in list order.
template <typename Record, typename Fields>
PageField<Record, Fields> members(FieldSpec spec, Text64 (Record::*stored)[kMaxMembers],
    int32_t Record::*count, std::vector<std::string> Fields::*read)
{
    return { spec,
        [stored, count](QWidget* field, const Record& record) {
            auto* list = static_cast<QListWidget*>(field);
            list->clear();
            // Two limits apply: the record's own count, and the array size, which keeps a count
            // above kMaxMembers from reading past the array. A count of zero leaves the list
            // empty.
            for (int i = 0; i < record.*count && i < kMaxMembers; ++i) {
                auto* item = new QListWidgetItem;
                GbkText::setItem(item, (record.*stored)[i].view());
                list->addItem(item);
            }
        },
        [read](const QWidget* field, Fields& fields) {
            const auto* list = static_cast<const QListWidget*>(field);
            std::vector<std::string> items;
            // Each row yields one entry even when its text has no GBK form, so entry i always
            // belongs to list row i.
            for (int row = 0; row < list->count(); ++row)
                items.push_back(GbkText::item(list->item(row)).value_or(std::string()));
            fields.*read = std::move(items);
        } };
}

} // namespace PageFields
