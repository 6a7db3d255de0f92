/*
 * Runs a separate writing window around one plain-text editor and hands the text back through
 * signals. Typing restarts two single-shot timers, one for counting and one for autosaving.
 * m_count holds the last count, and the status line, today's total and the lock's progress are all
 * derived from it. A lock swaps its setup controls for an exit field and blocks Escape, F11 and
 * the window manager's close until showCount finds the goal reached or the phrase is typed.
 */
#include "panel/cfocuswriter.h"

#include "panel/core/livecount.h"
#include "panel/core/writingsettings.h"
#include "panel/editorappearance.h"
#include "panel/gbktext.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <QVBoxLayout>
#include <algorithm>
#include <ctime>

CFocusWriter::CFocusWriter(
    const QString& text, std::optional<long long> today, long long dailyGoal, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_today(today)
    , m_dailyGoal(dailyGoal)
{
    setObjectName(QStringLiteral("focusWriter"));
    setWindowTitle(QStringLiteral("专注写作"));
    // The window deletes itself after closing, so its text has to be handed over in closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    m_pEditor = new QTextEdit(this);
    m_pEditor->setObjectName(QStringLiteral("focusEditor"));
    m_pEditor->setAccessibleName(QStringLiteral("正文"));
    m_pEditor->setAcceptRichText(false);
    m_pEditor->setFrameShape(QFrame::NoFrame);
    m_pEditor->setPlainText(text);
    EditorAppearance::load().applyTo(m_pEditor);
    // Undo starts from the loaded text, so Ctrl+Z cannot take back the setup above.
    m_pEditor->document()->clearUndoRedoStacks();
    // The focused editor gets keys before this window does, so Escape and F11 must be caught by a
    // filter on it.
    m_pEditor->installEventFilter(this);
    m_pEditor->setMaximumWidth(900);

    m_pCount = new QLabel(this);
    m_pCount->setObjectName(QStringLiteral("focusCount"));
    m_pCountTimer = new QTimer(this);
    // Each change restarts the timer, so a count is taken 300 ms after the last change and not at
    // each keystroke.
    m_pCountTimer->setSingleShot(true);
    m_pCountTimer->setInterval(300);
    connect(m_pCountTimer, &QTimer::timeout, this, &CFocusWriter::updateCount);
    connect(m_pEditor, &QTextEdit::textChanged, m_pCountTimer, qOverload<>(&QTimer::start));
    m_pAutosave = new QTimer(this);
    m_pAutosave->setSingleShot(true);
    m_pAutosave->setInterval(WritingSettings::AutosaveSeconds() * 1000);
    connect(m_pAutosave, &QTimer::timeout, this, &CFocusWriter::saveNow);
    // With 0 seconds the timer would fire after every change, so it is left unconnected and
    // autosaving is off.
    if (WritingSettings::AutosaveSeconds() > 0)
        connect(m_pEditor, &QTextEdit::textChanged, m_pAutosave, qOverload<>(&QTimer::start));
    m_pLockTimer = new QTimer(this);
    m_pLockTimer->setInterval(1000);
    // The clock of a lock by minutes; the count is the last one taken (a long chapter takes a
    // while to count).
    connect(m_pLockTimer, &QTimer::timeout, this, &CFocusWriter::showCount);

    auto* centre = new QHBoxLayout;
    centre->addStretch();
    // The side stretches have factor 0, so the editor grows first, up to its 900 pixels, and the
    // rest is split between both sides.
    centre->addWidget(m_pEditor, 1);
    centre->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(centre, 1);
    layout->addWidget(m_pCount, 0, Qt::AlignCenter);
    layout->addWidget(makeLockBar(), 0, Qt::AlignCenter);
    // The baseline for what this window adds. It must be taken once the text is loaded and before
    // updateCount, or the whole chapter would count as written today.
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
    m_count = chapterCount();
    showCount();
}

// Builds the status line from m_count without recounting. With m_today 500 and m_startCount 2000,
// a count of 2300 shows 800 for today; a count of 1400 would give -100 and shows 0.
void CFocusWriter::showCount()
{
    const long long count = m_count;
    QString line = QStringLiteral("本章%1字").arg(count);
    // What this mode wrote joins today's count when it hands the text back.
    const long long today = std::max(0LL, m_today.value_or(0) + count - m_startCount);
    if (m_today && m_dailyGoal > 0)
        line += QStringLiteral("　·　今日%1/%2字").arg(today).arg(m_dailyGoal);
    else if (m_today)
        line += QStringLiteral("　·　今日%1字").arg(today);
    else if (m_dailyGoal > 0)
        line += QStringLiteral("　·　今日目标%1字").arg(m_dailyGoal);
    // unlock() calls showCount again. The lock is already gone by then, so the inner call does not
    // come back here, and this one goes on to write the Escape line.
    if (m_lock && m_lock->reached(count - m_lockStartCount, std::time(nullptr)))
        unlock();
    line += m_lock ? QStringLiteral("　·　") + lockLine() : QStringLiteral("　·　Esc 退出");
    m_pCount->setText(line);
}

// Takes the two keys when the focus is outside the editor. While locked they are swallowed without
// effect.
void CFocusWriter::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11) {
        if (!m_lock)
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
            if (!m_lock)
                leave();
            // Also returned while locked, so the editor never sees these keys.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CFocusWriter::closeEvent(QCloseEvent* event)
{
    // The window manager's close is Escape by other means; quitting the program still closes.
    if (m_lock && event->spontaneous()) {
        event->ignore();
        return;
    }
    // A second close event must not hand the text back again.
    if (!m_left) {
        m_left = true;
        emit leaving(text());
    }
    event->accept();
}

// Callers test m_lock first: a close() made by the program is not spontaneous, so closeEvent would
// let it through even when locked.
void CFocusWriter::leave()
{
    close();
}

QWidget* CFocusWriter::makeLockBar()
{
    m_pLockBar = new QWidget(this);
    m_pLockKind = new QComboBox(m_pLockBar);
    m_pLockKind->setObjectName(QStringLiteral("lockKind"));
    m_pLockKind->setAccessibleName(QStringLiteral("小黑屋目标"));
    // The enum value travels as item data, so the entries can be reordered without changing the
    // code that reads currentData().
    m_pLockKind->addItem(QStringLiteral("今日目标"), int(GoalLock::Kind::DailyGoal));
    m_pLockKind->addItem(QStringLiteral("再写字数"), int(GoalLock::Kind::Characters));
    m_pLockKind->addItem(QStringLiteral("再写分钟"), int(GoalLock::Kind::Minutes));
    m_pLockAmount = new QSpinBox(m_pLockBar);
    m_pLockAmount->setObjectName(QStringLiteral("lockAmount"));
    m_pLockAmount->setAccessibleName(QStringLiteral("小黑屋字数或分钟"));
    m_pLockAmount->setRange(1, 1000000);
    m_pLockAmount->setValue(1000);
    m_pLockButton = new QPushButton(QStringLiteral("进入小黑屋"), m_pLockBar);
    m_pLockButton->setObjectName(QStringLiteral("lockButton"));
    m_pLockButton->setAccessibleName(QStringLiteral("进入小黑屋"));
    m_pExit = new QLineEdit(m_pLockBar);
    m_pExit->setObjectName(QStringLiteral("lockExit"));
    m_pExit->setAccessibleName(QStringLiteral("输入解锁短语"));
    m_pExit->setPlaceholderText(
        QStringLiteral("输入“%1”离开").arg(QString::fromUtf8(GoalLock::ExitPhrase())));
    m_pExit->setMinimumWidth(320);
    m_pExit->hide();
    const auto updateKind = [this] {
        const auto kind = GoalLock::Kind(m_pLockKind->currentData().toInt());
        // Today's goal needs a goal and a count of today's writing.
        m_pLockAmount->setVisible(kind != GoalLock::Kind::DailyGoal);
        m_pLockButton->setEnabled(
            kind != GoalLock::Kind::DailyGoal || (m_dailyGoal > 0 && m_today.has_value()));
    };
    connect(m_pLockKind, &QComboBox::currentIndexChanged, this, updateKind);
    connect(m_pLockButton, &QPushButton::clicked, this, &CFocusWriter::startLock);
    // Takes effect as soon as the text matches, without Enter. It ends the lock but leaves the
    // window open.
    connect(m_pExit, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (GoalLock::IsExitPhrase(typed.toStdString()))
            unlock();
    });
    auto* row = new QHBoxLayout(m_pLockBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pLockKind);
    row->addWidget(m_pLockAmount);
    row->addWidget(m_pLockButton);
    row->addWidget(m_pExit);
    // The first entry was selected before the signal was connected, so the starting state is set
    // by hand.
    updateKind();
    return m_pLockBar;
}

void CFocusWriter::startLock()
{
    lock(GoalLock::Kind(m_pLockKind->currentData().toInt()), m_pLockAmount->value());
    m_pEditor->setFocus();
}

// For the daily goal the passed amount is replaced by m_dailyGoal. Without a positive goal or a
// count for today, nothing is locked.
void CFocusWriter::lock(GoalLock::Kind kind, long long amount)
{
    if (kind == GoalLock::Kind::DailyGoal) {
        amount = m_dailyGoal;
        if (amount <= 0 || !m_today)
            return;
    }
    // m_count may lag behind the latest typing, and the lock's zero point is taken from it.
    updateCount();
    const long long count = m_count;
    const long long today = std::max(0LL, m_today.value_or(0) + count - m_startCount);
    // The lock gets today's total at its start and later only the characters added since, so both
    // must come from the same count.
    m_lock.emplace(kind, amount, today, std::time(nullptr));
    m_lockStartCount = count;
    m_pLockKind->hide();
    m_pLockAmount->hide();
    m_pLockButton->hide();
    m_pExit->clear();
    m_pExit->show();
    m_pLockTimer->start();
    // Must come last: if the goal is already reached this unlocks at once, and unlock() has to
    // find the controls swapped to restore them.
    showCount();
}

void CFocusWriter::unlock()
{
    // Reset first, because showCount below tests m_lock; a reached lock still in place would make
    // the two call each other without end.
    m_lock.reset();
    m_pLockTimer->stop();
    m_pExit->hide();
    m_pLockKind->show();
    m_pLockButton->show();
    m_pLockAmount->setVisible(
        GoalLock::Kind(m_pLockKind->currentData().toInt()) != GoalLock::Kind::DailyGoal);
    // Typing returns to the editor if the exit field had the focus or nothing has it; focus on
    // another control is left alone.
    if (m_pExit->hasFocus() || !focusWidget())
        m_pEditor->setFocus();
    showCount();
}

// Needs m_lock to be set, which showCount checks. For minutes the remainder is split as seconds:
// 125 shows 2分05秒. Deleting text can make written negative; it is shown as 0, while the remainder
// is worked out from the real figure.
QString CFocusWriter::lockLine() const
{
    const long long written = m_count - m_lockStartCount;
    const long long left = m_lock->remaining(written, std::time(nullptr));
    if (m_lock->kind() == GoalLock::Kind::Minutes)
        return QStringLiteral("小黑屋：还剩%1分%2秒")
            .arg(left / 60)
            .arg(left % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("小黑屋：已写%1字，还差%2字").arg(std::max(0LL, written)).arg(left);
}

void CFocusWriter::saveNow()
{
    // A direct call would otherwise be followed by the pending autosave of the same text.
    m_pAutosave->stop();
    emit saving(text());
}
