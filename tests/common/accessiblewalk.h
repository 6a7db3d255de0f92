#pragma once

#include "commands/apptitle.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QWidget>

// Walks an accessibility tree as a screen reader does and notes what it could not read: controls
// the keyboard reaches that have no name, and names or descriptions in English (Qt's own
// untranslated texts: "Close", "Scroll Left"). Web pages are not walked into.
class AccessibleWalk {
public:
    void walk(QWidget* root) { walk(QAccessible::queryAccessibleInterface(root), QString(), 0); }
    void walk(QAccessibleInterface* node) { walk(node, QString(), 0); }

    QStringList unnamed;
    QStringList english;
    int focusable = 0;

private:
    static QString describe(QAccessibleInterface* node)
    {
        QString what = QString::number(int(node->role()), 16);
        if (const QObject* object = node->object())
            what += QStringLiteral(" %1 '%2'")
                        .arg(QString::fromLatin1(object->metaObject()->className()))
                        .arg(object->objectName());
        return what;
    }

    // A word of Latin letters, besides the maker's name and addresses.
    static bool soundsEnglish(QString text)
    {
        static const QRegularExpression addresses(QStringLiteral("\\S+(://|@)\\S+"));
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
        text.remove(addresses).remove(appTitle()).remove(QStringLiteral("Velmora"));
        return word.match(text).hasMatch();
    }

    void walk(QAccessibleInterface* node, const QString& path, int depth)
    {
        if (!node || !node->isValid() || depth > 40)
            return;
        const QString here = path + QStringLiteral(" > ") + describe(node);
        const QString name = node->text(QAccessible::Name);
        if (node->state().focusable) {
            ++focusable;
            if (name.trimmed().isEmpty())
                unnamed << here;
        }
        // The application's own name and windows nobody can see are not read out.
        const bool heard = node->role() != QAccessible::Application && !node->state().invisible;
        for (const QString& text : { name, node->text(QAccessible::Description) }) {
            if (heard && soundsEnglish(text))
                english << here + QStringLiteral(": ") + text;
        }
        if (node->role() == QAccessible::WebDocument)
            return;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), here, depth + 1);
    }
};
