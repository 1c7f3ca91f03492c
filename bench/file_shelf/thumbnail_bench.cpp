// Times get_shelf_thumbnail's work (the thumbnail thread, decode at 256 px, BMP data URL) on a 4000 × 3000
// JPEG against QImageReader alone decoding the same file at 256 px, medians of alternating rounds.
// Run: file_shelf_thumbnail_bench [rounds, default 31]
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "file_shelf/shelf_preview.h"
#include "platform/linux/qt/thumbnailer_qt.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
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
  const auto once = [](auto body) {
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  const auto reader = [&] {
    QImageReader r(QString::fromStdString(jpeg.string()));
    r.setScaledSize(r.size().scaled(256, 256, Qt::KeepAspectRatio));
    (void)r.read();
  };
  pawvella::ThumbnailRequests requests(
      pawvella::make_qt_thumbnailer({dir / "no-cache", {"/usr/share/icons/Adwaita"}}), std::chrono::seconds(10));
  const auto shelf = [&] { (void)requests.request(jpeg, 256); };
  // Rounds alternate which side goes first; medians keep a busy machine from tilting the ratio.
  for (int i = 0; i < 3; ++i) {
    reader();
    shelf();
  }
  std::vector<double> a;
  std::vector<double> b;
  for (int i = 0; i < rounds; ++i) {
    if (i % 2 == 0) {
      a.push_back(once(reader));
      b.push_back(once(shelf));
    } else {
      b.push_back(once(shelf));
      a.push_back(once(reader));
    }
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // Each round's two sides ran back to back, so the median of the rounds' own ratios is the steadiest.
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size(); ++i) ratios.push_back(b[i] / a[i]);
  std::printf("QImageReader at 256 px: %.2f ms (median of %d)\nget_shelf_thumbnail at 256 px: %.2f ms (median of %d)\n"
              "ratio %.2f (median of the rounds' ratios; goal <= 1.5)\n",
              median(a), rounds, median(b), rounds, median(ratios));
  fs::remove_all(dir);
  return 0;
}
