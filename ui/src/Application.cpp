/*
 * Turns escaped exceptions into one modal error box and wraps Qt's event loop. HandleException
 * gets the text from ExceptionMessage, finishes it with ErrorReportText and hands it to Presenter,
 * or to a box of its own when none is set. Terminate sets a flag that Run reads once the loop has
 * ended, so that an exit status of 0 becomes 1.
 */
#include <velmora/ui/Application.h>

#include <velmora/flash/Exception.h>
#include <velmora/ui/Dialogs.h>

#include <QCoreApplication>
#include <QMetaObject>

namespace velmora::ui {

TApplication& Application()
{
    static TApplication application;
    return application;
}

QString ErrorReportText(const QString& message)
{
    // Compares character codes: "Disk full" gains a full stop, while a text ending in "." or "!"
    // stays as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString ExceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const flash::Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void TApplication::HandleException(std::exception_ptr error)
{
    if (!error)
        return;
    QString text = ErrorReportText(ExceptionMessage(error));
    if (Presenter) {
        Presenter->Show(MessageKind::Error, Title, text);
        return;
    }
    QtMessagePresenter presenter(nullptr);
    presenter.Show(MessageKind::Error, Title, text);
}

void TApplication::Terminate()
{
    m_terminated = true;
    // The quit is queued, so a call made before Run starts the loop still ends it.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

int TApplication::Run()
{
    const int status = QCoreApplication::exec();
    if (m_terminated)
        return status != 0 ? status : 1;
    return status;
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}
