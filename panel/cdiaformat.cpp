/*
 * Previews what one-key formatting would do to a chapter, before anything is applied. The
 * constructor compares the two texts once, and the resulting segments feed both the totals in the
 * label and the coloured view. The dialog changes no text itself; the choice is known only from
 * its accepted or rejected result.
 */
#include "panel/cdiaformat.h"

#include "panel/core/textdiff.h"
#include "panel/diffhtml.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

CDiaFormat::CDiaFormat(const QString& chapterName, const std::string& before,
    const std::string& after, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("formatDialog"));
    setWindowTitle(QStringLiteral("一键排版：%1").arg(chapterName));
    resize(760, 520);
    // The order of the arguments sets the colours: text found only in before counts as removed,
    // text found only in after as added.
    const auto segments = TextDiff::CompareUtf8(before, after);
    long long added = 0;
    long long removed = 0;
    TextDiff::Count(segments, added, removed);
    m_pView = new QTextBrowser(this);
    m_pView->setHtml(DiffHtml::render(segments));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("排版"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("段首两个全角空格、统一空行、去掉行尾空格、中文间的标点改为全角。"
                                  "新增%1字，删去%2字（红色删去，绿色新增）：")
                       .arg(added)
                       .arg(removed),
            this));
    layout->addWidget(m_pView);
    layout->addWidget(buttons);
}
