#pragma once

#include "panel/panelprompts.h"

// The panel's prompts for a run that nobody watches (a screenshot from the command line): each
// message goes to standard error instead of a modal box that would wait for ever, every question
// is answered with Cancel and no dialog is shown.
class PrintedPrompts : public PanelPrompts {
public:
    void message(QWidget* parent, const QString& text) override;
    bool confirm(QWidget* parent, const QString& text) override;
    QString openStoryPath(QWidget* parent) override;
    QString saveStoryPath(QWidget* parent, const QString& suggestedName) override;
    QString exportFolder(QWidget* parent) override;
    int execDialog(QDialog& dialog) override;
};
