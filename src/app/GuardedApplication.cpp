/*
 * Wraps every event delivery in a try block. An exception from a handler is reported through the
 * set reporter, or through a critical message box, and the event counts as not handled.
 */
#include "app/GuardedApplication.h"

#include <QMessageBox>

#include <exception>
#include <new>

namespace bildsiegel {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        report(QCoreApplication::translate("GuardedApplication", "Nicht genügend Arbeitsspeicher."));
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report(QCoreApplication::translate("GuardedApplication", "Unbekannter Fehler."));
    }
    // Reached only after a caught exception; the event is returned as unhandled.
    return false;
}

void GuardedApplication::ShowErrorBox(const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          message);
}

void GuardedApplication::report(const QString& message) {
    // An exception thrown while the box itself is up must not open boxes without end.
    if (reporting_ > 0) return;
    ++reporting_;
    try {
        // An exception from the reporter itself is swallowed, so the counter always comes back
        // down.
        if (reporter_) reporter_(message); else ShowErrorBox(message);
    } catch (...) {
    }
    --reporting_;
}

}  // namespace bildsiegel
