// Test helper: a Qt window with a text field and a password field (in that tab order), for checking
// the password-field watcher against a real accessible program.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("pawvella-password-window"));
  auto* layout = new QVBoxLayout(&window);
  auto* text = new QLineEdit;
  text->setObjectName(QStringLiteral("name"));
  auto* password = new QLineEdit;
  password->setObjectName(QStringLiteral("password"));
  password->setEchoMode(QLineEdit::Password);
  layout->addWidget(text);
  layout->addWidget(password);
  window.show();
  text->setFocus();
  return app.exec();
}
