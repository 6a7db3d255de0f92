/*
 * Keeps a label before the editor showing the selected chapter's synopsis. A new current item in
 * the tree or a change in the marks runs update(), which takes the selection from the panel and
 * looks the synopsis up by the chapter's key.
 */
#include "panel/synopsispane.h"

#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/outlinemarks.h"
#include "panel/storytree.h"

#include <QBoxLayout>
#include <QPlainTextEdit>

SynopsisPane* SynopsisPane::attach(CStoryDiaBar& panel, OutlineMarks& marks)
{
    QWidget* editor = panel.editor();
    QWidget* holder = editor->parentWidget();
    auto* pane = new SynopsisPane(panel, marks, holder);
    auto* layout = holder ? qobject_cast<QBoxLayout*>(holder->layout()) : nullptr;
    // With the editor at index 1 the pane takes 1 and the editor moves to 2.
    if (layout && layout->indexOf(editor) >= 0)
        layout->insertWidget(layout->indexOf(editor), pane);
    return pane;
}

SynopsisPane::SynopsisPane(CStoryDiaBar& panel, OutlineMarks& marks, QWidget* parent)
    : QLabel(parent)
    , m_panel(panel)
    , m_marks(marks)
{
    setObjectName(QStringLiteral("synopsis"));
    setWordWrap(true);
    // A synopsis containing "<" is shown as typed, not read as markup.
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("color: #555; background: #f4f1e8; padding: 3px;"));
    hide();
    // After the panel's own slot, which puts the chapter into the editor.
    connect(panel.tree(), &QTreeWidget::currentItemChanged, this, &SynopsisPane::update);
    connect(&marks, &OutlineMarks::changed, this, &SynopsisPane::update);
}

// Hides QWidget::update(), which is not virtual, so the repaints setText asks for do not come back
// here.
void SynopsisPane::update()
{
    const int part = m_panel.selectedPart();
    const int chapter = m_panel.selectedChapter();
    const StoryData& block = m_panel.data();
    std::string synopsis;
    if (part >= 0 && part < block.partCount && chapter >= 0
        && chapter < block.parts[part].chapterCount)
        synopsis = m_marks.synopsisOf(block.parts[part].chapters[chapter].key.str());
    setText(QStringLiteral("细纲：") + GbkText::decodeLines(synopsis));
    setVisible(!synopsis.empty());
}
