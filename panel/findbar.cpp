/*
 * Searches the editor's document for the text in the find field, marks and counts the hits, and
 * replaces them after a preview. Typing, the check boxes and edits of the chapter lead to
 * highlight, which collects the hits afresh through allHits. Moving between hits is separate: step
 * searches from the editor's own text cursor and selects what it finds, so the editor's selection
 * is the current hit. replaceAll also collects its hits anew and changes only those ticked in the
 * preview.
 */
#include "panel/findbar.h"

#include "panel/replacepreview.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

namespace {

// Hits beyond this are not marked, so that a one-letter search in a long chapter stays quick.
constexpr int kMaxMarked = 5000;

QToolButton* barButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setAutoRaise(true);
    return button;
}

} // namespace

FindBar::FindBar(QPlainTextEdit* editor, std::function<int(QDialog&)> runPreview, QWidget* parent)
    : QWidget(parent)
    , m_pEditor(editor)
    , m_runPreview(std::move(runPreview))
{
    setObjectName(QStringLiteral("findBar"));
    m_pFind = new QLineEdit(this);
    m_pFind->setObjectName(QStringLiteral("find"));
    m_pFind->setPlaceholderText(QStringLiteral("查找"));
    m_pFind->setAccessibleName(QStringLiteral("查找"));
    m_pReplace = new QLineEdit(this);
    m_pReplace->setObjectName(QStringLiteral("replace"));
    m_pReplace->setPlaceholderText(QStringLiteral("替换为"));
    m_pReplace->setAccessibleName(QStringLiteral("替换为"));
    m_pMatchCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_pMatchCase->setObjectName(QStringLiteral("matchCase"));
    m_pWholeWord = new QCheckBox(QStringLiteral("全字匹配"), this);
    m_pWholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_pCount = new QLabel(this);
    m_pCount->setObjectName(QStringLiteral("count"));
    auto* previous = barButton(QStringLiteral("上一个"), "previous", this);
    auto* next = barButton(QStringLiteral("下一个"), "next", this);
    auto* replaceAllButton = barButton(QStringLiteral("全部替换…"), "replaceAll", this);
    auto* close = barButton(QStringLiteral("×"), "close", this);
    close->setAccessibleName(QStringLiteral("关闭查找"));

    connect(m_pFind, &QLineEdit::textChanged, this, [this] {
        // Incremental: look again from the start of the current hit.
        QTextCursor cursor = m_pEditor->textCursor();
        // A search starts behind a selection, so the cursor is first set back to its start. With
        // "ca" selected at 10 to 12, typing "cat" searches from 10 and finds the same word; from
        // 12 it would be skipped.
        cursor.setPosition(cursor.selectionStart());
        m_pEditor->setTextCursor(cursor);
        highlight();
        step(false);
    });
    connect(m_pFind, &QLineEdit::returnPressed, this, &FindBar::findNext);
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(replaceAllButton, &QToolButton::clicked, this, &FindBar::replaceAll);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        m_pEditor->setExtraSelections({});
        m_pEditor->setFocus();
    });
    // A changed option renews marks and count only; the selection moves at the next step.
    for (QCheckBox* box : { m_pMatchCase, m_pWholeWord })
        connect(box, &QCheckBox::toggled, this, &FindBar::highlight);
    // While the bar is hidden, edits cost no search; activate brings the marks up to date when it
    // is shown again.
    connect(m_pEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (isVisible())
            highlight();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pFind, 2);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(m_pCount);
    layout->addWidget(m_pMatchCase);
    layout->addWidget(m_pWholeWord);
    layout->addWidget(m_pReplace, 1);
    layout->addWidget(replaceAllButton);
    layout->addWidget(close);
    hide();
}

void FindBar::activate()
{
    const QString selected = m_pEditor->textCursor().selectedText();
    // A selection over several paragraphs contains the paragraph separator and is not taken over,
    // because a hit lies within one paragraph. The last search text then stays.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_pFind->setText(selected);
    show();
    m_pFind->setFocus();
    m_pFind->selectAll();
    // Needed although setText may already have marked the hits: with unchanged text no textChanged
    // is emitted, and closing the bar had removed the marks.
    highlight();
}

QTextDocument::FindFlags FindBar::flags() const
{
    QTextDocument::FindFlags flags;
    if (m_pMatchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (m_pWholeWord->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

// The hits in document order, without overlaps, since each search starts behind the hit before:
// "aa" in "aaaa" gives 0 to 2 and 2 to 4. Empty search text gives none.
QList<QTextCursor> FindBar::allHits() const
{
    QList<QTextCursor> hits;
    const QString text = m_pFind->text();
    if (text.isEmpty())
        return hits;
    QTextDocument* document = m_pEditor->document();
    QTextCursor cursor(document);
    while (true) {
        cursor = document->find(text, cursor, flags());
        if (cursor.isNull())
            break;
        hits << cursor;
    }
    return hits;
}

void FindBar::highlight()
{
    const QList<QTextCursor> hits = allHits();
    m_hits = static_cast<int>(hits.size());
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(QColor(255, 230, 120));
    // The limit holds for the marks, not the count: with 6000 hits, 5000 are marked and the label
    // still says 6000.
    for (int i = 0; i < hits.size() && i < kMaxMarked; ++i)
        marks << QTextEdit::ExtraSelection { hits[i], format };
    m_pEditor->setExtraSelections(marks);
    m_pCount->setText(m_pFind->text().isEmpty() ? QString() : QStringLiteral("%1处").arg(m_hits));
    QPalette palette = m_pFind->palette();
    // The field turns reddish only when there is a text and it has no hit; an empty field is not a
    // failed search.
    palette.setColor(QPalette::Base,
        m_hits == 0 && !m_pFind->text().isEmpty() ? QColor(255, 200, 200) : QColor(Qt::white));
    m_pFind->setPalette(palette);
}

void FindBar::step(bool backward)
{
    const QString text = m_pFind->text();
    if (text.isEmpty())
        return;
    // The local variable hides the method of the same name, hence this->.
    QTextDocument::FindFlags flags = this->flags();
    if (backward)
        flags |= QTextDocument::FindBackward;
    QTextDocument* document = m_pEditor->document();
    // From a selected hit the search goes on behind it, or before it when backward, so repeated
    // steps do not stay on one hit.
    QTextCursor found = document->find(text, m_pEditor->textCursor(), flags);
    if (found.isNull()) {
        // Wrap around.
        QTextCursor start(document);
        if (backward)
            start.movePosition(QTextCursor::End);
        found = document->find(text, start, flags);
    }
    // If the second search from the far end finds nothing either, the cursor and the selection
    // stay where they are.
    if (!found.isNull())
        m_pEditor->setTextCursor(found);
}

void FindBar::findNext()
{
    step(false);
}

void FindBar::findPrevious()
{
    step(true);
}

// Returns 0 without touching the chapter when there is no hit, the editor is read-only or the
// preview is not accepted.
int FindBar::replaceAll()
{
    const QList<QTextCursor> hits = allHits();
    if (hits.isEmpty() || m_pEditor->isReadOnly())
        return 0;
    const QString replacement = m_pReplace->text();
    std::vector<ReplacePreview::Row> rows;
    for (const QTextCursor& hit : hits) {
        const QTextBlock block = hit.block();
        // Hits count from the start of the document, the preview line from the start of its
        // paragraph: a hit at 105 to 107 in a paragraph starting at 100 gives at 5 and length 2.
        const int at = hit.selectionStart() - block.position();
        const int length = hit.selectionEnd() - hit.selectionStart();
        const QString line = block.text();
        // Each row shows its own replacement alone, so two hits in one line give two rows with
        // different results. Line numbers start at 1, block numbers at 0.
        QString after = line;
        after.replace(at, length, replacement);
        rows.push_back({ QStringLiteral("本章"), block.blockNumber() + 1, line, after });
    }
    ReplacePreview preview(rows, this);
    if (m_runPreview(preview) != QDialog::Accepted)
        return 0;
    // Matched to hits by index, so the loop above must add exactly one row for each hit, in the
    // same order.
    const std::vector<bool> ticked = preview.ticked();
    // This cursor changes no text itself; its edit block covers the whole document, so the
    // insertions made through the hits' cursors become one undo step.
    QTextCursor edit(m_pEditor->document());
    edit.beginEditBlock();
    int replaced = 0;
    // From the end, so that the positions of the hits before stay valid.
    for (int i = static_cast<int>(hits.size()) - 1; i >= 0; --i) {
        if (!ticked[static_cast<std::size_t>(i)])
            continue;
        QTextCursor hit = hits[i];
        // Inserting over a cursor's selection replaces the selected text, here the hit.
        hit.insertText(replacement);
        ++replaced;
    }
    edit.endEditBlock();
    // Called directly because the textChanged handler skips a hidden bar, and hitCount should be
    // right then too.
    highlight();
    return replaced;
}

// Keys the child fields do not use, such as Escape in a line edit, arrive here. Escape closes the
// bar as its close button does; other keys go on to the base class.
void FindBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        m_pEditor->setExtraSelections({});
        m_pEditor->setFocus();
        return;
    }
    QWidget::keyPressEvent(event);
}
