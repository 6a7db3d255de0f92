#pragma once

#include <QFont>
#include <QString>

class QPlainTextEdit;
class QTextEdit;

// How the chapter editor looks, remembered between runs: font family and size, line spacing
// (percent of the line height) and paragraph spacing (pixels below each paragraph), and a dark
// theme for the whole program.
class EditorAppearance {
public:
    static constexpr int kDefaultPointSize = 14;
    static constexpr int kMinPointSize = 8;
    static constexpr int kMaxPointSize = 48;

    static EditorAppearance load();
    void save() const;

    QFont font() const;
    // Font, and the spacing where the editor's document has a SpacedTextLayout.
    void applyTo(QPlainTextEdit* editor) const;
    // Font, line and paragraph spacing on every paragraph of a rich editor's document.
    void applyTo(QTextEdit* editor) const;
    // The dark palette (Fusion style) for the whole program, or the style's own light one.
    static void applyTheme(bool dark);

    QString family;
    int pointSize = kDefaultPointSize;
    int lineSpacing = 150;
    int paragraphSpacing = 8;
    bool dark = false;
};
