/*
 * Collects the settings for a new story in a dialog. The constructor fills the fields with
 * starting values, and OK runs accept, which closes the dialog only when both chapter numbers
 * parse. The caller then reads answers, which converts the texts to GBK and the dates to DayTime.
 * That order matters, because answers does not look at whether the numbers parsed.
 */
#include "panel/cdiastorynew.h"

#include "panel/datefield.h"
#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace {

// A widget can stand in only one grid cell, so each required row gets a label of its own, which
// the parent deletes.
QLabel* requiredMark(QWidget* parent)
{
    return new QLabel(QStringLiteral("*"), parent);
}

// Gives false for an empty field, for "3.5" or for a number too large for int, and toInt then
// leaves 0 in value. " 12 " gives 12.
bool readInteger(const QLineEdit* edit, int& value)
{
    bool ok = false;
    value = edit->text().trimmed().toInt(&ok);
    return ok;
}

} // namespace

CDiaStoryNew::CDiaStoryNew(PanelPrompts& prompts, QWidget* parent)
    : QDialog(parent)
    , m_prompts(prompts)
{
    setWindowTitle(QStringLiteral(" 新建"));
    // Handed to the guard of each text field, so what a guard reports is shown as a message over
    // this dialog.
    const auto refuse = [this](const QString& text) { m_prompts.message(this, text); };

    // The hints are the fields' real text, not placeholders: text() returns them until the user
    // types something else.
    m_pWork = new QLineEdit(QStringLiteral("必填"), this);
    m_pPlace = new QLineEdit(QStringLiteral("必填，最大地域名"), this);
    m_pLead = new QLineEdit(QStringLiteral("必填"), this);
    for (QLineEdit* edit : { m_pWork, m_pPlace, m_pLead })
        guardField(edit, refuse);

    m_pStart = DateField::create(this);
    m_pEnd = DateField::create(this);
    DateField::show(m_pStart, DayTime::Today());
    DateField::show(m_pEnd, DayTime::Today() + 1095.0);

    m_pMale = new QRadioButton(QStringLiteral("男"), this);
    m_pFemale = new QRadioButton(QStringLiteral("女"), this);
    m_pMale->setChecked(true);
    // Radio buttons with the same parent exclude one another by default. All four belong to this
    // dialog, so without two separate groups choosing a numbering would clear the choice of sex.
    auto* sexGroup = new QButtonGroup(this);
    sexGroup->addButton(m_pMale);
    sexGroup->addButton(m_pFemale);

    m_pParts = new QLineEdit(QStringLiteral("3"), this);
    m_pChapters = new QLineEdit(QStringLiteral("1024"), this);

    m_pRelative = new QRadioButton(QStringLiteral("相对序号"), this);
    m_pAbsolute = new QRadioButton(QStringLiteral("绝对序号"), this);
    m_pRelative->setChecked(true);
    auto* numberingGroup = new QButtonGroup(this);
    numberingGroup->addButton(m_pRelative);
    numberingGroup->addButton(m_pAbsolute);

    // The captions stand beside the fields; a screen reader gets them as names.
    const std::pair<QWidget*, const char*> names[] = { { m_pWork, "作品名称" },
        { m_pPlace, "地点名称" }, { m_pStart, "开始时间" }, { m_pEnd, "结束时间" },
        { m_pLead, "主角名称" }, { m_pParts, "部数" }, { m_pChapters, "每部章数" } };
    for (const auto& [field, name] : names)
        field->setAccessibleName(QString::fromUtf8(name));

    // Created without a parent; addLayout below hands it to the dialog's main layout, which then
    // owns it.
    auto* grid = new QGridLayout;
    // Counts up with row++ on the last item of each row, so the calls before it share one row
    // number. A widget added at the end of a row must take over the increment.
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("作品名称"), this), row, 0);
    grid->addWidget(m_pWork, row, 1, 1, 3);
    grid->addWidget(requiredMark(this), row++, 4);
    grid->addWidget(new QLabel(QStringLiteral("地点名称"), this), row, 0);
    grid->addWidget(m_pPlace, row, 1, 1, 3);
    grid->addWidget(requiredMark(this), row++, 4);
    grid->addWidget(new QLabel(QStringLiteral("时间信息"), this), row, 0);
    grid->addWidget(m_pStart, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("-----"), this), row, 2);
    grid->addWidget(m_pEnd, row++, 3);
    grid->addWidget(new QLabel(QStringLiteral("主角名称"), this), row, 0);
    grid->addWidget(m_pLead, row, 1);
    grid->addWidget(m_pMale, row, 2);
    grid->addWidget(m_pFemale, row, 3);
    grid->addWidget(requiredMark(this), row++, 4);

    auto* chapters = new QHBoxLayout;
    chapters->addWidget(m_pParts);
    chapters->addWidget(new QLabel(QStringLiteral("部"), this));
    chapters->addWidget(m_pChapters);
    chapters->addWidget(new QLabel(QStringLiteral("章/部"), this));
    grid->addWidget(new QLabel(QStringLiteral("章节信息"), this), row, 0);
    grid->addLayout(chapters, row++, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("章节序号"), this), row, 0);
    grid->addWidget(m_pRelative, row, 1);
    grid->addWidget(m_pAbsolute, row++, 2);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // OK goes through the override below, which can refuse; Cancel closes without checking
    // anything.
    connect(buttons, &QDialogButtonBox::accepted, this, &CDiaStoryNew::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDiaStoryNew::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

// Tests the number of parts, then the chapters per part, and stops at the first that is not an
// integer. Returning before QDialog::accept keeps the dialog open, with the bad text selected so
// that typing replaces it.
void CDiaStoryNew::accept()
{
    int value = 0;
    for (QLineEdit* edit : { m_pParts, m_pChapters }) {
        if (!readInteger(edit, value)) {
            m_prompts.message(this, QStringLiteral("请输入一个整数。"));
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    QDialog::accept();
}

// A text that cannot be encoded becomes an empty string here, not an error. The numbers are parsed
// again from the fields; accept has already tested them, so the results of readInteger are
// ignored.
NewStoryAnswers CDiaStoryNew::answers() const
{
    NewStoryAnswers answers;
    answers.title = GbkText::encode(m_pWork->text()).value_or(std::string());
    answers.place = GbkText::encode(m_pPlace->text()).value_or(std::string());
    answers.start = DateField::read(m_pStart);
    answers.end = DateField::read(m_pEnd);
    answers.lead = GbkText::encode(m_pLead->text()).value_or(std::string());
    answers.male = m_pMale->isChecked();
    readInteger(m_pParts, answers.parts);
    readInteger(m_pChapters, answers.chaptersPerPart);
    answers.relativeNumbering = m_pRelative->isChecked();
    return answers;
}
