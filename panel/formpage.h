#pragma once

#include "panel/editorpage.h"
#include "panel/pagefield.h"

#include <QListWidget>

#include <cstring>
#include <vector>

// An editor page whose fields come from a table: it makes them (EditorPage::addField), loads
// the selected record into them and reads them for the checks. The page adds what the table
// does not hold (check boxes, radio buttons, buttons) and says how a record is found.
template <typename Record, typename Fields> class FormPage : public EditorPage {
public:
    using Field = PageField<Record, Fields>;

protected:
    FormPage(CStoryDiaBar& panel, std::vector<Field> table)
        : EditorPage(panel)
        , m_table(std::move(table))
    {
        for (const Field& field : m_table)
            m_fields.push_back(addField(field.spec));
    }

    // The record of the stored name, or nullptr.
    virtual const Record* recordNamed(const std::string& gbkName) const = 0;
    // What the table does not hold, loaded after its fields and read after them.
    virtual void showRest(const Record&) { }
    virtual void readRest(Fields&) const { }

    void loadSelected() override
    {
        if (selectedText(m_pList).isEmpty())
            return;
        const Record* record = recordNamed(selectedGbk(m_pList));
        if (!record)
            return;
        for (std::size_t i = 0; i < m_table.size(); ++i)
            m_table[i].show(m_fields[i], *record);
        showRest(*record);
    }

    Fields readFields() const
    {
        Fields fields;
        for (std::size_t i = 0; i < m_table.size(); ++i)
            m_table[i].read(m_fields[i], fields);
        readRest(fields);
        return fields;
    }

    // The field of the table named name.
    template <typename Widget> Widget* field(const char* name) const
    {
        for (std::size_t i = 0; i < m_table.size(); ++i) {
            if (std::strcmp(m_table[i].spec.name, name) == 0)
                return static_cast<Widget*>(m_fields[i]);
        }
        return nullptr;
    }

private:
    std::vector<Field> m_table;
    std::vector<QWidget*> m_fields;
};
