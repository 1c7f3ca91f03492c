/*
 * Reads the clipboard's copied-file lists on Qt's main thread and hands them back to the calling
 * thread, giving nothing when the wait runs out or the clipboard has no data.
 */
#include "platform/linux/qt/clipboard_files_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/linux/qt/main_thread_call.h"

namespace pawvella {
namespace {

// The main thread may be inside a drag's or a dialog's own loop; queued steps still run there.
constexpr auto kClipboardWait = std::chrono::milliseconds(3000);

std::optional<std::string> format_of(const QMimeData& data, const char* mime) {
  if (!data.hasFormat(mime)) return std::nullopt;
  return data.data(mime).toStdString();
}

class QtClipboardFiles final : public ClipboardFiles {
 public:
  std::optional<ClipboardFileLists> read() override {
    auto lists = call_on_qt_main(
        []() -> std::optional<ClipboardFileLists> {
          const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
          if (!data) return std::nullopt;
          return ClipboardFileLists{format_of(*data, "text/uri-list"), format_of(*data, "x-special/gnome-copied-files")};
        },
        kClipboardWait);
    // Two layers: the outer optional is empty when the main thread did not answer within 3000 ms,
    // the inner one when the clipboard gave no data.
    return lists ? *lists : std::nullopt;
  }
};

}  // namespace

std::shared_ptr<ClipboardFiles> make_qt_clipboard_files() { return std::make_shared<QtClipboardFiles>(); }

}  // namespace pawvella
