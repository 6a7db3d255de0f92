/*
 * Shows the story's outline as a table in a dialog, one row for each part followed by its
 * chapters, and writes edited statuses and synopses back when the dialog is accepted. fill()
 * builds the table and, in step with it, m_rows, which holds the values as loaded; store()
 * compares the two row by row and saves only the differences. Both must keep the same row order,
 * as the row number is their only link. Printing takes its text from the table, so edits not yet
 * saved are printed too.
 */
#include "panel/outlineview.h"

#include "panel/core/livecount.h"
#include "panel/core/storynotes.h"
#include "panel/core/writingsettings.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/outlinemarks.h"
#include "panel/panelprompts.h"
#include "story/spantext.h"
#include "story/story.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QString dateOf(const StampText& stamp)
{
    int year, month, day, hour, minute, second;
    // A stamp that does not parse shows as a dash. The time of day is read as well but left out of
    // the result.
    if (!SpanText::ParseStamp(stamp).ToFields(year, month, day, hour, minute, second))
        return QStringLiteral("—");
    return QString::asprintf("%04d-%02d-%02d", year, month, day);
}

QString spanOf(const SpanText& span)
{
    return dateOf(span.start) + QStringLiteral(" 至 ") + dateOf(span.end);
}

QTableWidgetItem* fixed(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Takes away only the editable flag; the cell can still be selected.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

OutlineView::OutlineView(CStoryDiaBar& panel)
    : QDialog(&panel)
    , m_panel(panel)
    , m_pTable(new QTableWidget(this))
{
    setObjectName(QStringLiteral("outlineView"));
    setWindowTitle(QStringLiteral("章节大纲"));
    m_pTable->setObjectName(QStringLiteral("outline"));
    m_pTable->setAccessibleName(QStringLiteral("章节大纲"));
    m_pTable->setColumnCount(Columns);
    m_pTable->setHorizontalHeaderLabels({ QStringLiteral("章节"), QStringLiteral("状态"),
        QStringLiteral("细纲"), QStringLiteral("字数"), QStringLiteral("时间") });
    m_pTable->horizontalHeader()->setSectionResizeMode(ColumnSynopsis, QHeaderView::Stretch);
    // Needs the columns set above, since fill() places its items by column.
    fill();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The action role leaves the dialog open: a click neither accepts nor rejects it.
    QPushButton* print = buttons->addButton(QStringLiteral("打印…"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("print"));
    connect(print, &QPushButton::clicked, this, &OutlineView::printWithDialog);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTable);
    layout->addWidget(buttons);
    resize(760, 480);
}

// Each insertRow() is paired with one push to m_rows, parts included. A new kind of row must do
// both, or store() would save a chapter's edits under another chapter's key.
void OutlineView::fill()
{
    CStory& story = m_panel.story();
    const StoryData& block = story.Data();
    StoryNotes notes(story.Path(), true);
    const bool spaces = WritingSettings::CountFullWidthSpaces();
    for (int p = 0; p < block.partCount; ++p) {
        const StoryPart& part = block.parts[p];
        // Chapter -1 marks a part's row, which store() passes over.
        m_rows.push_back({ p, -1, {}, 0, {}, {} });
        long long partCount = 0;
        // The part's row is inserted before its chapters but filled after them, when the total is
        // known: chapters of 1200 and 800 give 2000. Later rows are added at the end, so this
        // number stays valid.
        const int partRow = m_pTable->rowCount();
        m_pTable->insertRow(partRow);
        for (int c = 0; c < part.chapterCount; ++c) {
            const StoryChapter& chapter = part.chapters[c];
            // Made anew for each chapter, so one without a record, or a story without a path,
            // shows the defaults and not the values of the chapter before.
            StoryNotes::Outline outline;
            if (!story.Path().empty())
                notes.GetOutline(chapter.key.view(), outline);
            std::string text;
            story.LoadChapterText(chapter.key.view(), text);
            const long long count = LiveCount::Count(text, spaces);
            partCount += count;
            // The note has no column; the row carries it so that store() can write it back with a
            // changed status or synopsis.
            m_rows.push_back(
                { p, c, chapter.key.str(), outline.status, outline.synopsis, outline.note });
            const int row = m_pTable->rowCount();
            m_pTable->insertRow(row);
            m_pTable->setItem(row, ColumnName,
                fixed(QStringLiteral("    ") + GbkText::decodeField(chapter.name)));
            auto* status = new QComboBox(m_pTable);
            status->setObjectName(QStringLiteral("status"));
            status->setAccessibleName(QStringLiteral("状态"));
            for (int s = 0; s < StoryNotes::kStatusCount; ++s)
                status->addItem(
                    QString::fromUtf8(StoryNotes::StatusWord(static_cast<StoryNotes::Status>(s))));
            // The entries were added in the order of the status numbers, so an index is the status
            // itself; store() relies on this when it casts the index back.
            status->setCurrentIndex(outline.status);
            m_pTable->setCellWidget(row, ColumnStatus, status);
            m_pTable->setItem(
                row, ColumnSynopsis, new QTableWidgetItem(GbkText::decodeLines(outline.synopsis)));
            m_pTable->setItem(row, ColumnCount, fixed(QString::number(count)));
            m_pTable->setItem(row, ColumnSpan, fixed(spanOf(chapter.span)));
        }
        QTableWidgetItem* name = fixed(GbkText::decodeField(part.name));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        m_pTable->setItem(partRow, ColumnName, name);
        // The blank items are needed: a cell of a QTableWidget without an item can still be
        // edited. The status cell also gets no combo box here, which toHtml() allows for.
        m_pTable->setItem(partRow, ColumnStatus, fixed(QString()));
        m_pTable->setItem(partRow, ColumnSynopsis, fixed(QString()));
        m_pTable->setItem(partRow, ColumnCount, fixed(QString::number(partCount)));
        m_pTable->setItem(partRow, ColumnSpan, fixed(spanOf(part.span)));
    }
}

// Returns true when everything is saved or nothing was changed, and false after telling the user
// why not.
bool OutlineView::store()
{
    // Changes are gathered first and applied in one call, so a synopsis that cannot be encoded in
    // a late row stops the save before anything has been written.
    std::vector<StoryNotes::Record> changes;
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row) {
        const Row& was = m_rows[static_cast<std::size_t>(row)];
        if (was.chapter < 0)
            continue;
        const auto* status = qobject_cast<QComboBox*>(m_pTable->cellWidget(row, ColumnStatus));
        const QTableWidgetItem* synopsis = m_pTable->item(row, ColumnSynopsis);
        const std::optional<std::string> text = GbkText::encodeLines(synopsis->text());
        if (!text) {
            m_panel.prompts().message(
                this, GbkText::unencodableSaveMessage(GbkText::unencodable(synopsis->text())));
            return false;
        }
        // An unchanged synopsis keeps its stored bytes (its line breaks as they were).
        const bool sameText = GbkText::decodeLines(was.synopsis) == synopsis->text();
        // Only touched rows are saved. If just the status changed, the row is still written, but
        // with the synopsis bytes it was loaded with.
        if (status->currentIndex() == was.status && sameText)
            continue;
        StoryNotes::Outline outline;
        outline.status = static_cast<StoryNotes::Status>(status->currentIndex());
        outline.synopsis = sameText ? was.synopsis : *text;
        outline.note = was.note;
        // An outline for which empty() holds is passed on as an empty value instead of an encoded
        // one.
        changes.push_back({ StoryNotes::OutlineKey(was.key),
            outline.empty() ? std::string() : StoryNotes::OutlineValue(outline) });
    }
    if (changes.empty())
        return true;
    StoryNotes notes(m_panel.story().Path());
    // Without a path there is no place to save to; that test comes first, so Apply() is not called
    // then. Its result 0 means success.
    if (m_panel.story().Path().empty() || notes.Apply(changes) != 0) {
        m_panel.prompts().message(this,
            QStringLiteral("无法保存章节大纲到“%1”").arg(QString::fromStdString(notes.Path())));
        return false;
    }
    return true;
}

QString OutlineView::toHtml() const
{
    QString html = QStringLiteral("<h2>%1 章节大纲</h2><table border=\"1\" cellspacing=\"0\" "
                                  "cellpadding=\"3\"><tr><th>章节</th><th>状态</th><th>细纲</th>"
                                  "<th>字数</th><th>时间</th></tr>")
                       .arg(GbkText::decodeField(m_panel.data().title).toHtmlEscaped());
    for (int row = 0; row < m_pTable->rowCount(); ++row) {
        // Null for a part's row, where the status column is then left blank.
        const auto* status = qobject_cast<QComboBox*>(m_pTable->cellWidget(row, ColumnStatus));
        const auto cell = [&](int column) {
            const QTableWidgetItem* item = m_pTable->item(row, column);
            // Escaping comes before the line breaks are replaced; the other way round, the
            // inserted break tags would be escaped and printed as text.
            return item
                ? item->text().toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"))
                : QString();
        };
        // All five texts go into a single arg() call, which replaces the places in one pass. With
        // chained calls, a "%3" typed into a chapter name or synopsis would be taken for a place
        // to fill.
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>")
                    .arg(cell(ColumnName), status ? status->currentText() : QString(),
                        cell(ColumnSynopsis), cell(ColumnCount), cell(ColumnSpan));
    }
    return html + QStringLiteral("</table>");
}

void OutlineView::print(QPrinter& printer) const
{
    QTextDocument document;
    document.setHtml(toHtml());
    document.print(&printer);
}

void OutlineView::printWithDialog()
{
    // The dialog writes the user's choices into this printer, so it is declared first and outlives
    // the dialog.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (m_panel.prompts().execDialog(dialog) == QDialog::Accepted)
        print(printer);
}

void OutlineView::open(CStoryDiaBar& panel, OutlineMarks& marks)
{
    OutlineView view(panel);
    // The test runs left to right, so cancelling skips store(). The tree is marked again only
    // after a store that succeeded, because refresh() reads the saved records and not this table.
    if (panel.prompts().execDialog(view) == QDialog::Accepted && view.store())
        marks.refresh();
}
