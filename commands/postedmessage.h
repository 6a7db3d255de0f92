#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

// A private window message (UM_... in commandids.h) carried through the Qt event loop. Messages
// are always posted, never sent: the receiver handles them after the poster's handler returned.
class PostedMessage : public QEvent {
public:
    PostedMessage(int messageId, qintptr wordParam, qintptr longParam)
        : QEvent(eventType())
        , message(messageId)
        , wParam(wordParam)
        , lParam(longParam)
    {
    }

    // The one event type every posted message uses, registered on first use.
    static QEvent::Type eventType()
    {
        static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // The event as a posted message, or null when it is some other event.
    static const PostedMessage* from(const QEvent* event)
    {
        if (!event || event->type() != eventType())
            return nullptr;
        return static_cast<const PostedMessage*>(event);
    }

    int message;
    qintptr wParam;
    qintptr lParam;
};

// Posts a message to receiver's event loop; a null receiver is ignored.
inline void postMessage(QObject* receiver, int message, qintptr wParam = 0, qintptr lParam = 0)
{
    if (!receiver)
        return;
    QCoreApplication::postEvent(receiver, new PostedMessage(message, wParam, lParam));
}
