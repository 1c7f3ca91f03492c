/*
 * Shows a file-open dialog on Qt's main thread while the calling thread waits on a future that the
 * dialog's signals fulfil; an empty list means that nothing was chosen.
 */
#include "platform/linux/qt/file_picker_qt.h"

#include <QFileDialog>

#include "platform/linux/qt/main_thread_call.h"

namespace pawvella {
namespace {

constexpr auto kShowWait = std::chrono::milliseconds(5000);

class QtFilePicker final : public FilePicker {
 public:
  FilePickOutcome pick_files(const std::string& title) override {
    auto chosen = std::make_shared<std::promise<std::vector<std::string>>>();
    auto settled = std::make_shared<bool>(false);
    std::future<std::vector<std::string>> answer = chosen->get_future();
    const auto settle = [chosen, settled](std::vector<std::string> paths) {
      // Choosing files fires filesSelected and later destroyed; a second set_value would throw, so
      // the first signal wins. The flag needs no lock, since the slots run on the main thread.
      if (*settled) return;
      *settled = true;
      chosen->set_value(std::move(paths));
    };
    const std::optional<bool> shown = call_on_qt_main(
        [title, settle] {
          auto* dialog = new QFileDialog(nullptr, QString::fromStdString(title));
          dialog->setFileMode(QFileDialog::ExistingFiles);
          dialog->setAttribute(Qt::WA_DeleteOnClose);
          QObject::connect(dialog, &QFileDialog::filesSelected, [settle](const QStringList& files) {
            std::vector<std::string> paths;
            for (const QString& file : files) paths.push_back(file.toStdString());
            settle(std::move(paths));
          });
          QObject::connect(dialog, &QFileDialog::rejected, [settle] { settle({}); });
          QObject::connect(dialog, &QObject::destroyed, [settle] { settle({}); });
          dialog->show();
          return true;
        },
        kShowWait);
    if (!shown) return std::string("打开系统文件选择框失败：the main thread did not answer");
    // Call this from another thread than Qt's main one: the signals need that thread's event loop,
    // which get() would block.
    return answer.get();  // as long as the user takes
  }
};

}  // namespace

std::shared_ptr<FilePicker> make_qt_file_picker() { return std::make_shared<QtFilePicker>(); }

}  // namespace pawvella
