/*
 * Turns a file into a small RGB picture by trying three sources in turn: a cached thumbnail, the
 * decoded file, then a themed icon for its type. A source that fails returns an empty optional,
 * and the next one is tried. Cache entries, images and icons are opened through the same
 * regular-file check, and the picture found ends up in one tightly packed RGB buffer.
 */
#include "platform/linux/qt/thumbnailer_qt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QUrl>

#include <iterator>

namespace pawvella {
namespace fs = std::filesystem;
namespace {

// QImageReader refuses a decode that needs more memory than this and yields a null image, which
// sends render() on to the next source.
constexpr int kAllocationLimitMb = 128;
// Must stay in descending order, because icon_sizes_for() walks it both ways.
constexpr int kIconSizes[] = {256, 128, 96, 64, 48, 32};

// Opens a regular file without blocking; a FIFO or device is never read.
std::unique_ptr<QFile> open_regular(const fs::path& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat() could
  // reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto file = std::make_unique<QFile>();
  // On success the QFile owns the descriptor and closes it; on failure it is still ours to close.
  if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return file;
}

std::optional<QImage> read_image(const fs::path& path, int size) {
  std::unique_ptr<QFile> file = open_regular(path);
  if (!file) return std::nullopt;
  QImageReader reader(file.get());
  reader.setAutoTransform(true);
  const QSize full = reader.size();
  // Decoding straight to the target size saves memory: 4000 x 3000 with size 128 becomes 128 x 96.
  // A rotation by the auto transform still fits, as the box is square.
  if (full.isValid() && (full.width() > size || full.height() > size))
    reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Catches formats whose size was not known before decoding.
  if (image.width() > size || image.height() > size)
    image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

// The cached thumbnail of the file, when its recorded time is the file's time.
std::optional<QImage> cached_thumbnail(const fs::path& cache, const fs::path& path, int size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(fs::absolute(path).string())).toEncoded();
  // The freedesktop cache names an entry after the MD5 of the file's URI, so the path must be
  // absolute and encoded as the program that stored the thumbnail encoded it.
  const QString name = QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) + ".png";
  for (const char* folder : {"large", "normal"}) {
    std::unique_ptr<QFile> file = open_regular(cache / folder / name.toStdString());
    if (!file) continue;
    QImageReader reader(file.get());
    const QString mtime = reader.text("Thumb::MTime");
    QImage image = reader.read();
    if (image.isNull() || mtime.toLongLong() != static_cast<long long>(st.st_mtim.tv_sec)) continue;
    if (image.width() > size || image.height() > size)
      image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
  }
  return std::nullopt;
}

// The theme's sizes, the smallest that covers `size` first, then larger ones, then smaller ones.
std::vector<int> icon_sizes_for(int size) {
  // For size 64 this gives 64, 96, 128, 256, then 48, 32.
  std::vector<int> out;
  for (auto it = std::rbegin(kIconSizes); it != std::rend(kIconSizes); ++it)
    if (*it >= size) out.push_back(*it);
  for (int px : kIconSizes)
    if (px < size) out.push_back(px);
  return out;
}

std::optional<QImage> theme_icon(const std::vector<fs::path>& themes, const fs::path& path, int size) {
  static const QMimeDatabase mimes;
  struct stat st {};
  const bool folder = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // By name only: guessing from the content would read the file.
  const QMimeType type = mimes.mimeTypeForFile(QString::fromStdString(path.string()), QMimeDatabase::MatchExtension);
  const std::vector<std::pair<std::string, const char*>> names = {
      {folder ? "folder" : type.iconName().toStdString(), folder ? "places" : "mimetypes"},
      {type.genericIconName().toStdString(), "mimetypes"},
      {"application-x-generic", "mimetypes"}};
  // The theme is the outermost loop: a generic icon in the first theme beats the exact type's icon
  // in the second.
  for (const fs::path& theme : themes) {
    for (const auto& [icon, context] : names) {
      for (int px : icon_sizes_for(size)) {
        const fs::path file = theme / (std::to_string(px) + "x" + std::to_string(px)) / context / (icon + ".png");
        if (auto image = read_image(file, size)) return image;
      }
    }
  }
  return std::nullopt;
}

RgbImage to_rgb(const QImage& picture) {
  // Transparency is dropped onto white, as the file manager shows icons; an opaque picture (a photo)
  // is only converted.
  QImage flat;
  if (picture.hasAlphaChannel()) {
    flat = QImage(picture.size(), QImage::Format_RGB888);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
  } else {
    flat = picture.convertToFormat(QImage::Format_RGB888);
  }
  RgbImage out;
  out.width = flat.width();
  out.height = flat.height();
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    // Qt pads rows to four bytes, so they are copied one by one: at width 33 a row holds 99 bytes
    // but the next starts after 100.
    const uchar* row = flat.constScanLine(y);
    std::copy(row, row + out.width * 3, out.rgb.begin() + static_cast<ptrdiff_t>(y) * out.width * 3);
  }
  return out;
}

class QtThumbnailer final : public Thumbnailer {
 public:
  explicit QtThumbnailer(ThumbnailFolders folders) : folders_(std::move(folders)) {
    // The limit is process-wide, not per thumbnailer.
    QImageReader::setAllocationLimit(kAllocationLimitMb);
  }
  std::optional<RgbImage> render(const fs::path& path, int size) override {
    std::optional<QImage> picture = cached_thumbnail(folders_.cache, path, size);
    if (!picture) picture = read_image(path, size);
    if (!picture) picture = theme_icon(folders_.icon_themes, path, size);
    if (!picture) return std::nullopt;
    return to_rgb(*picture);
  }

 private:
  ThumbnailFolders folders_;
};

}  // namespace

std::shared_ptr<Thumbnailer> make_qt_thumbnailer(ThumbnailFolders folders) {
  return std::make_shared<QtThumbnailer>(std::move(folders));
}

}  // namespace pawvella
