#include "access/announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

namespace wixa {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
namespace {

// A text to speak, as a notification of the source widget. A reader asks
// for the text when it gets to the event; by then a move, a pass and the
// result may all have been sent, so each stands in a notification of its
// own, taken in turn from a few.
class NotificationAccessible : public QAccessibleInterface {
public:
    explicit NotificationAccessible(QWidget* source) : source_(source) {}

    bool isValid() const override { return !source_.isNull(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(source_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return QRect(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return QAccessible::State(); }

    void Say(const QString& text) { text_ = text; }

private:
    QPointer<QWidget> source_;
    QString text_;
};

// The notifications of one source widget, gone with it.
class Notifications : public QObject {
public:
    static inline const QString Name = QStringLiteral("wixa-notifications");

    explicit Notifications(QWidget* source) : QObject(source), source_(source) { setObjectName(Name); }
    ~Notifications() override
    {
        for (const QAccessible::Id id : ids_)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    void Show(const QString& text)
    {
        QAccessible::Id& id = ids_[next_++ % ids_.size()];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new NotificationAccessible(source_));
        auto* notification = static_cast<NotificationAccessible*>(QAccessible::accessibleInterface(id));
        notification->Say(text);
        QAccessibleEvent event(notification, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&event);
    }

private:
    QWidget* source_;
    std::array<QAccessible::Id, 8> ids_{};
    std::size_t next_ = 0;
};

}  // namespace
#else
namespace {

// Orca drops an event that comes within a tenth of a second of one of its
// kind from the same program, unless it comes from what has the focus: a
// player's quick second press on a taken cell would go unheard. So the
// text comes from the object the reader is on, the cursor cell when the
// board has the focus, and from the source only when nothing here has it.
QAccessibleInterface* Speaker(QWidget* source)
{
    QWidget* focus = QApplication::focusWidget();
    QAccessibleInterface* speaker = QAccessible::queryAccessibleInterface(focus ? focus : source);
    for (int depth = 0; speaker && depth < 4; ++depth) {
        QAccessibleInterface* child = speaker->focusChild();
        if (!child || child == speaker)
            break;
        speaker = child;
    }
    return speaker;
}

}  // namespace
#endif

void Announce(QWidget* source, const QString& text)
{
    if (!QAccessible::isActive() || text.isEmpty() || !source)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (QAccessibleInterface* speaker = Speaker(source)) {
        QAccessibleAnnouncementEvent event(speaker, text);
        QAccessible::updateAccessibility(&event);
    }
#else
    auto* notifications = dynamic_cast<Notifications*>(
        source->findChild<QObject*>(Notifications::Name, Qt::FindDirectChildrenOnly));
    if (!notifications)
        notifications = new Notifications(source);
    notifications->Show(text);
#endif
}

}  // namespace wixa
