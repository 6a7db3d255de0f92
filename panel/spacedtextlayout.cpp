#include "panel/spacedtextlayout.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

SpacedTextLayout::SpacedTextLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document)
{
}

SpacedTextLayout* SpacedTextLayout::install(QPlainTextEdit* editor)
{
    auto* document = new QTextDocument(editor);
    auto* layout = new SpacedTextLayout(document);
    document->setDocumentLayout(layout);
    editor->setDocument(document);
    return layout;
}

void SpacedTextLayout::setSpacing(int percent, int pixels)
{
    percent = std::max(percent, 100);
    pixels = std::max(pixels, 0);
    if (percent == m_percent && pixels == m_pixels)
        return;
    m_percent = percent;
    m_pixels = pixels;
    emit documentSizeChanged(documentSize());
    requestUpdate();
}

// Moves the block's lines apart (the plain layout stacks them at their own heights) and returns
// the room the last line gains below it. Runs on every query: the plain layout lays a block out
// anew whenever it changes, which stacks its lines again.
qreal SpacedTextLayout::spaceLines(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    const qreal factor = m_percent / 100.0;
    qreal y = layout->lineCount() > 0 ? layout->lineAt(0).y() : 0;
    qreal last = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        if (line.y() != y)
            line.setPosition(QPointF(line.x(), y));
        last = line.height() * (factor - 1);
        y += line.height() * factor;
    }
    return last;
}

QRectF SpacedTextLayout::blockBoundingRect(const QTextBlock& block) const
{
    // The plain layout lays the block out first when it has no lines yet.
    QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (!block.isValid() || !block.isVisible() || (m_percent == 100 && m_pixels == 0))
        return rect;
    const qreal below = spaceLines(block);
    rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    rect.setHeight(rect.height() + below + m_pixels);
    return rect;
}
