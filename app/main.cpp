// The player's entry point: the application object, the main window, the
// event loop. No argument is read; the player always starts idle.

#include <velmora/ui/Application.h>
#include <velmora/ui/FlashUnit.h>

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Velmora"));
    application.setDesktopFileName(QStringLiteral("velmora"));
    velmora::ui::Application().Title = QStringLiteral("Velmora");

    std::unique_ptr<velmora::ui::TFlashForm> flashForm;
    try {
        flashForm = std::make_unique<velmora::ui::TFlashForm>();
    } catch (...) {
        // The window could not be made: report it and end.
        velmora::ui::Application().HandleException();
        return 1;
    }
    flashForm->show();
    return application.exec();
}
