#pragma once

#include <QString>

class QDialog;
class QWidget;

// Every modal question the writing panel and its pages put to the user. The panel owns one
// instance; tests install their own to answer without a display of modal boxes.
class PanelPrompts {
public:
    virtual ~PanelPrompts() = default;

    // A plain message box: the application's title, an OK button.
    virtual void message(QWidget* parent, const QString& text);
    // The one OK/Cancel question of the editors; true on OK.
    virtual bool confirm(QWidget* parent, const QString& text);
    // The story file dialogs ("*.db" filter); an empty result means cancelled.
    virtual QString openStoryPath(QWidget* parent);
    virtual QString saveStoryPath(QWidget* parent, const QString& suggestedName);
    // The export folder; empty when the user cancelled.
    virtual QString exportFolder(QWidget* parent);
    // Runs one of the panel's modal dialogs; returns QDialog::Accepted or Rejected.
    virtual int execDialog(QDialog& dialog);

    static QString title();
};
