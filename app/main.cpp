// The player's entry point: the application object, the main window, the
// event loop. A file named on the command line opens once the window is up,
// as if chosen in the open dialog.

#include <velmora/ui/Application.h>
#include <velmora/ui/Desktop.h>
#include <velmora/ui/FlashUnit.h>

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Velmora"));
    application.setDesktopFileName(QStringLiteral("velmora"));
    velmora::ui::Application().Title = QStringLiteral("Velmora");
    // The dialogs' own words in the interface's language.
    velmora::ui::InstallQtTranslations();

    std::unique_ptr<velmora::ui::TFlashForm> flashForm;
    try {
        flashForm = std::make_unique<velmora::ui::TFlashForm>();
    } catch (...) {
        // The window could not be made: report it and end.
        velmora::ui::Application().HandleException();
        return 1;
    }
    flashForm->show();
    const auto file = velmora::ui::FileFromArguments(application.arguments(), QDir::currentPath());
    if (file && !velmora::ui::Application().Terminated()) {
        QTimer::singleShot(0, flashForm.get(), [form = flashForm.get(), path = *file] {
            velmora::ui::Guarded([&] { form->OpenFile(path); });
        });
    }
    // A fatal start-up failure ends the run with a non-zero status.
    return velmora::ui::Application().Run();
}
