/*
 * Answers the panel's prompts without any window: text goes to standard error, and each question
 * gets the same result as a cancelled dialog.
 */
#include "panel/printedprompts.h"

#include <QDialog>

#include <cstdio>

void PrintedPrompts::message(QWidget*, const QString& text)
{
    std::fprintf(stderr, "velmora: %s\n", text.toUtf8().constData());
}

bool PrintedPrompts::confirm(QWidget* parent, const QString& text)
{
    // The question is printed first, so the output shows what was declined.
    message(parent, text);
    return false;
}

QString PrintedPrompts::openStoryPath(QWidget*)
{
    return QString();
}

QString PrintedPrompts::saveStoryPath(QWidget*, const QString&)
{
    return QString();
}

QString PrintedPrompts::exportFolder(QWidget*)
{
    return QString();
}

int PrintedPrompts::execDialog(QDialog&)
{
    return QDialog::Rejected;
}
