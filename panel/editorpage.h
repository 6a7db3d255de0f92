#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

#include "panel/core/pagemessage.h"
#include "story/spantext.h"
#include "story/text64.h"

class CStoryDiaBar;
class EditorChecks;
struct FieldSpec;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// What the place, people, organisation and event pages share: the panel they work for, the
// list of records on the left, message boxes, and the grid of fields that each page declares
// in a table (FieldSpec, FormPage) beside its own check boxes and buttons.
class EditorPage : public QWidget {
    Q_OBJECT

public:
    explicit EditorPage(CStoryDiaBar& panel);
    ~EditorPage() override;

    QListWidget* list() const { return m_pList; }

    // Refills the list with names and selects the first one (which loads it).
    void fillList(const QStringList& names);
    // The same with the stored names (GBK), which the items keep.
    void fillList(const std::vector<std::string>& gbkNames);
    // Selects every item whose text equals name exactly; the others lose their selection.
    void selectByName(const QString& name);
    // Loads the selected record again.
    void reload() { loadSelected(); }

protected:
    // Loads the record of the selected item into the fields.
    virtual void loadSelected() = 0;

    void message(const QString& text);
    // Shows the refusal of a checked operation; true when it changed the story.
    bool accepted(const EditorChecks& checks, PageMessage result);
    // The pick dialog for kind "space", "role" or "group"; true when a name was picked.
    bool pick(const QString& kind, QString& name, int& index);
    // Before a member joins an owner whose span does not meet its life: the question.
    bool lifeOverlapsOrConfirmed(const SpanText& owner, const SpanText& life);
    // Before a removal: asks whether to remove, naming what goes with it (question, UTF-8; an
    // empty question asks nothing). True to go on.
    bool removalConfirmed(const std::string& question);
    // Deletes the item at row; afterwards nothing is selected.
    static void removeRow(QListWidget* list, int row);
    // GBK form of a field: its stored bytes while unedited (see GbkText::show). A field holding a
    // character GBK cannot hold gives ""; check encodable() first.
    static std::string gbk(const QLineEdit* edit);
    // The stored name of the selected item of list, or "" when none.
    static std::string selectedGbk(const QListWidget* list);
    // True when every field and list of the page can be stored; else says which characters
    // cannot and returns false (the fields stay as they are, nothing is stored).
    bool encodable();
    // Position of the selected item of list, or -1.
    static int selectedRow(const QListWidget* list);
    static QString selectedText(const QListWidget* list);
    static QStringList itemTexts(const QListWidget* list);
    static bool listHolds(const QListWidget* list, const QString& text);
    // Appends text to the list and makes it the one selected item.
    static void appendAndSelect(QListWidget* list, const QString& text);
    // The same with the stored name of a field.
    static void appendAndSelect(QListWidget* list, const QLineEdit* name);
    // Appends a stored name to a member list.
    static void addStoredItem(QListWidget* list, const Text64& name);

    // The caption of field: it names the field for screen readers and is linked to it as its
    // label. A caption broken over two lines names the field on one.
    QLabel* fieldLabel(const char* text, QWidget* field = nullptr);
    // Makes the field spec declares, guarded to its byte limit, with its caption and unit, in
    // its place in the grid.
    QWidget* addField(const FieldSpec& spec);
    // The grid of the fields; column 0 holds the captions.
    QGridLayout* grid() const { return m_pGrid; }
    // Puts add, remove and save in one row under the fields, spanning columns, and the record
    // list to the left of the fields.
    void layOutPage(
        int buttonRow, int columns, QPushButton* add, QPushButton* remove, QPushButton* save);
    QPushButton* button(const QString& caption, const char* name);

    CStoryDiaBar& m_panel;
    QListWidget* m_pList;

private:
    QWidget* makeField(const FieldSpec& spec);

    QGridLayout* m_pGrid;
};
