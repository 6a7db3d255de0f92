/*
 * Loads and saves the editor's font, spacing and theme settings, and applies them to editors and
 * to the whole application. The two applyTo overloads reach the same spacing by different means, a
 * custom layout for plain text and block formats for rich text.
 */
#include "panel/editorappearance.h"

#include "commands/programsettings.h"
#include "panel/spacedtextlayout.h"

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

EditorAppearance EditorAppearance::load()
{
    ProgramSettings settings;
    EditorAppearance appearance;
    appearance.family = settings.value(QStringLiteral("editor/fontFamily")).toString();
    appearance.pointSize
        = std::clamp(settings.value(QStringLiteral("editor/fontSize"), kDefaultPointSize).toInt(),
            kMinPointSize, kMaxPointSize);
    // Out-of-range settings are pulled to the nearest limit, so 500 becomes 300. Text that is not
    // a number converts to 0 and ends at 100, not at the default of 150, which applies only when
    // the key is absent.
    appearance.lineSpacing
        = std::clamp(settings.value(QStringLiteral("editor/lineSpacing"), 150).toInt(), 100, 300);
    appearance.paragraphSpacing
        = std::clamp(settings.value(QStringLiteral("editor/paragraphSpacing"), 8).toInt(), 0, 60);
    appearance.dark = settings.value(QStringLiteral("appearance/dark"), false).toBool();
    return appearance;
}

void EditorAppearance::save() const
{
    ProgramSettings settings;
    settings.setValue(QStringLiteral("editor/fontFamily"), family);
    settings.setValue(QStringLiteral("editor/fontSize"), pointSize);
    settings.setValue(QStringLiteral("editor/lineSpacing"), lineSpacing);
    settings.setValue(QStringLiteral("editor/paragraphSpacing"), paragraphSpacing);
    settings.setValue(QStringLiteral("appearance/dark"), dark);
}

QFont EditorAppearance::font() const
{
    QFont font = QApplication::font();
    // An empty family keeps that of the application font.
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSize(pointSize);
    return font;
}

void EditorAppearance::applyTo(QPlainTextEdit* editor) const
{
    editor->setFont(font());
    // With any other document layout the cast gives null, and only the font is applied.
    if (auto* layout = qobject_cast<SpacedTextLayout*>(editor->document()->documentLayout()))
        layout->setSpacing(lineSpacing, paragraphSpacing);
}

// Formats the blocks present now, so text put in later by replacing the document needs another
// call.
void EditorAppearance::applyTo(QTextEdit* editor) const
{
    editor->setFont(font());
    QTextBlockFormat format;
    // The value is a percentage: 150 gives one and a half times the normal line height.
    format.setLineHeight(lineSpacing, QTextBlockFormat::ProportionalHeight);
    format.setBottomMargin(paragraphSpacing);
    QTextCursor cursor(editor->document());
    cursor.select(QTextCursor::Document);
    // Merging changes just these two properties and keeps the blocks' other formatting, such as
    // alignment.
    cursor.mergeBlockFormat(format);
}

void EditorAppearance::applyTheme(bool dark)
{
    if (!dark) {
        // Only the palette is reset; a style set by an earlier dark call stays in use.
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    // Fusion draws its controls from the palette, which native styles may partly ignore.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 30);
    const QColor text(220, 220, 220);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, window);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(110, 170, 255));
    palette.setColor(QPalette::Highlight, QColor(60, 110, 180));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    // Must follow the calls above: setColor without a group sets every group, and would overwrite
    // these disabled greys.
    for (const QPalette::ColorRole role :
        { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    QApplication::setPalette(palette);
}
