// Times get_shelf_thumbnail's work (the thumbnail thread, decode at 256 px, BMP data URL) on a 4000 × 3000
// JPEG against QImageReader alone decoding the same file at 256 px. Run: file_shelf_thumbnail_bench [rounds]
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "file_shelf/shelf_preview.h"
#include "platform/linux/qt/thumbnailer_qt.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const fs::path dir = fs::temp_directory_path() / "pawvella-thumb-bench";
  fs::create_directories(dir);
  const fs::path jpeg = dir / "photo.jpg";
  QImage image(4000, 3000, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor(90, 140, 200));
  for (int i = 0; i < 40; ++i) painter.fillRect(i * 100, i * 75, 300, 200, QColor(i * 6, 255 - i * 6, 120));
  painter.end();
  image.save(QString::fromStdString(jpeg.string()), "JPEG", 90);

  using Clock = std::chrono::steady_clock;
  const auto time = [&](auto body) {
    body();
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / rounds;
  };
  const double reader = time([&] {
    QImageReader r(QString::fromStdString(jpeg.string()));
    r.setScaledSize(r.size().scaled(256, 256, Qt::KeepAspectRatio));
    (void)r.read();
  });
  pawvella::ThumbnailRequests requests(
      pawvella::make_qt_thumbnailer({dir / "no-cache", {"/usr/share/icons/Adwaita"}}), std::chrono::seconds(10));
  const double shelf = time([&] { (void)requests.request(jpeg, 256); });
  std::printf("QImageReader at 256 px: %.2f ms\nget_shelf_thumbnail at 256 px: %.2f ms\nratio %.2f (goal <= 1.5)\n",
              reader, shelf, shelf / reader);
  fs::remove_all(dir);
  return 0;
}
