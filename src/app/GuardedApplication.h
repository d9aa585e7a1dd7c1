#pragma once
// The application object. An exception that escapes an event handler is shown in an
// error box and the event loop goes on, with the window as the handler left it.

#include <QApplication>

#include <functional>

namespace bildsiegel {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message of an escaped exception. The default is a modal error box.
    using ErrorReporter = std::function<void(const QString& message)>;
    void setErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }
    static void ShowErrorBox(const QString& message);

private:
    void report(const QString& message);
    ErrorReporter reporter_;
    int reporting_ = 0;
};

}  // namespace bildsiegel
