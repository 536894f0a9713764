/*
 * Shows the player's modal boxes with Qt widgets. QtMessagePresenter builds a fresh message box
 * for each call and blocks until it closes. QtOpenDialog turns the filter constant into Qt's form
 * through QtNameFilters, starts in the remembered folder if there is one, and returns the first
 * selected file. Its dialog subclass replaces the accept step so that names of missing files pass.
 */
#include <velmora/ui/Dialogs.h>

#include <velmora/ui/Desktop.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::ui {

void QtMessagePresenter::Show(MessageKind kind, const QString& caption, const QString& text)
{
    QMessageBox box(m_owner);
    box.setIcon(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information);
    box.setWindowTitle(caption);
    // Plain text keeps Qt from reading a message that contains angle brackets as rich text.
    box.setTextFormat(Qt::PlainText);
    // Line breaks are carriage return and line feed pairs; a label wants
    // line feeds only.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    QPushButton* ok = box.addButton(QString::fromUtf16(kOkButtonText), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // With OK as the escape button, the Escape key closes the box as a click on OK does.
    box.setEscapeButton(ok);
    box.exec();
}

QStringList QtNameFilters(const QString& filter)
{
    QStringList entries;
    const QStringList parts = filter.split(u'|');
    // Takes label and patterns in pairs; a last part without a partner is dropped.
    // "Video|*.swf;*.flv" gives "Video (*.swf *.flv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        entries << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return entries;
}

namespace {

// Qt's dialog insists that every chosen file exists when several may be
// selected; the player accepts a typed name of a file that is not there.
class OpenFileDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QStringList files = selectedFiles();
        bool anyFolder = false;
        for (const QString& file : files)
            anyFolder = anyFolder || QFileInfo(file).isDir();
        // QDialog::accept closes at once, past the existence check of QFileDialog. A selection
        // with a folder in it goes to QFileDialog instead, which enters the folder.
        if (!files.isEmpty() && !anyFolder) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

}

std::optional<QString> QtOpenDialog::Execute()
{
    OpenFileDialog dialog(m_owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = QtNameFilters(QString::fromUtf16(kOpenDialogFilter));
    dialog.setNameFilters(filters);
    // value(0) gives an empty text for an empty list, where indexing would be out of range.
    dialog.selectNameFilter(filters.value(0));
    if (m_recent) {
        if (const QString folder = m_recent->Folder(); !folder.isEmpty())
            dialog.setDirectory(folder);
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.front();
}

}
