// The shelf's drop filter on real widgets (offscreen): synthetic Qt drag events with and without files.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <cstdlib>

#include <gtest/gtest.h>

#include "file_shelf/shelf_drop.h"
#include "platform/fake/fake_clock.h"
#include "tray/app/shelf_drag_drop.h"

namespace pawvella {
namespace {

// Fixture for driving the filter the way Qt does: events go to a child widget, the filter sits on
// that child, and the handler behind it appends each outgoing message to sent. The three atomics
// are shared by reference, so a test can set or read them directly.
class ShelfDropFilterTest : public ::testing::Test {
 protected:
  // The platform variable must be in place before QApplication is constructed, because Qt picks
  // its platform plugin there. argc and argv are static because QApplication keeps referring to
  // them for as long as it lives.
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "shelf_drop_filter_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
  }
  void SetUp() override {
    window.resize(400, 300);
    // The child sits at an offset of (10, 20), so child-local and window coordinates differ and a
    // missing translation shows up in the expected numbers.
    child.setGeometry(10, 20, 300, 200);
    child.setAcceptDrops(true);  // as the registration sets it: Qt delivers drags only to such widgets
    auto handler = std::make_shared<ShelfDropHandler>(
        ShelfDragFlags{hover, out, self},
        [this](const std::string& e, nlohmann::ordered_json p) { sent.emplace_back(e, p); },
        [](double x, double y) { return shelf_drop_point(std::pair<double, double>{400, 300}, 1.0, x, y); }, clock);
    filter = make_shelf_drop_filter(&window, handler, out, &window);
    child.installEventFilter(filter);
  }
  // Qt drag events hold a bare pointer to their mime data and do not own it. The fixture keeps
  // each object in owned so it outlives the event that uses it.
  QMimeData* files(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths) urls.push_back(QUrl::fromLocalFile(p));
    data->setUrls(urls);
    owned.emplace_back(data);
    return data;
  }

  std::atomic<bool> hover{false}, out{false}, self{false};
  FakeClock clock;
  std::vector<std::pair<std::string, nlohmann::ordered_json>> sent;
  QWidget window;
  // Declared after window, so it is destroyed first and detaches itself from its parent. In the
  // other order, window would try to delete a child that is a plain member.
  QWidget child{&window};
  QObject* filter = nullptr;
  std::vector<std::unique_ptr<QMimeData>> owned;
};

TEST_F(ShelfDropFilterTest, TextDragsReachThePageAndFileDragsDoNot) {
  QMimeData text;
  text.setText("hello");
  QDragEnterEvent text_enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  // Starting from ignored means that an accepted state afterwards could only come from the
  // delivery.
  text_enter.ignore();
  QCoreApplication::sendEvent(&child, &text_enter);
  EXPECT_TRUE(sent.empty()) << "a text drag sends no hover";
  EXPECT_FALSE(text_enter.isAccepted()) << "the filter left it to the widget";

  QDragEnterEvent enter(QPoint(30, 40), Qt::CopyAction | Qt::MoveAction, files({"/tmp/a b.txt", "/tmp/c"}),
                        Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&child, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "file-shelf-drop-hover");
  EXPECT_EQ(sent[0].second["lx"], 40.0) << "in the window: 30 + 10";
  EXPECT_EQ(sent[0].second["ly"], 60.0);
  EXPECT_EQ(sent[0].second["count"], 2);
  EXPECT_TRUE(hover.load());

  QDropEvent drop(QPointF(50, 60), Qt::CopyAction, files({"/tmp/a b.txt", "/tmp/c"}), Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&child, &drop);
  // The drop adds two messages to the one hover, so the native drop is the third entry.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].first, "file-shelf-native-drop");
  // The path comes back from its file URL with a plain space, not percent-encoded.
  EXPECT_EQ(sent[2].second["paths"].dump(), R"(["/tmp/a b.txt","/tmp/c"])");
  EXPECT_FALSE(hover.load());
}

TEST_F(ShelfDropFilterTest, TheShelfRefusesItsOwnDragAndOnlyRecordsItsDrop) {
  out.store(true);
  QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, files({"/tmp/a"}), Qt::LeftButton, Qt::NoModifier);
  // Accepted beforehand, so the refusal has to be an active change by the filter; the move and
  // drop below are prepared alike.
  enter.accept();
  QCoreApplication::sendEvent(&child, &enter);
  EXPECT_FALSE(enter.isAccepted()) << "no copy cursor over the shelf itself";
  EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction);
  // Qt sends no move or drop to a widget that refused the enter; the filter refuses them all the same.
  QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, files({"/tmp/a"}), Qt::LeftButton, Qt::NoModifier);
  move.accept();
  // A true result from eventFilter stops the event, so the child widget does not see it.
  EXPECT_TRUE(filter->eventFilter(&child, &move));
  EXPECT_FALSE(move.isAccepted());
  QDropEvent drop(QPointF(1, 1), Qt::CopyAction, files({"/tmp/a"}), Qt::NoButton, Qt::NoModifier);
  drop.accept();
  EXPECT_TRUE(filter->eventFilter(&child, &drop));
  EXPECT_FALSE(drop.isAccepted()) << "the source sees no action taken";
  EXPECT_TRUE(sent.empty()) << "no hover or drop reaches the page";
  EXPECT_TRUE(self.load());
  EXPECT_FALSE(hover.load());

  // Once the drag-out is over the same files are taken again.
  out.store(false);
  // The same path as before: only the out flag separates refusal from acceptance.
  QDragEnterEvent later(QPoint(1, 1), Qt::CopyAction, files({"/tmp/a"}), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&child, &later);
  EXPECT_TRUE(later.isAccepted());
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace pawvella
