#include "panel/cfocuswriter.h"

#include "panel/core/livecount.h"
#include "panel/core/writingsettings.h"
#include "panel/editorappearance.h"
#include "panel/gbktext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <QVBoxLayout>
#include <algorithm>

CFocusWriter::CFocusWriter(
    const QString& text, std::optional<long long> today, long long dailyGoal, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_today(today)
    , m_dailyGoal(dailyGoal)
{
    setObjectName(QStringLiteral("focusWriter"));
    setWindowTitle(QStringLiteral("专注写作"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_pEditor = new QTextEdit(this);
    m_pEditor->setObjectName(QStringLiteral("focusEditor"));
    m_pEditor->setAcceptRichText(false);
    m_pEditor->setFrameShape(QFrame::NoFrame);
    m_pEditor->setPlainText(text);
    EditorAppearance::load().applyTo(m_pEditor);
    m_pEditor->document()->clearUndoRedoStacks();
    m_pEditor->installEventFilter(this);
    m_pEditor->setMaximumWidth(900);

    m_pCount = new QLabel(this);
    m_pCount->setObjectName(QStringLiteral("focusCount"));
    m_pCountTimer = new QTimer(this);
    m_pCountTimer->setSingleShot(true);
    m_pCountTimer->setInterval(300);
    connect(m_pCountTimer, &QTimer::timeout, this, &CFocusWriter::updateCount);
    connect(m_pEditor, &QTextEdit::textChanged, m_pCountTimer, qOverload<>(&QTimer::start));

    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addWidget(m_pEditor, 1);
    centre->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(centre, 1);
    layout->addWidget(m_pCount, 0, Qt::AlignCenter);
    m_startCount = chapterCount();
    updateCount();
}

QString CFocusWriter::text() const
{
    return m_pEditor->toPlainText();
}

long long CFocusWriter::chapterCount() const
{
    // Line by line, as the editor's live count: a line that is not GBK counts nothing.
    const bool spaces = WritingSettings::CountFullWidthSpaces();
    long long count = 0;
    for (QTextBlock block = m_pEditor->document()->begin(); block.isValid(); block = block.next())
        count += LiveCount::Count(GbkText::encode(block.text()).value_or(std::string()), spaces);
    return count;
}

void CFocusWriter::updateCount()
{
    const long long count = chapterCount();
    QString line = QStringLiteral("本章%1字").arg(count);
    // What this mode wrote joins today's count when it hands the text back.
    const long long today = std::max(0LL, m_today.value_or(0) + count - m_startCount);
    if (m_today && m_dailyGoal > 0)
        line += QStringLiteral("　·　今日%1/%2字").arg(today).arg(m_dailyGoal);
    else if (m_today)
        line += QStringLiteral("　·　今日%1字").arg(today);
    else if (m_dailyGoal > 0)
        line += QStringLiteral("　·　今日目标%1字").arg(m_dailyGoal);
    line += QStringLiteral("　·　Esc 退出");
    m_pCount->setText(line);
}

void CFocusWriter::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool CFocusWriter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEditor && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_F11) {
            leave();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFocusWriter::closeEvent(QCloseEvent* event)
{
    if (!m_left) {
        m_left = true;
        emit leaving(text());
    }
    event->accept();
}

void CFocusWriter::leave()
{
    close();
}
