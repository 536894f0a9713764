#pragma once
// The modal dialogs of the player behind small interfaces, so that tests can
// answer them: message boxes with one OK button, and the file-open dialog.

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace velmora::ui {

class TRecentFolder;

enum class MessageKind { Error, Information };

inline constexpr const char16_t* kErrorCaption = u"錯誤";
inline constexpr const char16_t* kInformationCaption = u"訊息";
inline constexpr const char16_t* kOkButtonText = u"確定";

class IMessagePresenter {
public:
    virtual ~IMessagePresenter() = default;
    // Shows a modal box with one OK button; returns once it is closed.
    virtual void Show(MessageKind kind, const QString& caption, const QString& text) = 0;
};

class QtMessagePresenter final : public IMessagePresenter {
public:
    explicit QtMessagePresenter(QWidget* owner)
        : m_owner(owner)
    {
    }
    void Show(MessageKind kind, const QString& caption, const QString& text) override;

private:
    QWidget* m_owner;
};

// The filter of the open dialog: label and patterns, separated by vertical
// bars, entry after entry.
inline constexpr const char16_t* kOpenDialogFilter
    = u"Flash 檔案 (*.swf;*.flv)|*.swf;*.flv|SWF 格式檔案 (*.swf)|*.swf|FLV 格式檔案 (*.flv)|*.flv|所有檔案 (*.*)|*.*";

class IOpenDialog {
public:
    virtual ~IOpenDialog() = default;
    // Runs the dialog modally. The first chosen file's full path, or nothing
    // when the user cancels.
    virtual std::optional<QString> Execute() = 0;
};

// The file-open dialog: several files may be selected, the chosen file need
// not exist, the first entry of the filter is chosen on opening.
// It opens in the folder of the last file opened, when one is remembered.
class QtOpenDialog final : public IOpenDialog {
public:
    explicit QtOpenDialog(QWidget* owner, std::shared_ptr<TRecentFolder> recent = {})
        : m_owner(owner)
        , m_recent(std::move(recent))
    {
    }
    std::optional<QString> Execute() override;

private:
    QWidget* m_owner;
    std::shared_ptr<TRecentFolder> m_recent;
};

// The filter in Qt's notation: each entry becomes "label (patterns)" with the
// patterns separated by blanks; a label that shows its patterns already keeps
// them, and Qt is told to hide the appended ones.
QStringList QtNameFilters(const QString& filter);

}
