#pragma once

#include <QFont>
#include <QString>

class QPlainTextEdit;
class QTextEdit;

// How the chapter editor looks, remembered between runs: font family and size, line spacing
// (percent of the line height) and paragraph spacing (pixels below each paragraph, used where
// the editor can show it: the distraction-free writer), and a dark theme for the whole program.
class EditorAppearance {
public:
    static constexpr int kDefaultPointSize = 14;
    static constexpr int kMinPointSize = 8;
    static constexpr int kMaxPointSize = 48;

    static EditorAppearance load();
    void save() const;

    QFont font() const;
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
