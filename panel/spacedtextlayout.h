#pragma once

#include <QPlainTextDocumentLayout>

class QPlainTextEdit;

// The plain text editor's layout with line and paragraph spacing, which the plain layout leaves
// out (it ignores a block's line height and margins): every line of a paragraph takes its
// height times the line spacing, and each paragraph has the paragraph spacing below it. Lines
// keep their order and count, so scrolling, the cursor and hits work as in the plain layout.
class SpacedTextLayout : public QPlainTextDocumentLayout {
    Q_OBJECT

public:
    explicit SpacedTextLayout(QTextDocument* document);

    // Gives the editor a new empty document laid out this way; call it before anything connects
    // to the editor's document.
    static SpacedTextLayout* install(QPlainTextEdit* editor);

    // percent: of a line's own height (100: as the plain layout); pixels: below each paragraph.
    void setSpacing(int percent, int pixels);
    int lineSpacing() const { return m_percent; }
    int paragraphSpacing() const { return m_pixels; }

    QRectF blockBoundingRect(const QTextBlock& block) const override;

private:
    qreal spaceLines(const QTextBlock& block) const;

    int m_percent = 100;
    int m_pixels = 0;
};
