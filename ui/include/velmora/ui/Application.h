#pragma once
// The application object: the program's title, the general error report,
// the termination request and dispatching pending events on demand.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace velmora::ui {

class IMessagePresenter;

class TApplication {
public:
    QString Title;

    // Where the general error report shows its box; the Qt message box when
    // null. The main window routes it through its own presenter.
    IMessagePresenter* Presenter { nullptr };

    // The general error report for an error caught at an event's edge: a
    // command, an event handler, the timer's tick or the window's creation.
    void HandleException(std::exception_ptr error);
    // The same, for use inside a catch block.
    void HandleException() { HandleException(std::current_exception()); }

    // Asks the program to end: the request is queued, so the work in hand
    // and the events already waiting still run before the loop stops.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // Lets the event loop dispatch every event that is waiting.
    static void ProcessMessages();

    // Runs the event loop until the program is told to end. The program's
    // exit status: non-zero when a fatal failure requested the end.
    int Run();

private:
    bool m_terminated { false };
};

TApplication& Application();

// The message of an error as the general error report shows it: a full stop
// is added when the last character's code lies above that of the full stop.
QString ErrorReportText(const QString& message);

// The message carried by an error of any kind.
QString ExceptionMessage(std::exception_ptr error);

// Runs `work`; any error it raises goes to the general error report. For the
// edges where events enter the program.
template<typename Work>
void Guarded(Work&& work)
{
    try {
        work();
    } catch (...) {
        Application().HandleException();
    }
}

}
